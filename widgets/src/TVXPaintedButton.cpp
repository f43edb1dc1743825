/*
 * A push or toggle button drawn from colours, gradients, optional drawings and a label, styled
 * from skin XML. readPaintedButtonStyle fills a PaintedButtonStyle from a node, and applyStyle or
 * createFromStyle copies it into a button. At paint time, choosePaintedButtonLook and
 * choosePaintedButtonDrawing turn the current ButtonLookInput into the look whose colours, opacity
 * and drawing are used. Mouse, key and focus handlers update mouseOver, mousePressed and
 * toggleState, and post actions through setStoredValue. triggerClick flips the toggle, posts
 * actionButton and keeps the pressed look for 100 ms through the timer.
 */
#include <widgets/TVXPaintedButton.h>
#include <skin/SkinValues.h>

#include <vector>

namespace dexlin
{
namespace
{
/** Sets `member` to `value` and repaints `button` when that changes it. */
template <typename T>
void changeAndRepaint (juce::Component& button, T& member, T value)
{
    if (value != member)
    {
        member = value;
        button.repaint();
    }
}
} // namespace

void readPaintedButtonStyle (SkinManager* skin, const juce::XmlElement* node, PaintedButtonStyle& style)
{
    // Starting from a fresh style means a null skin or node gives an invalid style with full
    // opacity and alpha.
    style = PaintedButtonStyle();
    style.opacityNormal = style.opacityDown = 1.0f;
    style.alphaEnabled = style.alphaDisabled = 1.0f;

    if (skin == nullptr || node == nullptr)
        return;

    const auto& n = *node;
    const auto has = [&n] (const char* key) { return hasSkinValue (n, key); };
    const auto colour = [&n] (const char* key) { return readSkinColour (n, key); };
    // Missing numbers take the given fallback; both alphas fall back to 0, so with useAlpha on, a
    // missing alpha key makes the button fully transparent in that state.
    const auto number = [&n] (const char* key, double fallback) { return (float) n.getDoubleAttribute (key, fallback); };

    style.bounds = readSkinPosition (n);
    style.toggleMode = n.getBoolAttribute ("toggleMode");
    style.toolTip = n.getStringAttribute ("toolTip");

    // radius wins when both corner keys are present.
    if (has ("radius"))
        style.cornerSize = number ("radius", 0.0);
    else if (has ("buttonCornerSize"))
        style.cornerSize = number ("buttonCornerSize", 0.0);

    style.borderThickness = number ("borderThickness", 0.0);

    // Colour keys in reading order: a normal key sets every state, a later state key its
    // own; any over key turns the over look on.
    const struct
    {
        const char* key;
        std::vector<juce::uint32*> targets;
        bool over;
    } colourKeys[] = {
        { "borderNormalColor", { &style.borderColourNormal, &style.borderColourOver, &style.borderColourDown }, false },
        { "borderOverColor", { &style.borderColourOver }, true },
        { "borderDownColor", { &style.borderColourDown }, false },
        { "fillNormalColor1", { &style.normalColour1, &style.overColour1, &style.downColour1 }, false },
        { "fillOverColor1", { &style.overColour1 }, true },
        { "fillDownColor1", { &style.downColour1 }, false },
        { "fillNormalColor2", { &style.normalColour2, &style.overColour2, &style.downColour2 }, false },
        { "fillOverColor2", { &style.overColour2 }, true },
        { "fillDownColor2", { &style.downColour2 }, false },
        { "labelNormalColor", { &style.labelColourNormal, &style.labelColourOver, &style.labelColourDown }, false },
        { "labelOverColor", { &style.labelColourOver }, true },
        { "labelDownColor", { &style.labelColourDown }, false },
    };

    // For example, with only borderNormalColor and borderDownColor present, the over border keeps
    // the normal colour while down gets its own.
    for (const auto& entry : colourKeys)
    {
        if (! has (entry.key))
            continue;

        for (auto* target : entry.targets)
            *target = colour (entry.key);

        // overColoursGiven becomes true as soon as any over key is present.
        style.overColoursGiven = style.overColoursGiven || entry.over;
    }

    // Same pattern as the colours: the normal flag sets all three looks, then the state flags
    // override their own.
    if (has ("fillNormalGradient"))
        style.normalGradient = style.overGradient = style.downGradient = n.getBoolAttribute ("fillNormalGradient");
    if (has ("fillDownGradient"))
        style.downGradient = n.getBoolAttribute ("fillDownGradient");
    if (has ("fillOverGradient"))
        style.overGradient = n.getBoolAttribute ("fillOverGradient");

    style.labelText = n.getStringAttribute ("labelText");

    if (has ("labelFont"))
        applySkinTypeface (skin, n.getStringAttribute ("labelFont"), style.labelFont);
    if (has ("labelJustify"))
        style.labelJustification = parseSkinJustification (n.getStringAttribute ("labelJustify"));

    style.labelFontSize = number ("labelFontSize", 0.0);
    readSkinRectangle (n, "labelBounds", style.labelBounds);

    // The value is read as text and then parsed as an integer.
    if (has ("labelLineCount"))
        style.labelLineCount = n.getStringAttribute ("labelLineCount").getIntValue();

    const auto drawing = [&] (const char* key) -> const juce::Drawable* {
        // The skin keeps the drawings; setImages later copies them into the button.
        return has (key) ? skin->getDrawable (n.getStringAttribute (key), false) : nullptr;
    };
    style.drawingNormal = drawing ("imageNormal");
    style.drawingOver = drawing ("imageOver");
    style.drawingDown = drawing ("imageDown");
    readSkinRectangle (n, "imageBounds", style.imageBounds);

    style.useOpacity = n.getBoolAttribute ("useOpacity");
    style.opacityNormal = number ("opacityNormal", 1.0);
    style.opacityDown = number ("opacityDown", 1.0);
    style.opacityOver = number ("opacityOver", 1.0);
    style.useAlpha = n.getBoolAttribute ("useAlpha");
    style.alphaEnabled = number ("alphaEnabled", 0.0);
    style.alphaDisabled = number ("alphaDisabled", 0.0);
    style.useFocusRect = n.getBoolAttribute ("useFocusRect");
    style.mouseOverChangesLabelOnly = n.getBoolAttribute ("mouseOverChangesLabelOnly");

    // Set only after a full read, so createFromStyle and applyStyle refuse a style left by a null
    // skin or node.
    style.valid = true;
}

ButtonLookChoice choosePaintedButtonLook (const ButtonLookInput& in)
{
    using L = ButtonLook;
    const auto same = [] (L look) { return ButtonLookChoice { look, look, look, L::normal }; };
    // Hovering shows the over label; border and fill follow unless only the label changes.
    const auto hover = [&in] (L resting) {
        const auto frame = in.mouseOverChangesLabelOnly ? resting : L::over;
        return ButtonLookChoice { frame, frame, L::over, L::normal };
    };
    // Hover changes colours only when over colours were given.
    const auto hovering = in.mouseOver && in.overColoursGiven;

    if (in.toggleMode)
    {
        // In opacity mode the colours stay normal and only the opacity follows the toggle: state 0
        // uses the down opacity.
        if (in.useOpacity)
        {
            auto choice = same (L::normal);
            choice.opacity = in.toggleState == 0 ? L::down : L::normal;
            return choice;
        }

        // Toggle state 0 rests in the down look, state 1 in the normal look.
        if (in.toggleState == 1)
            return hovering ? hover (L::normal) : same (L::normal);
        if (in.toggleState == 0)
            return hovering ? hover (L::down) : same (L::down);
        // Any toggle state other than 0 or 1 falls back to normal, without hover.
        return same (L::normal);
    }

    if (in.useOpacity)
    {
        auto choice = same (L::normal);
        // Opacity mode tracks hover even without over colours, and a press wins over hover.
        choice.opacity = in.mouseDown ? L::down : in.mouseOver ? L::over : L::normal;
        return choice;
    }

    if (in.mouseDown)
        return same (L::down);
    return hovering ? hover (L::normal) : same (L::normal);
}

std::optional<ButtonLook> choosePaintedButtonDrawing (const ButtonLookInput& in)
{
    if (in.toggleMode)
    {
        if (in.toggleState == 0)
            return ButtonLook::down;
        if (in.toggleState == 1)
            return ButtonLook::normal;
        // A toggle state other than 0 or 1 shows no drawing.
        return std::nullopt;
    }

    if (in.mouseDown)
        return ButtonLook::down;
    // The over drawing shows on hover whether or not over colours were given.
    return in.mouseOver ? ButtonLook::over : ButtonLook::normal;
}

TVXPaintedButton::TVXPaintedButton (int x, int y, int width, int height)
{
    // A placeholder until applyStyle or setLabelText sets the real text.
    setLabelText ("<No Label>");
    setBounds (x, y, width, height);
    setOriginalBounds (x, y, width, height);
    // Focus is needed so that keyPressed receives the return and M keys.
    setWantsKeyboardFocus (true);
}

TVXPaintedButton::~TVXPaintedButton()
{
    // Stops the timer that triggerClick may have started.
    stopTimer();
}

TVXPaintedButton* TVXPaintedButton::createFromStyle (const PaintedButtonStyle& style)
{
    if (! style.valid)
        return nullptr;

    const auto& b = style.bounds;
    // The caller owns the button; an invalid style gives nullptr.
    auto* button = new TVXPaintedButton (b.getX(), b.getY(), b.getWidth(), b.getHeight());
    button->applyStyle (style);
    return button;
}

void TVXPaintedButton::applyStyle (const PaintedButtonStyle& style)
{
    if (! style.valid)
        return;

    toggleMode = style.toggleMode;
    // Alphas are stored here without calling setAlpha, so they take effect at the next enablement
    // change.
    setOpacities (style.useOpacity, style.opacityNormal, style.opacityDown, style.opacityOver);
    useAlpha = style.useAlpha;
    alphaEnabled = style.alphaEnabled;
    alphaDisabled = style.alphaDisabled;

    setCornerSize (style.cornerSize);
    setBorderThickness (style.borderThickness);
    // Only the normal and down colours are set here; over colours are set below only when the skin
    // gave them.
    setBorderColours (style.borderColourNormal, style.borderColourDown);
    setFillColours (style.normalColour1, style.downColour1);
    setLabelColours (style.labelColourNormal, style.labelColourDown);
    setLabelFont (&style.labelFont, style.labelFontSize, style.labelJustification);
    setLabelText (style.labelText);
    setImages (style.drawingNormal, style.drawingDown, style.drawingOver, style.imageBounds);

    // A label box with no size leaves the label in the inner area at paint time.
    if (style.labelBounds.getWidth() > 0 && style.labelBounds.getHeight() > 0)
        setLabelBounds (style.labelBounds);

    if (style.overColoursGiven)
        setOverColours (style.borderColourOver, style.overColour1, style.labelColourOver);

    // Gradients come after setFillColours and setOverColours, which both clear the gradient flag,
    // so the gradients survive.
    if (style.normalGradient)
        setNormalGradient (style.normalColour1, style.normalColour2);
    if (style.downGradient)
        setDownGradient (style.downColour1, style.downColour2);
    if (style.overGradient)
        setOverGradient (style.overColour1, style.overColour2);

    setUseFocusRect (style.useFocusRect);
    setMouseOverChangesLabelOnly (style.mouseOverChangesLabelOnly);

    if (style.toolTip.isNotEmpty())
        setTooltip (style.toolTip);

    labelLineCount = style.labelLineCount;
}

void TVXPaintedButton::post (int action, int extra)
{
    // Always posted asynchronously.
    setStoredValue (action, false, extra);
}

void TVXPaintedButton::triggerClick()
{
    // Any non-zero state becomes 0, and 0 becomes 1.
    if (toggleMode)
        toggleState = toggleState == 0 ? 1 : 0;

    // The extra value carries the new toggle state, or 0 for a push button.
    post (actionButton, toggleMode ? toggleState : 0);
    // After 100 ms, timerCallback clears hover and press, so a click from the keyboard also shows
    // briefly.
    startTimer (100);
    repaint();
}

void TVXPaintedButton::timerCallback()
{
    stopTimer();
    mouseOver = false;
    mousePressed = false;
    repaint();
}

void TVXPaintedButton::setToggleState (juce::int32 state)
{
    if (state == toggleState)
        return;

    toggleState = state;

    // Only toggle mode reads the state while painting.
    if (toggleMode)
        repaint();
}

void TVXPaintedButton::setCornerSize (float size)
{
    changeAndRepaint (*this, cornerSize, size);
}

void TVXPaintedButton::setBorderThickness (float thickness)
{
    changeAndRepaint (*this, borderThickness, thickness);
}

void TVXPaintedButton::setBorderColours (juce::uint32 normal, juce::uint32 down)
{
    colours[(int) ButtonLook::normal].border = normal;
    colours[(int) ButtonLook::down].border = down;
    repaint();
}

void TVXPaintedButton::setLabelColours (juce::uint32 normal, juce::uint32 down)
{
    colours[(int) ButtonLook::normal].label = normal;
    colours[(int) ButtonLook::down].label = down;
    repaint();
}

void TVXPaintedButton::setFillColours (juce::uint32 normal, juce::uint32 down)
{
    auto& n = colours[(int) ButtonLook::normal];
    auto& d = colours[(int) ButtonLook::down];
    n.fill1 = normal;
    // Plain fills clear the gradient flag for the normal and down looks.
    n.gradient = false;
    d.fill1 = down;
    d.gradient = false;
    repaint();
}

void TVXPaintedButton::setOverColours (juce::uint32 border, juce::uint32 fill, juce::uint32 label)
{
    auto& o = colours[(int) ButtonLook::over];
    o.border = border;
    o.fill1 = fill;
    o.label = label;
    o.gradient = false;
    overColoursGiven = true;
    repaint();
}

void TVXPaintedButton::setGradient (ButtonLook look, juce::uint32 colour1, juce::uint32 colour2)
{
    auto& c = colours[(int) look];
    c.fill1 = colour1;
    c.fill2 = colour2;
    c.gradient = true;
    repaint();
}

void TVXPaintedButton::setNormalGradient (juce::uint32 colour1, juce::uint32 colour2) { setGradient (ButtonLook::normal, colour1, colour2); }
void TVXPaintedButton::setOverGradient (juce::uint32 colour1, juce::uint32 colour2) { setGradient (ButtonLook::over, colour1, colour2); }
void TVXPaintedButton::setDownGradient (juce::uint32 colour1, juce::uint32 colour2) { setGradient (ButtonLook::down, colour1, colour2); }

void TVXPaintedButton::setLabelFont (const juce::Font* font, float size, juce::int32 justification)
{
    // A null font restores the default font; its height comes from labelFontSize at paint time.
    labelFont = font != nullptr ? *font : juce::Font();
    labelFontSize = size;
    labelJustification = justification;
    repaint();
}

void TVXPaintedButton::setSecondaryLabelFont (const juce::Font* font)
{
    // Stored only, with no repaint.
    secondaryFont = font != nullptr ? *font : juce::Font();
}

void TVXPaintedButton::setTertiaryLabelFont (const juce::Font* font)
{
    tertiaryFont = font != nullptr ? *font : juce::Font();
}

void TVXPaintedButton::setLabelBounds (juce::Rectangle<int> bounds)
{
    labelBounds = bounds;
    repaint();
}

void TVXPaintedButton::setImages (const juce::Drawable* normal, const juce::Drawable* down, const juce::Drawable* over,
                                  juce::Rectangle<float> bounds)
{
    // Each drawing is copied so the button owns it; null clears that look's drawing.
    const auto copy = [] (const juce::Drawable* d) { return d != nullptr ? d->createCopy() : nullptr; };
    drawings[(int) ButtonLook::normal] = copy (normal);
    drawings[(int) ButtonLook::down] = copy (down);
    drawings[(int) ButtonLook::over] = copy (over);
    imageBounds = bounds;
    repaint();
}

void TVXPaintedButton::setOpacities (bool use, float normal, float down, float over)
{
    // Values are clamped before the comparison, so 1.5 and an existing 1.0 count as unchanged.
    normal = juce::jlimit (0.0f, 1.0f, normal);
    down = juce::jlimit (0.0f, 1.0f, down);
    over = juce::jlimit (0.0f, 1.0f, over);

    if (use == useOpacity && normal == opacityNormal && down == opacityDown && over == opacityOver)
        return;

    useOpacity = use;
    opacityNormal = normal;
    opacityDown = down;
    opacityOver = over;
    repaint();
}

void TVXPaintedButton::setAlphas (bool use, float whenEnabled, float whenDisabled)
{
    // Takes effect at the next change of enablement.
    useAlpha = use;
    alphaEnabled = whenEnabled;
    alphaDisabled = whenDisabled;
}

void TVXPaintedButton::setUseFocusRect (bool use)
{
    changeAndRepaint (*this, useFocusRect, use);
}

void TVXPaintedButton::setMouseOverChangesLabelOnly (bool labelOnly)
{
    changeAndRepaint (*this, mouseOverChangesLabelOnly, labelOnly);
}

ButtonLookInput TVXPaintedButton::getLookInput() const
{
    // A snapshot of the state for the look choosers, which need no component.
    return { toggleMode, toggleState, useOpacity, mouseOver, mousePressed, overColoursGiven, mouseOverChangesLabelOnly };
}

void TVXPaintedButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto b = borderThickness;
    const auto r = cornerSize;
    // For example, 80 by 30 with a border of 2 gives an inner area of (2, 2, 76, 26); the sizes
    // never go below 0.
    const juce::Rectangle<float> inner (b, b, juce::jmax (w - 2.0f * b, 0.0f), juce::jmax (h - 2.0f * b, 0.0f));

