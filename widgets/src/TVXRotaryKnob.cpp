/*
 * Implements a rotary control whose value is an angle between a minimum and a maximum. Mouse
 * drags, wheel, arrow keys and readout edits turn into action codes passed to post. Incoming
 * values arrive through setParamValue or setValueAndText as a 0..1 fraction plus display text, and
 * getParamValue maps the angle back through the display range. Optional children hang off the
 * knob: a text readout, a name label and a switch button. The knob listens to all three and
 * detaches itself from each in the destructor. Painting takes one of two branches: bitmap ring and
 * pointer images when an alternate action exists, otherwise drawables.
 */
#include <widgets/TVXRotaryKnob.h>
#include <widgets/EnabledWithParent.h>

#include <cmath>

namespace dexlin
{
TVXRotaryKnob::TVXRotaryKnob()
{
    setWantsKeyboardFocus (true);
}

// The knob registered itself as a listener on each child it owns, so it unregisters before those
// children are destroyed.
TVXRotaryKnob::~TVXRotaryKnob()
{
    if (readout != nullptr)
        readout->removeChangeListener (this);
    if (nameLabel != nullptr)
        nameLabel->removeMouseListener (this);
    if (switchButton != nullptr)
        switchButton->removeListener (this);
}

bool TVXRotaryKnob::isEnabledWithParent() const
{
    return enabledWithParent (*this);
}

// Clamps the current angle with jmin/jmax, so a range given with maximum below minimum still keeps
// the value inside it.
void TVXRotaryKnob::setAngleRange (float minimum, float maximum)
{
    minimumAngle = minimum;
    maximumAngle = maximum;
    value = juce::jlimit (juce::jmin (minimum, maximum), juce::jmax (minimum, maximum), value);
    repaint();
}

void TVXRotaryKnob::setBackground (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 colour)
{
    backgroundImage = image;
    backgroundArea = area;
    backgroundColour = colour;
    repaint();
}

void TVXRotaryKnob::setOverlay (const juce::Image& image, juce::Rectangle<int> area)
{
    overlayImage = image;
    overlayArea = area;
    repaint();
}

void TVXRotaryKnob::setBackgroundDrawing (std::unique_ptr<juce::Drawable> drawing, juce::Rectangle<int> area)
{
    backgroundDrawing = std::move (drawing);
    backgroundDrawingArea = area;
    repaint();
}

void TVXRotaryKnob::setPointerDrawing (std::unique_ptr<juce::Drawable> drawing)
{
    pointerDrawing = std::move (drawing);
    repaint();
}

void TVXRotaryKnob::setPointerArea (juce::Rectangle<int> area)
{
    pointerArea = area;
    repaint();
}

void TVXRotaryKnob::setRingImages (juce::Rectangle<int> area, const juce::Image& ringA, const juce::Image& ringB,
                                   const juce::Image& pointer)
{
    ringArea = area;
    ringImageA = ringA;
    ringImageB = ringB;
    pointerImage = pointer;
    repaint();
}

void TVXRotaryKnob::setEnableByText (bool on, juce::juce_wchar marker)
{
    enableByText = on;
    markerCharacter = marker;
}

// Detaches from the old label before the unique_ptr replaces it, so no listener is left on a
// destroyed label. The new label is shown with the current label text and forwards its clicks to
// mouseDown.
void TVXRotaryKnob::setNameLabel (std::unique_ptr<TVXLabelComponent> label)
{
    if (nameLabel != nullptr)
        nameLabel->removeMouseListener (this);

    nameLabel = std::move (label);

    if (nameLabel != nullptr)
    {
        nameLabel->setText (getLabelText(), juce::dontSendNotification);
        nameLabel->addMouseListener (this, false);
        addAndMakeVisible (*nameLabel);
    }
}

void TVXRotaryKnob::setSwitchButton (std::unique_ptr<TVXDrawableButton> button)
{
    switchButton = std::move (button);

    if (switchButton != nullptr)
    {
        switchButton->addListener (this);
        addAndMakeVisible (*switchButton);
    }
}

// Turning editing off leaves the readout's current editable state unchanged. Turning it on makes
// the readout editable only while the knob and its parents are enabled.
void TVXRotaryKnob::setReadoutEditing (bool on)
{
    readoutEditing = on;
    if (readout != nullptr && on)
        readout->setEditable (isEnabledWithParent());
}

void TVXRotaryKnob::setReadoutAlpha (bool on, float alpha)
{
    useReadoutAlpha = on;
    readoutAlpha = alpha;
}

void TVXRotaryKnob::setHidePointerWhenDisabled (bool hide)
{
    hidePointerWhenDisabled = hide;
    repaint();
}

// Maps a 0..1 fraction linearly onto the angle range after clamping it. For example, with minimum
// -2.5 and maximum 2.5, an input of 0.5 gives 0 and an input of 1.7 gives 2.5. Nothing is set or
// repainted when the angle is unchanged.
void TVXRotaryKnob::setNormalisedValue (float x)
{
    const auto angle = minimumAngle + (maximumAngle - minimumAngle) * juce::jlimit (0.0f, 1.0f, x);

    if (angle != value)
    {
        setValue (angle);
        repaint();
    }
}

// Inverse of setNormalisedValue. A zero-width range returns 0 instead of dividing by zero.
float TVXRotaryKnob::getNormalisedValue() const
{
    return maximumAngle == minimumAngle ? 0.0f : (value - minimumAngle) / (maximumAngle - minimumAngle);
}

// Clamps to 127 and divides by 127. For example, 64 gives about 0.504 and anything from 127 up
// gives 1.
float TVXRotaryKnob::normaliseSevenBit (juce::uint16 v)
{
    return (float) juce::jmin ((int) v, 127) / 127.0f;
}

// While the user drags or holds the knob, incoming values leave the angle alone so the pointer
// does not jump under the mouse, unless a forced update is requested. The text is still shown and
// still drives enable-by-text.
void TVXRotaryKnob::setValueAndText (float x, const juce::String& text)
{
    if (! (dragging || isHeld()) || isForceUpdate())
        setNormalisedValue (x);

    applyEnableByText (text);

    if (readout != nullptr)
        readout->setDisplayText (text);
}

void TVXRotaryKnob::setValueText (const juce::String& text)
{
    applyEnableByText (text);

    if (readout != nullptr)
        readout->setDisplayText (text);
}

// When enabled, a text whose first character is the marker disables the knob. Any other text, and
// also an empty text, enables it.
void TVXRotaryKnob::applyEnableByText (const juce::String& text)
{
    if (enableByText)
        setEnabled (text[0] != markerCharacter || text.isEmpty());
}

// Replaces any existing readout after unhooking it. A popup-mode readout is added hidden and is
// shown only by openReadoutEditor. Typed input is limited to digits, point and minus.
void TVXRotaryKnob::createReadout (const ReadoutStyle& style)
{
    if (readout != nullptr)
    {
        readout->removeChangeListener (this);
        removeChildComponent (readout.get());
        readout.reset();
    }

    readout = std::make_unique<HalvexReadout> (style.x, style.y, style.width, style.height, juce::String(),
                                               style.backgroundImage, &style.font, style.fontHeight,
                                               juce::Colour (style.textColour), style.justification, style.textArea);
    readout->addChangeListener (this);
    readout->setMinimumHorizontalScale (style.minimumHorizontalScale);
    readout->setPopupMode (style.popup);
    readout->setBackgroundColour (juce::Colour (style.backgroundColour));
    readout->setAllowedCharacters ("0123456789.-");

    if (style.popup)
        addChildComponent (*readout);
    else
        addAndMakeVisible (*readout);
}

// Convenience overload that packs separate arguments into a ReadoutStyle. Fields not set here keep
// their ReadoutStyle defaults, which includes the popup flag.
void TVXRotaryKnob::createReadout (juce::Rectangle<int> bounds, const juce::Image& image, const juce::Font& font,
                                   float fontHeight, juce::uint32 textColour, int justification,
                                   juce::Rectangle<int> textArea, float minimumHorizontalScale)
{
    ReadoutStyle style;
    style.x = bounds.getX();
    style.y = bounds.getY();
    style.width = bounds.getWidth();
    style.height = bounds.getHeight();
    style.backgroundImage = image;
    style.font = font;
    style.fontHeight = fontHeight;
    style.textColour = textColour;
    style.justification = justification;
    style.textArea = textArea;
    style.minimumHorizontalScale = minimumHorizontalScale;
    createReadout (style);
}

// Returns false when there is no readout or editing is off. This lets keyPressed report the Return
// key as unhandled in those cases.
bool TVXRotaryKnob::openReadoutEditor()
{
    if (readout == nullptr || ! readoutEditing)
        return false;

    if (readout->isPopupMode())
        readout->setVisible (true);

    readout->showEditor();
    return true;
}

// Rotates the pointer by the angle (in radians) about its own centre, scales its w by h size to
// fit pointerArea, then moves it to the area's top-left. A pointer with no size gets the identity
// transform.
juce::AffineTransform TVXRotaryKnob::getPointerTransform (float w, float h) const
{
    if (w <= 0.0f || h <= 0.0f)
        return {};

    return juce::AffineTransform::rotation (value, w * 0.5f, h * 0.5f)
        .scaled ((float) pointerArea.getWidth() / w, (float) pointerArea.getHeight() / h)
        .translated ((float) pointerArea.getX(), (float) pointerArea.getY());
}

// Right-click posts the alternate action only when both a right-click action and an alternate
// action exist. Clicks on the name label post a click or double-click. A single click inside
// pointerArea starts a drag from the current angle. Further clicks either post a double-click,
// when the third modifier set is held, or open the readout editor.
void TVXRotaryKnob::mouseDown (const juce::MouseEvent& event)
{
    if (! isEnabledWithParent())
        return;

    const auto e = event.getEventRelativeTo (this);

    if (e.mods.isRightButtonDown())
    {
        post (hasRightClickAction() && hasAlternateAction() ? actionAlternate : actionRightClick);
        return;
    }

    if (nameLabel != nullptr && event.eventComponent == nameLabel.get())
    {
        post (e.getNumberOfClicks() > 1 ? actionDoubleClick : actionClick);
        return;
    }

    if (e.getNumberOfClicks() == 1)
    {
        if (pointerArea.contains (e.getPosition()))
        {
            dragging = true;
            lastMouseX = e.x;
            lastMouseY = e.y;
            dragReference = value;
        }
        return;
    }

    if (isThirdModifierSetHeld())
        post (actionDoubleClick);
    else
        openReadoutEditor();
}

// The first modifier set swaps straight and circular drag for this move only.
void TVXRotaryKnob::mouseDrag (const juce::MouseEvent& event)
{
    if (! isEnabledWithParent() || ! isEditable())
        return;

    auto mode = dragMode;
    if (isFirstModifierSetHeld())
        mode = mode == straightDrag ? circularDrag : straightDrag;

    if (! dragging)
        return;

    const auto e = event.getEventRelativeTo (this);
    float angle;

    if (mode == straightDrag)
    {
        // Straight drag: moving right or up turns the knob forward. Each pixel adds 1.5/180
        // radians, or 0.1/180 with the second modifier set for fine control. For example, 10 px
        // right gives +0.083 rad.
        const auto k = isSecondModifierSetHeld() ? 0.1f : 1.5f;
        angle = dragReference - (float) ((lastMouseX - e.x) + (e.y - lastMouseY)) * k / 180.0f;
    }
    else
    {
        // Circular drag: the angle is measured from twelve o'clock, clockwise, in 0..2π. Points
        // within 5 px of the centre (25 is 5 squared) are ignored because their direction is
        // unstable.
        const auto dx = e.x - getWidth() / 2, dy = e.y - getHeight() / 2;

        if (dx * dx + dy * dy <= 25)
            return;

        const auto twoPi = juce::MathConstants<float>::twoPi;
        angle = std::atan2 ((float) dx, (float) -dy);
        if (angle < 0.0f)
            angle += twoPi;

        // Crossing twelve o'clock continues the turn instead of jumping back.
        if (std::abs (angle - dragReference) > juce::MathConstants<float>::pi)
            angle += dragReference <= angle ? -twoPi : twoPi;
    }

    // The reference and last mouse position move only when the angle really changes. This keeps
    // straight drags incremental and means a pending action is posted only for real moves.
    angle = juce::jlimit (minimumAngle, maximumAngle, angle);

    if (angle == value)
        return;

    setValue (angle);
    lastMouseX = e.x;
    lastMouseY = e.y;
    dragReference = value;
    post (actionPending);
    repaint();
}

void TVXRotaryKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Several wheel callbacks with the same millisecond timestamp post only one step. The event is
    // still passed to the parent every time so that it can scroll.
    const auto time = e.eventTime.toMilliseconds();

