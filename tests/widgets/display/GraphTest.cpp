/*
 * Checks the graph display's layout formulas on their own, then paints graphs, a graph component,
 * a bordered image and an overlay into pictures and probes single pixels or the highest alpha in a
 * region. Colours are compared with a per-channel tolerance, so blended edge pixels still match.
 * The formula tests call static helpers directly. The painting tests set series and marker fields,
 * render, and then read back the marker position that painting records.
 */
#include <widgets/TVXBorderedImage.h>
#include <widgets/TVXGraphDisplay.h>

#include "DisplayTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

TEST (GraphFormulas, SampleHeightsForLineBipolarAndClampedSeries)
{
    // Each row gives a sample value, its two flags and the expected y in a display 50 px high,
    // with y growing downwards.
    const struct
    {
        float value;
        bool bipolar, clamp;
        float y;
    } cases[] = {
        { 0.0f, false, false, 50.0f },   { 0.25f, false, false, 37.5f }, { 0.5f, false, false, 25.0f },
        { 0.75f, false, false, 12.5f },  { 1.0f, false, false, 0.0f },   { 0.0f, true, false, 25.0f },
        { 0.25f, true, false, 18.75f },  { 0.5f, true, false, 12.5f },   { 0.75f, true, false, 6.25f },
        { 1.0f, true, false, 0.0f },     { -1.0f, true, false, 50.0f },  { 1.5f, false, true, 0.0f },
        { 1.5f, false, false, -25.0f },  { -0.5f, false, true, 50.0f },
    };

    // Unipolar values map 0..1 onto 50..0, so 0.25 gives 50 - 12.5 = 37.5. Bipolar values map
    // -1..1 onto 50..0, so 0.25 gives 25 - 6.25 = 18.75. Without clamping, 1.5 lands at -25, above
    // the top edge; with clamping it stops at 0, and -0.5 stops at 50.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (TVXGraphDisplay::sampleY (c.value, 50.0f, c.bipolar, c.clamp), c.y)
            << c.value << (c.bipolar ? " bipolar" : "") << (c.clamp ? " clamped" : "");
}

TEST (GraphFormulas, BarWidthsAndSteps)
{
    const struct
    {
        int count, gap;
        float width, barWidth, step;
    } cases[] = {
        { 10, 0, 102.0f, 10.0f, 10.0f },
        { 10, 1, 102.0f, 9.1f, 10.1f },
        { 4, 2, 102.0f, 24.5f, 26.5f },   // (102 - 2 - 2) / 4
        { 1, 3, 102.0f, 100.0f, 103.0f }, // fewer samples than the gap: no gap is taken off
        { 0, 1, 102.0f, 0.0f, 0.0f },
    };

    // In every row the step is the bar width plus the gap. With no gap the 102 px width gives ten
    // bars of 10 px, two pixels less in all than width / count would. An empty series gives zero
    // for both.
    for (const auto& c : cases)
    {
        const auto [barWidth, step] = TVXGraphDisplay::barLayout (c.count, c.gap, c.width);
        EXPECT_NEAR (barWidth, c.barWidth, 1e-4) << c.count << " bars, gap " << c.gap;
        EXPECT_NEAR (step, c.step, 1e-4) << c.count << " bars, gap " << c.gap;
    }

    // A clamped bar keeps its height while its top stays inside the display.
    EXPECT_EQ (TVXGraphDisplay::barRectangle (1.0f, 10.0f, 1.5f, 50.0f, false, true),
               juce::Rectangle<float> (1.0f, 0.0f, 10.0f, 75.0f));
    // A bipolar bar at 0.5 has its top at 12.5, the same y that sampleY gives, and a height of 25.
    EXPECT_EQ (TVXGraphDisplay::barRectangle (1.0f, 10.0f, 0.5f, 50.0f, true, false),
               juce::Rectangle<float> (1.0f, 12.5f, 10.0f, 25.0f));
}

TEST (GraphFormulas, LogarithmicReadOutFollowsTheCursor)
{
    TVXGraphDisplay graph;
    graph.setSize (300, 100);
    ASSERT_TRUE (graph.setScale (20.0f, 20000.0f, "Hz", juce::Font (12.0f), 0xFFFFFFFF));

    // Over 300 px from 20 to 20000 Hz the read-out is 20 * 1000^(x / 300): x 150 gives 20 * 31.6 =
    // 632, and x 100 gives 20 * 10 = 200.
    const struct
    {
        int x;
        const char* text;
    } cases[] = { { 0, "20 Hz" }, { 150, "632 Hz" }, { 300, "20000 Hz" }, { 100, "200 Hz" } };

    for (const auto& c : cases)
    {
        graph.mouseMove (eventOn (graph, { (float) c.x, 10.0f }));
        // A mouse move alone updates the cursor position that the read-out uses.
        EXPECT_EQ (graph.getScale().cursorX, c.x);
        EXPECT_EQ (TVXGraphDisplay::scaleText (graph.getScale(), 300.0f), c.text);
    }

    // The read-out raises max / min to a power: a minimum of 0 or of the other sign is refused.
    EXPECT_FALSE (graph.setScale (0.0f, 100.0f, "Hz", juce::Font (12.0f), 0xFFFFFFFF));
    // After a refused scale the read-out is hidden, even though an earlier call succeeded.
    EXPECT_FALSE (graph.getScale().shown);
    EXPECT_FALSE (graph.setScale (-1.0f, 100.0f, "Hz", juce::Font (12.0f), 0xFFFFFFFF));
}