    const auto input = getLookInput();
    const auto look = choosePaintedButtonLook (input);
    const auto& borderState = colours[(int) look.border];
    const auto& fillState = colours[(int) look.fill];
    const auto labelColour = colours[(int) look.label].label;

    const auto fillShape = [&g, r] (juce::Rectangle<float> area) {
        // A negative corner size draws ellipses instead of rounded rectangles.
        if (r < 0.0f)
            g.fillEllipse (area);
        else
            g.fillRoundedRectangle (area, r);
    };

    g.setColour (juce::Colour (borderState.border));
    // The whole shape is filled in the border colour, then the inner shape over it, which leaves a
    // ring borderThickness wide.
    fillShape (getLocalBounds().toFloat());

    // A gradient runs top to bottom over the inner height, in button coordinates.
    if (fillState.gradient)
        g.setGradientFill (juce::ColourGradient (juce::Colour (fillState.fill1), 0.0f, 0.0f, juce::Colour (fillState.fill2),
                                                 0.0f, inner.getHeight(), false));
    else
        g.setColour (juce::Colour (fillState.fill1));

    // The opacity is set just before the inner fill.
    if (useOpacity)
        g.setOpacity (look.opacity == ButtonLook::down ? opacityDown
                      : look.opacity == ButtonLook::over ? opacityOver
                                                          : opacityNormal);
    fillShape (inner);

