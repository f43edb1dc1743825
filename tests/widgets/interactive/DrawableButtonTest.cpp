/*
 * Checks how drawable-button styles are read from skin attributes and how TVXDrawableButton
 * behaves. Style cases go through drawableStyle, which parses attribute text with
 * readDrawableButtonStyle against the shared test skin. Button cases build a TVXDrawableButton
 * from such a style, or construct one directly, and then drive its state, opacities, parameter
 * value, mouse filtering, text label and modal-refresh timer. The last test runs the message loop
 * and depends on a modal flag shared between buttons, so it settles that flag before it asserts
 * anything.
 */
#include <gtest/gtest.h>
#include <widgets/TVXDrawableButton.h>

#include "InteractiveTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
// Each caller supplies only the attribute text; readStyle pairs it with the reader and the shared
// skin, so every case reads against the same skin.
DrawableButtonStyle drawableStyle (const char* attributes)
{
    return readStyle<DrawableButtonStyle> (readDrawableButtonStyle, testSkin(), attributes);
}
} // namespace

TEST (DrawableButtonStyle, LayeredImageKeepsTheFirstNameAtTheBack)
{
    // Spaces around each name are trimmed and ';' splits the list. Layers are added in list order,
    // so the SVG becomes child 0, drawn first and therefore behind the PNG at child 1.
    const auto style = drawableStyle ("imageNormal=\" svg/a.svg ; pic.png\"");
    auto* composite = dynamic_cast<juce::DrawableComposite*> (style.imageNormal.get());
    ASSERT_NE (composite, nullptr);
    ASSERT_EQ (composite->getNumChildComponents(), 2);
    EXPECT_NE (dynamic_cast<juce::DrawableComposite*> (composite->getChildComponent (0)), nullptr);  // the svg copy
    auto* picture = dynamic_cast<juce::DrawableImage*> (composite->getChildComponent (1));
    ASSERT_NE (picture, nullptr);
    EXPECT_EQ (picture->getDrawableBounds(), juce::Rectangle<float> (0, 0, 10, 10));
    // The composite's bounds span its layers, and the 10 by 10 picture fits inside them. The
    // fractional size checked below is the one that BoundsTakeTheNormalDrawingsRoundedSize sees
    // rounded to 120 by 31.
    const auto bounds = composite->getDrawableBounds();
    EXPECT_NEAR (bounds.getWidth(), 120.4f, 0.01f);
    EXPECT_NEAR (bounds.getHeight(), 30.6f, 0.01f);
    // The skin keeps its own drawing: the layer is a copy.
    EXPECT_NE (composite->getChildComponent (0), testSkin().getDrawable ("svg/a.svg", false));
}

TEST (DrawableButtonStyle, LayerListsOfOddTokens)
{
    // list is the raw layer string, drawing says whether any drawable is expected at all, and
    // layers is the expected child count of the composite.
    struct Case
    {
        const char* list;
        bool drawing;
        int layers;
    } cases[] = {
        { "x.txt,y", true, 0 },             // neither kind: an empty composite
        { ";,;", false, 0 },                // separators only: no drawing
        { "svg/none.svg;pic.png", true, 1 }, // a drawing the skin lacks is skipped
        { "nothere.png", true, 1 },          // a missing picture still gives a (missing-image) layer
    };

    // Each case starts from a fresh null target, so a drawing left over from an earlier case
    // cannot pass the null check.
    for (const auto& c : cases)
    {
        std::unique_ptr<juce::Drawable> target;
        loadLayeredImage (&testSkin(), c.list, target);
        ASSERT_EQ (target != nullptr, c.drawing) << c.list;
        if (target != nullptr)
        {
            EXPECT_EQ (target->getNumChildComponents(), c.layers) << c.list;
        }
    }

    // With no skin nothing is loaded and the target keeps its previous value, here null.
    std::unique_ptr<juce::Drawable> untouched;
    loadLayeredImage (nullptr, "pic.png", untouched);
    EXPECT_EQ (untouched, nullptr);
}

