/*
 * Checks how the skin's widget factories turn attributes on a widget node into configured widgets.
 * Each test builds a node with widgetNode and calls a factory on testSkin or builtInSkin. It then
 * checks the resulting bounds, fonts, colours, flags and images, including the defaults that apply
 * when an attribute is missing, empty or names something the skin has not loaded. Helpers such as
 * singleLineTopIndent are also checked on their own with worked numbers.
 */
#include <gtest/gtest.h>
#include <widgets/TVXCheckBox.h>
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXPaintedButton.h>
#include <widgets/TextEditorStyle.h>

#include "InteractiveTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

TEST (SkinFactories, NoNodeGivesNoWidget)
{
    // A null node gives a null widget from each factory, whatever the other arguments are.
    auto& skin = testSkin();
    EXPECT_EQ (skin.createCheckBox (nullptr), nullptr);
    EXPECT_EQ (skin.createPaintedButton (nullptr, false), nullptr);
    EXPECT_EQ (skin.createTextEditor (nullptr, "e"), nullptr);
    EXPECT_EQ (skin.createDrawableButton (nullptr, "b", nullptr, false), nullptr);
}

TEST (SkinFactories, CheckBox)
{
    // positionX, positionY, width and height combine into the bounds, and text sets both the
    // button text and the component name.
    auto node = widgetNode ("positionX=\"4\" positionY=\"5\" width=\"90\" height=\"20\" text=\"Banks\" "
                            "font=\"_lug.stf\" tickColor=\"FF00FF00\" fontColor=\"\"");
    std::unique_ptr<TVXCheckBox> box (builtInSkin().createCheckBox (node.get()));
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (4, 5, 90, 20));
    EXPECT_EQ (box->getButtonText(), "Banks");
    EXPECT_EQ (box->getName(), "Banks");
    EXPECT_EQ (box->getStyle().fontSize, 0);  // no "fontSize": 0, not the widget's 10
    // disabledOpacity is 0.5 when absent.
    EXPECT_EQ (box->getStyle().disabledOpacity, 0.5f);
    // The font is resolved through the skin's typeface table, so its typeface is the very object
    // the skin holds.
    EXPECT_EQ (box->getStyle().font.getTypefacePtr().get(), builtInSkin().getTypeface ("_lug.stf"));
    EXPECT_EQ (box->findColour (juce::ToggleButton::tickColourId), juce::Colour (0xFF00FF00));
    EXPECT_FALSE (box->isColourSpecified (juce::ToggleButton::textColourId));  // empty: the look-and-feel's

    // Here the single "bounds" attribute supplies position and size, and "nothere.stf" names no
    // loaded typeface.
    node = widgetNode ("bounds=\"1,2,3,4\" fontSize=\"12\" disabledOpacity=\"0.8\" font=\"nothere.stf\"");
    box.reset (builtInSkin().createCheckBox (node.get()));
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (1, 2, 3, 4));
    EXPECT_EQ (box->getStyle().fontSize, 12);
    EXPECT_EQ (box->getStyle().disabledOpacity, 0.8f);
    EXPECT_EQ (box->getStyle().font, juce::Font());  // a typeface that is not loaded keeps the default font
}