    // The drawing is stretched into imageBounds at the component's alpha.
    if (const auto drawing = choosePaintedButtonDrawing (input))
        if (auto* d = drawings[(int) *drawing].get())
            d->drawWithin (g, imageBounds, juce::RectanglePlacement::stretchToFit, getAlpha());

    g.setColour (juce::Colour (labelColour));
    auto font = labelFont;
    // labelFontSize sets the height at every paint, overriding the font's own height.
    font.setHeight (labelFontSize);
    g.setFont (font);

    // The label box is used when it has a size; otherwise the inner area is used, rounded to whole
    // pixels.
    const auto textArea = labelBounds.getWidth() > 0 && labelBounds.getHeight() > 0
                              ? labelBounds
                              : juce::Rectangle<int> (juce::roundToInt (inner.getX()), juce::roundToInt (inner.getY()),
                                                      juce::roundToInt (inner.getWidth()),
                                                      juce::roundToInt (inner.getHeight()));
    g.drawFittedText (getLabelText(), textArea, juce::Justification (labelJustification), labelLineCount, 0.0f);

    if (useFocusRect && isFocusShown())
    {
        // The ring contrasts with the first fill colour and sits one pixel inside the inner area.
        g.setColour (juce::Colour (fillState.fill1).contrasting (1.0f));
        const juce::Rectangle<float> ring (b + 1.0f, b + 1.0f, juce::jmax (inner.getWidth() - 2.0f, 0.0f),
                                           juce::jmax (inner.getHeight() - 2.0f, 0.0f));
        if (r < 0.0f)
            g.drawEllipse (ring, 0.75f);
        else
            g.drawRoundedRectangle (ring, r, 0.75f);
    }
}

