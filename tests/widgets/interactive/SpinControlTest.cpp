/*
 * Exercises TVXSpinControl through a fixture holding one control on the test skin, whose range the
 * steps show to be 1 to 128: how it starts, how typed text is read and stepped, how disabling
 * settles the stored value, and how a Listener's texts take the place of decimal. Later tests
 * cover keys, clicks on the covers and buttons, and the editor's input filter. type() puts text
 * straight into the editor, so each check sees the control read whatever the editor currently
 * holds.
 */
#include <gtest/gtest.h>
#include <widgets/TVXSpinControl.h>

#include "InteractiveTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
/** Shows values as locations "bank-preset" (eight presets a bank), as a backup dialog does. */
struct LocationListener : TVXSpinControl::Listener
{
    // Every text handed to textToValue, in order, so a test can see exactly what the control
    // passed and when.
    std::vector<juce::String> readTexts;

    bool valueToText (TVXSpinControl*, int value, juce::String& text) override
    {
        // Only 0 to 511 (64 banks of eight) is shown as a location; for anything else the listener
        // declines and the control falls back to decimal.
        if (value < 0 || value > 511)
            return false;
        // Example: 9 gives bank 9 / 8 + 1 = 2 and preset 9 % 8 + 1 = 2, so "2-2".
        text = juce::String (value / 8 + 1) + "-" + juce::String (value % 8 + 1);
        return true;
    }

    bool textToValue (TVXSpinControl*, const juce::String& text, int& value) override
    {
        readTexts.push_back (text);
        if (! text.containsChar ('-'))
            return false;
        // Example: "3-1" reads as (3 - 1) * 8 + 1 - 1 = 16 and "2-8" as 8 + 7 = 15; text without a
        // '-' is declined.
        value = (text.upToFirstOccurrenceOf ("-", false, false).getIntValue() - 1) * 8
                + text.fromFirstOccurrenceOf ("-", false, false).getIntValue() - 1;
        return true;
    }
};

struct CountingListener : juce::ChangeListener
{
    int calls = 0;
    // Counts change messages, so a test can tell how many were delivered after pumping.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
};

struct SpinFixture : ::testing::Test
{
    TVXSpinControl spin { &testSkin(), 60, 1, 128, 1, 1, "0123456789", 3 };

    // The layout checks below depend on these bounds.
    void SetUp() override { spin.setBounds (0, 0, 60, 28); }
    // Passing false sends no change message from the editor, so only the control's own reading of
    // the text is tested.
    void type (const juce::String& text) { spin.getEditor().setText (text, false); }
};
} // namespace

TEST_F (SpinFixture, StartsDisabledShowingTheInitialValue)
{
    EXPECT_EQ (spin.getText(), "1");
    EXPECT_EQ (spin.getValue(), 1);
    EXPECT_FALSE (spin.getEditor().isEnabled());
    EXPECT_FALSE (spin.getIncrementButton()->isEnabled());
    EXPECT_TRUE (spin.getEditorOverlay().isVisible());
    EXPECT_TRUE (spin.getDecrementOverlay().isVisible());
    // -1 before any commit; a click on a cover sets 0 and the Return key sets 1, as the click test
    // shows.
    EXPECT_EQ (spin.keyCommitFlag, -1);
    EXPECT_EQ (spin.getEditor().getName(), "Spin Control Text Editor");
    EXPECT_EQ (spin.getEditor().getBounds(), juce::Rectangle<int> (0, 0, 58, 27));
    EXPECT_EQ (spin.getIncrementButton()->getBounds(), juce::Rectangle<int> (58, 0, 24, 14));
    EXPECT_EQ (spin.getDecrementButton()->getBounds(), juce::Rectangle<int> (58, 14, 24, 14));
    // The decrement cover lies above the increment cover.
    EXPECT_GT (spin.getIndexOfChildComponent (&spin.getDecrementOverlay()),
               spin.getIndexOfChildComponent (&spin.getIncrementOverlay()));

    // With no skin there are no buttons, and the text still shows the initial value 3.
    TVXSpinControl bare (nullptr, 40, 0, 9, 1, 3, {}, 0);
    EXPECT_EQ (bare.getIncrementButton(), nullptr);
    EXPECT_EQ (bare.getText(), "3");
}

