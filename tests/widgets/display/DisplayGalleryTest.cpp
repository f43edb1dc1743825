// Renders the display and value widgets in their states into a PNG that a reviewer can
// open: <build>/tests/widgets/widget-gallery-display.png. No display is needed.
#include <widgets/HalvexMeter.h>
#include <widgets/TVXBorderedImage.h>
#include <widgets/TVXDecorations.h>
#include <widgets/TVXDropDownEx.h>
#include <widgets/TVXGraphDisplay.h>
#include <widgets/TVXLedMeter.h>
#include <widgets/TVXRotaryKnob.h>
#include <widgets/TVXSliderComponent.h>
#include <widgets/TVXToggleButton.h>
#include <widgets/TVXWindowSplitter.h>

#include "DisplayTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
// The gallery layout is a 120-pixel title column, then 5 cells of 170×106 per row, for 10 rows
// below a 10-pixel top margin. That makes the image 120 + 5 × 170 = 970 by 10 + 10 × 106 = 1070
// pixels.
constexpr int cellWidth = 170, cellHeight = 106, titleWidth = 120, columns = 5, rows = 10;
// The last check compares a pixel of the saved PNG with backdrop, so the probed knob must paint
// something different from it.
const juce::Colour backdrop (0xFF2B2B2B), accent (0xFF19B38A), text (0xFFF5F5F5);

// The canvas for the whole gallery. Each startRow writes a title and moves on a row, and put
// paints into cells of the row last started. put is therefore only meaningful after at least one
// startRow.
struct Gallery
{
    // The image is declared before g, so it already exists when the Graphics is built on it, since
    // members are built in declaration order.
    juce::Image image { juce::Image::ARGB, titleWidth + columns * cellWidth, 10 + rows * cellHeight, true };
    juce::Graphics g { image };
    // The number of rows started so far; put draws into row - 1.
    int row = 0;

    // Fills the canvas with the backdrop before any title or cell is drawn.
    Gallery() { g.fillAll (backdrop); }

    void startRow (const char* title)
    {
        g.setColour (juce::Colours::white);
        g.setFont (14.0f);
        // The title is fitted into the title column of the new row, 16 pixels below the row's top
        // and in up to 3 lines.
        g.drawFittedText (title, 6, 10 + row * cellHeight + 16, titleWidth - 10, cellHeight - 26,
                          juce::Justification::centredLeft, 3);
        // The increment comes after drawing, so put's row - 1 then points at the row this title is
        // in.
        ++row;
    }

    /** Paints the component into a cell under the name of its state. */
    void put (int column, juce::Component& c, const char* state)
    {
        // Cell origin. For column 2 of the first row, x = 120 + 2 × 170 = 460 and y = 10 + 0 × 106
        // = 10.
        const auto x = titleWidth + column * cellWidth, y = 10 + (row - 1) * cellHeight;
        g.setColour (juce::Colour (0xFFA0A0A0));
        g.setFont (11.0f);
        // The state name takes the top 14 pixels of the cell, and the component starts 16 pixels
        // down.
        g.drawText (state, x + 5, y, cellWidth - 10, 14, juce::Justification::centredLeft);
        {
            // Restores the origin and clip when the block ends, so later cells and titles draw in
            // canvas coordinates again.
            const juce::Graphics::ScopedSaveState save (g);
            g.setOrigin (x + 5, y + 16);
            // Clips to the component's own size, so nothing it paints spills into a neighbouring
            // cell.
            g.reduceClipRegion (c.getLocalBounds());
            // A parent applies its child's alpha; here the gallery stands in for it.
            const auto faded = c.getAlpha() < 1.0f;
            // When the component's alpha is below 1, it is painted through a transparency layer at
            // that alpha, so faded states show as faded.
            if (faded)
                g.beginTransparencyLayer (c.getAlpha());
            c.paintEntireComponent (g, false);
            if (faded)
                g.endTransparencyLayer();
        }
    }
};

/** A picture painted by `paint` on a transparent ground. */
template <typename Paint>
juce::Image picture (int w, int h, Paint paint)
{
    // A software image with cleared pixels, so whatever paint leaves untouched stays transparent.
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // paint receives the whole picture as a float rectangle.
    paint (g, juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h));
    return image;
}

