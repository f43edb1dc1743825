/*
 * Drives the rotary knob and the slider by calling their mouse, key and wheel handlers with built
 * events, then checks their values, stored action codes, readout text and layout. Each fixture
 * sets up a widget whose geometry the expected numbers rely on: a 100 px knob turning through 1.5
 * pi, and a 200 px slider whose 20 px thumb travels from x 10 to 110. Tests first clear the stored
 * code to nothingPosted, so an unchanged code proves that no action was posted. Actions relayed
 * from child widgets arrive only after the message loop is pumped, so those tests wait with
 * pumpUntil.
 */
#include <widgets/TVXRotaryKnob.h>
#include <widgets/TVXSliderComponent.h>

#include "DisplayTestSupport.h"
#include "support/OnScreen.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

float degrees (float d) { return juce::degreesToRadians (d); }

// The angle range from -0.75 pi to 0.75 pi spans 1.5 pi, so a normalised value n puts the knob at
// -0.75 pi + 1.5 pi * n.
struct KnobFixture : ::testing::Test
{
    TVXRotaryKnob knob;

    void SetUp() override
    {
        knob.setSize (100, 100);
        knob.setPointerArea ({ 0, 0, 100, 100 });
        knob.setAngleRange (-0.75f * pi, 0.75f * pi);
    }

    /** A press at `from`, a drag to `to` and the release. */
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        knob.mouseDown (eventOn (knob, from));
        // The drag event carries `from` as its press position, so the knob can measure the pixels
        // moved since the press.
        knob.mouseDrag (eventOn (knob, to, 1, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0, from));
        knob.mouseUp (eventOn (knob, to));
    }

    /** The point at `angle` clockwise from twelve o'clock, 40 px from the centre. */
    static juce::Point<float> at (float angle) { return { 50.0f + 40.0f * std::sin (angle), 50.0f - 40.0f * std::cos (angle) }; }
};
} // namespace

TEST_F (KnobFixture, SevenBitValuesSetTheAngle)
{
    const struct
    {
        juce::uint16 value;
        float normalised;
    } cases[] = { { 0, 0.0f }, { 64, 64.0f / 127.0f }, { 127, 1.0f }, { 200, 1.0f } };

    // 7-bit values are divided by 127: 64 gives about 0.504, and anything above 127, such as 200,
    // is held at 1.
    for (const auto& c : cases)
    {
        knob.setParamValue (0, c.value, {});
        EXPECT_NEAR (knob.getValue(), -0.75f * pi + 1.5f * pi * c.normalised, 1e-5) << c.value;
        EXPECT_NEAR (knob.getNormalisedValue(), c.normalised, 1e-5);
    }
}

TEST_F (KnobFixture, ReportedValueOverTheDisplayRange)
{
    const struct
    {
        bool rangeOn;
        float minimum, maximum;
        juce::uint16 value;
        int reported;
    } cases[] = {
        { true, -12.0f, 12.0f, 0, 0 },  { true, -12.0f, 12.0f, 127, 25 },  // one step beyond: kept on purpose
        { true, 0.0f, 10.0f, 0, 0 },    { true, 0.0f, 10.0f, 127, 11 },
        { true, 5.0f, 10.0f, 0, 5 },    { false, -12.0f, 12.0f, 127, 65534 },
        { true, 0.0f, 0.0f, 127, 65534 }, // a range of zeros counts as none
    };

    // With the range on, 0..10 reports 0 at value 0 and 11 at 127. With the range off, or with
    // both ends zero, a full-scale value reports 65534.
    for (const auto& c : cases)
    {
        knob.setDisplayRangeEnabled (c.rangeOn);
        knob.setDisplayRange (false, c.minimum, c.maximum);
        knob.setParamValue (0, c.value, {});
        EXPECT_EQ (knob.getParamValue(), c.reported) << c.minimum << ".." << c.maximum << " at " << c.value;
    }
}

TEST_F (KnobFixture, StraightDragTurnsByPixelsAndFineWithCtrl)
{
    knob.setParamValue (0, 64, {});
    const auto start = knob.getValue();
    clearAction (knob);
    // 10 px to the right at 1.5 / 180 rad a pixel turns the knob by about 0.083 rad. The drag
    // leaves actionPending as the stored code.
    drag ({ 50, 50 }, { 60, 50 });  // right: clockwise, 1.5 / 180 rad a pixel
    EXPECT_NEAR (knob.getValue(), start + 10.0f * 1.5f / 180.0f, 1e-5);
    EXPECT_EQ (knob.getStoredValue(), actionPending);

    knob.setValue (start);
    {
        HeldModifiers ctrl (juce::ModifierKeys::ctrlModifier);
        drag ({ 50, 50 }, { 50, 40 });  // up: clockwise too
    }
    // Ctrl drops the rate to 0.1 / 180 rad a pixel, fifteen times finer.
    EXPECT_NEAR (knob.getValue(), start + 10.0f * 0.1f / 180.0f, 1e-5);

    // Outside the pointer area a press starts no drag.
    knob.setPointerArea ({ 0, 0, 10, 10 });
    knob.setValue (start);
    drag ({ 50, 50 }, { 90, 50 });
    EXPECT_EQ (knob.getValue(), start);
}