    if (time != lastWheelTime)
    {
        lastWheelTime = time;

        if (const auto step = getWheelStepAction (wheel); isEnabled() && step >= 0)
            post (step);
    }

    if (auto* parent = getParentComponent())
        parent->mouseWheelMove (e.getEventRelativeTo (parent), wheel);
}

// When the knob is enabled, it takes the enabled alpha and the readout takes its own alpha. When
// disabled, the readout gets the enabled alpha and the knob drops to the disabled alpha.
void TVXRotaryKnob::enablementChanged()
{
    const auto enabled = isEnabledWithParent();

    if (readout != nullptr && readoutEditing)
        readout->setEditable (enabled);

    if (enabled)
    {
        setAlpha (getEnabledAlpha());
        if (useReadoutAlpha && readout != nullptr)
            readout->setAlpha (readoutAlpha);
    }
    else
    {
        if (useReadoutAlpha && readout != nullptr)
            readout->setAlpha (getEnabledAlpha());
        setAlpha (getDisabledAlpha());
    }

    repaint();
}

// Layers are drawn back to front: colour fill (skipped when fully transparent), background image,
// then ring and pointer, and the overlay last so it sits on top.
void TVXRotaryKnob::paint (juce::Graphics& g)
{
    if (juce::Colour (backgroundColour).getAlpha() != 0)
        g.fillAll (juce::Colour (backgroundColour));

    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, backgroundArea.toFloat(), juce::RectanglePlacement::stretchToFit);

    const auto hidePointer = hidePointerWhenDisabled && ! isEnabledWithParent();

    if (hasAlternateAction())
    {
        // A forced update selects ring image A, otherwise ring image B.
        const auto& ring = isForceUpdate() ? ringImageA : ringImageB;
        if (ring.isValid())
            g.drawImage (ring, ringArea.toFloat(), juce::RectanglePlacement::stretchToFit);

        if (! hidePointer && pointerImage.isValid())
            g.drawImageTransformed (pointerImage,
                                    getPointerTransform ((float) pointerImage.getWidth(), (float) pointerImage.getHeight()));
    }
    else
    {
        if (backgroundDrawing != nullptr)
            backgroundDrawing->drawWithin (g, backgroundDrawingArea.toFloat(), juce::RectanglePlacement::stretchToFit,
                                           getAlpha());

        if (! hidePointer && pointerDrawing != nullptr)
        {
            const auto bounds = pointerDrawing->getDrawableBounds();
            pointerDrawing->draw (g, getAlpha(), getPointerTransform (bounds.getWidth(), bounds.getHeight()));
        }
    }

    if (overlayImage.isValid())
        g.drawImage (overlayImage, overlayArea.toFloat(), juce::RectanglePlacement::stretchToFit);
}

