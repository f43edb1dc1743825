/*
 * Draws float series in one of three ways: as separate lines, as bars, or joined end to end into
 * one line. Markers and a cursor read-out on a logarithmic scale are optional. Each setter stores
 * a field and repaints, and paint picks one drawing mode; the draw helpers share sampleY,
 * barLayout and barRectangle for their geometry. Marker positions are written into the series
 * while its samples are drawn, so drawMarker must run after them. TVXGraphComponent paints a
 * scaled background image behind a single child that fills it.
 */
#include <widgets/TVXGraphDisplay.h>

#include <cmath>

namespace dexlin
{
GraphSeries& TVXGraphDisplay::addSeries (std::vector<float> values, juce::uint32 colour)
{
    // Series are held through unique_ptr, so the returned reference stays valid as more series are
    // added, until clearSeries.
    auto s = std::make_unique<GraphSeries>();
    s->values = std::move (values);
    s->colour = colour;
    series.push_back (std::move (s));
    repaint();
    return *series.back();
}

GraphSeries* TVXGraphDisplay::getSeries (int index)
{
    // An index out of range gives nullptr, which the line and bar drawers check before drawing.
    return juce::isPositiveAndBelow (index, (int) series.size()) ? series[(size_t) index].get() : nullptr;
}

void TVXGraphDisplay::clearSeries()
{
    series.clear();
    repaint();
}

void TVXGraphDisplay::setLineThickness (float thickness)
{
    lineThickness = thickness;
    repaint();
}

void TVXGraphDisplay::setMarkerStyle (juce::uint32 colour, bool filled)
{
    markerColour = colour;
    filledMarkers = filled;
    repaint();
}

void TVXGraphDisplay::setBipolar (bool on)
{
    bipolar = on;
    repaint();
}

void TVXGraphDisplay::setBarMode (bool on, juce::uint8 gap)
{
    barMode = on;
    barGap = gap;
    repaint();
}

void TVXGraphDisplay::setClampToBounds (bool on)
{
    clampToBounds = on;
    repaint();
}

void TVXGraphDisplay::setConcatenated (bool on)
{
    concatenated = on;
    repaint();
}

bool TVXGraphDisplay::setScale (float minimum, float maximum, const juce::String& unit, const juce::Font& font,
                                juce::uint32 colour)
{
    // The read-out raises max / min to a power: both must be of one sign and not 0.
    if (minimum == 0.0f || (minimum < 0.0f) != (maximum < 0.0f) || maximum == 0.0f)
    {
        hideScale();
        return false;
    }

    scale.shown = true;
    scale.minimum = minimum;
    scale.maximum = maximum;
    scale.unit = unit;
    scale.font = font;
    scale.colour = colour;
    repaint();
    return true;
}

void TVXGraphDisplay::hideScale()
{
    scale.shown = false;
    repaint();
}

float TVXGraphDisplay::sampleY (float value, float height, bool isBipolar, bool clamp)
{
    // Values 0 to 1 map from the bottom to the top, and in bipolar mode -1 to 1 do the same about
    // the middle; with height 100, a value of 0.25 gives y 75, or 37.5 in bipolar mode.
    const auto y = isBipolar ? height * 0.5f - height * 0.5f * value : height - height * value;
    return clamp ? juce::jlimit (0.0f, height, y) : y;
}

std::pair<float, float> TVXGraphDisplay::barLayout (int count, int gap, float width)
{
    // No bars means no width, and this also avoids dividing by zero below.
    if (count == 0)
        return { 0.0f, 0.0f };

    // Only a non-zero gap no larger than count takes count - gap pixels from the width; with 10
    // bars, gap 0 and width 100, bars are 9.8 wide every 9.8 pixels, running from x 1 to 99.
    const auto k = gap != 0 && count >= gap ? count - gap : 0;
    const auto barWidth = (width - 2.0f - (float) k) / (float) count;
    return { barWidth, (float) gap + barWidth };
}

juce::Rectangle<float> TVXGraphDisplay::barRectangle (float x, float barWidth, float value, float height,
                                                      bool isBipolar, bool clamp)
{
    // The bar is as high as the sample whatever the mode; only its top moves.
    const auto barHeight = height * value;
    // A negative value gives a negative height, which isEmpty reports, so drawSeriesBars skips
    // that bar.
    auto top = isBipolar ? height * 0.5f - height * 0.5f * value : height - barHeight;

    if (clamp)
        top = juce::jlimit (0.0f, height, top);

    return { x, top, barWidth, barHeight };
}

juce::String TVXGraphDisplay::scaleText (const GraphScale& s, float width)
{
    // The cursor's share of the width sets the exponent: with minimum 20, maximum 20000 and the
    // cursor at mid-width, the value is 20 * 1000^0.5, about 632.
    const auto fraction = width != 0.0f ? (double) s.cursorX / (double) width : 0.0;
    const auto value = (double) s.minimum * std::pow ((double) s.maximum / (double) s.minimum, fraction);
    return juce::String (juce::roundToInt (value)) + " " + s.unit;
}

void TVXGraphDisplay::mouseMove (const juce::MouseEvent& e)
{
    // The position is kept even while the scale is hidden, so it is current when the scale is
    // shown again.
    if (e.x == scale.cursorX)
        return;

    scale.cursorX = e.x;
    repaint();
}

void TVXGraphDisplay::paint (juce::Graphics& g)
{
    // Bar mode takes precedence over concatenated mode, which takes precedence over separate
    // lines.
    if (barMode)
    {
        for (int i = 0; i < (int) series.size(); ++i)
            drawSeriesBars (g, i);
    }
    else if (concatenated)
    {
        drawConcatenated (g);
    }
    else
    {
        for (int i = 0; i < (int) series.size(); ++i)
            drawSeriesLine (g, i);
    }

    if (scale.shown)
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        g.setColour (juce::Colour (scale.colour));
        g.drawLine ((float) scale.cursorX, 0.0f, (float) scale.cursorX, h, 0.75f);
        g.setFont (scale.font);
        g.drawText (scaleText (scale, w), 0, 0, getWidth(), (int) (scale.font.getHeight() + 1.0f),
                    juce::Justification::centredLeft, true);
    }
}