TEST_F (KnobFixture, CircularDragWrapsPastTwelveOClockThenClamps)
{
    knob.setDragMode (TVXRotaryKnob::circularDrag);
    knob.setAngleRange (0.0f, 3.0f * pi);
    knob.setValue (degrees (350.0f));
    // With a range up to 3 pi, the drag from 350 to 10 degrees is taken as a 20 degree turn across
    // twelve o'clock, not as a 340 degree turn back.
    drag (at (degrees (350.0f)), at (degrees (10.0f)));
    EXPECT_NEAR (knob.getValue(), degrees (370.0f), 0.02);  // continues past 2 pi

    knob.setAngleRange (0.0f, 2.0f * pi);
    knob.setValue (degrees (350.0f));
    drag (at (degrees (350.0f)), at (degrees (10.0f)));
    // With the range ending at 2 pi, the same crossing stops at the end of the range.
    EXPECT_NEAR (knob.getValue(), 2.0f * pi, 1e-5);

    // Within 5 pixels of the centre nothing changes and nothing is posted.
    knob.setValue (1.0f);
    clearAction (knob);
    // The release point is 3 by 4 px from the centre, exactly 5 px away, which still counts as
    // inside the dead zone.
    drag ({ 50, 50 }, { 53, 54 });
    EXPECT_EQ (knob.getValue(), 1.0f);
    EXPECT_EQ ((int) knob.getStoredValue(), nothingPosted);

    // Alt swaps the mode for the drag: straight again.
    HeldModifiers alt (juce::ModifierKeys::altModifier);
    drag ({ 50, 50 }, { 60, 50 });
    EXPECT_NEAR (knob.getValue(), 1.0f + 10.0f * 1.5f / 180.0f, 1e-5);
}

TEST_F (KnobFixture, OutsideValuesWaitWhileDraggingButTheTextFollows)
{
    juce::Font font (12.0f);
    knob.createReadout ({ 0, 80, 100, 20 }, {}, font, 12.0f, 0xFFFFFFFF, juce::Justification::centred, {}, 1.0f);
    knob.setParamValue (0, 0, "0");
    knob.mouseDown (eventOn (knob, { 50, 50 }));
    // The press alone starts the drag, with no movement.
    ASSERT_TRUE (knob.isDragging());

    // While dragging, an outside value changes only the readout text.
    knob.setParamValue (0, 127, "10");
    EXPECT_EQ (knob.getNormalisedValue(), 0.0f);
    EXPECT_EQ (knob.getReadout()->getDisplayText(), "10");

    knob.setForceUpdate (true);
    // Forcing the update applies the outside value even mid-drag.
    knob.setParamValue (0, 127, "10");
    EXPECT_EQ (knob.getNormalisedValue(), 1.0f);

    // The release ends the drag first, so the value refused below is held back by hold alone.
    knob.mouseUp (eventOn (knob, { 50, 50 }));
    knob.setForceUpdate (false);
    knob.setHold (true);
    knob.setParamValue (0, 0, "0");
    EXPECT_EQ (knob.getNormalisedValue(), 1.0f);
}

TEST_F (KnobFixture, MarkerCharacterDisablesTheKnob)
{
    knob.setEnableByText (true, '-');
    const struct
    {
        const char* text;
        bool enabled;
    } cases[] = { { "-6", false }, { "6", true }, { "-", false }, { "1-2", true }, { "", true } };

    // Only a leading marker disables the knob: "1-2" stays enabled, and an empty text enables it.
    for (const auto& c : cases)
    {
        knob.setParamValue (0, 10, c.text);
        EXPECT_EQ (knob.isEnabled(), c.enabled) << c.text;
    }
}

