/*
 * Checks a level meter and an editable numeric readout by calling them directly and reading back
 * values, stored actions and rendered pixels. Meter levels arrive either through applyLevel or
 * through a level source that each timer tick reads. The readout tests share a fixture that keeps
 * the readout on screen so its editor can take focus. They also share an enter helper that opens
 * the editor, types and closes it. Each readout step clears the stored action first, so
 * getStoredValue reflects only that step.
 */
#include <widgets/HalvexMeter.h>
#include <widgets/HalvexReadout.h>

#include "DisplayTestSupport.h"
#include "support/OnScreen.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
// Its reading is whatever the test last stored in level, so a tick sees a known input.
struct FixedLevel : MeterLevelSource
{
    double level = 0.0;
    double getLevel() override { return level; }
};
} // namespace

TEST (HalvexMeter, PeakHoldAndDecay)
{
    // Each row seeds a held level, sets the decay, then applies one level. With held 0.5 and decay
    // 0.9, a level of 0.2 is not higher, so the result is 0.5 × 0.9 = 0.45. The 0.0011 row gives
    // 0.00055, which is below 0.001 yet kept, so the drop to 0 depends on the held value before
    // decaying.
    const struct
    {
        double held, decay, level, expected;
    } cases[] = {
        { 0.5, 0.9, 0.7, 0.7 },         // a higher level is taken at once
        { 0.5, 0.9, 0.5, 0.45 },        // an equal level is not higher: the held level decays
        { 0.5, 0.9, 0.2, 0.45 },
        { 0.0011, 0.5, 0.0, 0.00055 },
        { 0.001, 0.5, 0.0, 0.0 },       // at or below 0.001 it drops to 0
        { 0.5, 0.0, 0.2, 0.2 },         // without decay the level is shown as it comes
    };

    for (const auto& c : cases)
    {
        HalvexMeter meter;
        // Seeds the held level on a fresh meter before the decay is set, so the next call is the
        // one under test.
        meter.applyLevel (c.held);
        meter.setDecay (c.decay);
        EXPECT_NEAR (meter.applyLevel (c.level), c.expected, 1e-9) << c.held << " / " << c.decay << " / " << c.level;
    }
}

TEST (HalvexMeter, TickShowsTheGainedLevelAsTheLitPartOfTheBar)
{
    HalvexMeter meter;
    meter.setSize (100, 10);
    meter.setImages ({}, solidImage (100, 4, juce::Colours::lime), {});
    auto source = std::make_unique<FixedLevel>();
    source->level = 0.3;
    meter.setLevelSource (std::move (source));
    // Gain 2 on a source level of 0.3 gives a fill fraction of 0.6, so 60 of the bar's 100 pixels
    // are lit: x = 55 is inside, x = 65 is past the lit edge. The lit image is 4 pixels tall, so
    // lime at row 8 of the 10-pixel component shows the image is stretched.
    meter.setGain (2);

    meter.startTimer (500);
    meter.timerCallback();
    EXPECT_DOUBLE_EQ (meter.getFillFraction(), 0.6);
    EXPECT_EQ (meter.getTimerInterval(), 100);  // every tick re-arms at 100 ms

    // Stretched to the component's height, from the left.
    const auto image = render (meter);
    EXPECT_TRUE (near (image.getPixelAt (55, 8), juce::Colours::lime));
    EXPECT_EQ (image.getPixelAt (65, 5).getAlpha(), 0);

    // Suppressed, a tick leaves the timer's period alone.
    meter.setRestartSuppressed (true);
    meter.startTimer (500);
    meter.timerCallback();
    EXPECT_EQ (meter.getTimerInterval(), 500);
    meter.stopTimer();
}

namespace
{
struct ReadoutFixture : ::testing::Test
{
    juce::Font font { 14.0f };
    // font is declared before readout, so it is built first and destroyed last, outliving the
    // pointer handed over here.
    HalvexReadout readout { 0, 0, 80, 20, "r", {}, &font, 14.0f, juce::Colours::white,
                            juce::Justification::centred, {} };
    // Declared after readout, so the readout exists before it is shown and is taken off screen
    // before it is destroyed.
    const OnScreen shown { readout }; // its editor takes the keyboard focus

