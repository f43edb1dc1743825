// The pictures and drawings of the built-in archive: every one a widget or the skin
// names is there at its size, looks like something, and is not the missing picture.
#include <gtest/gtest.h>
#include <widgets/TVXSpinControl.h>

#include "../core/WidgetTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
// builtInSkin() is called first so that the built-in skin is set up before SkinManager is asked;
// the lookup goes by the 64-bit hash of the name, not by the name itself.
juce::Image picture (const juce::String& name)
{
    builtInSkin();
    return SkinManager::getImage (name.hashCode64());
}

// Compares the shared pixel data objects, not the pixels, so only the very picture SkinManager
// hands out for missingImageName counts as missing; a look-alike copy would not.
bool isMissingPicture (const juce::Image& image)
{
    return image.getPixelData() == picture (SkinManager::missingImageName).getPixelData();
}

// The filter accepts every colour, so no pixel in the area is left out; the tests read 255 as "has
// a fully solid pixel" and 0 as "wholly transparent".
int maxAlphaIn (const juce::Image& image, juce::Rectangle<int> area)
{
    return maxAlpha (image, area, [] (juce::Colour) { return true; });
}
} // namespace

TEST (ShippedPictures, EveryPictureIsThereAtItsSize)
{
    // Each entry names a picture and the width and height in pixels it must have.
    const struct
    {
        const char* name;
        int width, height;
    } pictures[] = {
        { "dropdown.png", 232, 27 },       { "dropdown-over.png", 232, 27 },     { "dropdown-down.png", 232, 27 },
        { "btn-sendsmall.png", 148, 39 },  { "btn-sendsmall-over.png", 148, 39 }, { "btn-sendsmall-down.png", 148, 39 },
        { "btn-cancel.png", 78, 30 },      { "btn-cancel-over.png", 78, 30 },    { "btn-cancel-down.png", 78, 30 },
        { "btn-ok.png", 84, 30 },          { "btn-ok-over.png", 84, 30 },        { "btn-ok-down.png", 84, 30 },
        { "btn-ready.png", 110, 30 },      { "btn-ready-over.png", 110, 30 },    { "btn-ready-down.png", 110, 30 },
        { "plus.png", 24, 14 },            { "plus-down.png", 24, 14 },          { "minus.png", 24, 14 },
        { "minus-down.png", 24, 14 },      { "btn-close.png", 19, 15 },          { "btn-close-over.png", 19, 15 },
        { "btn-close-down.png", 19, 15 },  { "btn-minimize.png", 19, 15 },       { "btn-minimize-over.png", 19, 15 },
        { "btn-minimize-down.png", 19, 15 }, { "dexlin-icon.png", 256, 256 },
    };

    for (const auto& p : pictures)
    {
        const auto image = picture (p.name);
        // ASSERT ends the whole test at the first invalid picture, since the size and alpha checks
        // below mean nothing on an invalid image.
        ASSERT_TRUE (image.isValid()) << p.name;
        EXPECT_FALSE (isMissingPicture (image)) << p.name;
        // A rectangle built from width and height alone sits at 0,0, which is where an image's
        // bounds always start.
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (p.width, p.height)) << p.name;
        EXPECT_EQ (maxAlphaIn (image, image.getBounds()), 255) << p.name << " has no solid part";
    }
}

// The send button's picture is 148 wide but the cancel button covers it from x 88 on:
// its face must lie left of that, where a click reaches it.
TEST (ShippedPictures, SendButtonFaceLiesWhereItCanBeClicked)
{
    for (auto name : { "btn-sendsmall.png", "btn-sendsmall-over.png", "btn-sendsmall-down.png" })
    {
        const auto image = picture (name);
        // The area starts at x 88 and is 60 wide, so it ends at 148, the picture's width, and
        // covers all 39 rows; every pixel there must be transparent.
        EXPECT_EQ (maxAlphaIn (image, { 88, 0, 60, 39 }), 0) << name;
        // A sample point on the face, well left of 88, must be fully opaque.
        EXPECT_EQ (image.getPixelAt (42, 15).getAlpha(), 255) << name;
    }
}