TEST (GraphPainting, LineModeDrawsTheSamplesAndRecordsTheMarker)
{
    TVXGraphDisplay graph;
    graph.setSize (100, 50);
    graph.setLineThickness (2.0f);
    graph.setMarkerStyle (yellow.getARGB(), true);
    // Five samples across 100 px sit 25 px apart, so marker index 3 lands at x 75 and y 50 - 0.75
    // * 50 = 12.5. Sample 1 is at (25, 37.5), which the line passes through.
    auto& series = graph.addSeries ({ 0.0f, 0.25f, 0.5f, 0.75f, 1.0f }, red.getARGB());
    series.hasMarker = true;
    series.markerIndex = 3;

    const auto image = render (graph);
    // The marker position is written while painting, so it is only read after render.
    EXPECT_FLOAT_EQ (series.markerX, 75.0f);
    EXPECT_FLOAT_EQ (series.markerY, 12.5f);
    EXPECT_TRUE (near (image.getPixelAt (75, 12), yellow, 40));       // the marker's centre
    EXPECT_TRUE (near (image.getPixelAt (25, 37), red, 60));          // on the line
    EXPECT_EQ (image.getPixelAt (25, 10).getAlpha(), 0);              // far above it

    // A single sample has no spacing to divide by: it sits at the left edge.
    TVXGraphDisplay single;
    single.setSize (100, 50);
    auto& one = single.addSeries ({ 0.5f }, red.getARGB());
    one.hasMarker = true;
    render (single);
    EXPECT_EQ (juce::Point<float> (one.markerX, one.markerY), juce::Point<float> (0.0f, 25.0f));

    // A series drawn only in part stops at its draw count.
    series.hasMarker = false;
    // With a draw count of 2, only the segment from (0, 50) to (25, 37.5) is drawn. It crosses
    // (12, 43), and nothing reaches x 40 or beyond.
    series.drawCount = 2;
    const auto partial = render (graph);
    EXPECT_GT (partial.getPixelAt (12, 43).getAlpha(), 100);
    EXPECT_EQ (maxAlpha (partial, { 40, 0, 60, 50 }), 0);
}

TEST (GraphPainting, BarsLeaveTheirGapsAndMarkWithAVerticalLine)
{
    TVXGraphDisplay graph;
    graph.setSize (102, 50);
    graph.setBarMode (true, 1);
    graph.setMarkerStyle (yellow.getARGB(), true);
    // Ten bars with gap 1 on 102 px are 9.1 px wide and 10.1 px apart, starting at x 1. The marker
    // at index 2 therefore sits at 1 + 2 * 10.1 = 21.2.
    auto& series = graph.addSeries (std::vector<float> (10, 0.5f), green.getARGB());
    series.hasMarker = true;
    series.markerIndex = 2;

    const auto image = render (graph);
    EXPECT_TRUE (near (image.getPixelAt (5, 40), green));   // inside the first bar, x 1 .. 10.1
    EXPECT_LT (image.getPixelAt (10, 40).getAlpha(), 64);   // the gap up to 11.1
    // Bars of 0.5 on a 50 px display start at y 25, so the top 20 rows hold no green.
    EXPECT_EQ (maxAlpha (image, { 0, 0, 102, 20 }, [] (juce::Colour c) { return c.getGreen() > 200 && c.getRed() < 100; }), 0);
    EXPECT_NEAR (series.markerX, 1.0f + 2 * 10.1f, 1e-4);
    EXPECT_TRUE (near (image.getPixelAt (21, 5), yellow, 100));  // the marker line runs the full height
}