TEST (SkinFactories, PaintedButton)
{
    // Only "labelOverColor": the hover look is on, border and fill over equal their normal colours.
    auto node = widgetNode ("bounds=\"0,0,80,24\" buttonCornerSize=\"3\" borderNormalColor=\"FF111111\" "
                            "fillNormalColor1=\"FF222222\" labelNormalColor=\"FF333333\" labelOverColor=\"FF444444\" "
                            "fillNormalGradient=\"true\" labelText=\"OK\" toolTip=\"Confirm\" radius=\"9\" "
                            "labelFont=\"_lug.stf\" labelFontSecondary=\"_din2014_bold.stf\" opacityDown=\"3\"");
    // The corner size comes from buttonCornerSize, which is 3 here.
    std::unique_ptr<TVXPaintedButton> button (builtInSkin().createPaintedButton (node.get(), false));
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (0, 0, 80, 24));
    EXPECT_EQ (button->getCornerSize(), 3.0f);  // the factory reads no "radius"
    // Giving labelOverColor alone turns the over colours on, and the over border and fill copy the
    // normal ones.
    EXPECT_TRUE (button->areOverColoursGiven());
    const auto& over = button->getColours (ButtonLook::over);
    EXPECT_EQ (over.border, 0xFF111111u);
    EXPECT_EQ (over.fill1, 0xFF222222u);
    EXPECT_EQ (over.label, 0xFF444444u);
    const auto& normal = button->getColours (ButtonLook::normal);
    EXPECT_TRUE (normal.gradient);  // to a missing second colour: 0
    EXPECT_EQ (normal.fill1, 0xFF222222u);
    EXPECT_EQ (normal.fill2, 0u);
    EXPECT_FALSE (button->getColours (ButtonLook::down).gradient);
    EXPECT_EQ (button->getLabelText(), "OK");
    EXPECT_EQ (button->getTooltip(), "Confirm");
    // No justification attribute is given, so 36 is the factory's default.
    EXPECT_EQ (button->getLabelJustification(), 36);
    // opacityDown 3 is clamped to 1.
    EXPECT_EQ (button->getOpacityDown(), 1.0f);
    // The node sets no enabled alpha, and it reads 0.
    EXPECT_EQ (button->getAlphaEnabled(), 0.0f);
    EXPECT_FALSE (button->getWantsKeyboardFocus());
    EXPECT_EQ (button->getLabelFont().getTypefacePtr().get(), builtInSkin().getTypeface ("_lug.stf"));
    // labelFontSecondary supplies the tertiary font, while the secondary font repeats labelFont.
    EXPECT_EQ (button->getSecondaryLabelFont().getTypefacePtr().get(), builtInSkin().getTypeface ("_lug.stf"));
    EXPECT_EQ (button->getTertiaryLabelFont().getTypefacePtr().get(), builtInSkin().getTypeface ("_din2014_bold.stf"));

    node = widgetNode ("width=\"10\"");
    button.reset (builtInSkin().createPaintedButton (node.get()));  // the dialogs' one-argument form
    // With only a width given, no over colours apply, the down colours stay 0 and the label text
    // is empty.
    EXPECT_FALSE (button->areOverColoursGiven());
    EXPECT_EQ (button->getColours (ButtonLook::down).border, 0u);
    EXPECT_EQ (button->getLabelText(), "");
}

TEST (SkinFactories, TextEditor)
{
    auto node = widgetNode ("bounds=\"364,286,300,26\" fontSize=\"15\" caretVisible=\"false\" readOnly=\"true\" "
                            "colorText=\"FF0000FF\" colorBackground=\"black\" emptyText=\"Name\" toolTip=\"t\"");
    std::unique_ptr<juce::TextEditor> editor (testSkin().createTextEditor (node.get(), "name editor"));
    EXPECT_EQ (editor->getName(), "name editor");
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (364, 286, 300, 26));
    // The left indent is 4. The top indent is half the gap between the height and the font height:
    // (26 - 15) / 2 = 5.5, cut to 5.
    EXPECT_EQ (editor->getLeftIndent(), 4);
    EXPECT_EQ (editor->getTopIndent(), 5);
    EXPECT_TRUE (editor->isReadOnly());
    EXPECT_FALSE (editor->isCaretVisible());
    EXPECT_FALSE (editor->isMultiLine());
    EXPECT_FALSE (editor->isTabKeyUsedAsCharacter());
    EXPECT_EQ (editor->getFont().getHeight(), 15.0f);
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colour (0xFF0000FF));
    // colorText also sets the caret colour.
    EXPECT_EQ (editor->findColour (juce::CaretComponent::caretColourId), juce::Colour (0xFF0000FF));
    // colorBackground accepts the colour name "black".
    EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xFF000000));
    EXPECT_FALSE (editor->isColourSpecified (juce::TextEditor::highlightColourId));
    EXPECT_EQ (editor->getTextToShowWhenEmpty(), "");  // a hint needs its colour
    EXPECT_EQ (editor->getTooltip(), "t");

    node = widgetNode ("bounds=\"0,0,200,80\" multiline=\"yes\" emptyText=\"Notes\" emptyTextColor=\"FF808080\"");
    editor.reset (testSkin().createTextEditor (node.get(), {}));
    EXPECT_TRUE (editor->isMultiLine());
    // multiline also lets Return start a new line.
    EXPECT_TRUE (editor->getReturnKeyStartsNewLine());
    // With emptyTextColor present, the hint is shown.
    EXPECT_EQ (editor->getTextToShowWhenEmpty(), "Notes");
    EXPECT_NEAR (editor->getFont().getHeight(), 0.1f, 1e-6f);  // no "fontSize"

    // singleLineTopIndent takes the editor height and the font height: (27 - 0.1) / 2 = 13.45
    // gives 13, and (10 - 15) / 2 = -2.5 gives -2.
    EXPECT_EQ (singleLineTopIndent (27, 0.1f), 13);
    EXPECT_EQ (singleLineTopIndent (10, 15.0f), -2);  // truncated toward zero
}