TEST_F (SpinFixture, ReadingAndStepping)
{
    const struct
    {
        const char* text;
        int value;
    } reads[] = { { "", -1 }, { "12abc", 12 }, { "  7", 7 }, { "-3", -3 }, { "+4", 4 }, { "x", 0 } };

    for (const auto& r : reads)
    {
        type (r.text);
        EXPECT_EQ (spin.getValue(), r.value) << r.text;
    }

    const struct
    {
        const char* text;
        bool up;
        const char* shown;
    } steps[] = {
        { "", true, "1" },      { "", false, "1" },      // empty: both show the minimum
        { "128", true, "128" }, { "1", false, "1" },     // the ends hold
        { "5", true, "6" },     { "5", false, "4" },
        { "200", false, "199" }, { "200", true, "200" },  // out of range is not pulled back
        { "0", true, "1" },
    };

    for (const auto& s : steps)
    {
        type (s.text);
        // Each step reads the editor's text afresh, so every case starts from its own typed text.
        s.up ? spin.stepUp() : spin.stepDown();
        EXPECT_EQ (spin.getText(), s.shown) << s.text << (s.up ? " up" : " down");
    }
    EXPECT_EQ (spin.getCurrentValue(), 1);  // stepping leaves the stored value alone
}

TEST_F (SpinFixture, DisablingSettlesTheCurrentValue)
{
    // Enabling hides the cover over the editor.
    spin.setEnabled (true);
    EXPECT_FALSE (spin.getEditorOverlay().isVisible());
    type ("300");
    // Lowering the maximum below the typed 300 shows that disabling does not pull the value back.
    spin.setMaximum (127);
    spin.setEnabled (false);
    EXPECT_EQ (spin.getCurrentValue(), 300);  // kept, not clamped
    EXPECT_EQ (spin.getText(), "300");

    spin.setEnabled (true);
    type ("");
    spin.setEnabled (false);
    EXPECT_EQ (spin.getText(), "127");  // empty: the current value within the range
    EXPECT_EQ (spin.getCurrentValue(), 127);

    // The control is already disabled here; disabling it again still settles the empty text, now
    // to the new minimum 200 since the stored 127 lies below the range.
    spin.setRange (200, 250);
    type ("");
    spin.setEnabled (false);
    EXPECT_EQ (spin.getText(), "200");
    // Changing the range leaves the step interval at 1.
    EXPECT_EQ (spin.interval, 1);
}

TEST_F (SpinFixture, ListenerTextsAndTheirReading)
{
    LocationListener listener;
    spin.setListener (&listener);
    // The range matches the values the listener can show.
    spin.setRange (0, 511);

    spin.showValue (9);
    EXPECT_EQ (spin.getText(), "2-2");
    spin.showValue (600);  // the listener declines: decimal
    EXPECT_EQ (spin.getText(), "600");

    type ("2-8");
    // "2-8" reads as 15; one step up gives 16, shown as "3-1".
    spin.stepUp();
    EXPECT_EQ (spin.getText(), "3-1");
    type ("12");  // declined by the listener: decimal reading
    // Decimal 12 steps down to 11, which the listener shows as 11 / 8 + 1 = 2 and 11 % 8 + 1 = 4,
    // so "2-4".
    spin.stepDown();
    EXPECT_EQ (spin.getText(), "2-4");
    EXPECT_EQ (spin.getValue(), 2);  // getValue never asks the listener

    // A step hands the listener the text in upper case, disabling hands it as typed.
    spin.getEditor().setInputFilter (nullptr, false);
    listener.readTexts.clear();
    type ("a-b");
    spin.stepUp();
    spin.setEnabled (true);
    type ("x-1");
    spin.setEnabled (false);
    // Exactly two reads, the step's and the disable's; enabling and typing consult the listener
    // not at all.
    ASSERT_EQ (listener.readTexts.size(), 2u);
    EXPECT_EQ (listener.readTexts[0], "A-B");
    EXPECT_EQ (listener.readTexts[1], "x-1");
    // The listener is a local that dies at the end of the body, while spin lives on until the
    // fixture is destroyed.
    spin.setListener (nullptr);
}

