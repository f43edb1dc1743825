/*
 * Tests the painted button and its style reader without a real window, calling the button's
 * handlers directly. Styles are read from attribute strings against the in-memory test skin, and
 * make turns one into a button through createFromStyle. Clicks, keys and focus changes post
 * through the button's change broadcaster; pumpMessages delivers them to an ActionRecorder, whose
 * seen list and the button's stored values are then checked. The look-choice functions are tested
 * as pure tables, and painting is checked pixel by pixel on fresh renders.
 */
#include <gtest/gtest.h>
#include <widgets/TVXPaintedButton.h>

#include "InteractiveTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
PaintedButtonStyle paintedStyle (const char* attributes)
{
    // Every style here resolves image and font names against the test skin, so svg/a.svg exists
    // and svg/none.svg does not.
    return readStyle<PaintedButtonStyle> (readPaintedButtonStyle, testSkin(), attributes);
}

std::unique_ptr<TVXPaintedButton> make (const char* attributes)
{
    // The returned pointer owns the button; an invalid style makes createFromStyle return null, as
    // the first test shows, so only valid attributes may be dereferenced.
    return std::unique_ptr<TVXPaintedButton> (TVXPaintedButton::createFromStyle (paintedStyle (attributes)));
}

juce::KeyPress key (int code, juce::juce_wchar character = 0)
{
    // No modifiers; the character defaults to 0 for keys with no text, such as Return.
    return juce::KeyPress (code, juce::ModifierKeys(), character);
}
} // namespace