TEST_F (KnobFixture, ClicksKeysAndWheelPostTheirActions)
{
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const struct
    {
        bool alternate;
        int clicks;
        bool rightButton;
        int action;
    } presses[] = {
        { false, 1, true, actionRightClick }, { true, 1, true, actionAlternate },
        { false, 2, false, actionDoubleClick }, { false, 1, false, nothingPosted },
    };

    // The alternate flag turns a right click into actionAlternate. A double click posts
    // actionDoubleClick, and a single left click posts nothing.
    for (const auto& p : presses)
    {
        knob.setAlternateAction (p.alternate);
        clearAction (knob);
        knob.mouseDown (eventOn (knob, { 50, 50 }, p.clicks,
                                 p.rightButton ? right : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
        knob.mouseUp (eventOn (knob, { 50, 50 }));
        EXPECT_EQ ((int) knob.getStoredValue(), p.action) << p.clicks << (p.rightButton ? " right" : "");
    }

    knob.setAlternateAction (false);
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (knob.getStoredValue(), actionStepUp);
    // Step mode 2 switches the arrow keys to their alternate step actions.
    knob.setStepMode (2);
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (knob.getStoredValue(), actionStepDownAlt);
    EXPECT_FALSE (knob.keyPressed (juce::KeyPress ('m', {}, 'm')));     // no alternate action
    EXPECT_FALSE (knob.keyPressed (juce::KeyPress ('g', {}, 'g')));     // no switch button
    EXPECT_FALSE (knob.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));  // no readout

    // Wheel events are counted once per time stamp.
    knob.setStepMode (1);
    clearAction (knob);
    // This event is stamped 1000 ms, so the next wheel event with the same stamp is ignored.
    knob.mouseWheelMove (eventOn (knob, { 5, 5 }, 1, {}, 1000), wheelBy (0.2f));
    EXPECT_EQ (knob.getStoredValue(), actionStepUp);
    clearAction (knob);
    knob.mouseWheelMove (eventOn (knob, { 5, 5 }, 1, {}, 1000), wheelBy (0.2f));
    EXPECT_EQ ((int) knob.getStoredValue(), nothingPosted);
    // After setWheel (true, true) the same upward wheel delta posts a step down, and the new stamp
    // 1001 lets it count.
    knob.setWheel (true, true);
    knob.mouseWheelMove (eventOn (knob, { 5, 5 }, 1, {}, 1001), wheelBy (0.2f));
    EXPECT_EQ (knob.getStoredValue(), actionStepDown);
}

TEST_F (KnobFixture, ReadoutTakesUnitsRangeAndRelaysItsActions)
{
    ReadoutStyle style;
    style.width = 100;
    style.height = 20;
    style.y = 80;
    // The readout takes its placement from the style's width, height and y.
    knob.createReadout (style);
    auto* readout = knob.getReadout();
    ASSERT_NE (readout, nullptr);
    EXPECT_TRUE (readout->isVisible());

    knob.setUnits (1);
    EXPECT_EQ (readout->getUnitsText(), "dB");
    EXPECT_TRUE (readout->hasNumericFilter());
    knob.setDisplayRange (true, -12.0f, 12.0f);
    juce::String text ("20");
    // Validation rewrites out-of-range text in place, clamping 20 to the display maximum of 12.
    EXPECT_TRUE (readout->validateText (text));
    EXPECT_EQ (text, "12");

    // Return opens the readout's editor once editing through the readout is allowed.
    const OnScreen shown (knob);
    EXPECT_FALSE (knob.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    knob.setReadoutEditing (true);
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (knob.isBeingEdited());
    knob.hideEditor();
    EXPECT_FALSE (knob.isBeingEdited());

    clearAction (knob);
    readout->setStoredValue (actionTextEdited, false, 0);
    // The readout's stored code reaches the knob only through messages, so the loop is pumped
    // until it arrives.
    ASSERT_TRUE (pumpUntil ([this] { return knob.getStoredValue() == actionTextEdited; }));
    readout->setStoredValue (actionEscape, false, 0);
    clearAction (knob);
    pumpMessages();
    EXPECT_EQ ((int) knob.getStoredValue(), nothingPosted);  // only clicks and edits are relayed
}

TEST_F (KnobFixture, NameLabelAndSwitchButton)
{
    knob.setNameLabel (std::make_unique<TVXLabelComponent>());
    knob.setLabelText ("Gain");
    auto* label = knob.getNameLabel();
    EXPECT_EQ (label->getText(), "Gain");
    EXPECT_EQ (knob.getAttachedComponent(), label);

    // Events built on the label are handed to the knob, which treats them as presses on its label.
    knob.mouseDown (eventOn (*label, { 2, 2 }));
    EXPECT_EQ (knob.getStoredValue(), actionClick);
    knob.mouseDown (eventOn (*label, { 2, 2 }, 2));
    EXPECT_EQ (knob.getStoredValue(), actionDoubleClick);

    knob.setSwitchButton (std::make_unique<TVXDrawableButton> ("switch", juce::DrawableButton::ImageRaw));
    knob.getSwitchButton()->setClickingTogglesState (true);
    clearAction (knob);
    // 'g' is handled once a switch button exists. Clicking the button toggles its state, so the
    // switch value becomes 1.
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress ('g', {}, 'g')));
    ASSERT_TRUE (pumpUntil ([this] { return knob.getStoredValue() == actionOptionChosen; }));
    EXPECT_EQ (knob.getSwitchValue(), 1);
    knob.setSwitchState (false);
    EXPECT_EQ (knob.getSwitchValue(), 0);
}