TEST (GraphPainting, ConcatenatedSeriesShareOneLineAndTheMarkerColourCarriesOver)
{
    TVXGraphDisplay graph;
    graph.setSize (100, 50);
    graph.setConcatenated (true);
    graph.setLineThickness (3.0f);
    graph.setMarkerStyle (yellow.getARGB(), false);
    // The three samples of each of the two series join into six points over 100 px.
    auto& first = graph.addSeries ({ 0.5f, 0.5f, 0.5f }, red.getARGB());
    first.hasMarker = true;
    first.markerIndex = 0;
    graph.addSeries ({ 0.5f, 0.5f, 0.5f }, green.getARGB());

    // Five segments 20 px apart at y = 25: the colour starts as the last series' and
    // the marker's colour stays for the series after it.
    const auto image = render (graph);
    EXPECT_TRUE (near (image.getPixelAt (30, 25), green, 40));
    EXPECT_TRUE (near (image.getPixelAt (80, 25), yellow, 40));

    // Nothing at all for invisible series, and no segment for a single sample.
    for (int i = 0; i < graph.getNumSeries(); ++i)
        graph.getSeries (i)->visible = false;
    EXPECT_EQ (maxAlpha (render (graph), graph.getLocalBounds()), 0);

    graph.clearSeries();
    graph.setMarkerStyle (yellow.getARGB(), false);
    graph.addSeries ({ 0.5f }, red.getARGB());
    EXPECT_EQ (maxAlpha (render (graph), graph.getLocalBounds()), 0);
}

TEST (GraphComponent, StretchesItsPictureAndCarriesOneChild)
{
    // The picture is stretched to the 50 by 20 size given here, not to the component. (45, 15)
    // lies inside that area, and (60, 30) outside it stays transparent.
    TVXGraphComponent component (solidImage (4, 4, blue), 50, 20);
    component.setSize (80, 40);
    component.setChild (std::make_unique<TVXGraphDisplay>());
    // The child is laid out over the whole component.
    EXPECT_EQ (component.getChild()->getBounds(), component.getLocalBounds());

    const auto image = render (component);
    EXPECT_TRUE (near (image.getPixelAt (45, 15), blue));
    EXPECT_EQ (image.getPixelAt (60, 30).getAlpha(), 0);
}

TEST (BorderedImage, PictureFillsTheInsideOfTheBorder)
{
    TVXBorderedImageComponent bordered;
    bordered.setSize (100, 60);
    bordered.setImage (solidImage (10, 30, red));  // proportions are not kept
    bordered.setBorder (4, blue.getARGB());

    // A 4 px border leaves the picture the inside from 4 to 96 across and 4 to 56 down, so (4, 4)
    // and (95, 55) are red.
    auto image = render (bordered);
    EXPECT_TRUE (near (image.getPixelAt (1, 1), blue));
    EXPECT_TRUE (near (image.getPixelAt (98, 58), blue));
    EXPECT_TRUE (near (image.getPixelAt (4, 4), red));
    EXPECT_TRUE (near (image.getPixelAt (95, 55), red));

    // With a zero border the picture reaches every edge.
    bordered.setBorder (0, blue.getARGB());
    image = render (bordered);
    EXPECT_TRUE (near (image.getPixelAt (0, 0), red));
    EXPECT_TRUE (near (image.getPixelAt (99, 59), red));

    // No picture and no fill: only the border shows.
    TVXBorderedImageComponent empty;
    empty.setSize (100, 60);
    empty.setBorder (3, blue.getARGB());
    image = render (empty);
    EXPECT_TRUE (near (image.getPixelAt (1, 30), blue));
    EXPECT_EQ (image.getPixelAt (50, 30).getAlpha(), 0);

    empty.setBackground (true, green.getARGB());
    EXPECT_TRUE (near (render (empty).getPixelAt (50, 30), green));
}

TEST (Overlay, FlatColourWithoutAPictureOtherwiseThePictureAndText)
{
    TVXOverlay overlay;
    overlay.setSize (120, 60);
    overlay.setFillColour (0xFF202020);
    overlay.setText ("Loading", juce::Font (20.0f), yellow.getARGB(), { 0, 30, 120, 30 }, juce::Justification::centred);

    // Without a picture only the flat fill is painted, even over the text area, so (60, 45) inside
    // the text box still reads as the fill.
    auto image = render (overlay);
    for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (60, 45), juce::Point<int> (119, 59) })
        EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), juce::Colour (0xFF202020))) << p.toString();

    // Once a picture is set, the flat fill is no longer painted. The blue picture covers only its
    // own 40 by 20, (60, 25) is transparent, and the yellow text shows in its box.
    overlay.setImage (solidImage (40, 20, blue));
    image = render (overlay);
    EXPECT_TRUE (near (image.getPixelAt (39, 19), blue));        // drawn at its own size
    EXPECT_EQ (image.getPixelAt (60, 25).getAlpha(), 0);
    EXPECT_GT (maxAlpha (image, { 0, 30, 120, 30 }, [] (juce::Colour c) { return c.getRed() > 200 && c.getBlue() < 100; }),
               200);
}