TEST (PaintedButtonStyle, ReaderDefaultsAndCornerKeys)
{
    PaintedButtonStyle none;
    // A null node reads nothing, so the style stays invalid and the factory refuses it.
    readPaintedButtonStyle (&testSkin(), nullptr, none);
    EXPECT_FALSE (none.valid);
    EXPECT_EQ (TVXPaintedButton::createFromStyle (none), nullptr);

    // A radius that parses wins over buttonCornerSize, an empty radius falls back to
    // buttonCornerSize, and an unparsable radius with no fallback gives 0, as does no key at all.
    struct Case
    {
        const char* attributes;
        float corner;
    } cases[] = {
        { "radius=\"\" buttonCornerSize=\"4\"", 4.0f },
        { "radius=\"7\" buttonCornerSize=\"4\"", 7.0f },
        { "radius=\"x\"", 0.0f },
        { "", 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto style = paintedStyle (c.attributes);
        EXPECT_TRUE (style.valid);
        EXPECT_EQ (style.cornerSize, c.corner) << c.attributes;
        // The built button is checked as well as the style: a corner of 0 must still replace the
        // constructor default.
        EXPECT_EQ (make (c.attributes)->getCornerSize(), c.corner) << c.attributes;  // not the constructor's 6
    }

    // With no attributes at all, the reader's defaults: no font size, one label line, full
    // opacities, no enabled alpha and no over colours.
    const auto style = paintedStyle ("");
    EXPECT_EQ (style.labelJustification, 36);
    EXPECT_EQ (style.labelFontSize, 0.0f);
    EXPECT_EQ (style.labelLineCount, 1);
    EXPECT_EQ (style.opacityNormal, 1.0f);
    EXPECT_EQ (style.opacityOver, 1.0f);
    EXPECT_EQ (style.alphaEnabled, 0.0f);
    EXPECT_FALSE (style.overColoursGiven);
}

TEST (PaintedButtonStyle, StateKeysSpreadToTheLaterStates)
{
    // Only "borderOverColor" among the over keys: the over look is on, its fill and label
    // come from the normal keys that set all three states.
    auto style = paintedStyle ("borderNormalColor=\"FF010101\" borderOverColor=\"FF020202\" fillNormalColor1=\"FF030303\" "
                       "labelNormalColor=\"FF040404\" labelDownColor=\"FF050505\"");
    EXPECT_TRUE (style.overColoursGiven);
    // Traced: borderNormalColor fills normal, over and down; borderOverColor then replaces only
    // over, so down keeps FF010101. The label works the same way, with labelDownColor replacing
    // only down.
    EXPECT_EQ (style.borderColourDown, 0xFF010101u);
    EXPECT_EQ (style.borderColourOver, 0xFF020202u);
    // The over fill comes from fillNormalColor1 because no fillOver key was given.
    EXPECT_EQ (style.overColour1, 0xFF030303u);
    EXPECT_EQ (style.labelColourOver, 0xFF040404u);
    EXPECT_EQ (style.labelColourDown, 0xFF050505u);

    // Without the normal keys the over fill and label stay 0: fully transparent.
    style = paintedStyle ("borderOverColor=\"FF020202\"");
    EXPECT_EQ (style.overColour1, 0u);
    EXPECT_EQ (style.labelColourOver, 0u);

    // A gradient flag spreads the same way: fillNormalGradient turns on over and down, then
    // fillDownGradient turns down off again, while fillNormalColor2 still reaches downColour2.
    style = paintedStyle ("fillNormalGradient=\"true\" fillDownGradient=\"false\" fillNormalColor2=\"FF0000AA\"");
    EXPECT_TRUE (style.normalGradient);
    EXPECT_TRUE (style.overGradient);
    EXPECT_FALSE (style.downGradient);
    EXPECT_EQ (style.downColour2, 0xFF0000AAu);

    style = paintedStyle ("labelFont=\"_lug.stf\" labelFontSize=\"15\" imageNormal=\"svg/a.svg\" imageDown=\"svg/none.svg\"");
    EXPECT_EQ (style.labelFont, juce::Font());  // a typeface this skin lacks keeps the default font
    EXPECT_EQ (style.labelFontSize, 15.0f);
    // The style holds the skin's own drawing pointer, not a copy; a name the skin lacks leaves the
    // drawing null.
    EXPECT_EQ (style.drawingNormal, testSkin().getDrawable ("svg/a.svg", false));  // borrowed
    EXPECT_EQ (style.drawingDown, nullptr);

    auto node = widgetNode ("labelFont=\"_lug.stf\"");
    // Read against the built-in skin, which does hold this typeface, the font takes that exact
    // typeface object.
    readPaintedButtonStyle (&builtInSkin(), node.get(), style);
    EXPECT_EQ (style.labelFont.getTypefacePtr().get(), builtInSkin().getTypeface ("_lug.stf"));
}

TEST (PaintedButton, ApplyStyleSetsTheButton)
{
    auto button = make ("bounds=\"5,6,100,30\" toggleMode=\"1\" labelText=\"Save\" labelBounds=\"0,0,0,10\" "
                        "fillOverColor1=\"FF00FF00\" fillOverGradient=\"1\" fillOverColor2=\"FF000000\" "
                        "useOpacity=\"1\" opacityNormal=\"1.5\" opacityDown=\"-0.2\" toolTip=\"Store\" "
                        "labelLineCount=\"2\" imageNormal=\"svg/a.svg\" imageBounds=\"1,1,8,8\"");
    // Both the placed and the unscaled bounds come from the bounds attribute.
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (5, 6, 100, 30));
    EXPECT_EQ (button->getUnscaledBounds(), juce::Rectangle<int> (5, 6, 100, 30));
    EXPECT_TRUE (button->isToggleMode());
    EXPECT_EQ (button->getLabelText(), "Save");
    EXPECT_TRUE (button->getLabelBounds().isEmpty());  // zero width keeps the inner rectangle
    EXPECT_TRUE (button->areOverColoursGiven());
    EXPECT_TRUE (button->getColours (ButtonLook::over).gradient);
    // Opacities are clamped to 0..1: 1.5 becomes 1 and -0.2 becomes 0.
    EXPECT_EQ (button->getOpacityNormal(), 1.0f);
    EXPECT_EQ (button->getOpacityDown(), 0.0f);
    EXPECT_EQ (button->getTooltip(), "Store");
    EXPECT_EQ (button->getLabelLineCount(), 2);
    ASSERT_NE (button->getImage (ButtonLook::normal), nullptr);
    // Unlike the style, the button keeps its own copy of the drawing, so the pointers differ.
    EXPECT_NE (button->getImage (ButtonLook::normal), testSkin().getDrawable ("svg/a.svg", false));  // own copy
    EXPECT_EQ (button->getImageBounds(), juce::Rectangle<float> (1, 1, 8, 8));
    EXPECT_TRUE (button->getWantsKeyboardFocus());

    // The plain constructor's own defaults.
    TVXPaintedButton plain (0, 0, 10, 10);
    EXPECT_EQ (plain.getLabelText(), "<No Label>");
    EXPECT_EQ (plain.getCornerSize(), 6.0f);
    plain.applyStyle (PaintedButtonStyle());  // invalid: nothing changes
    EXPECT_EQ (plain.getCornerSize(), 6.0f);
}

