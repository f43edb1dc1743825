/*
 * Two small display widgets. The LED paints an on or off image, or a filled and outlined ellipse,
 * depending on isLit; whichever of setImages or setColours was called last decides which. The
 * meter turns a parameter value into a fraction of its display range. It then draws that share of
 * a bar image over a background, growing from one of four edges, with an optional caption. A click
 * on the meter posts actionClick.
 */
#include <widgets/TVXLedMeter.h>
#include <widgets/EnabledWithParent.h>

namespace dexlin
{
void TVXLedComponent::setImages (const juce::Image& on, const juce::Image& off)
{
    onImage = on;
    offImage = off;
    useImages = true;
    repaint();
}

void TVXLedComponent::setColours (juce::uint32 on, juce::uint32 off, juce::uint32 outline, float thickness)
{
    onColour = on;
    offColour = off;
    outlineColour = outline;
    outlineThickness = thickness;
    // setColours switches back to colour drawing; setUseImages can switch either way without
    // replacing the images or colours.
    useImages = false;
    repaint();
}

void TVXLedComponent::setUseImages (bool use)
{
    useImages = use;
    repaint();
}

bool TVXLedComponent::isLit() const
{
    // The LED is lit whenever enabledWithParent reports true for it.
    return enabledWithParent (*this);
}

void TVXLedComponent::paint (juce::Graphics& g)
{
    const auto lit = isLit();
    const auto area = getLocalBounds().toFloat();

    if (useImages)
    {
        const auto& image = lit ? onImage : offImage;
        if (image.isValid())
            g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
        // An invalid image for the current state draws nothing, with no fallback to colours.
        return;
    }

    g.setColour (juce::Colour (lit ? onColour : offColour));
    g.fillEllipse (area);
    g.setColour (juce::Colour (outlineColour));
    g.drawEllipse (area, outlineThickness);
}

void TVXLedComponent::applyScale (bool apply)
{
    applyScaleTo (*this, apply);
}

void TVXMeterComponent::setImages (const juce::Image& newBackground, const juce::Image& newBar, juce::Point<int> at)
{
    background = newBackground;
    bar = newBar;
    position = at;
    repaint();
}

void TVXMeterComponent::setDirection (int newDirection)
{
    direction = newDirection;
    repaint();
}

void TVXMeterComponent::setCaption (bool show, const juce::String& text, const juce::Font& font, juce::uint32 colour,
                                    juce::int32 justification, juce::Rectangle<int> area)
{
    showCaption = show;
    captionText = text;
    captionFont = font;
    captionColour = colour;
    captionJustification = justification;
    captionArea = area;
    repaint();
}

void TVXMeterComponent::updateFraction()
{
    const auto minimum = (double) getDisplayMinimum(), maximum = (double) getDisplayMaximum();
    // An empty range gives 0 rather than dividing by zero. With range 0 to 127, a value of 64
    // gives about 0.504, and values outside the range clamp to 0 or 1.
    fillFraction = maximum == minimum ? 0.0 : juce::jlimit (0.0, 1.0, ((double) value - minimum) / (maximum - minimum));
}

void TVXMeterComponent::setParamValue (juce::uint16 state, juce::uint16, const juce::String&)
{
    // Only the state is used; the second number and the text are ignored.
    value = state;
    updateFraction();
    repaint();
}

void TVXMeterComponent::rangeChanged()
{
    // A change of display range moves the bar without a new value.
    updateFraction();
    repaint();
}

void TVXMeterComponent::getBarRectangles (juce::Rectangle<int>& destination, juce::Rectangle<int>& source) const
{
    destination = source = {};

    if (! bar.isValid())
        return;

    const auto w = bar.getWidth(), h = bar.getHeight();
    // Sizes are truncated: a 100-pixel bar at 0.504 shows 50 pixels.
    const auto partW = (int) (w * fillFraction), partH = (int) (h * fillFraction);
    const auto x = position.x, y = position.y;

    switch (direction)
    {
        case leftToRight:
            source = { 0, 0, partW, h };
            destination = { x, y, partW, h };
            break;
        case rightToLeft:
            // The bar grows from the right edge: in that example the source starts at x 50 and
            // lands 50 pixels right of position, so image pixels keep their place.
            source = { w - partW, 0, partW, h };
            destination = { x + w - partW, y, partW, h };
            break;
        case topToBottom:
            source = { 0, 0, w, partH };
            destination = { x, y, w, partH };
            break;
        case bottomToTop:
            source = { 0, h - partH, w, partH };
            destination = { x, y + h - partH, w, partH };
            break;
        // An unknown direction leaves both rectangles empty, so no bar is drawn.
        default:
            break;
    }
}

void TVXMeterComponent::mouseDown (const juce::MouseEvent&)
{
    // Posted asynchronously, with no extra value.
    setStoredValue (actionClick, false, 0);
}

void TVXMeterComponent::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, position.x, position.y);

    juce::Rectangle<int> destination, source;
    getBarRectangles (destination, source);

    // Source and destination are the same size, so the bar piece is drawn unscaled over the
    // background.
    if (! destination.isEmpty())
        g.drawImage (bar, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(),
                     source.getX(), source.getY(), source.getWidth(), source.getHeight());

    if (showCaption)
    {
        g.setFont (captionFont);
        g.setColour (juce::Colour (captionColour));
        // The caption is fitted to at most two lines without squeezing it horizontally.
        g.drawFittedText (captionText, captionArea, juce::Justification (captionJustification), 2, 1.0f);
    }
}

void TVXMeterComponent::applyScale (bool apply)
{
    applyScaleTo (*this, apply);
}
} // namespace dexlin