// Handles arrow steps first. Then M posts the alternate action, as long as Ctrl is not held and an
// alternate action exists. G clicks the switch button, and Return opens the readout editor. Keys
// the knob cannot act on return false so they pass on.
bool TVXRotaryKnob::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabledWithParent())
        return false;

    if (const auto step = getArrowKeyStepAction (key); step >= 0)
    {
        post (step);
        return true;
    }

    const auto c = key.getTextCharacter();

    if ((c == 'm' || c == 'M' || key.getKeyCode() == 'M') && ! key.getModifiers().isCtrlDown())
    {
        if (! hasAlternateAction())
            return false;
        post (actionAlternate);
        return true;
    }

    if (c == 'g' || c == 'G' || key.getKeyCode() == 'G')
    {
        if (switchButton == nullptr)
            return false;
        switchButton->triggerClick();
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::returnKey))
        return openReadoutEditor();

    return false;
}

// Only mouse and Tab focus changes post a click; focus moved in code posts nothing.
void TVXRotaryKnob::focusGained (FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        post (actionClick);
}

// The readout reports through its stored value, read as an action code. Only click and text-edited
// codes are passed on.
void TVXRotaryKnob::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (readout == nullptr || source != static_cast<juce::ChangeBroadcaster*> (readout.get()))
        return;

    const auto code = (int) readout->getStoredValue();

    if (code == actionClick || code == actionTextEdited)
        post (code);
}

