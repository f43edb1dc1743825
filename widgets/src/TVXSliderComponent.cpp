/*
 * Implements a linear slider built from a track, an optional second drawing and a caption, plus a
 * draggable thumb button and a text readout. The thumb's presses, drags and releases are routed
 * back to handlePress, handleDrag and handleRelease on its owning slider. These convert a pointer
 * coordinate into a 0..1 position, optionally quantised into steps, and post a pending action
 * whenever the thumb moves. Incoming values reach setValueAndText as a fraction, and getParamValue
 * maps the thumb position back through the display range. The orientation flag makes vertical
 * sliders count upward from the bottom of the travel.
 */
#include <widgets/TVXSliderComponent.h>
#include <widgets/EnabledWithParent.h>

namespace dexlin
{
TVXSliderButton::TVXSliderButton (const juce::String& name, TVXSliderComponent* owner, bool isVertical, int hotX,
                                  int hotY)
    : juce::DrawableButton (name, juce::DrawableButton::ImageStretched),
      slider (owner), vertical (isVertical), hotSpotX (hotX), hotSpotY (hotY)
{
}

bool TVXSliderButton::isEnabledWithParent() const
{
    return enabledWithParent (*this);
}

// A hot spot of -1 means the middle of the thumb along the slider's axis.
int TVXSliderButton::getHotSpot() const
{
    if (vertical)
        return hotSpotY == -1 ? getHeight() / 2 : hotSpotY;

    return hotSpotX == -1 ? getWidth() / 2 : hotSpotX;
}

// The base class runs first so the button's pressed state stays correct. The event is converted to
// slider coordinates before handlePress hit-tests it against the track.
void TVXSliderButton::mouseDown (const juce::MouseEvent& e)
{
    juce::DrawableButton::mouseDown (e);

    if (isEnabledWithParent() && slider != nullptr && slider->isEnabled())
        slider->handlePress (e.getEventRelativeTo (slider));
}

void TVXSliderButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::DrawableButton::mouseDrag (e);

    if (! isEnabledWithParent() || slider == nullptr)
        return;

    // Marks that a drag happened, so mouseUp sends a release only after a real drag. It also tells
    // setValueAndText to leave the thumb alone meanwhile.
    dragging = true;
    slider->handleDrag (e);
}

void TVXSliderButton::mouseUp (const juce::MouseEvent& e)
{
    juce::DrawableButton::mouseUp (e);

    if (dragging && slider != nullptr)
        slider->handleRelease (e);

    dragging = false;
}

void TVXSliderButton::applyScale (bool apply)
{
    applyScaleTo (*this, apply);
}

TVXSliderComponent::TVXSliderComponent()
{
    setWantsKeyboardFocus (true);
}

TVXSliderComponent::~TVXSliderComponent()
{
    if (readout != nullptr)
        readout->removeChangeListener (this);
}

bool TVXSliderComponent::isEnabledWithParent() const
{
    return enabledWithParent (*this);
}

void TVXSliderComponent::setSizes (juce::Rectangle<int> withUnits, juce::Rectangle<int> withoutUnits)
{
    sizeWithUnits = withUnits;
    sizeWithoutUnits = withoutUnits;
}

void TVXSliderComponent::setTravel (int low, int high)
{
    travelLow = low;
    travelHigh = high;
}

void TVXSliderComponent::setPointerLimits (int low, int high)
{
    limitLow = low;
    limitHigh = high;
}

void TVXSliderComponent::setCaption (juce::Rectangle<int> area, juce::int32 justification, const juce::Font& font,
                                     juce::uint32 textColour, float fontHeight, juce::uint32 backgroundColour)
{
    captionArea = area;
    captionJustification = justification;
    captionFont = font;
    captionTextColour = textColour;
    captionFontHeight = fontHeight;
    captionBackgroundColour = backgroundColour;
    repaint();
}

void TVXSliderComponent::setThumb (std::unique_ptr<TVXSliderButton> newThumb)
{
    if (thumb != nullptr)
        removeChildComponent (thumb.get());

    thumb = std::move (newThumb);

    if (thumb != nullptr)
        addAndMakeVisible (*thumb);
}

void TVXSliderComponent::setReadout (std::unique_ptr<HalvexReadout> newReadout)
{
    if (readout != nullptr)
    {
        readout->removeChangeListener (this);
        removeChildComponent (readout.get());
    }

    readout = std::move (newReadout);

    if (readout != nullptr)
    {
        readout->addChangeListener (this);
        addAndMakeVisible (*readout);
    }
}