TEST_F (SpinFixture, KeysStepAndOthersPassOn)
{
    spin.setEnabled (true);
    type ("10");
    // Each key, the text that must show after it and whether keyPressed claims it, applied in
    // order from "10".
    const struct
    {
        juce::KeyPress key;
        const char* shown;
        bool handled;
    } keys[] = {
        { juce::KeyPress (juce::KeyPress::upKey), "11", true },
        { juce::KeyPress (juce::KeyPress::numberPadAdd), "12", true },
        { juce::KeyPress ('+', {}, '+'), "13", true },
        { juce::KeyPress (juce::KeyPress::downKey), "12", true },
        { juce::KeyPress (juce::KeyPress::numberPadSubtract), "11", true },
        { juce::KeyPress ('-', {}, '-'), "10", true },
        { juce::KeyPress ('5', {}, '5'), "10", false },
    };

    for (const auto& k : keys)
    {
        // The editor is passed as the component the key came from, as it would be when typing.
        EXPECT_EQ (spin.keyPressed (k.key, &spin.getEditor()), k.handled);
        EXPECT_EQ (spin.getText(), k.shown);
    }

    // An entry that admits "-" and "+" (locations such as "64-4") leaves them to its editor,
    // from either keyboard; the arrows still step.
    TVXSpinControl locations { &testSkin(), 60, 0, 511, 1, 0, "1234567890-*+/,.;:", 4 };
    locations.setEnabled (true);
    locations.getEditor().setText ("10", false);
    // With '-' and '+' among the allowed characters, keyPressed leaves them unclaimed and the text
    // unchanged, whether they come from the main keys or the number pad.
    const struct
    {
        juce::KeyPress key;
        const char* shown;
        bool handled;
    } typed[] = {
        { juce::KeyPress ('-', {}, '-'), "10", false },
        { juce::KeyPress (juce::KeyPress::numberPadSubtract, {}, '-'), "10", false },
        { juce::KeyPress ('+', {}, '+'), "10", false },
        { juce::KeyPress (juce::KeyPress::numberPadAdd, {}, '+'), "10", false },
        { juce::KeyPress (juce::KeyPress::upKey), "11", true },
        { juce::KeyPress (juce::KeyPress::downKey), "10", true },
    };
    for (const auto& k : typed)
    {
        EXPECT_EQ (locations.keyPressed (k.key, &locations.getEditor()), k.handled) << k.key.getTextDescription();
        EXPECT_EQ (locations.getText(), k.shown) << k.key.getTextDescription();
    }
}

TEST_F (SpinFixture, ClicksOnTheCoversEnableAndStep)
{
    CountingListener changes;
    spin.addChangeListener (&changes);
    type ("50");

    // The lower half of the buttons' area lies under the decrement cover.
    auto& cover = spin.getDecrementOverlay();
    // One click at 5,3 on the decrement cover enables the editor, hides the cover and steps 50
    // down to 49.
    spin.mouseDown (mouseEvent (cover, { 5, 3 }));
    EXPECT_TRUE (spin.getEditor().isEnabled());
    EXPECT_FALSE (cover.isVisible());
    EXPECT_EQ (spin.getText(), "49");
    EXPECT_EQ (spin.keyCommitFlag, 0);

    spin.setEnabled (false);
    // From disabled, a click on the increment cover enables again and steps 49 back up to 50.
    spin.mouseDown (mouseEvent (spin.getIncrementOverlay(), { 5, 3 }));
    EXPECT_EQ (spin.getText(), "50");

    spin.setEnabled (false);
    spin.mouseDown (mouseEvent (spin, { 5, 3 }));  // not a cover: ignored
    EXPECT_FALSE (spin.getEditor().isEnabled());

    // No change callback runs before messages are pumped, so both click steps arrive as one.
    pumpMessages();
    EXPECT_EQ (changes.calls, 1);  // asynchronous: coalesced

    // A Return commit marks the flag 1 and posts a second change message.
    spin.textEditorReturnKeyPressed (spin.getEditor());
    EXPECT_EQ (spin.keyCommitFlag, 1);
    pumpMessages();
    EXPECT_EQ (changes.calls, 2);
    spin.removeChangeListener (&changes);

    // The buttons step as well.
    spin.setEnabled (true);
    spin.buttonClicked (spin.getIncrementButton());
    EXPECT_EQ (spin.getText(), "51");
    spin.buttonClicked (spin.getDecrementButton());
    EXPECT_EQ (spin.getText(), "50");
}

TEST_F (SpinFixture, InputRestriction)
{
    auto& editor = spin.getEditor();
    spin.setEnabled (true);
    editor.setText ({}, false);
    // The filter admits only digits and at most three characters: "1a2" becomes "12", and of "34"
    // only the "3" fits.
    editor.insertTextAtCaret ("1a2");
    EXPECT_EQ (editor.getText(), "12");
    editor.insertTextAtCaret ("34");
    EXPECT_EQ (editor.getText(), "123");
}