// A rounded field with a vertical gradient from the top colour to the bottom colour and a
// 1.5-pixel outline. It is inset by 1 pixel so the stroke stays inside the picture, with a corner
// radius of 5.
juce::Image roundedField (int w, int h, juce::Colour top, juce::Colour bottom, juce::Colour outline)
{
    return picture (w, h, [=] (juce::Graphics& g, juce::Rectangle<float> r) {
        g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, r.getHeight(), false));
        g.fillRoundedRectangle (r.reduced (1.0f), 5.0f);
        g.setColour (outline);
        g.drawRoundedRectangle (r.reduced (1.0f), 5.0f, 1.5f);
    });
}

// Wraps a picture as a Drawable for setters that take drawings.
std::unique_ptr<juce::Drawable> drawableOf (const juce::Image& image)
{
    auto d = std::make_unique<juce::DrawableImage>();
    d->setImage (image);
    return d;
}

// Builds a 90×86 knob with its 64×64 body at x = 13, centred since (90 - 64) / 2 = 13, and a
// read-out in the 20 pixels below. normalised sets the pointer position; valueText is shown as
// given and is not derived from it.
std::unique_ptr<TVXRotaryKnob> knob (float normalised, const char* valueText)
{
    auto k = std::make_unique<TVXRotaryKnob>();
    k->setSize (90, 86);
    // The sweep runs from -0.75π to +0.75π, 270 degrees in all, symmetric about the top.
    k->setAngleRange (-0.75f * juce::MathConstants<float>::pi, 0.75f * juce::MathConstants<float>::pi);
    k->setBackgroundDrawing (drawableOf (picture (64, 64, [] (juce::Graphics& g, juce::Rectangle<float> r) {
                                 g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF5A5A5A), 32.0f, 8.0f,
                                                                          juce::Colour (0xFF1A1A1A), 32.0f, 60.0f, false));
                                 g.fillEllipse (r.reduced (4.0f));
                                 g.setColour (accent);
                                 g.drawEllipse (r.reduced (2.0f), 2.5f);
                             })),
                             { 13, 0, 64, 64 });
    k->setPointerDrawing (drawableOf (picture (64, 64, [] (juce::Graphics& g, juce::Rectangle<float>) {
        g.setColour (juce::Colours::white);
        // A white bar 4 pixels wide, centred on x = 32, the picture's centre line, running from y
        // = 10 to 30 above the middle, so turning shows as the pointer rotating.
        g.fillRoundedRectangle (30.0f, 10.0f, 4.0f, 20.0f, 2.0f);
    })));
    k->setPointerArea ({ 13, 0, 64, 64 });
    juce::Font font (13.0f);
    k->createReadout ({ 0, 64, 90, 20 }, {}, font, 13.0f, text.getARGB(), juce::Justification::centred, {}, 1.0f);
    k->setUnits (1);
    k->setNormalisedValue (normalised);
    k->setValueText (valueText);
    return k;
}

std::unique_ptr<TVXSliderComponent> slider (float position, const char* caption)
{
    auto s = std::make_unique<TVXSliderComponent>();
    s->setBounds (0, 0, 160, 76);
    // A 150-pixel track at x = 5. The travel of 5 to 135 plus the thumb's 20-pixel width puts its
    // right edge at 155, where the track ends.
    s->setTrack (drawableOf (roundedField (150, 10, juce::Colour (0xFF101010), juce::Colour (0xFF303030), accent)),
                 { 5, 34, 150, 10 });
    s->setTravel (5, 135);
    s->setCaption ({ 0, 0, 100, 24 }, juce::Justification::centredLeft, juce::Font (13.0f), text.getARGB(), 13.0f,
                   0xFF1B5245);
    s->setLabelText (caption);
    auto thumb = std::make_unique<TVXSliderButton> ("thumb", s.get(), false);
    thumb->setImages (drawableOf (roundedField (20, 26, juce::Colour (0xFFE0E0E0), juce::Colour (0xFF909090),
                                                juce::Colour (0xFF404040)))
                          .get());
    thumb->setBounds (5, 26, 20, 26);
    s->setThumb (std::move (thumb));
    // The value read-out sits at the right of the caption row, from x = 100, 60 pixels wide.
    s->setReadout (std::make_unique<HalvexReadout> (100, 0, 60, 24, "value", juce::Image(), nullptr, 13.0f, text, 
                                                    (int) juce::Justification::centredRight, juce::Rectangle<int>()));
    s->setStepCount (5);
    s->setThumbPosition (position);
    // The text is the quantised position times 100, rounded, so it matches where the thumb is
    // drawn after quantising.
    s->setValueText (juce::String (juce::roundToInt (s->quantise (position) * 100.0f)) + " %");
    return s;
}

