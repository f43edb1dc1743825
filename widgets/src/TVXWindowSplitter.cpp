/*
 * A draggable divider that moves itself along one axis within a travel range set by setTravel:
 * horizontal dividers move along x and vertical ones along y. Positions are given as a fraction
 * from 0 to 1 of the free travel, which is the span minus the divider's own size. Each move stores
 * a change code under a lock and sends a change message, so listeners call getChangeCode to tell
 * changeDragging during a drag from changeComplete after mouse up or setPosition. A double click
 * returns the divider to the home fraction.
 */
#include <widgets/TVXWindowSplitter.h>
#include <widgets/EnabledWithParent.h>

namespace dexlin
{
TVXWindowSplitter::TVXWindowSplitter (bool isHorizontal) : horizontal (isHorizontal) {}

bool TVXWindowSplitter::isEnabledWithParent() const
{
    return enabledWithParent (*this);
}

void TVXWindowSplitter::setTravel (juce::Point<int> origin, juce::Point<int> span)
{
    originX = origin.x;
    originY = origin.y;
    spanX = span.x;
    spanY = span.y;
}

void TVXWindowSplitter::setColours (juce::uint32 background, juce::uint32 bar, juce::uint32 grip)
{
    backgroundColour = background;
    barColour = bar;
    gripColour = grip;
    repaint();
}

void TVXWindowSplitter::setBar (float thickness, int width, int height)
{
    barThickness = thickness;
    gripWidth = width;
    gripHeight = height;
    repaint();
}

void TVXWindowSplitter::setHomePosition (double fraction)
{
    // Values outside 0 to 1 are ignored and the previous home stays.
    if (fraction >= 0.0 && fraction <= 1.0)
        homePosition = fraction;
}

int TVXWindowSplitter::homeCoordinate (double fraction) const
{
    // Example: originX 10, spanX 300, width 20 and fraction 0.5 give 10 + round(280 * 0.5) = 150.
    return horizontal ? originX + juce::roundToInt ((spanX - getWidth()) * fraction)
                      : originY + juce::roundToInt ((spanY - getHeight()) * fraction);
}

void TVXWindowSplitter::setPosition (double fraction)
{
    // Out-of-range fractions fall back to the home position. Only the travel axis changes here,
    // whereas dragging also resets the other axis to the origin.
    if (fraction < 0.0 || fraction > 1.0)
        fraction = homePosition;

    if (horizontal)
        setTopLeftPosition (homeCoordinate (fraction), getY());
    else
        setTopLeftPosition (getX(), homeCoordinate (fraction));

    notifyChange (changeComplete);
}

void TVXWindowSplitter::notifyChange (int code)
{
    {
        // The lock guards changeCode against reads from another thread. Change messages can be
        // coalesced, so a listener may see only the latest code.
        const juce::ScopedLock sl (changeLock);
        changeCode = code;
    }
    sendChangeMessage();
}

int TVXWindowSplitter::getChangeCode() const
{
    const juce::ScopedLock sl (changeLock);
    return changeCode;
}

void TVXWindowSplitter::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    updateMouseCursor();
}

void TVXWindowSplitter::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    updateMouseCursor();
}

void TVXWindowSplitter::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabledWithParent())
        return;

    if (e.getNumberOfClicks() >= 2)
    {
        // Goes home and reports it even when already there.
        setPosition (homePosition);
        return;
    }

    // Stops a second press from restarting a drag that is already in progress.
    if (! dragging)
    {
        updateMouseCursor();
        dragger.startDraggingComponent (this, e);
        dragging = true;
    }
}

void TVXWindowSplitter::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    dragger.dragComponent (this, e, nullptr);

    if (horizontal)
    {
        // The dragger moves the component freely, and the result is then clamped. Example: originX
        // 10, spanX 300, width 20 keeps x between 10 and 290.
        const auto x = getX() < originX ? originX : juce::jmin (getX(), originX + spanX - getWidth());
        setTopLeftPosition (x, originY);
    }
    else
    {
        const auto y = getY() < originY ? originY : juce::jmin (getY(), originY + spanY - getHeight());
        setTopLeftPosition (originX, y);
    }

    notifyChange (changeDragging);
}

void TVXWindowSplitter::mouseUp (const juce::MouseEvent&)
{
    updateMouseCursor();

    if (dragging)
    {
        dragging = false;
        notifyChange (changeComplete);
    }
}

juce::MouseCursor TVXWindowSplitter::getMouseCursor()
{
    // The resize cursor shows only while hovered, with resizeCursor set and the divider enabled;
    // otherwise it follows the parent's cursor.
    if (hover && resizeCursor && isEnabledWithParent())
        return horizontal ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::UpDownResizeCursor;

    if (auto* parent = getParentComponent())
        return parent->getMouseCursor();

    return juce::MouseCursor::NormalCursor;
}

void TVXWindowSplitter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (juce::Colour (backgroundColour).getAlpha() != 0)
        g.fillAll (juce::Colour (backgroundColour));

    g.setColour (juce::Colour (barColour));

    // The bar is centred across the divider and skipped when it would be as thick as the divider
    // or thicker.
    if (horizontal && barThickness < w)
        g.fillRect (w / 2.0f - barThickness / 2.0f, 0.0f, barThickness, h);
    else if (! horizontal && barThickness < h)
        g.fillRect (0.0f, h / 2.0f - barThickness / 2.0f, w, barThickness);

    g.setColour (juce::Colour (gripColour));
    // Centres the grip ellipse, clamping its corner at 0 so an oversized grip starts at the edge.
    g.fillEllipse ((float) juce::jmax (0, getWidth() / 2 - gripWidth / 2), (float) juce::jmax (0, getHeight() / 2 - gripHeight / 2),
                   (float) gripWidth, (float) gripHeight);
}

void TVXWindowSplitter::applyScale (bool apply)
{
    applyScaleTo (*this, apply);
}
} // namespace dexlin