void TVXGraphDisplay::drawMarker (juce::Graphics& g, const GraphSeries& s) const
{
    g.setColour (juce::Colour (markerColour));

    if (filledMarkers)
        g.fillEllipse (s.markerX - 5.0f, s.markerY - 5.0f, 10.0f, 10.0f);
    else
        g.drawEllipse (s.markerX - 3.0f, s.markerY - 3.0f, 6.0f, 6.0f, 2.0f);
}

void TVXGraphDisplay::drawSeriesLine (juce::Graphics& g, int index)
{
    auto* s = getSeries (index);

    if (s == nullptr || ! s->visible)
        return;

    const auto w = (float) getWidth();
    const auto count = s->getCount();
    // A negative drawCount draws every sample, but spacing always uses the full count: 5 samples
    // over width 100 are 25 apart, so a drawCount of 3 stops at x 50.
    const auto n = s->drawCount < 0 ? count : juce::jmin ((int) s->drawCount, count);
    // One sample would divide by zero: it sits at x = 0.
    const auto dx = count > 1 ? w / (float) (count - 1) : 1.0f;

    g.setColour (juce::Colour (s->colour));
    juce::Point<float> previous;
    drawSamples (g, *s, n, 0, dx, previous);

    if (s->hasMarker)
        drawMarker (g, *s);
}

