#pragma once
// A plot of one or more series of values (lines, bars or one line through all series)
// with optional markers and a logarithmic cursor read-out, and a picture stretched to
// a size with one child over it. Both only paint; neither posts action codes.
#include <widgets/TVXResizableComponent.h>

#include <memory>
#include <vector>

namespace dexlin
{
struct GraphSeries
{
    /** 0 .. 1 from bottom to top, or -1 .. 1 in bipolar mode. */
    std::vector<float> values;
    juce::int32 drawCount = -1;  // samples drawn in line mode; negative: all
    juce::uint32 colour = 0xFFFFFFFF;
    bool visible = true;
    bool hasMarker = false;
    juce::int32 markerIndex = 0;
    float markerX = 0.0f, markerY = 0.0f;  // where the marked sample was last drawn

    int getCount() const noexcept { return (int) values.size(); }
};

struct GraphScale
{
    bool shown = false;
    float minimum = 1.0f, maximum = 1.0f;  // the values at the left and right edges
    juce::String unit;
    juce::int32 cursorX = 0;
    juce::Font font { 12.0f };
    juce::uint32 colour = 0xFFFFFFFF;
};

class TVXGraphDisplay : public juce::Component
{
public:
    TVXGraphDisplay() = default;
    ~TVXGraphDisplay() override = default;

    /** Adds a series and returns it; the display owns it. */
    GraphSeries& addSeries (std::vector<float> values, juce::uint32 colour);
    GraphSeries* getSeries (int index);
    int getNumSeries() const noexcept { return (int) series.size(); }
    void clearSeries();

    void setLineThickness (float thickness);
    /** Filled markers are circles of 10 pixels, outlined ones of 6 with a 2-pixel line. */
    void setMarkerStyle (juce::uint32 colour, bool filled);
    void setBipolar (bool on);
    void setBarMode (bool on, juce::uint8 gap);
    void setClampToBounds (bool on);
    void setConcatenated (bool on);

    /** Shows the logarithmic read-out; false (and the scale hidden) when the minimum is 0
        or its sign differs from the maximum's. */
    bool setScale (float minimum, float maximum, const juce::String& unit, const juce::Font& font, juce::uint32 colour);
    void hideScale();
    const GraphScale& getScale() const noexcept { return scale; }

    /** The y of a sample in a display `height` pixels high. */
    static float sampleY (float value, float height, bool bipolar, bool clamp);
    /** Bar width and the step from bar to bar for `count` bars in `width` pixels. */
    static std::pair<float, float> barLayout (int count, int gap, float width);
    /** The bar of one sample starting at x (top limited to the display when clamping). */
    static juce::Rectangle<float> barRectangle (float x, float barWidth, float value, float height, bool bipolar, bool clamp);
    /** The read-out text ("632 Hz") for the scale's cursor on a display `width` wide. */
    static juce::String scaleText (const GraphScale& scale, float width);

    void mouseMove (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    void drawSeriesLine (juce::Graphics& g, int index);
    void drawSeriesBars (juce::Graphics& g, int index);
    void drawConcatenated (juce::Graphics& g);
    /** Joins the first `n` samples of `s` with lines, the k-th at x = (first + k) * dx and
        the first to `previous` unless it is the graph's first; notes where the marked
        sample went. `previous` ends as the last sample's point. */
    void drawSamples (juce::Graphics& g, GraphSeries& s, int n, int first, float dx, juce::Point<float>& previous);
    void drawMarker (juce::Graphics& g, const GraphSeries& s) const;

    std::vector<std::unique_ptr<GraphSeries>> series;
    float lineThickness = 1.0f;
    juce::uint32 markerColour = 0xFFFFFFFF;
    bool filledMarkers = true;
    bool bipolar = false;
    bool barMode = false;
    juce::uint8 barGap = 0;
    bool clampToBounds = false;
    bool concatenated = false;
    GraphScale scale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXGraphDisplay)
};

/** A background picture stretched to a given size with one owned child over it; the
    child takes the component's whole area. */
class TVXGraphComponent : public juce::Component, public TVXResizableComponent
{
public:
    TVXGraphComponent (const juce::Image& background, int destinationWidth, int destinationHeight);
    ~TVXGraphComponent() override;

    /** Replaces the child (deleting the previous one) and lays it over the whole area. */
    void setChild (std::unique_ptr<juce::Component> child);
    juce::Component* getChild() const noexcept { return child.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void applyScale (bool apply) override;

private:
    juce::Image background;
    juce::int32 destinationWidth, destinationHeight;
    std::unique_ptr<juce::Component> child;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXGraphComponent)
};
} // namespace dexlin