void TVXSliderComponent::setTrack (std::unique_ptr<juce::Drawable> drawing, juce::Rectangle<int> area)
{
    trackDrawing = std::move (drawing);
    trackArea = area;
    repaint();
}

void TVXSliderComponent::setSecondDrawing (std::unique_ptr<juce::Drawable> drawing, juce::Rectangle<int> area)
{
    secondDrawing = std::move (drawing);
    secondArea = area;
    repaint();
}

void TVXSliderComponent::setAlternateTrack (std::unique_ptr<juce::Drawable> drawingA, juce::Rectangle<int> area,
                                            std::unique_ptr<juce::Drawable> drawingB)
{
    alternateDrawingA = std::move (drawingA);
    alternateArea = area;
    alternateDrawingB = std::move (drawingB);
    repaint();
}

// Clamps to 0..1 and, when steps are set, picks one of stepCount bins and returns that bin's step
// value. For example, with 4 steps, 0.3 falls in bin 1 and gives 1/3, while 1 falls in bin 3 and
// gives 1. With 1 step the result is always 0.
float TVXSliderComponent::quantise (float x) const
{
    x = juce::jlimit (0.0f, 1.0f, x);

    if (stepCount == 0)
        return x;

    // Bins [0, 1/n], (1/n, 2/n], ...; 1 falls in the last one.
    const auto width = 1.0f / (float) stepCount;
    auto bound = width;
    int bin = 0;

    while (x > bound && bin < stepCount - 1)
    {
        ++bin;
        bound += width;
    }

    return (float) bin * getStepInterval();
}

// Step values are spaced by 1/(n-1) so the first bin maps to 0 and the last to exactly 1.
float TVXSliderComponent::getStepInterval() const
{
    if (stepCount == 0)
        return 0.0f;

    return stepCount == 1 ? 1.0f : 1.0f / (float) (stepCount - 1);
}

// Positions are quantised first. Vertical travel is inverted, so 0 sits at travelHigh. For
// example, with travel 10..110 and a value of 0.25, a vertical thumb goes to y = 85 and a
// horizontal one to x = 35.
void TVXSliderComponent::setThumbPosition (float x)
{
    if (thumb == nullptr)
        return;

    const auto q = quantise (x);
    const auto span = (float) (travelHigh - travelLow);

    if (vertical)
        thumb->setTopLeftPosition (thumb->getX(), (int) ((float) travelHigh - q * span));
    else
        thumb->setTopLeftPosition ((int) ((float) travelLow + q * span), thumb->getY());
}

// Inverse of setThumbPosition, unquantised. An empty or reversed travel, or no thumb, gives 0.
float TVXSliderComponent::getThumbPosition() const
{
    if (thumb == nullptr || travelHigh <= travelLow)
        return 0.0f;

    const auto span = (float) (travelHigh - travelLow);
    return vertical ? (float) (travelHigh - thumb->getY()) / span : (float) (thumb->getX() - travelLow) / span;
}

void TVXSliderComponent::getTrackRange (int& low, int& high) const
{
    low = travelLow;
    high = travelHigh;
}

// Limits are stored relative to the track's start along the axis. They are shifted into component
// coordinates only when both are set, and -1 means unset.
void TVXSliderComponent::getPointerLimits (int& low, int& high) const
{
    low = limitLow;
    high = limitHigh;

    if (limitLow != -1 && limitHigh != -1)
    {
        const auto origin = vertical ? trackArea.getY() : trackArea.getX();
        low += origin;
        high += origin;
    }
}

// Turns a pointer coordinate into a position. Without complete limits, it uses the travel shifted
// by the thumb's hot spot, so p is where the hot spot should land. For example, with travel
// 10..110 and hot spot 8, horizontal p = 68 gives 0.5. Returns true only if the thumb actually
// moved, so callers post nothing on no-op moves.
bool TVXSliderComponent::moveThumbTo (int p)
{
    if (! isEditable())
        return false;

    const auto hotSpot = thumb != nullptr ? thumb->getHotSpot() : 0;
    int low, high;
    getPointerLimits (low, high);

    if (limitLow == -1 || limitHigh == -1 || low == -1 || high == -1)
    {
        low = travelLow + hotSpot;
        high = travelHigh + hotSpot;
    }

    float x = 0.0f;

    if (high > low)
    {
        p = juce::jlimit (low, high, p);
        x = vertical ? (float) (high - p) / (float) (high - low) : (float) (p - low) / (float) (high - low);
    }

    const auto before = thumb != nullptr ? thumb->getPosition() : juce::Point<int>();
    setThumbPosition (x);
    return thumb != nullptr && thumb->getPosition() != before;
}