TEST (PaintedButton, LookChoice)
{
    using L = ButtonLook;
    // Each row pairs one input with the four looks expected back; the whole choice must match
    // under ==, and the row's text names a failing case.
    const struct Case
    {
        ButtonLookInput in;
        ButtonLookChoice look;
        const char* what;
    } cases[] = {
        // toggle, opacity: always the normal colours; only the opacity follows the state
        { { true, 0, true, true, true, true, false }, { L::normal, L::normal, L::normal, L::down }, "toggle opacity off" },
        { { true, 1, true, true, true, true, false }, { L::normal, L::normal, L::normal, L::normal }, "toggle opacity on" },
        // toggle without opacity: state 0 rests down, 1 normal, hovering shows over
        { { true, 0, false, false, false, true, false }, { L::down, L::down, L::down, L::normal }, "toggle 0" },
        { { true, 1, false, false, false, true, false }, { L::normal, L::normal, L::normal, L::normal }, "toggle 1" },
        { { true, 0, false, true, false, true, false }, { L::over, L::over, L::over, L::normal }, "toggle 0 hover" },
        { { true, 0, false, true, false, true, true }, { L::down, L::down, L::over, L::normal }, "toggle 0 hover label only" },
        { { true, 1, false, true, false, true, true }, { L::normal, L::normal, L::over, L::normal }, "toggle 1 hover label only" },
        { { true, 0, false, true, false, false, false }, { L::down, L::down, L::down, L::normal }, "toggle 0 no over colours" },
        { { true, 5, false, true, true, true, false }, { L::normal, L::normal, L::normal, L::normal }, "toggle other state" },
        // push button with opacity
        { { false, 0, true, true, true, true, false }, { L::normal, L::normal, L::normal, L::down }, "opacity down" },
        { { false, 0, true, true, false, false, false }, { L::normal, L::normal, L::normal, L::over }, "opacity over" },
        { { false, 0, true, false, false, true, false }, { L::normal, L::normal, L::normal, L::normal }, "opacity normal" },
        // push button
        { { false, 0, false, true, true, true, false }, { L::down, L::down, L::down, L::normal }, "down" },
        { { false, 0, false, true, false, true, false }, { L::over, L::over, L::over, L::normal }, "hover" },
        { { false, 0, false, true, false, true, true }, { L::normal, L::normal, L::over, L::normal }, "hover label only" },
        { { false, 0, false, true, false, false, false }, { L::normal, L::normal, L::normal, L::normal }, "hover, no over colours" },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (choosePaintedButtonLook (c.in) == c.look) << c.what;

    // The drawing choice is separate from the colour choice and may pick no drawing at all: a
    // toggle in state 2 gets none, though one in state 1 gets the normal drawing.
    const struct
    {
        ButtonLookInput in;
        std::optional<L> drawing;
    } drawings[] = {
        { { true, 0, false, false, false, false, false }, L::down },
        { { true, 1, false, true, true, false, false }, L::normal },
        { { true, 2, false, false, false, false, false }, std::nullopt },
        { { false, 0, false, true, true, false, false }, L::down },
        { { false, 0, false, true, false, false, false }, L::over },  // with or without over colours
        { { false, 0, false, false, false, false, false }, L::normal },
    };

    // An optional compares equal only when both are empty or both hold the same look, so the
    // nullopt row checks that no drawing is chosen.
    for (const auto& d : drawings)
        EXPECT_EQ (choosePaintedButtonDrawing (d.in), d.drawing);
}

TEST (PaintedButton, ClicksPostTheNewToggleState)
{
    TVXPaintedButton button (0, 0, 40, 20);
    ActionRecorder recorder;
    button.addChangeListener (&recorder);

    // A push-button click stores the plain button action; pumpMessages delivers it as one recorded
    // callback.
    button.triggerClick();
    pumpMessages();
    EXPECT_EQ (button.getStoredValue(), actionButton);
    EXPECT_EQ (button.getStoredExtraValue(), 0);  // not a toggle: always 0
    EXPECT_EQ (recorder.seen.size(), 1u);

    button.setToggleMode (true);
    // Toggle steps as from, to: state 0 goes to 1, and any other value, including 5 and -1, goes
    // to 0.
    const struct
    {
        int from, to;
    } steps[] = { { 5, 0 }, { 0, 1 }, { 1, 0 }, { -1, 0 } };

    for (const auto& s : steps)
    {
        button.setToggleState (s.from);
        button.triggerClick();
        // The new state shows in three places at once: the toggle state, the extra value stored
        // with the action and the parameter value.
        EXPECT_EQ (button.getToggleState(), s.to);
        EXPECT_EQ (button.getStoredExtraValue(), s.to);
        EXPECT_EQ (button.getParamValue(), s.to);
    }

    // Several clicks before delivery arrive as one callback.
    recorder.seen.clear();
    pumpMessages();
    EXPECT_EQ (recorder.seen, std::vector<int> { actionButton });

    // The pressed look lasts until the timer; then the hover look is gone as well.
    button.mouseEnter (mouseEvent (button, { 2, 2 }));
    button.triggerClick();
    EXPECT_TRUE (button.isMouseOverState());
    EXPECT_TRUE (pumpUntil ([&] { return ! button.isMouseOverState(); }));
    EXPECT_FALSE (button.isTimerRunning());
    button.removeChangeListener (&recorder);
}

TEST (PaintedButton, ParamValueInvertsTheState)
{
    TVXPaintedButton button (0, 0, 40, 20);
    // The parameter value is the inverse of the toggle state: 0 gives state 1, and any nonzero
    // value, here 7, gives state 0.
    button.setParamValue (0, 0, {});
    EXPECT_EQ (button.getToggleState(), 1);
    button.setParamValue (7, 0, {});
    EXPECT_EQ (button.getToggleState(), 0);
    EXPECT_EQ (button.getFloatValue(), 0.0f);
}

TEST (PaintedButton, KeysAndMouse)
{
    TVXPaintedButton button (0, 0, 40, 20);
    ActionRecorder recorder;
    button.addChangeListener (&recorder);

    // Space is not consumed, and m is refused while no alternate action is set; neither posts
    // anything.
    EXPECT_FALSE (button.keyPressed (key (juce::KeyPress::spaceKey, ' ')));
    EXPECT_FALSE (button.keyPressed (key ('m', 'm')));  // no alternate action yet
    pumpMessages();
    EXPECT_TRUE (recorder.seen.empty());

    EXPECT_TRUE (button.keyPressed (key (juce::KeyPress::returnKey)));
    pumpMessages();
    EXPECT_EQ (recorder.seen, std::vector<int> { actionButton });

    button.setAlternateAction (true);
    // With the alternate action on, M is consumed, while m with Ctrl held is refused.
    EXPECT_TRUE (button.keyPressed (key ('M', 'M')));
    EXPECT_FALSE (button.keyPressed (juce::KeyPress ('m', juce::ModifierKeys::ctrlModifier, 'm')));
    pumpMessages();
    EXPECT_EQ (recorder.seen.back(), actionAlternate);

    // Right presses: the alternate action needs both flags, anything else is 13.
    const auto right = rightPress (button, { 5, 5 });
    // Both flags are on here: the alternate action from above and the right-click action, which is
    // not turned off until below.
    button.mouseDown (right);
    EXPECT_EQ (button.getStoredValue(), actionAlternate);
    button.setRightClickAction (false);
    button.mouseDown (right);
    EXPECT_EQ (button.getStoredValue(), actionRightClick);
    // A right press stores its action but never shows the pressed look.
    EXPECT_FALSE (button.isMouseDownState());

    // A release outside after a press: the pressed look goes, nothing is posted.
    pumpMessages();
    recorder.seen.clear();
    button.mouseDown (mouseEvent (button, { 5, 5 }));
    EXPECT_TRUE (button.isMouseDownState());
    // Outside points on each side: x 40 and y 20 equal the width and height of this 40 x 20
    // button, so the right and bottom edges are exclusive, and -1 lies left of it. Each release
    // after the first finds the look already gone.
    for (auto outside : { juce::Point<float> (40, 5), juce::Point<float> (-1, 5), juce::Point<float> (5, 20) })
    {
        button.mouseUp (mouseEvent (button, outside));
        EXPECT_FALSE (button.isMouseDownState());
    }
    // Not editable: no click either.
    button.setEditable (false);
    button.mouseUp (mouseEvent (button, { 5, 5 }));
    pumpMessages();
    EXPECT_TRUE (recorder.seen.empty());

    button.setEditable (true);
    button.mouseDown (mouseEvent (button, { 5, 5 }));
    // (39, 19) is the last pixel inside, so this release counts as a click.
    button.mouseUp (mouseEvent (button, { 39, 19 }));
    EXPECT_TRUE (button.isMouseDownState());  // until the timer clears it
    pumpMessages();
    EXPECT_EQ (recorder.seen, std::vector<int> { actionButton });

    // Focus: by click or Tab posts 1, otherwise only a repaint.
    recorder.seen.clear();
    button.focusGained (juce::Component::focusChangedDirectly);
    pumpMessages();
    EXPECT_TRUE (recorder.seen.empty());
    button.focusGained (juce::Component::focusChangedByTabKey);
    pumpMessages();
    EXPECT_EQ (recorder.seen, std::vector<int> { actionClick });

    // Disabled: keys and presses are ignored, the hover state is dropped.
    button.mouseEnter (mouseEvent (button, { 2, 2 }));
    button.setEnabled (false);
    EXPECT_FALSE (button.isMouseOverState());
    EXPECT_FALSE (button.keyPressed (key (juce::KeyPress::returnKey)));
    button.removeChangeListener (&recorder);
}

TEST (PaintedButton, AlphaFollowsEnablement)
{
    TVXPaintedButton button (0, 0, 40, 20);
    // The alphas are only stored here; the current alpha changes when enablement does, and the
    // near checks allow for rounding in the stored alpha.
    button.setAlphas (true, 0.9f, 0.25f);
    EXPECT_FLOAT_EQ (button.getAlpha(), 1.0f);  // stored only
    button.setEnabled (false);
    EXPECT_NEAR (button.getAlpha(), 0.25f, 0.01f);
    button.setEnabled (true);
    EXPECT_NEAR (button.getAlpha(), 0.9f, 0.01f);
}

namespace
{
struct PaintFixture : ::testing::Test
{
    // A 60 x 30 button: the pixel checks below use (30, 15) as its centre.
    TVXPaintedButton button { 0, 0, 60, 30 };

    void SetUp() override
    {
        // A 3 pixel border in one colour for both states, a blue normal fill and a green down
        // fill, and no label, so text never covers a checked pixel.
        button.setBorderThickness (3.0f);
        button.setBorderColours (0xFFFF0000, 0xFFFF0000);
        button.setFillColours (0xFF0000FF, 0xFF00FF00);
        button.setLabelText ({});
    }

    // Renders the button afresh on each call, so every check sees the settings made just before
    // it.
    juce::Colour at (int x, int y) { return render (button).getPixelAt (x, y); }
};
} // namespace

TEST_F (PaintFixture, BorderFillAndShape)
{
    button.setCornerSize (0.0f);
    // (1, 1) lies inside the 3 pixel border; with square corners even (0, 0) is opaque.
    EXPECT_EQ (at (1, 1), juce::Colour (0xFFFF0000));     // border
    EXPECT_EQ (at (30, 15), juce::Colour (0xFF0000FF));   // normal fill
    EXPECT_EQ (at (0, 0).getAlpha(), 255);

    // A negative corner size leaves the corner pixel transparent while the centre keeps the fill.
    button.setCornerSize (-1.0f);  // ellipses
    EXPECT_EQ (at (0, 0).getAlpha(), 0);
    EXPECT_EQ (at (30, 15), juce::Colour (0xFF0000FF));

    // Toggle mode: state 0 is drawn with the down look, state 1 with the normal look.
    button.setCornerSize (0.0f);
    button.setToggleMode (true);
    button.setToggleState (0);
    EXPECT_EQ (at (30, 15), juce::Colour (0xFF00FF00));
    button.setToggleState (1);
    EXPECT_EQ (at (30, 15), juce::Colour (0xFF0000FF));

    // With opacities the colours stay normal and only the fill's opacity changes: the
    // half-transparent blue lies over the red of the border layer.
    button.setOpacities (true, 1.0f, 0.5f, 1.0f);
    button.setToggleState (0);
    const auto faded = at (30, 15);
    // Half of the blue's 255 gives about 128, and the red beneath shows through at about 127;
    // green stays 0 in both layers.
    EXPECT_NEAR (faded.getBlue(), 128, 2);
    EXPECT_NEAR (faded.getRed(), 127, 2);
    EXPECT_EQ (faded.getGreen(), 0);
    button.setToggleState (1);
    // Back in state 1 the fill is opaque again, and the border never took the opacity.
    EXPECT_EQ (at (30, 15), juce::Colour (0xFF0000FF));
    EXPECT_EQ (at (1, 1), juce::Colour (0xFFFF0000));
}

TEST_F (PaintFixture, GradientRunsTopToBottomOverTheInnerHeight)
{
    button.setCornerSize (0.0f);
    // The inner area runs from y 3 to 27 inside the 3 pixel border, so y 4 sits near the white top
    // and y 26 near the black bottom.
    button.setNormalGradient (0xFFFFFFFF, 0xFF000000);
    EXPECT_GT (at (30, 4).getBrightness(), 0.8f);
    EXPECT_LT (at (30, 26).getBrightness(), 0.2f);
}

TEST_F (PaintFixture, LabelAreaAndZeroFontSize)
{
    button.setCornerSize (0.0f);
    button.setFillColours (0xFF000000, 0xFF000000);
    button.setLabelColours (0xFFFFFFFF, 0xFFFFFFFF);
    button.setLabelText ("WWWW");
    // The fill is black, so any pixel with red above 100 is label text.
    const auto white = [] (juce::Colour c) { return c.getRed() > 100; };
    // The 60 x 30 button less its 3 pixel border on each side.
    const juce::Rectangle<int> inner (3, 3, 54, 24);

    button.setLabelFont (nullptr, 18.0f, juce::Justification::centred);
    EXPECT_GT (maxAlpha (render (button), inner, white), 200);

    button.setLabelBounds ({ 3, 3, 20, 24 });  // text only in the label bounds
    // The label bounds span x 3 to 23, so the strip from x 30 on must stay empty while the label
    // area shows text.
    EXPECT_EQ (maxAlpha (render (button), { 30, 3, 27, 24 }, white), 0);
    EXPECT_GT (maxAlpha (render (button), { 3, 3, 20, 24 }, white), 100);

    button.setLabelBounds ({});
    button.setLabelFont (nullptr, 0.0f, juce::Justification::centred);  // the smallest height: nothing readable
    EXPECT_LT (maxAlpha (render (button), inner, white), 40);
}
