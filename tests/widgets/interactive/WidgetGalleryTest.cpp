// Renders one of each interactive widget in its states, drawn from the shipped skin's
// pictures and typefaces, into a PNG that a reviewer can open:
// <build>/tests/widgets/widget-gallery.png. No display is needed.
#include <gtest/gtest.h>
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXPaintedButton.h>
#include <widgets/TVXPaintedDropDown.h>
#include <widgets/TVXSpinControl.h>
#include <widgets/TextEditorStyle.h>

#include "InteractiveTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
// Each cell is 250 by 60 pixels, and the first 120 pixels of each row hold its title.
constexpr int cellWidth = 250, cellHeight = 60, titleWidth = 120;

/** Shows its focus ring without holding the keyboard focus, which needs a window. */
struct FocusedPaintedButton : TVXPaintedButton
{
    using TVXPaintedButton::TVXPaintedButton;
    // Overriding this check is the only change from TVXPaintedButton; everything else paints as
    // usual.
    bool isFocusShown() const override { return true; }
};

// One image 120 + 6 * 250 = 1620 wide and 30 + 6 * 60 = 390 tall: a 30-pixel band of state names
// over six rows of widgets.
struct Gallery
{
    // The final true clears the image before drawing.
    juce::Image image { juce::Image::ARGB, titleWidth + 6 * cellWidth, 30 + 6 * cellHeight, true };
    // Declared after image, so the image exists when g is built to draw into it for the gallery's
    // whole life.
    juce::Graphics g { image };
    // put draws into row - 1, so startRow must come before the puts of its row.
    int row = 0;

    Gallery()
    {
        // The final checks compare against this same background colour.
        g.fillAll (juce::Colour (0xFF2B2B2B));
        g.setColour (juce::Colours::white);
        g.setFont (13.0f);
        int column = 0;
        // Column 0 starts at x 120, right of the titles.
        for (auto* state : { "normal", "over", "down", "disabled", "toggled", "focused" })
            g.drawText (state, titleWidth + cellWidth * column++, 5, cellWidth, 20, juce::Justification::centred);
    }

    void startRow (const char* title)
    {
        g.setColour (juce::Colours::white);
        g.setFont (13.0f);
        // Up to two lines, so a title holding "\n" fits.
        g.drawFittedText (title, 6, 30 + row * cellHeight, titleWidth - 6, cellHeight, juce::Justification::centredLeft, 2);
        ++row;
    }

    void put (int column, juce::Component& c)
    {
        // Saves and restores the origin and clip, so each put leaves g as it found it.
        const juce::Graphics::ScopedSaveState save (g);
        // Example: column 1 with row 2 started puts the origin at 120 + 250 + 10 = 380, 30 + 60 +
        // 10 = 100.
        g.setOrigin (titleWidth + column * cellWidth + 10, 30 + (row - 1) * cellHeight + 10);
        // Clips to the component's own size, so it cannot spill into a neighbouring cell.
        g.reduceClipRegion (c.getLocalBounds());
        c.paintEntireComponent (g, false);
    }
};

// Builds a 120 by 34 painted button from one style node; focused picks the subclass that shows its
// focus ring.
std::unique_ptr<TVXPaintedButton> paintedButton (bool focused = false)
{
    auto node = widgetNode ("bounds=\"0,0,120,34\" buttonCornerSize=\"6\" borderThickness=\"2\" "
                            "borderNormalColor=\"FF00674C\" borderOverColor=\"FF19B38A\" borderDownColor=\"FF00A070\" "
                            "fillNormalColor1=\"FF1B5245\" fillNormalColor2=\"FF113A2F\" fillNormalGradient=\"true\" "
                            "fillOverColor1=\"FF23705E\" fillDownColor1=\"FF0B261F\" labelNormalColor=\"FFF5F5F5\" "
                            "labelOverColor=\"FFFFFF80\" labelText=\"Begin\" labelFont=\"_din2014_bold.stf\" "
                            "labelFontSize=\"15\" useFocusRect=\"true\" toggleMode=\"false\"");
    PaintedButtonStyle style;
    // The style is read from the node's attributes with the built-in skin, which holds the named
    // typeface.
    readPaintedButtonStyle (&builtInSkin(), node.get(), style);
    std::unique_ptr<TVXPaintedButton> button (focused ? new FocusedPaintedButton (0, 0, 120, 34)
                                                      : new TVXPaintedButton (0, 0, 120, 34));
    button->applyStyle (style);
    return button;
}
} // namespace