// A 150×40 toggle with a 32×32 picture at 4, 4: a grey disc when off, and an accent disc with a
// light centre when on. The label starts at x = 42, right of the picture, and uses per-state
// colours because stateColours is true.
std::unique_ptr<TVXToggleButton> toggle (bool on)
{
    auto t = std::make_unique<TVXToggleButton>();
    t->setSize (150, 40);
    t->setImages ({ 4, 4, 32, 32 }, picture (32, 32, [] (juce::Graphics& g, juce::Rectangle<float> r) {
                      g.setColour (juce::Colour (0xFF505050));
                      g.fillEllipse (r.reduced (2.0f));
                  }),
                  picture (32, 32, [] (juce::Graphics& g, juce::Rectangle<float> r) {
                      g.setColour (accent);
                      g.fillEllipse (r.reduced (2.0f));
                      g.setColour (juce::Colours::white.withAlpha (0.6f));
                      g.fillEllipse (r.reduced (10.0f));
                  }));
    ToggleTextStyle label;
    label.area = { 42, 0, 108, 40 };
    label.justification = juce::Justification::centredLeft;
    label.fontHeight = 15.0f;
    label.stateColours = true;
    label.normalColour = 0xFFB0B0B0;
    label.hoverColour = 0xFFFFFF80;
    label.pressedColour = 0xFF808080;
    label.onColour = text.getARGB();
    t->setTextStyle (0, label);
    t->setLabelText ("Bypass");
    t->setBackground (true, 0xFF383838);
    // With fading on, the disabled toggle in the row's last cell is drawn faded.
    t->setFadeWhenDisabled (true);
    t->setState (on);
    return t;
}
} // namespace