TEST (SkinFactories, DrawableButtonStylesAndImages)
{
    struct Case
    {
        const char* attributes;
        int style;
    } cases[] = {
        { "style=\"imagefitted\"", 0 }, { "style=\"Stretched\"", 1 }, { "", 5 }, { "style=\"\"", 5 },
    };

    // This factory maps style names differently from readDrawableButtonStyle: "Stretched" gives 1
    // and an absent or empty name gives 5, where the reader's default was 1.
    for (const auto& c : cases)
    {
        auto node = widgetNode (c.attributes);
        std::unique_ptr<TVXDrawableButton> button (testSkin().createDrawableButton (node.get(), "b", nullptr, false));
        EXPECT_EQ ((int) button->getStyle(), c.style) << c.attributes;
    }

    // A listener that ignores clicks, there only so the factory receives a non-null one.
    struct Listener : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override {}
    } listener;

    auto node = widgetNode ("upImage=\"up.png\" overImage=\"over.png\" downImage=\"down.png\" positionX=\"7\" "
                            "positionY=\"9\" toolTip=\"Help\"");
    std::unique_ptr<TVXDrawableButton> button (testSkin().createDrawableButton (node.get(), "help", &listener, false));
    EXPECT_EQ (button->getName(), "help");
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (7, 9, 40, 20));  // the up image's size
    EXPECT_EQ (button->getTooltip(), "Help");
    // A button made by this factory refuses right presses.
    EXPECT_FALSE (button->acceptsPress (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));

    // Returns the ARGB of pixel (1, 1) when the drawable is an image and 0 otherwise, so each
    // loaded file is recognised by its colour.
    const auto pictureOf = [] (const juce::Drawable* d) {
        auto* image = dynamic_cast<const juce::DrawableImage*> (d);
        return image != nullptr ? image->getImage().getPixelAt (1, 1).getARGB() : 0u;
    };
    EXPECT_EQ (pictureOf (button->getDownImage()), 0xFF0000FFu);
    button->setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (pictureOf (button->getDownImage()), 0xFF0000FFu);  // no "downImageOn": the down image
    // Toggled on, the normal image is a different picture from the down one.
    EXPECT_EQ (pictureOf (button->getNormalImage()), 0xFF00FF00u);
    button->setToggleState (false, juce::dontSendNotification);

    // Disabled without "disabledImage": the down image is shown.
    button->setEnabled (false);
    // When the button is disabled, its first child is the drawable being shown; the assert guards
    // the index used below.
    ASSERT_NE (button->getNumChildComponents(), 0);
    EXPECT_EQ (pictureOf (dynamic_cast<juce::Drawable*> (button->getChildComponent (0))), 0xFF0000FFu);

    node = widgetNode ("positionX=\"7\" positionY=\"9\"");
    button.reset (testSkin().createDrawableButton (node.get(), "b", nullptr, false));
    // Without images, the size stays 0 by 0 at the given position.
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (7, 9, 0, 0));
}

TEST (SkinFactories, DrawableButtonTextLabel)
{
    auto node = widgetNode ("upImage=\"up.png\" labelTextRect=\"2,3,0,0\" labelTextJustify=\"centred\" "
                            "labelFontSize=\"11\" labelFontColorOver=\"FF00FF00\"");
    std::unique_ptr<TVXDrawableButton> button (testSkin().createDrawableButton (node.get(), "b", nullptr, false));
    auto* label = button->getTextLabel();
    ASSERT_NE (label, nullptr);
    // The zero size in labelTextRect takes the button's 40 by 20, which came from the up image.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (2, 3, 40, 20));
    EXPECT_EQ (label->getFont().getHeight(), 11.0f);
    EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (button->getTextLabelColourNormal(), 0u);  // no "labelFontColor": invisible text
    EXPECT_EQ (button->getTextLabelColourOver(), 0xFF00FF00u);
    // No down colour is given either, so it is also 0.
    EXPECT_EQ (button->getTextLabelColourDown(), 0u);
}