void TVXPaintedButton::mouseEnter (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    // Disabled buttons take no hover, and enablementChanged clears hover when the button is
    // disabled.
    mouseOver = true;
    repaint();
}

void TVXPaintedButton::mouseExit (const juce::MouseEvent&)
{
    mouseOver = false;
    repaint();
}

void TVXPaintedButton::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    if (e.mods.isRightButtonDown())
    {
        // A right click posts without showing the pressed look; it posts the alternate action only
        // when both actions exist.
        post (hasRightClickAction() && hasAlternateAction() ? actionAlternate : actionRightClick);
        return;
    }

    mousePressed = true;
    repaint();
}

void TVXPaintedButton::mouseUp (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const auto p = e.getPosition();
    // Half-open test: an x equal to the width counts as outside.
    const auto inside = p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight();

    // Only editable buttons click; a release outside, a right-button release or a non-editable
    // button just clears the pressed look.
    if (inside && isEditable() && ! e.mods.isRightButtonDown())
    {
        triggerClick();  // the pressed look stays until the timer clears it
        return;
    }

    mousePressed = false;
    repaint();
}

bool TVXPaintedButton::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    // Return acts as a full click, including the toggle.
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        triggerClick();
        return true;
    }

    const auto c = key.getTextCharacter();
    const auto isM = c == 'm' || c == 'M' || key.getKeyCode() == 'M' || key.getKeyCode() == 'm';

    if (isM && ! key.getModifiers().isCtrlDown() && hasAlternateAction())
    {
        post (actionAlternate);
        return true;
    }

    // Unhandled keys return false so that other components can use them.
    return false;
}