float TVXSliderComponent::normaliseSevenBit (juce::uint16 v)
{
    return (float) juce::jmin ((int) v, 127) / 127.0f;
}

// While the thumb is dragged or the slider is held, incoming values do not move the thumb. Text
// and typed value still update, but only when a readout exists.
void TVXSliderComponent::setValueAndText (float x, const juce::String& text)
{
    if (! ((thumb != nullptr && thumb->isDragging()) || isHeld()))
        setThumbPosition (x);

    if (readout != nullptr)
    {
        typedValue = (float) text.getDoubleValue();
        readout->setDisplayText (text);
    }
}

void TVXSliderComponent::setValueText (const juce::String& text)
{
    typedValue = (float) text.getDoubleValue();

    if (readout != nullptr)
        readout->setDisplayText (text);
}

// Returns true when the press was used: a right-click, a multi-click, or a press on the track or
// thumb.
bool TVXSliderComponent::handlePress (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        post (hasRightClickAction() && hasAlternateAction() ? actionAlternate : actionRightClick);
        return true;
    }

    if (e.getNumberOfClicks() > 1)
    {
        post (actionDoubleClick);
        return true;
    }

    const auto onThumb = thumb != nullptr && thumb->getBounds().contains (e.getPosition());

    if (trackArea.contains (e.getPosition()) || onThumb)
    {
        if (moveThumbTo (axisPosition (e)))
            post (actionPending);
        return true;
    }

    return false;
}

void TVXSliderComponent::handleDrag (const juce::MouseEvent& event)
{
    if (! isEnabled() || ! isEditable() || thumb == nullptr)
        return;

    if (moveThumbTo (axisPosition (event.getEventRelativeTo (this))))
        post (actionPending);
}

// Applies the final pointer position at release even though the last drag may already have put it
// there. moveThumbTo's change check stops a duplicate pending action.
void TVXSliderComponent::handleRelease (const juce::MouseEvent& event)
{
    if (! isEnabled())
        return;

    if (moveThumbTo (axisPosition (event.getEventRelativeTo (this))))
        post (actionPending);
}

void TVXSliderComponent::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled())
        handlePress (e.getEventRelativeTo (this));
}

void TVXSliderComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (const auto step = getWheelStepAction (wheel); isEnabled() && step >= 0)
        post (step);

    if (auto* parent = getParentComponent())
        parent->mouseWheelMove (e.getEventRelativeTo (parent), wheel);
}

void TVXSliderComponent::enablementChanged()
{
    const auto enabled = isEnabledWithParent();

    if (readout != nullptr)
        readout->setEnabled (enabled);

    setAlpha (enabled ? getEnabledAlpha() : getDisabledAlpha());
    repaint();
}

// In alternate mode, a zero-size alternate area falls back to the track area. Drawing A is used on
// forced updates, otherwise B, and the track drawing is used when the chosen one is missing.
void TVXSliderComponent::paint (juce::Graphics& g)
{
    auto area = trackArea;
    auto* drawing = trackDrawing.get();

    if (hasAlternateAction())
    {
        area = alternateArea.getWidth() == 0 || alternateArea.getHeight() == 0 ? trackArea : alternateArea;
        drawing = isForceUpdate() ? alternateDrawingA.get() : alternateDrawingB.get();
        if (drawing == nullptr)
            drawing = trackDrawing.get();
    }

    if (drawing != nullptr)
        drawing->drawWithin (g, area.toFloat(), juce::RectanglePlacement::stretchToFit, getAlpha());

    if (secondDrawing != nullptr)
        secondDrawing->drawWithin (g, secondArea.toFloat(), juce::RectanglePlacement::stretchToFit, getAlpha());

    // The caption background is inset by 1 px each side with 4 px corners, and the label text may
    // wrap to two lines.
    g.setColour (juce::Colour (captionBackgroundColour));
    g.fillRoundedRectangle ((float) captionArea.getX() + 1.0f, (float) captionArea.getY() + 1.0f,
                            (float) juce::jmax (captionArea.getWidth() - 2, 0),
                            (float) juce::jmax (captionArea.getHeight() - 2, 0), 4.0f);

    captionFont.setHeight (captionFontHeight);
    g.setFont (captionFont);
    g.setColour (juce::Colour (captionTextColour));
    g.drawFittedText (getLabelText(), captionArea, juce::Justification (captionJustification), 2, 1.0f);
}