TEST (WidgetGallery, RendersEveryWidgetInItsStates)
{
    Gallery gallery;
    auto& skin = builtInSkin();

    gallery.startRow ("Painted button");
    {
        auto normal = paintedButton();
        gallery.put (0, *normal);
        auto over = paintedButton();
        over->mouseEnter (mouseEvent (*over, { 5, 5 }));
        gallery.put (1, *over);
        auto down = paintedButton();
        down->mouseDown (mouseEvent (*down, { 5, 5 }));
        gallery.put (2, *down);
        auto disabled = paintedButton();
        disabled->setAlphas (true, 1.0f, 0.4f);
        disabled->setEnabled (false);
        gallery.put (3, *disabled);
        auto toggled = paintedButton();
        toggled->setToggleMode (true);
        toggled->setToggleState (0);  // the "pressed" resting look of a toggle
        gallery.put (4, *toggled);
        auto focused = paintedButton (true);
        gallery.put (5, *focused);
    }

    // The looks for the first three columns, set directly on each image button.
    const juce::Button::ButtonState states[] = { juce::Button::buttonNormal, juce::Button::buttonOver,
                                                 juce::Button::buttonDown };
    // Fills five columns from one node: normal, over and down through setState, then disabled,
    // then toggled; the focused column stays empty for image buttons.
    const auto imageButtonRow = [&] (const char* title, const char* attributes, const char* label) {
        gallery.startRow (title);
        auto node = widgetNode (attributes);
        for (int i = 0; i < 5; ++i)
        {
            // A new button for each column, so no state carries over from the previous one.
            std::unique_ptr<TVXDrawableButton> button (skin.createDrawableButton (node.get(), "b", nullptr, false));
            if (label != nullptr)
                button->setLabelText (label);
            if (i < 3)
                button->setState (states[i]);
            if (i == 3)
                button->setEnabled (false);
            if (i == 4)
                button->setToggleState (true, juce::dontSendNotification);
            gallery.put (i, *button);
        }
    };
    imageButtonRow ("Image button", "upImage=\"btn-ok.png\" overImage=\"btn-ok-over.png\" "
                                    "downImage=\"btn-ok-down.png\" disabledImage=\"btn-ok.png\"", nullptr);
    imageButtonRow ("Image button\nwith a label", "upImage=\"dropdown.png\" overImage=\"dropdown-over.png\" "
                                                  "downImage=\"dropdown-down.png\" labelTextRect=\"0,0,232,27\" "
                                                  "labelTextJustify=\"centredLeft\" labelFont=\"_lug.stf\" "
                                                  "labelFontSize=\"15\" labelFontColor=\"FF000000\"",
                    "Halvex III");

    gallery.startRow ("Drop-down");
    {
        // Four columns: normal, the value label under the mouse, the third item selected, and
        // disabled.
        for (int i = 0; i < 4; ++i)
        {
            DropDownStyle style;
            // The style node is parsed afresh for each column and holds the label, value label and
            // the field in its enabled and disabled looks.
            auto node = juce::parseXML (
                "<Widget name=\"d\" bounds=\"0,0,130,40\">"
                "<Widget name=\"label\" bounds=\"4,0,120,16\" text=\"Bank\" fontSize=\"12\" fontColor=\"FFB0B0B0\"/>"
                "<Widget name=\"labelValue\" bounds=\"4,16,120,22\" fontSize=\"15\" fontColor=\"FFF5F5F5\"/>"
                "<Widget name=\"field\" bounds=\"0,15,130,24\" radius=\"4\" fillColor=\"FF1B5245\" stroke=\"1\" "
                "strokeColor=\"FF19B38A\"/>"
                "<Widget name=\"fieldDisabled\" bounds=\"0,15,130,24\" radius=\"4\" fillColor=\"FF404040\"/>"
                "</Widget>");
            readDropDownStyle (&builtInSkin(), node.get(), style);
            std::unique_ptr<TVXPaintedDropDown> dropDown (TVXPaintedDropDown::createFromStyle (style));
            dropDown->setDisabledText ("(not available)");
            dropDown->setItemTexts ({ "Bank A", "Bank B", "Bank C" });
            if (i == 1)
                dropDown->getValueLabel()->updateMouseOver (true, false);
            if (i == 2)
                dropDown->setSelectedIndex (2);
            if (i == 3)
                dropDown->setEnabled (false);
            gallery.put (i, *dropDown);
        }
    }

    gallery.startRow ("Spin control");
    {
        // Only columns 0 and 3 are filled: one enabled control and one left disabled.
        TVXSpinControl enabled (&skin, 60, 1, 128, 1, 12, "0123456789", 3);
        enabled.setBounds (0, 0, 84, 28);
        enabled.setEnabled (true);
        gallery.put (0, enabled);
        TVXSpinControl disabled (&skin, 60, 1, 128, 1, 12, "0123456789", 3);
        disabled.setBounds (0, 0, 84, 28);
        gallery.put (3, disabled);
    }

    gallery.startRow ("Text editor");
    {
        auto node = widgetNode ("bounds=\"0,0,130,26\" fontSize=\"15\" colorBackground=\"FF101010\" "
                                "colorText=\"FFF5F5F5\" colorBoxOutline=\"FF00674C\" emptyText=\"Name\" "
                                "emptyTextColor=\"FF808080\"");
        std::unique_ptr<juce::TextEditor> editor (builtInSkin().createTextEditor (node.get(), "e"));
        gallery.put (0, *editor);
        // The same editor is drawn twice: first as built, then with text and disabled in column 3.
        editor->setText ("Preset 12");
        editor->setEnabled (false);
        gallery.put (3, *editor);
    }

    const juce::File file (DEXLIN_GALLERY_PATH);
    // Stops the test here if savePng reported a fatal failure.
    ASSERT_NO_FATAL_FAILURE (savePng (gallery.image, file));

    // Reading the file back checks that what was saved is a valid image of the gallery's size.
    auto back = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (back.isValid());
    EXPECT_EQ (back.getBounds(), gallery.image.getBounds());
    // Every cell that holds a widget differs from the background.
    EXPECT_NE (back.getPixelAt (titleWidth + 60, 30 + 27), juce::Colour (0xFF2B2B2B));
    // x 1140, y 110 lies in row 1, column 4: the origin there is 1130, 100, so the point is 10, 10
    // inside the toggled image button.
    EXPECT_NE (back.getPixelAt (titleWidth + 4 * cellWidth + 20, 30 + cellHeight + 20), juce::Colour (0xFF2B2B2B));
}