// Bounds come from "bounds" or from positionX and positionY. A zero width or height is replaced by
// the normal drawing's size rounded to the nearest integer: 120.4 by 30.6 becomes 120 by 31, while
// the given width 50 is kept. With no drawing the zero size stays. A lone "width" is ignored in
// favour of the picture's 10 by 10, and a missing positionY reads as 0.
TEST (DrawableButtonStyle, BoundsTakeTheNormalDrawingsRoundedSize)
{
    struct Case
    {
        const char* attributes;
        juce::Rectangle<int> bounds;
    } cases[] = {
        { "imageNormal=\"svg/a.svg\" bounds=\"16,8,0,0\"", { 16, 8, 120, 31 } },
        { "imageNormal=\"svg/a.svg\" bounds=\"16,8,50,0\"", { 16, 8, 50, 31 } },
        { "positionX=\"3\" positionY=\"4\"", { 3, 4, 0, 0 } },
        { "imageNormal=\"pic.png\" positionX=\"3\" width=\"99\"", { 3, 0, 10, 10 } },  // width only with "bounds"
    };

    for (const auto& c : cases)
        EXPECT_EQ (drawableStyle (c.attributes).bounds, c.bounds) << c.attributes;
}

TEST (DrawableButtonStyle, StyleNamesAndDefaults)
{
    // Style names match without regard to case, and an empty or absent name gives 1.
    struct Case
    {
        const char* attributes;
        int style;
    } cases[] = {
        { "style=\"imagestretched\"", 5 },      { "style=\"ImageFitted\"", 0 },
        { "style=\"IMAGEABOVETEXTLABEL\"", 2 }, { "style=\"ImageOnButtonBackground\"", 3 },
        { "style=\"ImageBelowTextLabel\"", 1 }, { "style=\"\"", 1 },
        { "", 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (drawableStyle (c.attributes).style, c.style) << c.attributes;

    // Even an empty attribute string gives full opacities, with useOpacity off.
    const auto plain = drawableStyle ("");
    EXPECT_FALSE (plain.useOpacity);
    EXPECT_EQ (plain.opacityNormal, 1.0f);
    EXPECT_EQ (plain.opacityDown, 1.0f);
    EXPECT_EQ (plain.opacityOver, 1.0f);

    DrawableButtonStyle reset = drawableStyle ("imageNormal=\"pic.png\" useOpacity=\"yes\" toolTip=\"tip\"");
    EXPECT_TRUE (reset.useOpacity);
    EXPECT_EQ (reset.toolTip, "tip");
    // With a null node the reader resets the whole style rather than only the fields it reads.
    // opacityNormal becomes 0 here, unlike the 1.0 that an empty attribute string gives above.
    readDrawableButtonStyle (&testSkin(), nullptr, reset);
    EXPECT_EQ (reset.imageNormal, nullptr);
    EXPECT_FALSE (reset.useOpacity);
    EXPECT_EQ (reset.style, 1);
    EXPECT_EQ (reset.opacityNormal, 0.0f);
}

TEST (DrawableButton, CreatedFromStyleWithClampedOpacitiesAndOwnCopies)
{
    // opacityNormal 1.5 and opacityDown -0.2 lie outside 0..1; the button clamps them to 1 and 0,
    // while 0.5 passes unchanged.
    auto style = drawableStyle ("imageNormal=\"pic.png\" imageDown=\"svg/a.svg\" bounds=\"1,2,30,40\" toolTip=\"Help\" "
                       "useOpacity=\"1\" opacityNormal=\"1.5\" opacityDown=\"-0.2\" opacityOver=\"0.5\"");
    // createFromStyle copies the bounds and tooltip and turns the default style value 1 into
    // ImageRaw. It also gives the button drawings distinct from the style's pointers, so resetting
    // the style later leaves the button intact.
    std::unique_ptr<TVXDrawableButton> button (TVXDrawableButton::createFromStyle (style));
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (1, 2, 30, 40));
    EXPECT_EQ (button->getTooltip(), "Help");
    EXPECT_EQ (button->getStyle(), juce::DrawableButton::ImageRaw);
    EXPECT_TRUE (button->isUsingOpacity());
    EXPECT_EQ (button->getOpacityNormal(), 1.0f);
    EXPECT_EQ (button->getOpacityDown(), 0.0f);
    EXPECT_EQ (button->getOpacityOver(), 0.5f);
    ASSERT_NE (button->getNormalImage(), nullptr);
    EXPECT_NE (button->getNormalImage(), style.imageNormal.get());
    EXPECT_NE (button->getDownImage(), style.imageDown.get());

    style = DrawableButtonStyle();  // the button keeps its drawings
    EXPECT_NE (button->getNormalImage(), nullptr);
}

TEST (DrawableButton, OpacityFollowsTheButtonState)
{
    auto style = drawableStyle ("imageNormal=\"pic.png\" useOpacity=\"true\" opacityNormal=\"1.0\" opacityDown=\"0.35\"");
    std::unique_ptr<TVXDrawableButton> button (TVXDrawableButton::createFromStyle (style));
    // Sets the state, then reads the alpha of whichever image the button now shows. Each call
    // leaves the button in that state for the next call.
    const auto alphaIn = [&] (juce::Button::ButtonState state) {
        button->setState (state);
        return button->getCurrentImage()->getAlpha();
    };

    EXPECT_FLOAT_EQ (alphaIn (juce::Button::buttonNormal), 1.0f);
    // No opacityOver attribute is given, so the over state keeps full alpha here.
    EXPECT_FLOAT_EQ (alphaIn (juce::Button::buttonOver), 1.0f);
    // 0.35 × 255 = 89.25 is stored as a whole step, so the value read back is about 0.349, within
    // the 0.01 tolerance.
    EXPECT_NEAR (alphaIn (juce::Button::buttonDown), 0.35f, 0.01f);  // alpha is kept in 8 bits

    // setOpacitySettings takes the on/off switch, then the normal, down and over opacities in that
    // order; the over value 0.8 now applies.
    button->setOpacitySettings (true, 1.0f, 0.35f, 0.8f);
    EXPECT_NEAR (alphaIn (juce::Button::buttonOver), 0.8f, 0.01f);

    // With the switch off, every state shows full alpha, even down with 0.35 set.
    button->setOpacitySettings (false, 1.0f, 0.35f, 0.8f);
    EXPECT_FLOAT_EQ (alphaIn (juce::Button::buttonDown), 1.0f);
}

TEST (DrawableButton, ParamValueMapsToPressedOrNormal)
{
    // The cases run in order on one button, so each one checks the state left by setParamValue
    // rather than by construction.
    TVXDrawableButton button ("b", juce::DrawableButton::ImageRaw);
    const struct
    {
        juce::uint16 value;
        juce::Button::ButtonState state;
        int read;
    } cases[] = {
        { 1, juce::Button::buttonDown, 1 },
        { 0, juce::Button::buttonNormal, 0 },
        { (juce::uint16) 65536, juce::Button::buttonNormal, 0 },  // only the low 16 bits count
    };

    // The third case's cast turns 65536 into 0 before the call, so it behaves like the second
    // case.
    for (const auto& c : cases)
    {
        // The value alone decides the state here: a non-zero value gives buttonDown and zero gives
        // buttonNormal.
        button.setParamValue (c.value, 0, {});
        EXPECT_EQ (button.getState(), c.state);
        EXPECT_EQ (button.getParamValue(), c.read);
    }

    // The over state reads 1 as well as down; only normal has been seen to give 0.
    button.setState (juce::Button::buttonOver);
    EXPECT_EQ (button.getParamValue(), 1);
}

TEST (DrawableButton, AcceptedMouseButtons)
{
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    TVXDrawableButton button ("b", 1);
    // A new button takes both left and right presses.
    EXPECT_TRUE (button.acceptsPress (left));
    EXPECT_TRUE (button.acceptsPress (right));

    button.setLeftButtonOnly();
    EXPECT_TRUE (button.acceptsPress (left));
    EXPECT_FALSE (button.acceptsPress (right));

    // Turning editing off refuses even left presses, on top of the left-only filter.
    button.setEditable (false);
    EXPECT_FALSE (button.acceptsPress (left));
}

TEST (DrawableButton, TextLabelTakesButtonSizeColoursAndLabelText)
{
    TVXDrawableButton button ("b", 1);
    button.setBounds (0, 0, 80, 24);
    button.setLabelText ("Begin");
    const juce::Font font (20.0f);
    // The zero width and height of the rect take the button's 80 by 24, giving (5, 2, 80, 24). The
    // label's font height comes from the size argument 13, not from the 20-point font passed with
    // it.
    button.setTextLabel ({ 5, 2, 0, 0 }, juce::Justification::centredLeft, &font, 0xFF112233, 13.0f);

    auto* label = button.getTextLabel();
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getName(), "label");
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (5, 2, 80, 24));
    EXPECT_EQ (label->getText(), "Begin");
    EXPECT_EQ (label->getFont().getHeight(), 13.0f);
    EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xFF112233));
    // Both flags are seeded opposite to the expected results, so the call must overwrite them. The
    // label lets clicks through to the button itself but would pass them on to children.
    bool self = true, children = false;
    label->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
    EXPECT_TRUE (label->isAlwaysOnTop());

    // The existing label follows later text changes.
    button.setLabelText ("End");
    EXPECT_EQ (label->getText(), "End");

    // A second call reuses the child; a size of 0 falls back to the framework's smallest height.
    button.setTextLabel ({ 1, 1, 10, 10 }, 0, nullptr, 0xFF000000, 0.0f);
    EXPECT_EQ (button.getTextLabel(), label);
    EXPECT_EQ (button.getNumChildComponents(), 1);
    // A null font pointer is accepted on the second call.
    EXPECT_NEAR (label->getFont().getHeight(), 0.1f, 1e-6f);

    // The label's colour follows the mouse: over on entry, pressed on a press even when
    // the press is refused, normal on exit.
    button.setTextLabelColours (0xFF000001, 0xFF000002, 0xFF000003);
    button.setLeftButtonOnly();
    const auto colour = [label] { return label->findColour (juce::Label::textColourId).getARGB(); };
    // Entry, press and exit show the second, third and first colours given to setTextLabelColours,
    // so the order there is normal, over, pressed.
    button.mouseEnter (mouseEvent (button, { 5, 5 }));
    EXPECT_EQ (colour(), 0xFF000002u);
    button.mouseDown (rightPress (button, { 5, 5 }));
    EXPECT_EQ (colour(), 0xFF000003u);
    button.mouseExit (mouseEvent (button, { 5, 5 }));
    EXPECT_EQ (colour(), 0xFF000001u);
}