void TVXPaintedButton::focusGained (FocusChangeType cause)
{
    // Focus gained by a click or Tab posts actionClick; a mouse press gains focus before its
    // release posts actionButton.
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        post (actionClick);

    repaint();
}

void TVXPaintedButton::focusLost (FocusChangeType)
{
    // Losing focus drops hover and press.
    mouseOver = false;
    mousePressed = false;
    repaint();
}

void TVXPaintedButton::enablementChanged()
{
    // Applies the alphas stored by applyStyle or setAlphas.
    if (useAlpha)
        setAlpha (isEnabled() ? alphaEnabled : alphaDisabled);

    if (! isEnabled())
        mouseOver = false;
}

int TVXPaintedButton::getParamValue()
{
    // Cast to 16 bits, so a state of -1 would read as 65535.
    return (juce::uint16) toggleState;
}

float TVXPaintedButton::getFloatValue()
{
    return (float) toggleState;
}

void TVXPaintedButton::setParamValue (juce::uint16 state, juce::uint16, const juce::String&)
{
    // Inverted on purpose: 0 switches the button on, anything else off. This is the
    // opposite of the other buttons, which are on for a non-zero value; nothing in the
    // program sets a painted button this way, so the inversion is kept as it stands.
    setToggleState (state == 0 ? 1 : 0);
}

void TVXPaintedButton::applyScale (bool apply)
{
    applyScaleTo (*this, apply);
}
} // namespace dexlin