    // Null while the editor is closed, which is why enter asserts on it before typing.
    juce::TextEditor* textEditor() { return readout.getEditor()->getCurrentTextEditor(); }

    /** Opens the editor, types `text` and closes it as Return does. */
    void enter (const juce::String& text)
    {
        readout.showEditor();
        ASSERT_NE (textEditor(), nullptr);
        textEditor()->setText (text, false);
        readout.getEditor()->hideEditor (false);
    }
};
} // namespace

TEST_F (ReadoutFixture, UnitSuffixIsAppendedOnce)
{
    // Unit 1 appends " dB" to a bare number, but text that already ends in the unit, with or
    // without a space, is shown unchanged.
    readout.setUnits (1);
    const struct
    {
        const char* in;
        const char* shown;
    } cases[] = { { "-3", "-3 dB" }, { "-3dB", "-3dB" }, { "0 dB", "0 dB" } };

    for (const auto& c : cases)
    {
        readout.setDisplayText (c.in);
        EXPECT_EQ (readout.getDisplayText(), c.shown) << c.in;
    }

    // By name: an unknown name is taken as it stands; naming the current unit again
    // leaves no suffix, as the readout has always done.
    HalvexReadout other (0, 0, 40, 20, "o", {}, nullptr, 12.0f, juce::Colours::white, 0, {});
    other.setUnitsText ("Hz");
    EXPECT_EQ (other.getUnitsText(), "Hz");
    other.setUnitsText ("Hz");
    EXPECT_EQ (other.getUnitsText(), "");
    EXPECT_EQ (other.getUnits(), 2);
    other.setUnitsText ("V");
    EXPECT_EQ (other.getUnitsText(), "V");
    EXPECT_EQ (other.getUnits(), 2);
}

TEST_F (ReadoutFixture, EditorOpensOnTheNumberWithoutItsUnit)
{
    readout.setUnits (1);  // also switches the numeric filter on
    readout.setDisplayText ("-3");
    clearAction (readout);
    readout.mouseDown (eventOn (readout, { 10, 10 }));
    ASSERT_TRUE (readout.isBeingEdited());
    EXPECT_EQ (textEditor()->getText(), "-3");
    EXPECT_EQ (readout.getStoredValue(), actionClick);
    readout.hideEditor();
    EXPECT_FALSE (readout.isBeingEdited());

    readout.setLabelText ("off");  // nothing numeric: the text goes in unfiltered
    readout.showEditor();
    EXPECT_EQ (textEditor()->getText(), "off");
    readout.hideEditor();

    // The qualified call reaches the base class's setEditable; with it off, a press no longer
    // opens the editor.
    readout.TVXEffectParam::setEditable (false);
    readout.mouseDown (eventOn (readout, { 10, 10 }));
    EXPECT_FALSE (readout.isBeingEdited());
}

TEST_F (ReadoutFixture, TypedNumbersAreCheckedAndClamped)
{
    // Range 0 to 10: "12" is clamped to "10" and "-4" to "0". Text that is not one number, such as
    // "1.2.3" or "abc", posts nothing and leaves the previous text shown.
    readout.setNumericRange (true, 0.0f, 10.0f);
    readout.setDisplayText ("5");

    const struct
    {
        const char* typed;
        int action;
        const char* shown;
    } cases[] = {
        { "1.2.3", nothingPosted, "5" },  // two points: dropped
        { "12", actionTextEdited, "10" },
        { "-4", actionTextEdited, "0" },
        { "2.5", actionTextEdited, "2.5" },
        { "2.5", actionTextEdited, "2.5" },  // unchanged text on Return still reports
        { "abc", nothingPosted, "2.5" },
    };

    for (const auto& c : cases)
    {
        clearAction (readout);
        enter (c.typed);
        EXPECT_EQ ((int) readout.getStoredValue(), c.action) << c.typed;
        EXPECT_EQ (readout.getDisplayText(), c.shown) << c.typed;
    }
    // Still 2.5 after the rejected "abc", so the entered text follows only accepted entries.
    EXPECT_EQ (readout.getEnteredText(), "2.5");

    juce::String text ("12");
    // validateText clamps the string in place and reports success; it reports failure for text
    // holding no number.
    EXPECT_TRUE (readout.validateText (text));
    EXPECT_EQ (text, "10");
    text = "x";
    EXPECT_FALSE (readout.validateText (text));
}