TEST (DrawableButton, EnabledWithAlpha)
{
    juce::Component c;
    // setEnabledWithAlpha takes the enabled flag, then the alpha for disabled and the alpha for
    // enabled. The component keeps alpha in 8 bits, hence the tolerance.
    setEnabledWithAlpha (c, false, 0.3f, 0.9f);
    EXPECT_FALSE (c.isEnabled());
    EXPECT_NEAR (c.getAlpha(), 0.3f, 0.01f);
    setEnabledWithAlpha (c, true, 0.3f, 0.9f);
    EXPECT_TRUE (c.isEnabled());
    EXPECT_NEAR (c.getAlpha(), 0.9f, 0.01f);
}

TEST (DrawableButton, RefreshesOnceTheModalStateChanges)
{
    TVXDrawableButton button ("b", 1);
    button.setBounds (0, 0, 20, 20);
    // Runs the message loop for 350 ms so that the timer started by clicked gets to fire.
    const auto tickTwice = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (350); };

    // Settle the shared flag on "no modal window": the first click either changes it (and
    // stops) or finds it already so (and keeps running).
    button.clicked ({});
    tickTwice();
    // Stopping the timer leaves the button idle, whatever the settling click did.
    button.stopTimer();

    juce::Component dialog;
    // The dialog enters modal state without taking focus; the assert confirms the button is
    // blocked before the real checks.
    dialog.enterModalState (false);
    ASSERT_TRUE (button.isCurrentlyBlockedByAnotherModalComponent());

    // The state is set to over first so that the refresh has something to undo.
    button.setState (juce::Button::buttonOver);
    button.clicked ({});
    // The modal state now differs from what the settling click saw, so the timer stops on its own
    // and the button is refreshed.
    EXPECT_TRUE (pumpUntil ([&] { return ! button.isTimerRunning(); }));
    EXPECT_EQ (button.getState(), juce::Button::buttonNormal);  // refreshed: blocked buttons show normal

    button.clicked ({});  // modal state as last seen: the timer waits for a change
    tickTwice();
    EXPECT_TRUE (button.isTimerRunning());

    // Leaving the modal state is the change the running timer waits for, so it stops again.
    dialog.exitModalState (0);
    EXPECT_TRUE (pumpUntil ([&] { return ! button.isTimerRunning(); }));
}