void TVXRotaryKnob::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button == switchButton.get())
        post (actionOptionChosen);
}

void TVXRotaryKnob::hideEditor()
{
    if (readout == nullptr)
        return;

    readout->hideEditor();
    if (readout->isPopupMode())
        readout->setVisible (false);
}

bool TVXRotaryKnob::isBeingEdited()
{
    return readout != nullptr && readout->isBeingEdited();
}

// With a display range, the fraction spans max - min + 1 steps. For example, with 0..127 and
// fraction 0.5 the result is (int)(63.5 + 0.5) = 64. With a negative minimum the minimum is not
// added, so results start at 0. Without a range, the fraction maps to 0..65534.
int TVXRotaryKnob::getParamValue()
{
    const auto f = getNormalisedValue();
    const auto minimum = getDisplayMinimum(), maximum = getDisplayMaximum();

    if (isDisplayRangeEnabled() && (minimum != 0.0f || maximum != 0.0f))
    {
        // Kept as it is: the range holds max - min + 1 steps, so the top of the travel
        // reads one beyond the maximum.
        const auto d = (maximum - minimum + 1.0f) * f;
        return minimum < 0.0f ? (int) (d + 0.5f) : (int) (minimum + d + 0.5f);
    }

    return (int) (f * 65534.0f);
}

