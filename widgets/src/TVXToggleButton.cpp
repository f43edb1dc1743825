/*
 * A toggle widget that flips an on flag from mouse clicks and keys, draws an off or on image in a
 * main hit area with an optional second image pair beside it, and draws up to four text styles
 * whose colours can follow the pressed, hover and on states. Mouse presses are filtered by
 * isAcceptedButton, then go through handlePress to handleClick, which posts an action code. Key
 * presses toggle through keyPressed and post actionButton. setImages sets clickable, and until it
 * is set, clicks, key toggles and image drawing are all skipped. getParamValue and setParamValue
 * map the on flag to 1 or 0, reversed when inverted is set.
 */
#include <widgets/TVXToggleButton.h>
#include <widgets/EnabledWithParent.h>

namespace dexlin
{
TVXToggleButton::TVXToggleButton()
{
    // Keyboard focus is needed for keyPressed to receive the arrow, return, space and m keys.
    setWantsKeyboardFocus (true);
}

bool TVXToggleButton::isEnabledWithParent() const
{
    return enabledWithParent (*this);
}

void TVXToggleButton::setTextStyle (int index, const ToggleTextStyle& style)
{
    // Indices outside 0 to 3 are silently ignored, but the widget still repaints.
    if (juce::isPositiveAndBelow (index, 4))
        texts[index] = style;
    repaint();
}

void TVXToggleButton::setImages (juce::Rectangle<int> hitArea, const juce::Image& off, const juce::Image& onImg)
{
    mainArea = hitArea;
    offImage = off;
    onImage = onImg;
    // Turns on click handling and image drawing; handleClick returns false and keyPressed never
    // switches while clickable is false.
    clickable = true;
    repaint();
}

void TVXToggleButton::setSecondImages (juce::Rectangle<int> hitArea, const juce::Image& a, const juce::Image& b)
{
    secondArea = hitArea;
    secondImageA = a;
    secondImageB = b;
    repaint();
}

void TVXToggleButton::setBackground (bool show, juce::uint32 colour)
{
    background = show;
    backgroundColour = colour;
    repaint();
}

void TVXToggleButton::setState (bool newState)
{
    // An unchanged state skips the repaint, and no action is posted here, unlike the click and key
    // paths.
    if (newState == on)
        return;

    on = newState;
    repaint();
}

bool TVXToggleButton::isAcceptedButton (const juce::ModifierKeys& mods) const
{
    if (! isEditable())
        return false;

    // With leftButton set, the left button is accepted, or any button when anyButton is set;
    // without leftButton, only a right press is accepted, and only when anyButton is set.
    if (leftButton)
        return anyButton || mods.isLeftButtonDown();

    return anyButton && mods.isRightButtonDown();
}

juce::uint32 TVXToggleButton::getTextColour (const ToggleTextStyle& record) const
{
    // Precedence is pressed, then hover, then on or normal; without stateColours the single fixed
    // colour is used.
    if (! record.stateColours)
        return record.colour;
    if (pressed)
        return record.pressedColour;
    if (hover)
        return record.hoverColour;
    return on ? record.onColour : record.normalColour;
}

bool TVXToggleButton::isInsideHitArea (juce::Point<int> p) const
{
    return mainArea.contains (p) || secondArea.contains (p);
}

void TVXToggleButton::refreshHover()
{
    // Hover and pressed only change text colours, so a repaint is needed only when some style uses
    // state colours.
    for (const auto& t : texts)
        if (t.stateColours)
        {
            repaint();
            return;
        }
}

bool TVXToggleButton::handleClick (bool inside, bool rightButton, bool plainDoubleClick)
{
    // Returns true whenever enabled and clickable, even if nothing happened, such as a right click
    // without an alternate action or a left click outside both hit areas.
    if (! isEnabledWithParent() || ! clickable)
        return false;

    if (plainDoubleClick)
    {
        post (actionDoubleClick);
    }
    else if (rightButton)
    {
        if (hasAlternateAction())
            post (actionAlternate);
    }
    else if (inside)
    {
        // Only a left-button press inside a hit area toggles; the double-click and right-button
        // cases are checked first.
        on = ! on;
        repaint();
        post (actionButton);
    }

    return true;
}

bool TVXToggleButton::handlePress (const juce::MouseEvent& e)
{
    const auto inside = isInsideHitArea (e.getPosition());
    // A second click counts as a double click only when isThirdModifierSetHeld is true; otherwise
    // it toggles again like a single press.
    const auto plainDoubleClick = e.getNumberOfClicks() >= 2 && isThirdModifierSetHeld();
    return handleClick (inside, e.mods.isRightButtonDown(), plainDoubleClick);
}

void TVXToggleButton::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    refreshHover();
}