bool TVXSliderComponent::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabledWithParent())
        return false;

    if (const auto step = getArrowKeyStepAction (key); step >= 0)
    {
        post (step);
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        if (readout == nullptr)
            return false;
        readout->showEditor();
        return true;
    }

    const auto c = key.getTextCharacter();

    if ((c == 'm' || c == 'M' || key.getKeyCode() == 'M') && ! key.getModifiers().isCtrlDown() && hasAlternateAction())
    {
        post (actionAlternate);
        return true;
    }

    return false;
}

void TVXSliderComponent::focusGained (FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        post (actionClick);
}

// Any size not given by setSizes takes the component's current size, so unitsChanged always has a
// usable size.
void TVXSliderComponent::resized()
{
    for (auto* size : { &sizeWithUnits, &sizeWithoutUnits })
        if (size->getWidth() < 1 || size->getHeight() < 1)
            size->setSize (getWidth(), getHeight());
}

// For edits, the typed value is stored before posting, so anything reacting to the action can read
// it.
void TVXSliderComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (readout == nullptr || source != static_cast<juce::ChangeBroadcaster*> (readout.get()))
        return;

    const auto code = (int) readout->getStoredValue();

    if (code == actionTextEdited)
    {
        typedValue = readout->getFloatValue();
        post (actionTextEdited);
    }
    else if (code == actionClick)
    {
        post (actionClick);
    }
}

void TVXSliderComponent::hideEditor()
{
    if (readout != nullptr)
        readout->hideEditor();
}

bool TVXSliderComponent::isBeingEdited()
{
    return readout != nullptr && readout->isBeingEdited();
}

// The position is quantised first. With a negative display minimum, results start at 0 over max -
// min + 1 steps. With several steps, the step index is added to the minimum: for example, 5 steps,
// minimum 1 and position 0.75 give 4. Otherwise the range is rounded like the knob. Without a
// range, the position maps to 0..65534.
int TVXSliderComponent::getParamValue()
{
    const auto f = quantise (getThumbPosition());
    const auto minimum = getDisplayMinimum(), maximum = getDisplayMaximum();

    if (isDisplayRangeEnabled() && (minimum != 0.0f || maximum != 0.0f))
    {
        if (minimum < 0.0f)
            return (int) ((maximum - minimum + 1.0f) * f + 0.5f);

        // Kept as it is: stepped values are cut, not rounded.
        if (stepCount > 1)
            return (int) ((float) (stepCount - 1) * f + minimum);

        return (int) (minimum + (maximum - minimum + 1.0f) * f + 0.5f);
    }

    return (int) (f * 65534.0f);
}

void TVXSliderComponent::setParamValue (juce::uint16, juce::uint16 newValue, const juce::String& text)
{
    setValueAndText (normaliseSevenBit (newValue), text);
}

// Only presses inside the caption count as coming from this slider.
bool TVXSliderComponent::isEventFromThis (const juce::MouseEvent& e)
{
    return captionArea.contains (e.getEventRelativeTo (this).getPosition());
}

// A units value of 0 selects the smaller size without units. Resizing happens before the readout
// takes the new units.
void TVXSliderComponent::unitsChanged()
{
    const auto& size = getUnits() == 0 ? sizeWithoutUnits : sizeWithUnits;
    setSize (size.getWidth(), size.getHeight());

    if (readout != nullptr)
        readout->takeUnitsFrom (*this);

    repaint();
}

void TVXSliderComponent::rangeChanged()
{
    if (readout != nullptr)
        readout->takeRangeFrom (*this);
}

void TVXSliderComponent::editableChanged()
{
    if (readout != nullptr)
        readout->takeEditableFrom (*this);
}

void TVXSliderComponent::applyScale (bool apply)
{
    applyScaleTo (*this, apply);

    if (readout != nullptr)
        readout->setScale (getScale(), apply);
    if (thumb != nullptr)
        thumb->setScale (getScale(), apply);
}
} // namespace dexlin