int TVXRotaryKnob::getSwitchValue()
{
    return switchButton != nullptr && switchButton->getToggleState() ? 1 : 0;
}

float TVXRotaryKnob::getFloatValue()
{
    return readout != nullptr ? readout->getFloatValue() : 0.0f;
}

void TVXRotaryKnob::setParamValue (juce::uint16, juce::uint16 newValue, const juce::String& text)
{
    setValueAndText (normaliseSevenBit (newValue), text);
}

void TVXRotaryKnob::setSwitchState (bool on)
{
    if (switchButton != nullptr)
        switchButton->setToggleState (on, juce::dontSendNotification);
}

void TVXRotaryKnob::unitsChanged()
{
    if (readout != nullptr)
        readout->takeUnitsFrom (*this);
    repaint();
}

void TVXRotaryKnob::rangeChanged()
{
    if (readout != nullptr)
        readout->takeRangeFrom (*this);
}

void TVXRotaryKnob::editableChanged()
{
    if (readout != nullptr)
        readout->takeEditableFrom (*this);
}

void TVXRotaryKnob::labelTextChanged()
{
    if (nameLabel != nullptr)
        nameLabel->setText (getLabelText(), juce::dontSendNotification);
}

// Applies the knob's own transform, then passes the same factor on to each child that exists.
void TVXRotaryKnob::applyScale (bool apply)
{
    applyScaleTo (*this, apply);

    if (readout != nullptr)
        readout->setScale (getScale(), apply);
    if (nameLabel != nullptr)
        nameLabel->setScale (getScale(), apply);
    if (switchButton != nullptr)
        switchButton->setScale (getScale(), apply);
}
} // namespace dexlin