void TVXToggleButton::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    refreshHover();
}

void TVXToggleButton::mouseDown (const juce::MouseEvent& e)
{
    if (! isAcceptedButton (e.mods))
        return;

    // pressed is set before the click is handled, so the repaint shows the pressed colour.
    pressed = true;
    refreshHover();
    handlePress (e);
}

void TVXToggleButton::mouseUp (const juce::MouseEvent& e)
{
    // pressed is always cleared, even for rejected buttons, but the repaint happens only for
    // accepted ones.
    pressed = false;

    if (isAcceptedButton (e.mods))
        refreshHover();
}

void TVXToggleButton::enablementChanged()
{
    if (fadeWhenDisabled)
        setAlpha (isEnabledWithParent() ? getEnabledAlpha() : getDisabledAlpha());
}

void TVXToggleButton::paint (juce::Graphics& g)
{
    if (background)
    {
        g.setColour (juce::Colour (backgroundColour));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    }

    if (clickable)
    {
        if (hasAlternateAction())
        {
            // The second image is picked by isForceUpdate and painted before the main image, so it
            // sits underneath where the areas overlap.
            const auto& second = isForceUpdate() ? secondImageA : secondImageB;
            if (second.isValid())
                g.drawImage (second, secondArea.toFloat(), juce::RectanglePlacement::stretchToFit);
        }

        const auto& image = on ? onImage : offImage;
        if (image.isValid())
            g.drawImage (image, mainArea.toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    for (const auto& t : texts)
    {
        if (t.text.isEmpty())
            continue;

        auto font = t.font;
        // Clamps the height to 0.1 to 10000 so a zero or negative size cannot reach the font.
        font.setHeight (juce::jlimit (0.1f, 10000.0f, t.fontHeight));
        g.setFont (font);
        g.setColour (juce::Colour (getTextColour (t)));
        // Allows up to two lines with a minimum horizontal scale of 1.0, so text is wrapped or
        // truncated rather than squeezed.
        g.drawFittedText (t.text, t.area, juce::Justification (t.justification), 2, 1.0f);
    }
}

bool TVXToggleButton::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabledWithParent())
        return false;

    bool newState = on;
    bool switching = false;

    if (key.isKeyCode (juce::KeyPress::upKey))
    {
        // The arrow keys set the state rather than flip it: up only switches when arrowKeys is set
        // and the button is off, and down only when it is on.
        switching = arrowKeys && ! on;
        newState = true;
    }
    else if (key.isKeyCode (juce::KeyPress::downKey))
    {
        switching = arrowKeys && on;
        newState = false;
    }
    else if ((key.getTextCharacter() == 'm' || key.getTextCharacter() == 'M' || key.getKeyCode() == 'M')
             && ! key.getModifiers().isCtrlDown())
    {
        // M without Ctrl is consumed only when an alternate action exists and the button is
        // clickable; otherwise it returns false so a parent can handle it.
        if (hasAlternateAction() && clickable)
        {
            post (actionAlternate);
            return true;
        }
        return false;
    }
    else if ((key.isKeyCode (juce::KeyPress::returnKey) && returnKey)
             || (key.isKeyCode (juce::KeyPress::spaceKey) && spaceKey))
    {
        switching = true;
        newState = ! on;
    }

    // Unrecognised keys leave switching false and return false, so they pass on to other handlers.
    if (! switching || ! clickable)
        return false;

    on = newState;
    repaint();
    post (actionButton);
    return true;
}

void TVXToggleButton::focusGained (FocusChangeType cause)
{
    // Focus gained by other causes, such as a programmatic grab, posts nothing.
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        post (actionClick);
}

int TVXToggleButton::getParamValue()
{
    // Example: on true with inverted true gives 0.
    return (on != inverted) ? 1 : 0;
}

void TVXToggleButton::setParamValue (juce::uint16 state, juce::uint16, const juce::String&)
{
    // The second value and the string are ignored; going through setState means an unchanged value
    // does not repaint.
    setState (inverted ? state == 0 : state != 0);
}

bool TVXToggleButton::isEventFromThis (const juce::MouseEvent& e)
{
    // Converts to this component's coordinates first, so events reported relative to another
    // component are hit-tested correctly.
    return isInsideHitArea (e.getEventRelativeTo (this).getPosition());
}

void TVXToggleButton::labelTextChanged()
{
    // The label text always replaces the text of style 0.
    texts[0].text = getLabelText();
    repaint();
}

void TVXToggleButton::applyScale (bool apply)
{
    applyScaleTo (*this, apply);
}
} // namespace dexlin