// The three states of a button differ, so hovering and pressing show.
TEST (ShippedPictures, ButtonStatesLookDifferent)
{
    // Each stem must have a ".png", a "-over.png" and a "-down.png" picture.
    for (auto stem : { "btn-sendsmall", "btn-cancel", "btn-ok", "btn-ready", "dropdown", "btn-close", "btn-minimize" })
    {
        const juce::String s (stem);
        const auto normal = picture (s + ".png"), over = picture (s + "-over.png"), down = picture (s + "-down.png");
        int overDiffers = 0, downDiffers = 0;
        // Walks the normal picture's size, which the first test holds equal for all three states.
        for (int y = 0; y < normal.getHeight(); ++y)
            for (int x = 0; x < normal.getWidth(); ++x)
            {
                overDiffers += normal.getPixelAt (x, y) != over.getPixelAt (x, y);
                downDiffers += normal.getPixelAt (x, y) != down.getPixelAt (x, y);
            }
        // More than 20 differing pixels are needed, so a state that differs by a stray pixel or
        // two still fails.
        EXPECT_GT (overDiffers, 20) << stem;
        EXPECT_GT (downDiffers, 20) << stem;
    }
}

// The spin control looks its button pictures up by fixed names.
TEST (ShippedPictures, SpinControlFindsItsButtonPictures)
{
    TVXSpinControl spin (&builtInSkin(), 60, 1, 128, 1, 12, "0123456789", 3);
    ASSERT_NE (spin.getIncrementButton(), nullptr);
    ASSERT_NE (spin.getDecrementButton(), nullptr);
    for (auto* button : { spin.getIncrementButton(), spin.getDecrementButton() })
    {
        EXPECT_FALSE (isMissingPicture (button->getNormalImage())) << button->getName();
        EXPECT_FALSE (isMissingPicture (button->getDownImage())) << button->getName();
    }
    // The buttons must hold the very pictures the skin serves for these names, compared by shared
    // pixel data.
    EXPECT_EQ (spin.getIncrementButton()->getNormalImage().getPixelData(), picture ("plus.png").getPixelData());
    EXPECT_EQ (spin.getDecrementButton()->getDownImage().getPixelData(), picture ("minus-down.png").getPixelData());
}

TEST (ShippedPictures, EveryDrawingLoadsAsACompositeOfItsSize)
{
    const struct
    {
        const char* name;
        float width, height;
    } drawings[] = {
        { "svg/logo-shaded.svg", 190, 56 },       { "svg/baloon-need-help.svg", 200, 163 },
        { "svg/baloon-manual.svg", 146, 16 },     { "svg/baloon-video.svg", 134, 16 },
        { "svg/baloon-forum.svg", 126, 16 },      { "svg/baloon-support.svg", 134, 16 },
        { "svg/Dexlin-No-Eyelids.svg", 190, 220 }, { "svg/Dexlin-Eye-Lights.svg", 190, 220 },
        { "svg/Dexlin-Eyelids.svg", 190, 220 },   { "svg/title.svg", 180, 40 },
        { "svg/green-check.svg", 20, 20 },        { "svg/blue-check.svg", 24, 24 },
        { "svg/blue-plus.svg", 24, 24 },
    };

    for (const auto& d : drawings)
    {
        auto* drawing = builtInSkin().getDrawable (d.name, false);
        // ASSERT, because the checks below dereference the drawing; a null or non-composite result
        // stops the test here.
        ASSERT_NE (dynamic_cast<juce::DrawableComposite*> (drawing), nullptr) << d.name;
        // Every layer starts at the same corner and has the same size, so drawings
        // placed at neighbouring points register with one another.
        EXPECT_EQ (drawing->getDrawableBounds(), juce::Rectangle<float> (d.width, d.height)) << d.name;

        // Drawing a copy leaves the skin's own drawing untouched.
        std::unique_ptr<juce::Drawable> copy (drawing->createCopy());
        // A cleared ARGB software image of the drawing's size; the float sizes are truncated to
        // int.
        juce::Image image (juce::Image::ARGB, (int) d.width, (int) d.height, true, juce::SoftwareImageType());
        {
            // The Graphics is scoped so it is gone before the pixels are read back.
            juce::Graphics g (image);
            copy->draw (g, 1.0f);
        }
        EXPECT_EQ (maxAlphaIn (image, image.getBounds()), 255) << d.name << " draws nothing solid";
    }
}