TEST_F (ReadoutFixture, EscapeReportsItselfAndKeepsTheText)
{
    readout.setDisplayText ("7");
    readout.showEditor();
    textEditor()->setText ("8", false);
    clearAction (readout);
    textEditor()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // After Escape the editor closes through the message loop, so the test pumps until editing
    // ends; the typed 8 is dropped and the shown 7 kept.
    ASSERT_TRUE (pumpUntil ([this] { return ! readout.isBeingEdited(); }));
    EXPECT_EQ (readout.getStoredValue(), actionEscape);
    EXPECT_EQ (readout.getDisplayText(), "7");
}

TEST_F (ReadoutFixture, WheelStepsTheTypedNumberOnlyWhileEditing)
{
    readout.setWheelEditing (true);
    readout.setNumericRange (true, 0.0f, 6.0f);
    readout.setDisplayText ("5");

    readout.mouseWheelMove (eventOn (readout, { 5, 5 }), wheelBy (0.5f));
    EXPECT_FALSE (readout.isBeingEdited());
    EXPECT_EQ (readout.getDisplayText(), "5");

    readout.showEditor();
    // Each wheel event moves the typed number by one whatever its size: 0.5 takes 5 to 6, a second
    // 0.5 stays at the maximum 6, and -0.1 goes back to 5. Reversed, 0.5 goes down to 4.
    const struct
    {
        float delta;
        bool reversed;
        const char* text;
    } steps[] = { { 0.5f, false, "6" }, { 0.5f, false, "6" }, { -0.1f, false, "5" }, { 0.5f, true, "4" } };

    for (const auto& s : steps)
    {
        readout.setWheel (true, s.reversed);
        readout.mouseWheelMove (eventOn (readout, { 5, 5 }), wheelBy (s.delta));
        EXPECT_EQ (textEditor()->getText(), s.text);
    }
    readout.hideEditor();
}

TEST (HalvexReadoutPainting, CharacterMaskDimsTheCharactersFromItsIndex)
{
    juce::Font font (16.0f);
    HalvexReadout readout (0, 0, 80, 20, "r", {}, &font, 16.0f, juce::Colours::white,
                           juce::Justification::centredLeft, {});
    readout.setLabelText ("8888");
    readout.setCharacterMask (true, 2, 0.2f);
    // Centred-left text starts at the left edge, so the first two characters end near split; the
    // checked areas skip a pixel on either side of it.
    const auto split = juce::roundToInt (font.getStringWidthFloat ("88"));
    const auto image = render (readout);
    EXPECT_GT (maxAlpha (image, { 0, 0, split - 1, 20 }), 200);
    const auto dimmed = maxAlpha (image, { split + 1, 0, 80 - split - 1, 20 });
    // An alpha of 0.2 of full is about 51, hence the 20 to 80 window; the disabled check likewise
    // expects 0.5 × 255, about 128.
    EXPECT_GT (dimmed, 20);
    EXPECT_LT (dimmed, 80);

    // Disabled: the disabled text at the disabled alpha.
    readout.setCharacterMask (false, 0, 1.0f);
    readout.setDisabledText ("--");
    readout.setDisabledAlpha (true, 0.5f);
    readout.setEnabled (false);
    EXPECT_NEAR (maxAlpha (render (readout), readout.getLocalBounds()), 128, 3);
}
