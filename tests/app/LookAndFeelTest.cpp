// The look-and-feel's skin readers, the inactive title colours and the title-bar buttons.
#include <app/DexlinLookAndFeel.h>

#include "AppTestSupport.h"
#include "widgets/core/WidgetTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
// Hands sharedSkin the function-local static holder and a loader that fills a skin with
// loadTestSkin, so every test here that calls appSkin asks for the same holder instead of building
// its own.
SkinManager& appSkin()
{
    static std::unique_ptr<SkinManager> shared;
    return sharedSkin (shared, [] (SkinManager& skin) { loadTestSkin (skin); });
}

TEST (LookAndFeel, InactiveTitleColoursAreLighter)
{
    struct Case
    {
        juce::uint32 active, inactive;
    };
    // Each case pairs an active ARGB colour with the exact ARGB expected for its inactive form.
    // White stays white, and in the last case the alpha passes through while the colour channels
    // still move.
    const Case cases[] = {
        { 0xff0f0f0f, 0xff2e2e2e }, // 255 - 240 x 0.86956525 = 46.3
        { 0xff000000, 0xff212121 }, // 33.26
        { 0xffffffff, 0xffffffff },
        { 0x80102030, 0x802f3d4a }, // truncated, alpha unchanged
    };
    // The active colour's hex is streamed after a failed comparison, so the report names the case
    // that failed.
    for (const auto& c : cases)
        EXPECT_EQ (DexlinLookAndFeel::inactiveTitleColour (juce::Colour (c.active)).getARGB(), c.inactive)
            << juce::String::toHexString ((int) c.active);
}

TEST (LookAndFeel, SectionsMissingFromTheSkinKeepTheDefaults)
{
    // readAllSkins is called before any getter, and the getters are then checked for what it left
    // behind.
    DexlinLookAndFeel lookAndFeel (&builtInSkin());
    lookAndFeel.readAllSkins();
    // These menu-bar colours are the defaults, kept because the shipped skin has no menu-bar
    // section to replace them.
    EXPECT_EQ (lookAndFeel.getMenuBarTextColour(), 0xff909090u);
    EXPECT_EQ (lookAndFeel.getMenuBarSelectedTextColour(), 0xffffcc00u);
    // The shipped skin gives the message boxes its fonts and a painted button.
    EXPECT_NE (lookAndFeel.getAlertWindowFont().getTypefaceName(), juce::Font().getTypefaceName());
    EXPECT_TRUE (lookAndFeel.getAlertButtonStyle().valid);
    // Asked for, but this system has no native boxes: the framework draws its own.
    EXPECT_FALSE (lookAndFeel.isUsingNativeAlertWindows());

    // With a null skin pointer there is nothing to read, so the title gradient stays at 0.
    DexlinLookAndFeel withoutSkin (nullptr);
    withoutSkin.readAllSkins();
    EXPECT_EQ (withoutSkin.getTitleGradientTop(), 0u);
}

TEST (LookAndFeel, ReadsMenuAndTitleBarSections)
{
    DexlinLookAndFeel lookAndFeel (&appSkin());
    lookAndFeel.readAllSkins();

    // Unlike the defaults above, these values come from the test skin that appSkin loaded.
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff2b2b2bu);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xff2f68afu);
    EXPECT_EQ (lookAndFeel.getPopupMenuBorderColour(), 0xff000000u);
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 15.0f);
    EXPECT_EQ (lookAndFeel.getTitleGradientTop(), 0xff0f0f0fu);
    EXPECT_EQ (lookAndFeel.getTitleGradientBottom(), 0xff3a3a3au);
    EXPECT_FLOAT_EQ (lookAndFeel.getTitleFont().getHeight(), 17.0f);

    // Title-button records are looked up by index. The close record's negative x counts from the
    // right end of the title bar, which MainWindowTest checks as the title bar's width minus 25.
    const auto& close = lookAndFeel.getTitleButtonRecord (0);
    EXPECT_EQ (close.name, "Close");
    EXPECT_EQ (close.x, -25);
    EXPECT_EQ (close.y, 6);
    EXPECT_EQ (close.normal.getImage().getWidth(), 19);
    EXPECT_FALSE (lookAndFeel.getTitleButtonRecord (1).normal.getImage().isValid()); // never filled
    EXPECT_EQ (lookAndFeel.getTitleButtonRecord (2).x, -52);

    // The look-and-feel builds each button for a DocumentWindow button kind, and the unique_ptrs
    // here own them. The maximise button must come back as a DrawableButton.
    std::unique_ptr<juce::Button> maximise (lookAndFeel.createDocumentWindowButton (juce::DocumentWindow::maximiseButton));
    std::unique_ptr<juce::Button> closeButton (lookAndFeel.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    EXPECT_EQ (closeButton->getName(), "Close");
    ASSERT_NE (dynamic_cast<juce::DrawableButton*> (maximise.get()), nullptr);
}

TEST (LookAndFeel, PopupBackgroundHasBothOutlines)
{
    DexlinLookAndFeel lookAndFeel (&appSkin());
    lookAndFeel.readAllSkins();
    // A cleared 40 by 30 image. The Graphics sits in its own scope, so it is destroyed before any
    // pixel is read.
    juce::Image image (juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuBackground (g, 40, 30);
    }
    // The centre pixel shows the popup background colour that was read from the skin.
    EXPECT_EQ (image.getPixelAt (20, 15).getARGB(), 0xff2b2b2bu);
    // The edge: the border colour, then the text colour at alpha 0x99 over it.
    const auto edge = image.getPixelAt (0, 15);
    const auto expected = juce::Colour (0xff000000).overlaidWith (juce::Colour (0xffe0e0e0).withAlpha ((juce::uint8) 0x99));
    // Only the red channel is compared, and it may be off by 2 to allow for rounding in the blend.
    EXPECT_NEAR (edge.getRed(), expected.getRed(), 2);
}

TEST (LookAndFeel, ADisabledDropDownKeepsItsArrowsFaded)
{
    // No skin is loaded; the box's own colours put black arrows on a light grey button over a
    // white body.
    DexlinLookAndFeel lookAndFeel (nullptr);
    juce::ComboBox box;
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
    box.setColour (juce::ComboBox::buttonColourId, juce::Colour (0xffd3d3d3));
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::white);
    box.setBounds (0, 0, 120, 27);

    // Draws the box into a new image on each call, so the enabled and disabled states are measured
    // the same way. With buttonX 93 and a width of 27, the button runs from x 93 to 120; pixel
    // (106, 10) falls inside the upper arrow and (97, 3) on the bare button.
    const auto arrowAgainstGround = [&] {
        juce::Image image (juce::Image::ARGB, 120, 27, true);
        {
            juce::Graphics g (image);
            lookAndFeel.drawComboBox (g, 120, 27, false, 93, 0, 27, 27, box);
        }
        // Inside the upper arrow, and beside it on the button's ground.
        return image.getPixelAt (106, 10).getBrightness() - image.getPixelAt (97, 3).getBrightness();
    };
    // The value is negative when the arrow is darker than its ground, so enabled black on grey
    // must be more than 0.3 darker.
    EXPECT_LT (arrowAgainstGround(), -0.3f);
    // Only the enabled state changes, so any shift in the difference comes from how drawComboBox
    // fades a disabled box.
    box.setEnabled (false);
    const auto faded = arrowAgainstGround();
    EXPECT_LT (faded, -0.15f); // not an empty box
    EXPECT_GT (faded, -0.6f);  // but fainter than enabled black on grey
}
} // namespace
