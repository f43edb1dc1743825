// Message boxes in the program's look, in real windows under a window manager: every kind
// of box the program shows, drawn with the shipped skin's fonts, colours and buttons, as
// wide as its text, its icon beside the text, centred on the main window, and answered
// with Return and Escape. Pictures of each box go to the build folder.
#include <app/DexlinLookAndFeel.h>
#include <widgets/Alerts.h>

#include "AppTestSupport.h"
#include "support/ui/WindowManager.h"
#include "update/ShippedLook.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
const juce::File picturesFolder (DEXLIN_PICTURE_DIR);

juce::Rectangle<int> areaProperty (juce::Component& c, const char* key)
{
    return juce::Rectangle<int>::fromString (c.getProperties()[key].toString());
}

class AlertLook : public ::testing::Test
{
protected:
    ShippedLook look;
    std::unique_ptr<juce::DocumentWindow> mainWindow;

    void SetUp() override
    {
        ASSERT_TRUE (look.install());

        // The main window away from the screen's centre, as a user leaves it.
        mainWindow = std::make_unique<juce::DocumentWindow> ("DEXLIN", juce::Colour (0xff444444),
                                                             juce::DocumentWindow::allButtons, true);
        mainWindow->setUsingNativeTitleBar (false);
        mainWindow->setBounds (60, 90, 850, 565);
        mainWindow->setVisible (true);
        ASSERT_TRUE (pumpUntil ([this] { return mainWindow->isShowing() && mainWindow->getPeer() != nullptr; }));
    }

    void TearDown() override
    {
        mainWindow.reset();
        look.remove();
    }
};

TEST_F (AlertLook, EveryKindOfBoxFitsItsTextInTheProgramsLook)
{
    const juce::String howTo =
        "Please enter a valid preset number.\n\nHow to enter a Bank and Preset Number:\n\n1. Entering a single digit "
        "between 1 and 8 will jump to that preset within bank 1.\n\n2. Entering a two digit number between 01 and 64 "
        "will jump to preset 1 in the typed bank.\n\n3. Entering a single digit, punctuation, single digit will jump "
        "to the given bank and preset. Example: Type \"4.7\" and hit enter.The preset will change to bank 4 preset 7.";
    struct Case
    {
        const char* picture;
        AlertBox box;
        int lines; // 0: wrapped, more lines than the text has
    };
    const Case cases[] = {
        { "alert-information.png", AlertBox::information ("Dexlin", "Backup complete.", true), 1 },
        { "alert-warning.png", AlertBox::warning ("Dexlin", "No Halvex III was found. Check the cable and try again."), 1 },
        { "alert-question.png",
          { AlertIcon::question, "Dexlin", "Closing the application will cancel the current transfer.\nDo you want to close?",
            { "OK", "Cancel" }, true, {} },
          2 },
        { "alert-two-lines.png", AlertBox::warning ("Dexlin", "Transfer could not be canceled.\nPress 'OK' to force quit."), 2 },
        { "alert-long-text.png", AlertBox::warning ("Dexlin", howTo), 0 },
        // A path wider than the box breaks onto further lines instead of running past its edge.
        { "alert-long-path.png",
          AlertBox::warning ("Dexlin", "The backup file could not be written:\n/tmp/temp_7c3319c3.simwin/not-a-folder/"
                                       "received/IIIMk2-261213-143258-bank-A-partial.syx"),
          0 },
    };

    const auto& buttonStyle = look.getLookAndFeel().getAlertButtonStyle();
    ASSERT_TRUE (buttonStyle.valid);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.picture);
        ModalDriver driver;
        driver.then ([&] (juce::Component& box) {
            EXPECT_TRUE (writeSnapshot (box, picturesFolder.getChildFile (c.picture)));

            // The icon stands beside the text, never over it or the title.
            const auto icon = areaProperty (box, alertProperty::iconArea);
            const auto text = areaProperty (box, alertProperty::textArea);
            EXPECT_FALSE (icon.isEmpty());
            EXPECT_LE (icon.getRight(), text.getX());
            EXPECT_LT (icon.getWidth(), 48);

            // Lines break where the text does; only a long paragraph wraps, at a reading width.
            const int lines = box.getProperties()[alertProperty::lineCount];
            const int paragraphs = juce::StringArray::fromLines (c.box.text).size();
            if (c.lines > 0)
                EXPECT_EQ (lines, c.lines);
            else
                EXPECT_GT (lines, paragraphs);
            EXPECT_LE (text.getWidth(), 480);
            EXPECT_LE (text.getRight(), box.getWidth());

            // Painted buttons in the program's green, below the text, in the box.
            int buttons = 0;
            for (auto* child : box.getChildren())
                if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->isVisible())
                {
                    ++buttons;
                    EXPECT_GE (b->getY(), text.getBottom());
                    EXPECT_TRUE (box.getLocalBounds().contains (b->getBounds()));
                    const auto image = box.createComponentSnapshot (b->getBounds(), true, 1.0f);
                    const auto fill = image.getPixelAt (5, image.getHeight() / 2);
                    EXPECT_GT (fill.getGreen(), fill.getRed()) << b->getButtonText();
                    EXPECT_LT (fill.getBrightness(), 0.5f) << b->getButtonText();
                }
            EXPECT_EQ (buttons, juce::jmax (1, c.box.buttons.size()));

            // The skin's colours and fonts.
            const auto middle = box.createComponentSnapshot ({ box.getWidth() - 3, 3, 1, 1 }, true, 1.0f);
            EXPECT_EQ (middle.getPixelAt (0, 0), look.getLookAndFeel().findColour (juce::AlertWindow::backgroundColourId));
            EXPECT_NE (look.getLookAndFeel().getAlertWindowMessageFont().getTypefaceName(), juce::Font().getTypefaceName());

            // Centred on the main window. The window manager may first put a new window where
            // it likes; the box takes its place back a moment later, which on a loaded
            // machine can come after the box first shows.
            const auto wanted = mainWindow->getScreenBounds().getCentre();
            pumpUntil ([&] {
                const auto at = box.getScreenBounds().getCentre();
                return std::abs (at.x - wanted.x) <= 1 && std::abs (at.y - wanted.y) <= 1;
            });
            const auto centre = box.getScreenBounds().getCentre();
            EXPECT_LE (std::abs (centre.x - wanted.x), 1);
            EXPECT_LE (std::abs (centre.y - wanted.y), 1);

            // Return presses the first button, as before.
            box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        });
        EXPECT_EQ (showAlert (c.box), 1);
        EXPECT_TRUE (driver.allStepsDone());
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
}