void TVXGraphDisplay::drawSamples (juce::Graphics& g, GraphSeries& s, int n, int first, float dx,
                                   juce::Point<float>& previous)
{
    const auto h = (float) getHeight();

    for (int k = 0; k < n; ++k)
    {
        const auto j = first + k;
        // j sets x across the whole graph while k reads the series' own values, which lets
        // concatenated series follow one another.
        const juce::Point<float> p ((float) j * dx, sampleY (s.values[(size_t) k], h, bipolar, clampToBounds));

        // The graph's first point starts no segment; in concatenated mode, the first point of a
        // later series joins the last point of the series before it through previous.
        if (j > 0)
            g.drawLine ({ previous, p }, lineThickness);

        if (s.hasMarker && k == s.markerIndex)
        {
            s.markerX = p.x;
            s.markerY = p.y;
        }

        previous = p;
    }
}

void TVXGraphDisplay::drawSeriesBars (juce::Graphics& g, int index)
{
    auto* s = getSeries (index);

    if (s == nullptr || ! s->visible || s->getCount() == 0)
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto [barWidth, step] = barLayout (s->getCount(), barGap, w);

    g.setColour (juce::Colour (s->colour));
    // Bars start one pixel in, matching the 2 pixels that barLayout takes off the width.
    auto x = 1.0f;

    for (int k = 0; k < s->getCount(); ++k, x += step)
    {
        const auto bar = barRectangle (x, barWidth, s->values[(size_t) k], h, bipolar, clampToBounds);

        if (! bar.isEmpty())
            g.fillRect (bar);

        // Only x is recorded, because the marker is a full-height line at the bar's left edge; if
        // no index matches, the marker keeps its earlier x.
        if (s->hasMarker && k == s->markerIndex)
            s->markerX = x;
    }

    if (s->hasMarker)
    {
        g.setColour (juce::Colour (markerColour));
        g.drawLine (s->markerX, 0.0f, s->markerX, h, 1.0f);
    }
}

void TVXGraphDisplay::drawConcatenated (juce::Graphics& g)
{
    // Hidden series take no room on the shared x axis.
    int total = 0;
    for (auto& s : series)
        if (s->visible)
            total += s->getCount();

    if (total < 1)
        return;

    const auto w = (float) getWidth();
    // A single visible sample sits at x 0, as it does in drawSeriesLine.
    const auto dx = total > 1 ? w / (float) (total - 1) : 1.0f;
    // Drawing starts in the last series' colour, whether or not that series is visible.
    g.setColour (juce::Colour (series.back()->colour));

    int j = 0;
    juce::Point<float> previous;

    for (auto& s : series)
    {
        if (! s->visible)
            continue;

        drawSamples (g, *s, s->getCount(), j, dx, previous);
        j += s->getCount();

        // The marker colour stays set: the following series' lines take it.
        if (s->hasMarker)
            drawMarker (g, *s);
    }
}

TVXGraphComponent::TVXGraphComponent (const juce::Image& image, int width, int height)
    : background (image), destinationWidth (width), destinationHeight (height)
{
}

TVXGraphComponent::~TVXGraphComponent() = default;

void TVXGraphComponent::setChild (std::unique_ptr<juce::Component> newChild)
{
    // The old child is detached before its unique_ptr is replaced, which deletes it.
    if (child != nullptr)
        removeChildComponent (child.get());

    child = std::move (newChild);

    if (child != nullptr)
    {
        addAndMakeVisible (*child);
        // The child fills the whole component, and resized keeps it that way.
        child->setBounds (getLocalBounds());
    }
}

void TVXGraphComponent::paint (juce::Graphics& g)
{
    // The whole image is scaled into destinationWidth by destinationHeight at the top left,
    // whatever the component's own size.
    if (background.isValid())
        g.drawImage (background, 0, 0, destinationWidth, destinationHeight, 0, 0, background.getWidth(),
                     background.getHeight());
}

void TVXGraphComponent::resized()
{
    if (child != nullptr)
        child->setBounds (getLocalBounds());
}

void TVXGraphComponent::applyScale (bool apply)
{
    applyScaleTo (*this, apply);
}
} // namespace dexlin