TEST_F (KnobFixture, DisablingFadesTheKnob)
{
    juce::Component parent;
    parent.addAndMakeVisible (knob);
    knob.setAlphas (1.0f, 0.6f);
    // The knob follows its parent's enablement and takes the second alpha while disabled.
    parent.setEnabled (false);
    EXPECT_NEAR (knob.getAlpha(), 0.6f, 0.01f);
    parent.setEnabled (true);
    EXPECT_NEAR (knob.getAlpha(), 1.0f, 0.01f);
}

namespace
{
struct SliderFixture : ::testing::Test
{
    TVXSliderComponent slider;
    TVXSliderButton* thumb = nullptr;

    void SetUp() override
    {
        slider.setBounds (0, 0, 200, 40);
        slider.setTrack (nullptr, { 10, 10, 180, 20 });
        slider.setTravel (10, 110);
        auto button = std::make_unique<TVXSliderButton> ("thumb", &slider, false);
        // The 20 px thumb starts at the low end of the 10..110 travel, inside the track at x 10.
        button->setBounds (10, 10, 20, 20);
        thumb = button.get();
        slider.setThumb (std::move (button));
    }
};
} // namespace

TEST_F (SliderFixture, QuantisesIntoItsSteps)
{
    const struct
    {
        int steps;
        float in, out;
    } cases[] = {
        { 5, 0.19f, 0.0f },  { 5, 0.21f, 0.25f }, { 5, 0.2f, 0.0f },  { 5, 0.5f, 0.5f },
        { 5, 1.0f, 1.0f },   { 5, 1.7f, 1.0f },   { 5, -0.3f, 0.0f }, { 0, 0.37f, 0.37f },
        { 1, 0.9f, 0.0f },   { 2, 0.51f, 1.0f },
    };

    for (const auto& c : cases)
    {
        slider.setStepCount ((juce::uint8) c.steps);
        // With five steps the outputs are quarters: 0.21 lands on 0.25, while 0.19 and 0.2 stay at
        // 0. Inputs outside 0..1 are held to the ends, no steps leaves the value as it is, one
        // step gives 0, and two steps take 0.51 up to 1.
        EXPECT_NEAR (slider.quantise (c.in), c.out, 1e-6) << c.steps << " steps, " << c.in;
    }
}

TEST_F (SliderFixture, ReportedValueOverTheDisplayRange)
{
    slider.setDisplayRangeEnabled (true);
    slider.setDisplayRange (false, 0.0f, 10.0f);
    slider.setStepCount (11);

    // With 11 steps over 0..10, each tenth of the travel reports the next whole number.
    for (int k = 0; k <= 10; ++k)
    {
        slider.setThumbPosition ((float) k / 10.0f);
        EXPECT_EQ (slider.getParamValue(), k);
    }

    const struct
    {
        int steps;
        float minimum, maximum, position;
        int reported;
    } cases[] = {
        { 0, -6.0f, 6.0f, 1.0f, 13 },  // one step beyond the maximum: kept on purpose
        { 0, -6.0f, 6.0f, 0.0f, 0 },
        { 0, 0.0f, 10.0f, 1.0f, 11 },
        { 0, 2.0f, 4.0f, 0.5f, 4 },
    };

    for (const auto& c : cases)
    {
        slider.setStepCount ((juce::uint8) c.steps);
        slider.setDisplayRange (false, c.minimum, c.maximum);
        slider.setThumbPosition (c.position);
        EXPECT_EQ (slider.getParamValue(), c.reported) << c.minimum << ".." << c.maximum << " at " << c.position;
    }

    slider.setDisplayRangeEnabled (false);
    slider.setThumbPosition (0.5f);
    // With the range off, half the travel reports 32767, half of the 65534 full scale that the
    // knob reports.
    EXPECT_EQ (slider.getParamValue(), 32767);
}