// A word wider than the box is broken onto further lines where a path allows it: after a path
// separator, never inside a folder's or file's name, however far back the separator lies.
TEST (AlertLineBreaks, APathBreaksOnlyAfterASeparatorWhereOneFits)
{
    const juce::Font font (15.0f);
    const auto widthOf = [&] (const juce::String& s) { return font.getStringWidthFloat (s); };
    const auto nb = [] (const juce::String& s) { return s.replaceCharacter (' ', (juce::juce_wchar) 0x00a0); };
    const juce::String name = "IIIMk2-261213-143258-bank-A-partial.syx";
    struct Case
    {
        const char* what;
        juce::String text;
        float width;
        juce::String shown;
    };
    const Case cases[] = {
        { "a name that fits on a line of its own goes there whole, the separator far back",
          "/tmp/a/" + name, widthOf (name), "/tmp/a/\n" + name },
        { "the last separator that fits, of several",
          "/home/user/Music/Backups/" + name, widthOf ("Backups/" + name), "/home/user/Music/Backups/\n" + name },
        { "a line of several folders before the name's own line",
          "/a/bb/ccc/dddd/eeeee/" + name, widthOf (name + "x"), "/a/bb/ccc/dddd/eeeee/\n" + name },
        { "backslashes as separators", "C:\\Users\\x\\Documents\\" + name, widthOf (name),
          "C:\\Users\\x\\Documents\\\n" + name },
        { "words that fit are left to the layout's wrapping", "Partial backup file written to disk:\n" + name,
          widthOf (name), "Partial backup file written to disk:\n" + name },
        { "a path after words, on its own line", "Saved to /tmp/a/" + name, widthOf (name + "/"),
          "Saved to /tmp/a/\n" + name },
        // The blanks of a path's names are no place to break it: the layout keeps them.
        { "a path with blanks in its folders' names", "/tmp/My Backups/Studio Presets 2026/" + name,
          widthOf (name), nb ("/tmp/My Backups/Studio Presets 2026/") + "\n" + name },
        { "a quoted path, the words after it free to wrap", "\"/tmp/My Backups/received\" is a file, not a folder",
          widthOf ("\"/tmp/My Backups/rec"), nb ("\"/tmp/My Backups/") + "\nreceived\" is a file, not a folder" },
        { "a folder's name wider than the line, at its last blank that fits", "/Studio Presets 2026/x.syx",
          widthOf ("/Studio Presets 20"), nb ("/Studio Presets") + "\n2026/x.syx" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (breakLongWords (c.text, font, c.width), c.shown);
    }

    // Only a name wider than the line itself is cut, at the line's end; nothing is lost.
    const auto longName = juce::String::repeatedString ("Tone", 40) + ".syx";
    const auto shown = breakLongWords ("/tmp/" + longName, font, widthOf (name));
    EXPECT_EQ (shown.removeCharacters ("\n"), "/tmp/" + longName);
    const auto lines = juce::StringArray::fromLines (shown);
    EXPECT_EQ (lines[0], "/tmp/");
    for (const auto& line : lines)
        EXPECT_LE (widthOf (line), widthOf (name)) << line;
}

TEST_F (AlertLook, EscapeAnswersTheLastButton)
{
    ModalDriver driver;
    driver.then ([] (juce::Component& box) { box.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); });
    EXPECT_EQ (showAlert (AlertBox::okCancel ("Dexlin", "Stop?")), 2);
    EXPECT_TRUE (driver.allStepsDone());
}
} // namespace
