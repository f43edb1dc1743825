/*
 * Tests the decoration widgets and the bar meter. It checks how dash patterns split a line into
 * drawn segments, and what lines, circles, control fields and LEDs paint. It also checks the order
 * in which a control field destroys its attachments. For the bar meter it checks the source and
 * destination rectangles per direction and the fill fraction against the display range. Painted
 * results are checked by rendering each component on its own into an image and sampling single
 * pixels.
 */
#include <widgets/TVXDecorations.h>
#include <widgets/TVXLedMeter.h>

#include "DisplayTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
using Segments = std::vector<std::pair<float, float>>;
} // namespace

TEST (LineDashes, WalkDrawsEveryFirstLengthAndCutsTheLastDash)
{
    // Segments are start and end fractions of the line length, and only the first length of each
    // pattern cycle is drawn. For example, 10, 20, 20 on a length of 100 repeats every 50 and
    // draws 0–10 and 50–60, that is 0 to 0.1 and 0.5 to 0.6. For 20, 10 on 45, the second dash
    // would run from 30 to 50, so it is cut at 45.
    const struct
    {
        float length;
        juce::Array<float> pattern;
        Segments drawn;
    } cases[] = {
        { 100.0f, { 20.0f, 20.0f }, { { 0.0f, 0.2f }, { 0.4f, 0.6f }, { 0.8f, 1.0f } } },
        { 45.0f, { 20.0f, 10.0f }, { { 0.0f, 20.0f / 45.0f }, { 30.0f / 45.0f, 1.0f } } },  // the last dash is cut
        { 100.0f, { 30.0f }, {} },                                                   // one length: all gap
        { 100.0f, { 10.0f, 20.0f, 20.0f }, { { 0.0f, 0.1f }, { 0.5f, 0.6f } } },     // second and third are gaps
        { 0.05f, { 1.0f, 1.0f }, {} },                                               // below 0.1 pixel
    };

    for (const auto& c : cases)
    {
        const auto drawn = TVXLine::dashSegments (c.length, c.pattern);
        ASSERT_EQ (drawn.size(), c.drawn.size()) << c.length;
        for (size_t i = 0; i < drawn.size(); ++i)
        {
            EXPECT_NEAR (drawn[i].first, c.drawn[i].first, 1e-5) << c.length << " #" << i;
            EXPECT_NEAR (drawn[i].second, c.drawn[i].second, 1e-5) << c.length << " #" << i;
        }
    }

    TVXLine line;
    // A pattern containing a zero length is refused, and setDashPattern returns false; 4, 2 is
    // accepted.
    EXPECT_FALSE (line.setDashPattern ({ 4.0f, 0.0f }));  // would never advance
    EXPECT_TRUE (line.setDashPattern ({ 4.0f, 2.0f }));
}

TEST (LineDashes, PaintedDashesAndSolidLines)
{
    TVXLine line;
    line.setSize (60, 10);
    // A 2-pixel horizontal line through y = 5 with 10/10 dashes. x = 5 lies in the first dash, x =
    // 15 in the first gap and x = 25 in the second dash.
    line.setLine ({ 0.0f, 5.0f, 60.0f, 5.0f }, red.getARGB(), 2.0f);
    line.setDashPattern ({ 10.0f, 10.0f });
    auto image = render (line);
    EXPECT_TRUE (near (image.getPixelAt (5, 5), red));
    EXPECT_EQ (image.getPixelAt (15, 5).getAlpha(), 0);
    EXPECT_TRUE (near (image.getPixelAt (25, 5), red));

    // The same line with no dash pattern is solid, so x = 15 is painted too.
    TVXLine solid;
    solid.setSize (60, 10);
    solid.setLine ({ 0.0f, 5.0f, 60.0f, 5.0f }, red.getARGB(), 2.0f);
    image = render (solid);
    EXPECT_TRUE (near (image.getPixelAt (15, 5), red));

    // A dashed line shorter than 0.1 pixel draws nothing; a solid one still does.
    line.setLine ({ 5.0f, 5.0f, 5.05f, 5.0f }, red.getARGB(), 4.0f);
    EXPECT_EQ (maxAlpha (render (line), line.getLocalBounds()), 0);
    solid.setLine ({ 5.0f, 5.0f, 5.05f, 5.0f }, red.getARGB(), 4.0f);
    EXPECT_GT (maxAlpha (render (solid), solid.getLocalBounds()), 0);
}

TEST (CircleAndField, PaintTheirShapes)
{
    TVXCircle circle;
    circle.setSize (40, 40);
    circle.setEllipse ({ 0.0f, 0.0f, 40.0f, 40.0f }, blue.getARGB());
    auto image = render (circle);
    EXPECT_TRUE (near (image.getPixelAt (20, 20), blue));
    // Pixel 1, 1 lies in the corner outside the ellipse, so it stays transparent.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);

    TVXControlField field;
    field.setSize (60, 30);
    ShapeStyle shape;
    shape.bounds = { 0.0f, 0.0f, 60.0f, 30.0f };
    shape.fillColor = green.getARGB();
    shape.stroke = 2.0f;
    shape.strokeColor = red.getARGB();
    field.setShape (shape);
    image = render (field);
    EXPECT_TRUE (near (image.getPixelAt (30, 15), green));
    // y = 0 lies on the field's 2-pixel outline, so it shows the stroke colour rather than the
    // green fill.
    EXPECT_TRUE (near (image.getPixelAt (30, 0), red, 100));

    // What the field keeps alive goes with it, the second first.
    struct Tracked : TVXControlField::Attachment
    {
        Tracked (std::vector<int>& l, int i) : log (l), id (i) {}
        ~Tracked() override { log.push_back (id); }
        std::vector<int>& log;
        int id;
    };
    std::vector<int> log;
    {
        TVXControlField owner;
        // The field owns both attachments, and they go when it is destroyed at the end of this
        // block; the log must read 2 before 1.
        owner.setAttachments (std::make_unique<Tracked> (log, 1), std::make_unique<Tracked> (log, 2));
    }
    EXPECT_EQ (log, (std::vector<int> { 2, 1 }));
}