TEST (DisplayGallery, RendersEveryDisplayWidgetInItsStates)
{
    // Each block below starts one row and fills its cells from left to right. The components are
    // local, so each is painted by put before it goes out of scope.
    Gallery gallery;

    gallery.startRow ("Graph");
    {
        std::vector<float> curve;
        // 40 points of 0.5 + 0.4 sin, which stay between 0.1 and 0.9.
        for (int i = 0; i < 40; ++i)
            curve.push_back (0.5f + 0.4f * std::sin ((float) i * 0.3f));

        TVXGraphDisplay line;
        line.setSize (160, 74);
        line.setLineThickness (2.0f);
        line.setMarkerStyle (0xFFFFFF00, true);
        auto& s = line.addSeries (curve, accent.getARGB());
        s.hasMarker = true;
        s.markerIndex = 10;
        line.setScale (20.0f, 20000.0f, "Hz", juce::Font (12.0f), 0xFFFFFFFF);
        // A mouse move over the middle of the graph, so the cell shows the read-out its label
        // names.
        line.mouseMove (eventOn (line, { 80, 40 }));
        gallery.put (0, line, "line, marker, read-out");

        TVXGraphDisplay bipolar;
        bipolar.setSize (160, 74);
        bipolar.setBipolar (true);
        bipolar.setLineThickness (1.5f);
        std::vector<float> wave;
        // These values run from -0.9 to 0.9, so the bipolar graph shows the negative half too.
        for (int i = 0; i < 40; ++i)
            wave.push_back (0.9f * std::sin ((float) i * 0.25f));
        bipolar.addSeries (wave, 0xFF40A0FF);
        gallery.put (1, bipolar, "bipolar");

        TVXGraphDisplay bars;
        bars.setSize (160, 74);
        bars.setBarMode (true, 2);
        bars.setMarkerStyle (0xFFFFFF00, true);
        auto& b = bars.addSeries ({ 0.2f, 0.5f, 0.9f, 0.7f, 0.4f, 0.6f, 0.3f, 0.8f }, 0xFFE07030);
        b.hasMarker = true;
        b.markerIndex = 2;
        gallery.put (2, bars, "bars, gap 2, marker");

        TVXGraphDisplay joined;
        joined.setSize (160, 74);
        joined.setConcatenated (true);
        joined.setLineThickness (2.0f);
        joined.addSeries ({ 0.2f, 0.4f, 0.6f, 0.8f }, 0xFFFF6060);
        joined.addSeries ({ 0.7f, 0.5f, 0.3f, 0.1f }, 0xFF60FF60);
        gallery.put (3, joined, "concatenated");

        // A graph shown over a 40×20 rounded picture with a 160×74 size; the child graph is handed
        // over by setChild.
        TVXGraphComponent framed (roundedField (40, 20, juce::Colour (0xFF203040), juce::Colour (0xFF101820), accent),
                                  160, 74);
        framed.setSize (160, 74);
        auto graph = std::make_unique<TVXGraphDisplay>();
        graph->addSeries (curve, 0xFFFFFFFF);
        framed.setChild (std::move (graph));
        gallery.put (4, framed, "graph over a picture");
    }

    gallery.startRow ("Bordered image, overlay");
    {
        const auto photo = picture (60, 40, [] (juce::Graphics& g, juce::Rectangle<float> r) {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3070D0), 0.0f, 0.0f, juce::Colour (0xFF60D0A0),
                                                     r.getWidth(), r.getHeight(), false));
            g.fillAll();
            g.setColour (juce::Colours::white);
            g.fillEllipse (40.0f, 6.0f, 10.0f, 10.0f);
        });
        TVXBorderedImageComponent bordered;
        bordered.setSize (150, 70);
        bordered.setImage (photo);
        bordered.setBorder (4, accent.getARGB());
        gallery.put (0, bordered, "border 4");

        TVXBorderedImageComponent filled;
        filled.setSize (150, 70);
        filled.setBorder (2, 0xFFE0E0E0);
        filled.setBackground (true, 0xFF404040);
        gallery.put (1, filled, "no picture, filled");

        TVXOverlay flat;
        flat.setSize (150, 70);
        flat.setFillColour (0xC0101010);
        gallery.put (2, flat, "overlay, no picture");

        TVXOverlay shown;
        shown.setSize (150, 70);
        // The picture is scaled to the overlay's 150×70 size.
        shown.setImage (photo.rescaled (150, 70));
        shown.setText ("Updating...", juce::Font (16.0f, juce::Font::bold), 0xFFFFFFFF, { 0, 40, 150, 30 },
                       juce::Justification::centred);
        gallery.put (3, shown, "overlay with text");
    }

    gallery.startRow ("List drop-down");
    {
        // Four field pictures, one per state; setState(i) picks the one each cell shows.
        const juce::Image states[4] = {
            roundedField (120, 30, juce::Colour (0xFF23705E), juce::Colour (0xFF113A2F), accent),
            roundedField (120, 30, juce::Colour (0xFF2E8C76), juce::Colour (0xFF1B5245), juce::Colour (0xFF40E0B0)),
            roundedField (120, 30, juce::Colour (0xFF0B261F), juce::Colour (0xFF113A2F), accent),
            roundedField (120, 30, juce::Colour (0xFF404040), juce::Colour (0xFF303030), juce::Colour (0xFF606060)),
        };
        for (int i = 0; i < 4; ++i)
        {
            TVXDropDownEx dropDown;
            dropDown.setSize (160, 60);
            dropDown.setField ({ 0, 22, 130, 30 }, states);
            dropDown.setState (i);
            dropDown.setCaption ("Amp model", { 0, 0, 130, 20 }, juce::Font (12.0f), 0xFFB0B0B0, 12.0f,
                                 juce::Justification::centredLeft, 1);
            dropDown.setItemStyle (juce::Font (14.0f), juce::Font (14.0f, juce::Font::italic), text.getARGB(), 14.0f,
                                   juce::Justification::centred);
            // Three items; the third has no short text and is the flagged one.
            dropDown.setItems ({ { "01", "Clean", false, 0 }, { "02", "Crunch", false, 1 }, { "", "Lead", true, 2 } });
            // JUCE arrow directions are fractions of a turn from pointing right, so 0.75 points up
            // for previous and 0.25 points down for next.
            dropDown.setButton (TVXDropDownEx::previousButton,
                                std::make_unique<juce::ArrowButton> ("prev", 0.75, juce::Colours::white), { 132, 22, 12, 14 });
            dropDown.setButton (TVXDropDownEx::nextButton,
                                std::make_unique<juce::ArrowButton> ("next", 0.25, juce::Colours::white), { 132, 38, 12, 14 });
            // Each cell differs from the normal one in one setting. Cell 1 turns on the short-text
            // prefix, cell 2 is pressed with the flagged third item selected, and cell 3 is
            // disabled.
            if (i == 1)
                dropDown.setShortTextPrefix (true);
            if (i == 2)
            {
                dropDown.setPressed (true);
                dropDown.setSelectedIndex (2);
            }
            if (i == 3)
                dropDown.setEnabled (false);
            gallery.put (i, dropDown, i == 0 ? "normal" : i == 1 ? "short text prefix" : i == 2 ? "pressed, flagged item" : "disabled");
        }
    }

    gallery.startRow ("Level meter, readout");
    {
        const auto background = roundedField (150, 16, juce::Colour (0xFF101010), juce::Colour (0xFF202020),
                                              juce::Colour (0xFF505050));
        const auto bar = picture (150, 16, [] (juce::Graphics& g, juce::Rectangle<float> r) {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF20C040), 0.0f, 0.0f, juce::Colour (0xFFE04020),
                                                     r.getWidth(), 0.0f, false));
            g.fillRect (r.reduced (2.0f));
        });
        for (int i = 0; i < 2; ++i)
        {
            // A level source that returns a fixed value, so each meter shows a known level, 0.3 or
            // 0.85.
            struct Level : MeterLevelSource
            {
                double value;
                explicit Level (double v) : value (v) {}
                double getLevel() override { return value; }
            };
            HalvexMeter meter;
            meter.setSize (150, 16);
            meter.setImages (background, bar, {});
            meter.setLevelSource (std::make_unique<Level> (i == 0 ? 0.3 : 0.85));
            meter.setRestartSuppressed (true);
            // Called directly to drive one update before painting, since no message loop or timer
            // runs in this test.
            meter.timerCallback();
            gallery.put (i, meter, i == 0 ? "meter at 0.3" : "meter at 0.85");
        }

        juce::Font font (15.0f);
        // The font is declared before the readouts and lives until the block ends, because each
        // readout is given its address.
        const auto readout = [&font] {
            auto r = std::make_unique<HalvexReadout> (0, 0, 110, 26, "r", juce::Image(), &font, 15.0f, text,
                                                      (int) juce::Justification::centred, juce::Rectangle<int>());
            r->setBackgroundColour (juce::Colour (0xFF1B5245));
            r->setBorder (1.0f, accent.getARGB());
            r->setHoverColour (juce::Colour (0xFFFFFF80));
            r->setUnits (1);
            r->setDisplayText ("-3.5");
            return r;
        };
        auto hovered = readout();
        // The hover state is reached through mouseEnter, as a real pointer would.
        hovered->mouseEnter (eventOn (*hovered, { 5, 5 }));
        gallery.put (2, *hovered, "readout, hover");
        auto masked = readout();
        masked->setUnits (0);
        masked->setDisplayText ("0012");
        masked->setCharacterMask (true, 2, 0.3f);
        gallery.put (3, *masked, "character mask");
        auto disabled = readout();
        disabled->setDisabledText ("off");
        disabled->setDisabledAlpha (true, 0.5f);
        disabled->setEnabled (false);
        gallery.put (4, *disabled, "disabled");
    }

    gallery.startRow ("Line, circle, control field");
    {
        TVXLine dashed;
        dashed.setSize (150, 70);
        dashed.setLine ({ 5.0f, 60.0f, 145.0f, 10.0f }, accent.getARGB(), 3.0f);
        // Under the dash rule, 12 pixels are drawn and 6 left as a gap along the diagonal.
        dashed.setDashPattern ({ 12.0f, 6.0f });
        gallery.put (0, dashed, "dashed 12/6");

        TVXLine dotted;
        dotted.setSize (150, 70);
        dotted.setLine ({ 5.0f, 35.0f, 145.0f, 35.0f }, 0xFFFFFFFF, 1.0f);
        // Only the first of the three lengths is drawn, so 2-pixel dashes repeat every 2 + 3 + 8 =
        // 13 pixels.
        dotted.setDashPattern ({ 2.0f, 3.0f, 8.0f });
        gallery.put (1, dotted, "three lengths, thin");

        TVXLine solid;
        solid.setSize (150, 70);
        solid.setLine ({ 5.0f, 10.0f, 145.0f, 60.0f }, 0xFFE07030, 2.0f);
        gallery.put (2, solid, "solid");

        TVXCircle circle;
        circle.setSize (150, 70);
        circle.setEllipse ({ 40.0f, 5.0f, 70.0f, 60.0f }, 0xFF40A0FF);
        gallery.put (3, circle, "circle");

        TVXControlField field;
        field.setSize (150, 70);
        ShapeStyle shape;
        shape.bounds = { 2.0f, 2.0f, 146.0f, 66.0f };
        shape.radius = 6.0f;
        shape.fillColor = 0xFF1B5245;
        shape.stroke = 1.5f;
        shape.strokeColor = accent.getARGB();
        // Two 2-pixel dividers at x = 50 and x = 98 split the 146-pixel field into three parts.
        shape.boundsDivider1 = { 50.0f, 10.0f, 2.0f, 50.0f };
        shape.boundsDivider2 = { 98.0f, 10.0f, 2.0f, 50.0f };
        shape.dividerColor = 0xFF0B261F;
        field.setShape (shape);
        gallery.put (4, field, "control field");
    }

    gallery.startRow ("LED, bar meter");
    {
        juce::Component parent;
        TVXLedComponent on, off;
        // Both LEDs sit in the same enabled parent, so only each LED's own enabled flag decides
        // whether it is lit.
        for (auto* led : { &on, &off })
        {
            parent.addAndMakeVisible (*led);
            led->setSize (30, 30);
            led->setColours (0xFF30E060, 0xFF1A3A22, 0xFF000000, 1.5f);
        }
        off.setEnabled (false);
        gallery.put (0, on, "LED on (enabled)");
        gallery.put (1, off, "LED off (disabled)");

        const auto barImage = picture (100, 20, [] (juce::Graphics& g, juce::Rectangle<float> r) {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF20C040), 0.0f, 0.0f, juce::Colour (0xFFE0D020),
                                                     r.getWidth(), 0.0f, false));
            g.fillRect (r);
        });
        // For the vertical variant, the same bar picture is squeezed to 20×60.
        const auto tallBar = barImage.rescaled (20, 60);
        const auto back = [] (int w, int h) { return roundedField (w, h, juce::Colour (0xFF181818), juce::Colour (0xFF101010), juce::Colour (0xFF505050)); };
        const char* names[] = { "left to right, 0.6", "right to left, 0.6", "top to bottom, 0.6" };
        for (int direction = 0; direction < 3; ++direction)
        {
            TVXMeterComponent meter;
            meter.setSize (150, 70);
            const auto vertical = direction >= 2;
            // Pictures are centred in the 150×70 cell: a horizontal one at (150 - 100) / 2 = 25, a
            // vertical one at (150 - 20) / 2 = 65. A value of 60 in 0 to 100 fills 0.6 of the bar.
            meter.setImages (vertical ? back (20, 60) : back (100, 20), vertical ? tallBar : barImage,
                             vertical ? juce::Point<int> (65, 0) : juce::Point<int> (25, 10));
            meter.setDirection (direction);
            meter.setDisplayRange (false, 0.0f, 100.0f);
            meter.setParamValue (60, 0, {});
            // The caption is shown only for horizontal meters, since the vertical bar takes the
            // full cell height.
            meter.setCaption (! vertical, "Input", juce::Font (12.0f), 0xFFB0B0B0, juce::Justification::centred,
                              { 0, 36, 150, 20 });
            gallery.put (2 + direction, meter, names[direction]);
        }
    }

    gallery.startRow ("Rotary knob");
    {
        const struct
        {
            float value;
            const char* text;
            const char* state;
        } positions[] = { { 0.0f, "-60", "minimum" }, { 0.5f, "-12", "middle" }, { 1.0f, "0", "maximum" } };
        for (int i = 0; i < 3; ++i)
            gallery.put (i, *knob (positions[i].value, positions[i].text), positions[i].state);
        juce::Component parent;
        auto disabled = knob (0.3f, "-40");
        parent.addAndMakeVisible (*disabled);
        disabled->setHidePointerWhenDisabled (true);
        // The parent is disabled after the knob is added, so the knob paints as disabled and hides
        // its pointer.
        parent.setEnabled (false);
        gallery.put (3, *disabled, "disabled, pointer hidden");

        auto ring = knob (0.7f, "-8");
        // The ring pictures cover the same 13, 0, 64, 64 area as the body.
        ring->setRingImages ({ 13, 0, 64, 64 }, picture (64, 64, [] (juce::Graphics& g, juce::Rectangle<float> r) {
                                 g.setColour (juce::Colour (0xFFE07030));
                                 g.drawEllipse (r.reduced (3.0f), 5.0f);
                                 g.setColour (juce::Colour (0xFF202020));
                                 g.fillEllipse (r.reduced (8.0f));
                             }),
                             {}, picture (64, 64, [] (juce::Graphics& g, juce::Rectangle<float>) {
                                 g.setColour (juce::Colour (0xFFE07030));
                                 g.fillRoundedRectangle (29.0f, 8.0f, 6.0f, 22.0f, 3.0f);
                             }));
        // The alternate action and forced update give this cell the state its label names.
        ring->setAlternateAction (true);
        ring->setForceUpdate (true);
        gallery.put (4, *ring, "alternate ring A");
    }

    gallery.startRow ("Slider (5 steps)");
    {
        const std::pair<float, const char*> positions[] = { { 0.0f, "at 0" }, { 0.6f, "at 0.6 (quantised)" },
                                                            { 1.0f, "at 1" } };
        for (int i = 0; i < 3; ++i)
            gallery.put (i, *slider (positions[i].first, "Mix"), positions[i].second);
        auto disabled = slider (0.4f, "Mix");
        disabled->setEnabled (false);
        gallery.put (3, *disabled, "disabled");
    }

    gallery.startRow ("Toggle button");
    {
        auto off = toggle (false);
        gallery.put (0, *off, "off");
        auto on = toggle (true);
        gallery.put (1, *on, "on");
        auto hover = toggle (false);
        hover->mouseEnter (eventOn (*hover, { 5, 5 }));
        gallery.put (2, *hover, "hover");
        auto pressed = toggle (true);
        pressed->mouseDown (eventOn (*pressed, { 100, 20 }));  // outside the picture: pressed, not switched
        gallery.put (3, *pressed, "pressed");
        auto disabled = toggle (true);
        disabled->setEnabled (false);
        gallery.put (4, *disabled, "disabled, faded");
    }

    gallery.startRow ("Window splitter");
    {
        TVXWindowSplitter vertical (true);
        vertical.setSize (14, 70);
        vertical.setColours (0xFF383838, 0xFF808080, accent.getARGB());
        vertical.setBar (2.0f, 10, 10);
        gallery.put (0, vertical, "moves along x");

        TVXWindowSplitter horizontal (false);
        horizontal.setSize (150, 14);
        horizontal.setColours (0xFF383838, 0xFF808080, accent.getARGB());
        horizontal.setBar (2.0f, 24, 10);
        gallery.put (1, horizontal, "moves along y");

        TVXWindowSplitter full (true);
        full.setSize (8, 70);
        // Fill colour 0 and a bar as wide as the 8-pixel component, so, as the label says, only
        // the grip shows.
        full.setColours (0, 0xFF808080, 0xFFE07030);
        full.setBar (8.0f, 8, 20);
        gallery.put (2, full, "bar as wide: grip only");
    }

    // The build supplies the output path.
    const juce::File file (DEXLIN_DISPLAY_GALLERY_PATH);
    // savePng's ASSERTs return only from the helper, which returns void. This wrapper makes a
    // failure there stop the test as well.
    ASSERT_NO_FATAL_FAILURE (savePng (gallery.image, file));

    // Reloading the file checks that the written PNG decodes and keeps the canvas size.
    auto back = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (back.isValid());
    // For the probe below, the rotary knob row is row 6, counting from 0, and column 1 holds the
    // middle knob. That gives x = 120 + 170 + 50 = 340 and y = 10 + 6 × 106 + 46 = 692. After
    // put's 5, 16 offset this is 45, 30 inside the knob, within its 64×64 body at 13, 0.
    EXPECT_EQ (back.getBounds(), gallery.image.getBounds());
    // The knob's body lies in its cell, over the backdrop.
    EXPECT_NE (back.getPixelAt (titleWidth + cellWidth + 50, 10 + 6 * cellHeight + 46), backdrop);
}