TEST_F (SliderFixture, ThumbFollowsThePointerByItsHotSpotWithinTheTravel)
{
    const struct
    {
        int pointer;
        int thumbX;
    } cases[] = { { 60, 50 }, { 61, 51 }, { 0, 10 }, { 500, 110 }, { 20, 10 } };

    for (const auto& c : cases)
    {
        // The pointer sits 10 px into the thumb, so pointer 60 puts the thumb at 50. Results
        // outside the travel are held at 10 or 110.
        slider.moveThumbTo (c.pointer);
        EXPECT_EQ (thumb->getX(), c.thumbX) << "pointer " << c.pointer;
    }

    slider.moveThumbTo (500);
    EXPECT_FALSE (slider.moveThumbTo (500));  // already there

    // Pointer limits count from the track's origin.
    slider.setPointerLimits (10, 60);  // 20 .. 70 in slider coordinates
    // Pointer limits map linearly onto the travel: 45 is half way from 20 to 70, so the thumb goes
    // half way from 10 to 110, to 60.
    slider.moveThumbTo (45);
    EXPECT_EQ (thumb->getX(), 60);
    int low, high;
    slider.getPointerLimits (low, high);
    EXPECT_EQ (juce::Point<int> (low, high), juce::Point<int> (20, 70));

    slider.setEditable (false);
    // Once the slider is not editable, moving the thumb returns false.
    EXPECT_FALSE (slider.moveThumbTo (20));
}

TEST_F (SliderFixture, VerticalValueGrowsUpwards)
{
    TVXSliderComponent vertical;
    vertical.setVertical (true);
    vertical.setBounds (0, 0, 40, 200);
    vertical.setTravel (10, 110);
    auto button = std::make_unique<TVXSliderButton> ("thumb", &vertical, true, -1, 4);
    button->setBounds (10, 10, 20, 20);
    auto* t = button.get();
    vertical.setThumb (std::move (button));

    // For a vertical slider the position grows upwards, so the thumb at the low travel end, y 10,
    // reads 1.
    EXPECT_FLOAT_EQ (vertical.getThumbPosition(), 1.0f);  // at the low travel position
    EXPECT_EQ (t->getHotSpot(), 4);
    vertical.moveThumbTo (64);  // 64 - 4 = 60: half way
    EXPECT_EQ (t->getY(), 60);
    EXPECT_FLOAT_EQ (vertical.getThumbPosition(), 0.5f);
}

TEST_F (SliderFixture, PressesDragsAndOutsideValues)
{
    clearAction (slider);
    // A press on the track at x 100 moves the thumb so the pointer sits 10 px into it, to x 90,
    // and posts actionPending.
    slider.mouseDown (eventOn (slider, { 100, 20 }));
    EXPECT_EQ (slider.getStoredValue(), actionPending);
    EXPECT_EQ (thumb->getX(), 90);

    slider.mouseDown (eventOn (slider, { 5, 5 }, 2));
    EXPECT_EQ (slider.getStoredValue(), actionDoubleClick);
    slider.mouseDown (eventOn (slider, { 5, 5 }, 1, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (slider.getStoredValue(), actionRightClick);

    // While the thumb is dragged an outside value moves the text, not the thumb.
    slider.setReadout (std::make_unique<HalvexReadout> (0, 0, 40, 10, "r", juce::Image(), nullptr, 10.0f,
                                                        juce::Colours::white, 0, juce::Rectangle<int>()));
    // The drag event's press position {0, 10} lets the thumb start dragging.
    thumb->mouseDrag (eventOn (*thumb, { 10, 10 }, 1, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0,
                               { 0, 10 }));
    ASSERT_TRUE (thumb->isDragging());
    const auto x = thumb->getX();
    slider.setParamValue (0, 0, "-3");
    EXPECT_EQ (thumb->getX(), x);
    EXPECT_EQ (slider.getReadout()->getDisplayText(), "-3");
    // The float value is taken from the outside text "-3".
    EXPECT_FLOAT_EQ (slider.getFloatValue(), -3.0f);
    thumb->mouseUp (eventOn (*thumb, { 10, 10 }));
    slider.setParamValue (0, 0, "-3");
    // After the release, the outside value 0 moves the thumb to the low end of its travel.
    EXPECT_EQ (thumb->getX(), 10);
}

TEST_F (SliderFixture, UnitsSwitchBetweenTheStoredSizes)
{
    slider.setSizes ({ 0, 0, 240, 40 }, { 0, 0, 0, 0 });
    slider.setSize (180, 40);  // an empty stored size takes the current one
    // Switching units resizes the slider to the size stored for those units.
    slider.setUnits (1);
    EXPECT_EQ (slider.getWidth(), 240);
    slider.setUnits (0);
    EXPECT_EQ (slider.getWidth(), 180);
}