TEST (Led, LitOnlyWhileItAndItsParentAreEnabled)
{
    juce::Component parent;
    TVXLedComponent led;
    parent.addAndMakeVisible (led);
    led.setSize (20, 20);
    led.setColours (green.getARGB(), red.getARGB(), 0xFF000000, 1.0f);

    // An enabled LED with an enabled parent shows the first colour, green. Disabling the LED shows
    // the second colour, red.
    EXPECT_TRUE (near (render (led).getPixelAt (10, 10), green));
    led.setEnabled (false);
    EXPECT_TRUE (near (render (led).getPixelAt (10, 10), red));
    led.setEnabled (true);
    // The LED itself is enabled again, but the disabled parent alone leaves it unlit.
    parent.setEnabled (false);
    EXPECT_FALSE (led.isLit());
    EXPECT_TRUE (near (render (led).getPixelAt (10, 10), red));

    // While unlit, the second picture is drawn stretched from 2×2 to the LED's 20×20, so even the
    // corner pixel is grey.
    led.setImages (solidImage (2, 2, blue), solidImage (2, 2, juce::Colours::grey));
    const auto image = render (led);
    EXPECT_TRUE (near (image.getPixelAt (0, 0), juce::Colours::grey));  // stretched over the whole LED
    parent.setEnabled (true);
    // Enabling the parent lights the LED, and the first picture then covers it out to 19, 19.
    EXPECT_TRUE (near (render (led).getPixelAt (19, 19), blue));
}

TEST (BarMeter, RectanglesInAllFourDirections)
{
    TVXMeterComponent meter;
    meter.setSize (120, 40);
    // The bar picture is 100×20, drawn at offset 5, 7 with no background picture.
    meter.setImages ({}, solidImage (100, 20, green), { 5, 7 });
    meter.setDisplayRange (false, 0.0f, 100.0f);
    // A value of 50 in the range 0 to 100 gives a fill of 0.5.
    meter.setParamValue (50, 0, {});
    ASSERT_DOUBLE_EQ (meter.getFillFraction(), 0.5);

    using R = juce::Rectangle<int>;
    // Each direction takes half of the bar picture. Direction 0 takes the left half, 1 the right,
    // 2 the top and 3 the bottom. Each is drawn at the offset plus its source position, for
    // example 50 + 5 = 55 and 10 + 7 = 17. Direction 4 yields empty rectangles.
    const struct
    {
        int direction;
        R source, destination;
    } cases[] = {
        { 0, { 0, 0, 50, 20 }, { 5, 7, 50, 20 } },
        { 1, { 50, 0, 50, 20 }, { 55, 7, 50, 20 } },
        { 2, { 0, 0, 100, 10 }, { 5, 7, 100, 10 } },
        { 3, { 0, 10, 100, 10 }, { 5, 17, 100, 10 } },
        { 4, {}, {} },
    };

    for (const auto& c : cases)
    {
        meter.setDirection (c.direction);
        R destination, source;
        meter.getBarRectangles (destination, source);
        EXPECT_EQ (source, c.source) << "direction " << c.direction;
        EXPECT_EQ (destination, c.destination) << "direction " << c.direction;
    }

    // Direction 1 lights the right half of the picture's area.
    meter.setDirection (1);
    const auto image = render (meter);
    // The right half spans x = 55 to 105, so x = 80 is lit and x = 30, in the left half, stays
    // clear.
    EXPECT_TRUE (near (image.getPixelAt (80, 15), green));
    EXPECT_EQ (image.getPixelAt (30, 15).getAlpha(), 0);
}

TEST (BarMeter, ValueScaledByTheDisplayRange)
{
    TVXMeterComponent meter;
    meter.setImages ({}, solidImage (100, 10, green), {});
    // Values are clamped to the range: 5 below 10 gives 0, 25 above 20 gives 1 and 15 gives 0.5. A
    // range with equal ends gives 0, and the full 16-bit range reaches 1 at 65535.
    const struct
    {
        float minimum, maximum;
        juce::uint16 value;
        double fraction;
    } cases[] = {
        { 10.0f, 20.0f, 5, 0.0 }, { 10.0f, 20.0f, 25, 1.0 }, { 10.0f, 20.0f, 15, 0.5 },
        { 10.0f, 10.0f, 15, 0.0 }, { 0.0f, 65535.0f, 65535, 1.0 },
    };

    for (const auto& c : cases)
    {
        meter.setDisplayRange (false, c.minimum, c.maximum);
        meter.setParamValue (c.value, 0, {});
        EXPECT_DOUBLE_EQ (meter.getFillFraction(), c.fraction) << c.value;
        // The raw value is kept as given, whatever the range.
        EXPECT_EQ (meter.getParamValue(), c.value);
    }

    // A new range alone recomputes the bar.
    meter.setParamValue (15, 0, {});
    // 15 in 0 to 30 gives 0.5, recomputed by setDisplayRange with no new value.
    meter.setDisplayRange (false, 0.0f, 30.0f);
    EXPECT_DOUBLE_EQ (meter.getFillFraction(), 0.5);

    // Clearing the action first means the check after the click sees only what mouseDown stored.
    clearAction (meter);
    meter.mouseDown (eventOn (meter, { 1, 1 }));
    EXPECT_EQ (meter.getStoredValue(), actionClick);
}
