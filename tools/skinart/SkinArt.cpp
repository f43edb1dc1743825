// Draws the built-in skin's pictures and drawings: the PNG button pictures, spin and
// title-bar buttons, the drop-down field, the program icon, and the SVG drawings of the
// main dialog (logo, help balloons, the three mascot layers, title, check marks).
//
//   dexlin_skinart <fonts folder> <images out folder> <svg out folder>
//
// Everything is drawn in code with the skin's own typefaces (read from the fonts
// folder), so the output depends only on this file and those typefaces: run twice, it
// writes the same bytes. Texts inside the SVG drawings become outlines, since the skin
// loads each drawing as a plain composite of shapes.
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using juce::Colour;
using juce::Rectangle;

// Prints the message to standard error with the tool's name in front and returns 1, so main can
// return that as its exit status.
int fail (const juce::String& message)
{
    std::cerr << "dexlin_skinart: " << message << std::endl;
    return 1;
}

// ---------------------------------------------------------------------------------
// The palette: dark greys, the green of the skin's painted buttons, light text.
namespace palette
{
// Each state has a pair of gradient colours (top and bottom) and a border colour. lookOf picks the
// set, and the pictures and drawings reuse single entries such as border and accent directly.
const Colour fillTop (0xFF1B5245), fillBottom (0xFF113A2F), border (0xFF00674C);
const Colour overTop (0xFF23705E), overBottom (0xFF174A3D), overBorder (0xFF19B38A);
const Colour downTop (0xFF0B261F), downBottom (0xFF123A30), downBorder (0xFF00A070);
const Colour text (0xFFF5F5F5), downText (0xFFBFEFDD), accent (0xFF19B38A);
} // namespace palette

// The PNG loops draw the button, drop-down and title-bar pictures once per state, and each state's
// file name gets the suffix from suffixOf.
enum class State
{
    normal,
    over,
    down
};

// top and bottom feed fillVertical, border is the outline stroke and label colours the word or
// symbol.
struct Look
{
    Colour top, bottom, border, label;
    // The number of pixels the label moves down, so a pressed face looks pushed in. It is 1 for
    // down and 0 otherwise.
    float textOffset;
};

Look lookOf (State s)
{
    using namespace palette;
    switch (s)
    {
        case State::over: return { overTop, overBottom, overBorder, juce::Colours::white, 0.0f };
        case State::down: return { downTop, downBottom, downBorder, downText, 1.0f };
        // normal leaves the switch and takes the default return below, which also covers any value
        // not listed.
        case State::normal: break;
    }
    return { fillTop, fillBottom, border, text, 0.0f };
}

const char* suffixOf (State s)
{
    // normal gets the empty suffix, so "btn-ok" gives "btn-ok.png", while down gives
    // "btn-ok-down.png".
    return s == State::over ? "-over" : s == State::down ? "-down" : "";
}

struct Fonts
{
    juce::Typeface::Ptr bold, regular;

    // The font is built from the loaded typeface and then sized, so every text in the tool uses
    // the skin's own faces rather than a system font.
    juce::Font boldAt (float height) const { return juce::Font (bold).withHeight (height); }
    juce::Font regularAt (float height) const { return juce::Font (regular).withHeight (height); }
};

// Returns null when the file cannot be opened, and main rejects a null for either face.
juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return nullptr;
    // Builds the typeface from the stream's data. The reference-counted Ptr keeps it alive for as
    // long as the Fonts struct holds it.
    return new juce::CustomTypeface (in);
}

// ---------------------------------------------------------------------------------
// PNG pictures

juce::Image newPicture (int w, int h)
{
    // The true argument clears the ARGB image to transparent, so anything a picture does not paint
    // stays see-through in the PNG.
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

// Encodes into memory first and only then replaces the target file. A failed encode leaves the
// file untouched, and the result is false if either step fails.
bool writePng (const juce::Image& image, const juce::File& target)
{
    juce::MemoryOutputStream out;
    if (! juce::PNGImageFormat().writeImageToStream (image, out))
        return false;
    out.flush();
    return target.replaceWithData (out.getData(), out.getDataSize());
}

// This only sets the fill, spread from the area's top edge to its bottom. The caller must fill a
// shape afterwards.
void fillVertical (juce::Graphics& g, Colour top, Colour bottom, Rectangle<float> area)
{
    g.setGradientFill (juce::ColourGradient::vertical (top, area.getY(), bottom, area.getBottom()));
}

/** A push button: soft shadow, gradient body, a faint top highlight, green border and
    its word. The body lies inside `area`; anything outside stays transparent. */
void drawButton (juce::Graphics& g, Rectangle<float> area, State s, const juce::String& word, const Fonts& fonts)
{
    const auto look = lookOf (s);
    // The shadow and the body share this radius, so the shadow follows the body's outline.
    const float radius = 4.0f;
    // Insetting by half a pixel puts the edges on pixel centres. Trimming a row at the bottom
    // leaves room for the shadow, which sits 1 px lower: area 0,0,84,28 gives a body of
    // 0.5,0.5,83,26.
    auto body = area.reduced (0.5f).withTrimmedBottom (1.0f);

    // The shadow is painted before the body, so only its lower edge shows. A pressed face has no
    // shadow.
    if (s != State::down)
    {
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRoundedRectangle (body.translated (0.0f, 1.0f), radius);
    }

    fillVertical (g, look.top, look.bottom, body);
    g.fillRoundedRectangle (body, radius);

    if (s != State::down)
    {
        g.setColour (juce::Colours::white.withAlpha (0.14f));
        // The highlight sits 2 px under the body's top: with a top of 0.5, (int)0.5 + 2 puts it on
        // row 2. It is inset by the radius at both ends so it does not cross the rounded corners.
        g.drawHorizontalLine ((int) body.getY() + 2, body.getX() + radius, body.getRight() - radius);
    }

    g.setColour (look.border);
    g.drawRoundedRectangle (body, radius, 1.5f);

    g.setColour (look.label);
    g.setFont (fonts.boldAt (15.0f));
    // The word is centred in the body, lowered by textOffset. The false argument turns off the
    // ellipsis that would otherwise replace a word too long for the face.
    g.drawText (word, body.translated (0.0f, look.textOffset), juce::Justification::centred, false);
}

/** The drop-down field: a light field that carries black text on its left, and a green
    arrow box at its right end. */
juce::Image dropDownPicture (State s)
{
    // The half-pixel inset of the field makes its 1 px outline land on whole pixels of the 232 x
    // 27 picture.
    auto image = newPicture (232, 27);
    juce::Graphics g (image);
    const auto field = Rectangle<float> (0.5f, 0.5f, 231.0f, 26.0f);

    // Down runs from darker to lighter. Over keeps a white top but tints the bottom, and normal
    // fades from white to grey.
    fillVertical (g, s == State::down ? Colour (0xFFDCDCDC) : juce::Colours::white,
                  s == State::down ? Colour (0xFFF2F2F2) : Colour (s == State::over ? 0xFFEAF5F0 : 0xFFE2E2E2), field);
    g.fillRoundedRectangle (field, 3.0f);
    // Only the normal field has the dark outline; over and down take the palette's green border.
    g.setColour (s == State::normal ? Colour (0xFF292929) : palette::border);
    g.drawRoundedRectangle (field, 3.0f, 1.0f);

    const auto look = lookOf (s);
    // The box is 24 x 23 at x 206, so it ends at 230 and leaves 2 px of field on its right and
    // above it.
    const auto box = Rectangle<float> (232.0f - 26.0f, 2.0f, 24.0f, 23.0f);
    fillVertical (g, look.top, look.bottom, box);
    g.fillRoundedRectangle (box, 2.5f);
    g.setColour (look.border);
    g.drawRoundedRectangle (box.reduced (0.5f), 2.5f, 1.0f);

    juce::Path arrow;
    // The triangle is 10 wide and 6 tall around the box centre (218, 13.5). When down, textOffset
    // lowers it by 1, so its top edge moves from y 11 to 12 and its tip from 17 to 18.
    const auto c = box.getCentre().translated (0.0f, look.textOffset);
    arrow.addTriangle (c.x - 5.0f, c.y - 2.5f, c.x + 5.0f, c.y - 2.5f, c.x, c.y + 3.5f);
    g.setColour (look.label);
    g.fillPath (arrow);
    return image;
}

/** One half of the spin control's button pair, 24 x 14, with its plus or minus sign. */
juce::Image spinPicture (bool plus, bool down)
{
    // The spin halves have no over look: only the normal and down looks are drawn.
    auto image = newPicture (24, 14);
    juce::Graphics g (image);
    const auto look = lookOf (down ? State::down : State::normal);
    const auto body = Rectangle<float> (0.5f, 0.5f, 23.0f, 13.0f);

    fillVertical (g, look.top, look.bottom, body);
    g.fillRoundedRectangle (body, 2.5f);
    g.setColour (look.border);
    g.drawRoundedRectangle (body, 2.5f, 1.0f);

    g.setColour (down ? palette::accent.brighter (0.6f) : palette::text);
    // The signs move down by half the text offset, 0.5 px when pressed. The minus bar is 8 x 2
    // around (12, 7), and the plus adds a 2 x 8 bar across it.
    const float cx = 12.0f, cy = 7.0f + look.textOffset * 0.5f;
    g.fillRect (Rectangle<float> (cx - 4.0f, cy - 1.0f, 8.0f, 2.0f));
    if (plus)
        g.fillRect (Rectangle<float> (cx - 1.0f, cy - 4.0f, 2.0f, 8.0f));
    return image;
}

/** A title-bar button, 19 x 15, drawn for a dark title bar: a light symbol on a faint
    frame, a plate under the pointer (green, red for close) and a dark pressed plate. */
juce::Image titleButtonPicture (bool close, State s)
{
    // A 19 x 15 plate whose 18 x 14 outline sits half a pixel in from each edge.
    auto image = newPicture (19, 15);
    juce::Graphics g (image);
    const auto plate = Rectangle<float> (0.5f, 0.5f, 18.0f, 14.0f);

    // Over and down get a filled plate. For close under the pointer, the red colours replace the
    // look's gradient and border. Normal gets only a faint white frame.
    if (s != State::normal)
    {
        const auto look = lookOf (s);
        fillVertical (g, close && s == State::over ? Colour (0xFFB03A2E) : look.top,
                      close && s == State::over ? Colour (0xFF7A2118) : look.bottom, plate);
        g.fillRoundedRectangle (plate, 3.0f);
        g.setColour (close && s == State::over ? Colour (0xFFE0604F) : look.border);
        g.drawRoundedRectangle (plate, 3.0f, 1.0f);
    }
    else
    {
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawRoundedRectangle (plate, 3.0f, 1.0f);
    }

    // A pressed symbol drops half a pixel, in step with the button faces' pressed shift.
    const float dy = s == State::down ? 0.5f : 0.0f;
    g.setColour (s == State::normal ? Colour (0xFFD0D0D0) : juce::Colours::white);
    if (close)
    {
        // The cross is two strokes between (6,4)-(13,11) and (13,4)-(6,11), stroked 1.8 wide with
        // rounded ends.
        juce::Path x;
        x.startNewSubPath (6.0f, 4.0f + dy);
        x.lineTo (13.0f, 11.0f + dy);
        x.startNewSubPath (13.0f, 4.0f + dy);
        x.lineTo (6.0f, 11.0f + dy);
        g.strokePath (x, juce::PathStrokeType (1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
    }
    else
    {
        // The minimize symbol is a 9 x 2 bar with rounded ends near the plate's bottom.
        g.fillRoundedRectangle (Rectangle<float> (5.0f, 9.0f + dy, 9.0f, 2.0f), 1.0f);
    }
    return image;
}

/** The mascot's face in a rounded square: the program icon. */
juce::Image iconPicture()
{
    // The icon is drawn at 256 x 256. The tile keeps an 8 px transparent margin on every side.
    const int size = 256;
    auto image = newPicture (size, size);
    juce::Graphics g (image);
    const auto tile = Rectangle<float> (8.0f, 8.0f, 240.0f, 240.0f);

    fillVertical (g, Colour (0xFF4A4A4A), Colour (0xFF1E1E1E), tile);
    g.fillRoundedRectangle (tile, 44.0f);
    g.setColour (palette::border);
    // The 6 px stroke on a tile inset by 3 spans exactly the tile's edge to 6 px inside it. Its
    // radius of 41 is the tile's 44 less that inset, so the corners stay concentric.
    g.drawRoundedRectangle (tile.reduced (3.0f), 41.0f, 6.0f);

    // antenna
    g.setColour (Colour (0xFF2B2B2B));
    // The stem runs from y 40 to 72 and is drawn before the head, which starts at y 70, so the
    // head covers its foot. The bulb at 114..142 sits over its top.
    g.fillRect (Rectangle<float> (123.0f, 40.0f, 10.0f, 32.0f));
    g.setColour (palette::accent);
    g.fillEllipse (Rectangle<float> (114.0f, 28.0f, 28.0f, 28.0f));

    // head and face plate
    const auto head = Rectangle<float> (40.0f, 70.0f, 176.0f, 140.0f);
    fillVertical (g, Colour (0xFF7A7A7A), Colour (0xFF4A4A4A), head);
    g.fillRoundedRectangle (head, 30.0f);
    g.setColour (Colour (0xFF111111));
    g.drawRoundedRectangle (head, 30.0f, 3.0f);
    g.setColour (Colour (0xFF151515));
    g.fillRoundedRectangle (Rectangle<float> (58.0f, 90.0f, 140.0f, 96.0f), 20.0f);

    // glowing eyes
    for (float cx : { 98.0f, 158.0f })
    {
        // A radial gradient whose centre is 4 px left of each eye's middle. It runs from a pale
        // centre through accent at 0.45 to border at the rim, so the eyes look lit from the upper
        // left.
        juce::ColourGradient glow (Colour (0xFFE6FFF4), cx - 4.0f, 128.0f, palette::border, cx + 18.0f, 138.0f, true);
        glow.addColour (0.45, palette::accent);
        g.setGradientFill (glow);
        // Each eye is 38 px across, centred on cx, between y 115 and 153.
        g.fillEllipse (Rectangle<float> (cx - 19.0f, 115.0f, 38.0f, 38.0f));
    }

    // smile
    juce::Path smile;
    smile.startNewSubPath (104.0f, 166.0f);
    // With the control point 14 px below the ends at (104,166) and (152,166), the stroke bends
    // downward into a smile.
    smile.quadraticTo (128.0f, 180.0f, 152.0f, 166.0f);
    g.setColour (palette::accent);
    g.strokePath (smile, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

// ---------------------------------------------------------------------------------
// SVG drawings

juce::String num (float v)
{
    // Rounds to hundredths, then drops trailing zeros and any bare point: 12.5 gives "12.50" and
    // then "12.5", and 7 gives "7.00" and then "7". Trimming only when a point is present keeps
    // whole numbers such as 100 intact.
    auto s = juce::String (juce::roundToInt (v * 100.0f) / 100.0, 2);
    if (s.containsChar ('.'))
        s = s.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return s == "-0" ? juce::String ("0") : s;
}

/** A path in SVG path syntax. */
juce::String pathData (const juce::Path& path)
{
    juce::String d;
    // Walks the path's elements in order and writes each as an absolute SVG command with no
    // separator before the letter. Element types not listed add nothing.
    for (juce::Path::Iterator it (path); it.next();)
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: d << "M" << num (it.x1) << " " << num (it.y1); break;
            case juce::Path::Iterator::lineTo: d << "L" << num (it.x1) << " " << num (it.y1); break;
            case juce::Path::Iterator::quadraticTo:
                d << "Q" << num (it.x1) << " " << num (it.y1) << " " << num (it.x2) << " " << num (it.y2);
                break;
            case juce::Path::Iterator::cubicTo:
                d << "C" << num (it.x1) << " " << num (it.y1) << " " << num (it.x2) << " " << num (it.y2) << " "
                  << num (it.x3) << " " << num (it.y3);
                break;
            case juce::Path::Iterator::closePath: d << "Z"; break;
            default: break;
        }
    }
    return d;
}

/** The outline of a line of text, horizontally centred on `centreX` with its baseline
    at `baseline`. */
juce::Path textOutline (const juce::Font& font, const juce::String& text, float centreX, float baseline)
{
    juce::GlyphArrangement glyphs;
    // The line is laid out from x 0, its width is measured including spaces, and all glyphs move
    // right by centreX minus half that width. For example, width 80 with centreX 100 moves them 60
    // px.
    glyphs.addLineOfText (font, text, 0.0f, baseline);
    const auto width = glyphs.getBoundingBox (0, -1, true).getWidth();
    glyphs.moveRangeOfGlyphs (0, -1, centreX - width * 0.5f, 0.0f);
    juce::Path p;
    // The glyphs become a single path, so the drawing carries outlines and needs no font where it
    // is loaded.
    glyphs.createPath (p);
    return p;
}

/** An SVG document of the given size; `body` is its content. A transparent frame as
    the first shape makes the drawing's bounds exactly its size, whatever it draws. */
struct Svg
{
    int width, height;
    // defs collects gradient definitions. body collects shapes in the order they are added, so
    // later shapes paint over earlier ones.
    juce::String defs, body;

    Svg (int w, int h) : width (w), height (h) {}

    // userSpaceOnUse makes the gradient coordinates the drawing's own pixels rather than fractions
    // of the shape that uses it. Returning *this lets calls chain.
    Svg& linear (const juce::String& id, float x1, float y1, float x2, float y2,
                 std::initializer_list<std::pair<float, Colour>> stops)
    {
        defs << "    <linearGradient id=\"" << id << "\" gradientUnits=\"userSpaceOnUse\" x1=\"" << num (x1)
             << "\" y1=\"" << num (y1) << "\" x2=\"" << num (x2) << "\" y2=\"" << num (y2) << "\">\n";
        addStops (stops);
        defs << "    </linearGradient>\n";
        return *this;
    }

    Svg& radial (const juce::String& id, float cx, float cy, float r, std::initializer_list<std::pair<float, Colour>> stops)
    {
        defs << "    <radialGradient id=\"" << id << "\" gradientUnits=\"userSpaceOnUse\" cx=\"" << num (cx)
             << "\" cy=\"" << num (cy) << "\" r=\"" << num (r) << "\">\n";
        addStops (stops);
        defs << "    </radialGradient>\n";
        return *this;
    }

    // Each element goes on its own line, indented by two spaces under the svg element.
    Svg& add (const juce::String& element)
    {
        body << "  " << element << "\n";
        return *this;
    }

    // fill is any SVG paint, either a colour from hex or "url(#id)" naming a gradient defined in
    // the same drawing.
    Svg& path (const juce::Path& p, const juce::String& fill)
    {
        return add ("<path d=\"" + pathData (p) + "\" fill=\"" + fill + "\"/>");
    }

    // The header gives width, height and a matching viewBox, so one drawing unit is one pixel.
    juce::String text() const
    {
        juce::String s;
        s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
          << "\" viewBox=\"0 0 " << width << " " << height << "\">\n";
        // A drawing without gradients gets no defs element at all.
        if (defs.isNotEmpty())
            s << "  <defs>\n" << defs << "  </defs>\n";
        // The frame is written after defs but before body, so it is the first shape of every
        // drawing.
        s << "  <rect x=\"0\" y=\"0\" width=\"" << width << "\" height=\"" << height << "\" fill=\"none\"/>\n"
          << body << "</svg>\n";
        return s;
    }

private:
    // Each stop gets its offset and an opaque six-digit colour. The alpha goes into stop-opacity
    // only when it is not 255, so a colour made withAlpha (0.0f) gets stop-opacity "0".
    void addStops (std::initializer_list<std::pair<float, Colour>> stops)
    {
        for (auto& [offset, colour] : stops)
        {
            defs << "      <stop offset=\"" << num (offset) << "\" stop-color=\"#"
                 << colour.toDisplayString (false).toLowerCase() << "\"";
            if (colour.getAlpha() != 255)
                defs << " stop-opacity=\"" << num (colour.getFloatAlpha()) << "\"";
            defs << "/>\n";
        }
    }
};

// toDisplayString (false) leaves out the alpha byte. Lower case keeps the output byte-identical
// from run to run.
juce::String hex (Colour c)
{
    return "#" + c.toDisplayString (false).toLowerCase();
}

// rx and ry are written only for a positive radius. attributes is copied in verbatim after a
// space, so it must already be valid attribute text.
juce::String rect (float x, float y, float w, float h, float r, const juce::String& attributes)
{
    juce::String s;
    s << "<rect x=\"" << num (x) << "\" y=\"" << num (y) << "\" width=\"" << num (w) << "\" height=\"" << num (h) << "\"";
    if (r > 0.0f)
        s << " rx=\"" << num (r) << "\" ry=\"" << num (r) << "\"";
    return s + " " + attributes + "/>";
}

juce::String circle (float cx, float cy, float r, const juce::String& attributes)
{
    return "<circle cx=\"" + num (cx) + "\" cy=\"" + num (cy) + "\" r=\"" + num (r) + "\" " + attributes + "/>";
}

/** A round badge with a tick or a plus: the check marks and the firmware plus. */
Svg badge (int size, Colour light, Colour dark, bool tick)
{
    // The gradient id "disc" is reused by every badge, which works because each badge is its own
    // document. The radius c - 1.25 keeps the 1.5-wide stroke inside the frame: for size 20 the
    // disc's outer edge is 9.5 from the centre.
    const float s = (float) size, c = s * 0.5f;
    Svg svg (size, size);
    svg.linear ("disc", 0, 0, 0, s, { { 0.0f, light }, { 1.0f, dark } })
        .add (circle (c, c, c - 1.25f, "fill=\"url(#disc)\" stroke=\"" + hex (dark.darker (0.4f)) + "\" stroke-width=\"1.5\""));
    // The tick's points are fractions of the size. At 20 it becomes M5.4 10.4 L8.6 13.6 L14.8 6.8,
    // stroked 2.6 wide. The plus at 24 runs from 6.24 to 17.76 on both axes, stroked 3.36 wide.
    if (tick)
        svg.add ("<path d=\"M" + num (s * 0.27f) + " " + num (s * 0.52f) + "L" + num (s * 0.43f) + " " + num (s * 0.68f)
                 + "L" + num (s * 0.74f) + " " + num (s * 0.34f)
                 + "\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"" + num (s * 0.13f)
                 + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>");
    else
        svg.add ("<path d=\"M" + num (c) + " " + num (s * 0.26f) + "L" + num (c) + " " + num (s * 0.74f) + "M"
                 + num (s * 0.26f) + " " + num (c) + "L" + num (s * 0.74f) + " " + num (c)
                 + "\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"" + num (s * 0.14f)
                 + "\" stroke-linecap=\"round\"/>");
    // The size is passed in, so the same code yields the 20-px check and the 24-px blue badges.
    return svg;
}

/** One help link of the "need help" balloon: a green pill with its word. */
Svg helpLink (int width, const juce::String& word, const Fonts& fonts)
{
    // The height is fixed at 16. A 14-high pill with radius 7 has fully round ends, and the word
    // is centred 4 px right of the middle to clear the triangle at x 10..15.
    const float w = (float) width;
    Svg svg (width, 16);
    svg.linear ("pill", 0, 0, 0, 16, { { 0.0f, palette::overTop }, { 1.0f, palette::fillBottom } })
        .add (rect (1.0f, 1.0f, w - 2.0f, 14.0f, 7.0f,
                    "fill=\"url(#pill)\" stroke=\"" + hex (palette::border) + "\" stroke-width=\"1\""))
        .add ("<path d=\"M10 4.5L15 8L10 11.5Z\" fill=\"" + hex (palette::accent.brighter (0.5f)) + "\"/>")
        .path (textOutline (fonts.boldAt (12.0f), word, w * 0.5f + 4.0f, 12.0f), hex (palette::text));
    return svg;
}

Svg needHelpBalloon (const Fonts& fonts)
{
    // 200 x 163 fits the balloon body down to y 123.5 and the tail's tip at y 161. The gradient
    // spans 0..125, which covers the body.
    Svg svg (200, 163);
    svg.linear ("balloon", 0, 0, 0, 125, { { 0.0f, Colour (0xFFFAFAFA) }, { 1.0f, Colour (0xFFD9DEDC) } })
        // body and tail as one outline, so the tail has no seam
        .add ("<path d=\"M30 1.5H170C185.5 1.5 198.5 14.5 198.5 30V95C198.5 110.5 185.5 123.5 170 123.5H118"
              "L100 161L88 123.5H30C14.5 123.5 1.5 110.5 1.5 95V30C1.5 14.5 14.5 1.5 30 1.5Z\" "
              "fill=\"url(#balloon)\" stroke=\"" + hex (palette::border) + "\" stroke-width=\"2\" stroke-linejoin=\"round\"/>")
        .path (textOutline (fonts.boldAt (19.0f), "NEED HELP?", 100.0f, 28.0f), hex (Colour (0xFF2B2B2B)))
        .add (rect (60.0f, 33.0f, 80.0f, 2.0f, 1.0f, "fill=\"" + hex (palette::accent) + "\""));
    return svg;
}

// The mascot: a small robot, 190 x 220. Its eyes are shared by the three layers; the
// eye layers are placed one pixel to the right of the body, so they draw 1 px left.
constexpr float eyeY = 66.0f, eyeLeftX = 74.0f, eyeRightX = 116.0f, socketRadius = 13.0f;

// The body and both eye layers share the 190 x 220 size, so they stack at one place in the dialog.
Svg mascotBody()
{
    const Colour metalTop (0xFF8A8F8D), metalBottom (0xFF4E5352), dark (0xFF1C1F1E), edge (0xFF151515);
    Svg svg (190, 220);
    // The head gradient spans the head's own rows 28..108 and the body gradient the body's
    // 118..202, so each runs from light to dark over its own shape.
    svg.linear ("head", 0, 28, 0, 108, { { 0.0f, metalTop }, { 1.0f, metalBottom } })
        .linear ("body", 0, 118, 0, 202, { { 0.0f, metalTop }, { 1.0f, metalBottom } })
        .linear ("limb", 0, 120, 0, 190, { { 0.0f, Colour (0xFF6A6F6D) }, { 1.0f, Colour (0xFF3A3E3D) } })
        .radial ("bulb", 93, 6, 8, { { 0.0f, Colour (0xFFCFFFEA) }, { 0.6f, palette::accent }, { 1.0f, palette::border } });

    // antenna
    svg.add (rect (92.0f, 10.0f, 6.0f, 20.0f, 0.0f, "fill=\"" + hex (dark) + "\""))
        .add (circle (95.0f, 9.0f, 7.0f, "fill=\"url(#bulb)\" stroke=\"" + hex (edge) + "\" stroke-width=\"1.5\""));
    // ears
    for (float x : { 24.0f, 156.0f })
        svg.add (rect (x, 52.0f, 10.0f, 30.0f, 3.0f, "fill=\"" + hex (dark) + "\""));
    // head and face plate
    svg.add (rect (34.0f, 28.0f, 122.0f, 80.0f, 18.0f,
                   "fill=\"url(#head)\" stroke=\"" + hex (edge) + "\" stroke-width=\"2\""))
        .add (rect (46.0f, 41.0f, 98.0f, 54.0f, 13.0f, "fill=\"" + hex (dark) + "\""));
    // unlit eye sockets
    for (float x : { eyeLeftX, eyeRightX })
        svg.add (circle (x, eyeY, socketRadius, "fill=\"#0b0d0c\" stroke=\"" + hex (palette::border) + "\" stroke-width=\"2\""))
            .add (circle (x, eyeY, 5.0f, "fill=\"" + hex (palette::fillTop) + "\""));
    // mouth
    svg.add ("<path d=\"M83 84Q95 91 107 84\" fill=\"none\" stroke=\"" + hex (palette::accent)
             + "\" stroke-width=\"3\" stroke-linecap=\"round\"/>");
    // neck, arms, body
    svg.add (rect (82.0f, 107.0f, 26.0f, 13.0f, 0.0f, "fill=\"" + hex (dark) + "\""));
    // Each hand is a circle centred under its arm at x + 11, y 188, overlapping the arm's rounded
    // end at 182.
    for (float x : { 20.0f, 148.0f })
        svg.add (rect (x, 124.0f, 22.0f, 58.0f, 11.0f, "fill=\"url(#limb)\" stroke=\"" + hex (edge) + "\" stroke-width=\"1.5\""))
            .add (circle (x + 11.0f, 188.0f, 9.0f, "fill=\"" + hex (dark) + "\" stroke=\"" + hex (edge) + "\" stroke-width=\"1.5\""));
    // The body is added after the neck, so its top at 118 covers the neck's last 2 px, which reach
    // 120.
    svg.add (rect (44.0f, 118.0f, 102.0f, 84.0f, 16.0f,
                   "fill=\"url(#body)\" stroke=\"" + hex (edge) + "\" stroke-width=\"2\""));
    // chest panel: three lamps over a speaker grille
    svg.add (rect (62.0f, 132.0f, 66.0f, 50.0f, 7.0f, "fill=\"" + hex (dark) + "\""))
        .add (circle (78.0f, 145.0f, 4.5f, "fill=\"" + hex (palette::accent) + "\""))
        .add (circle (95.0f, 145.0f, 4.5f, "fill=\"#ffbc00\""))
        .add (circle (112.0f, 145.0f, 4.5f, "fill=\"#5a5f5d\""));
    // Three grille bars at y 158, 165 and 172, each 3 high, inside the chest panel, which spans
    // 132 to 182.
    for (int i = 0; i < 3; ++i)
        svg.add (rect (72.0f, 158.0f + 7.0f * (float) i, 46.0f, 3.0f, 1.5f, "fill=\"#3a3f3d\""));
    // feet
    for (float x : { 54.0f, 104.0f })
        svg.add (rect (x, 202.0f, 32.0f, 16.0f, 6.0f, "fill=\"" + hex (dark) + "\" stroke=\"" + hex (edge) + "\" stroke-width=\"1.5\""));
    return svg;
}

// The eye lights go on a layer of their own, which the dialog can show over the body.
Svg mascotEyeLights()
{
    Svg svg (190, 220);
    int i = 0;
    for (float x : { eyeLeftX - 1.0f, eyeRightX - 1.0f })
    {
        // Both gradients share one defs section, so the counter gives them distinct ids, glow0 and
        // glow1.
        const auto id = "glow" + juce::String (i++);
        // The gradient centre is 3 px up and left of each light's centre, which puts the bright
        // spot off-centre. The light's radius of 11 stays inside the 13-px socket.
        svg.radial (id, x - 3.0f, eyeY - 3.0f, 12.0f,
                    { { 0.0f, Colour (0xFFF0FFF8) }, { 0.35f, Colour (0xFF7CF0C4) }, { 0.8f, palette::accent }, { 1.0f, palette::border } })
            .add (circle (x, eyeY, 11.0f, "fill=\"url(#" + id + ")\""));
    }
    return svg;
}

Svg mascotEyelids()
{
    Svg svg (190, 220);
    // The lid gradient spans y 50 to 64, from above the lid's top to just below its flat edge at
    // 62.
    svg.linear ("lid", 0, 50, 0, 64, { { 0.0f, Colour (0xFF9AA09E) }, { 1.0f, Colour (0xFF5E6362) } });
    // Each lid is a circular segment whose radius is 1.5 larger than the socket, so it covers the
    // socket's 2-px ring. Its flat edge lies 4 px above the eye's centre.
    const float r = socketRadius + 1.5f, cut = 4.0f;
    // Half the chord length at that height: sqrt(14.5² - 4²) ≈ 13.94. So for the left eye (x 73)
    // the lid runs from 59.06 to 86.94 at y 62, and the sweep flag 1 carries the arc over the top.
    const float half = std::sqrt (r * r - cut * cut);
    for (float x : { eyeLeftX - 1.0f, eyeRightX - 1.0f })
        svg.add ("<path d=\"M" + num (x - half) + " " + num (eyeY - cut) + "A" + num (r) + " " + num (r) + " 0 0 1 "
                 + num (x + half) + " " + num (eyeY - cut) + "Z\" fill=\"url(#lid)\" stroke=\"#151515\" stroke-width=\"1.2\""
                 + " stroke-linejoin=\"round\"/>");
    return svg;
}

Svg titleDrawing (const Fonts& fonts)
{
    // The word is centred on x 90, half of 180. The underline's gradient fades to full
    // transparency at both ends around an accent middle.
    Svg svg (180, 40);
    svg.linear ("word", 0, 4, 0, 30, { { 0.0f, juce::Colours::white }, { 1.0f, Colour (0xFFBFC4C2) } })
        .path (textOutline (fonts.boldAt (32.0f), "DEXLIN", 90.0f, 29.0f), "url(#word)")
        .linear ("bar", 0, 0, 180, 0, { { 0.0f, palette::border.withAlpha (0.0f) }, { 0.5f, palette::accent }, { 1.0f, palette::border.withAlpha (0.0f) } })
        .add (rect (10.0f, 34.0f, 160.0f, 3.0f, 1.5f, "fill=\"url(#bar)\""));
    return svg;
}

Svg logoDrawing (const Fonts& fonts)
{
    // The emblem's disc takes x 3..53 at the left. Both texts are centred on x 121, in the space
    // to its right.
    Svg svg (190, 56);
    svg.linear ("plate", 0, 4, 0, 52, { { 0.0f, Colour (0xFF5C615F) }, { 1.0f, Colour (0xFF262928) } })
        .linear ("mark", 0, 12, 0, 44, { { 0.0f, Colour (0xFF7CF0C4) }, { 1.0f, palette::border } })
        .linear ("name", 0, 14, 0, 34, { { 0.0f, juce::Colours::white }, { 1.0f, Colour (0xFFB8BEBC) } })
        // emblem: a shaded disc with a stylised wave
        .add (circle (28.0f, 28.0f, 25.0f, "fill=\"url(#plate)\" stroke=\"#111111\" stroke-width=\"2\""))
        .add (circle (28.0f, 28.0f, 19.0f, "fill=\"none\" stroke=\"url(#mark)\" stroke-width=\"2.5\""))
        .add ("<path d=\"M15 28C19 16 23 16 26 28C29 40 33 40 41 28\" fill=\"none\" stroke=\"url(#mark)\" "
              "stroke-width=\"4\" stroke-linecap=\"round\"/>")
        .path (textOutline (fonts.boldAt (22.0f), "TRELVOX", 121.0f, 30.0f), "url(#name)")
        .path (textOutline (fonts.regularAt (11.0f), "AUDIO", 121.0f, 45.0f), hex (palette::accent));
    return svg;
}

// The two false arguments write plain text with no Unicode header, and "\n" fixes the line
// endings, so the bytes do not depend on the platform.
bool writeText (const juce::String& text, const juce::File& target)
{
    return target.replaceWithText (text, false, false, "\n");
}
} // namespace

int main (int argc, char** argv)
{
    // This sets up the framework's GUI support for the whole of main. The fonts, glyphs and images
    // below rely on it.
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc != 4)
        return fail ("usage: dexlin_skinart <fonts folder> <images out folder> <svg out folder>");

    // Relative arguments are resolved against the working directory, and an absolute argument is
    // taken as it stands.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto fontsDir = cwd.getChildFile (juce::CharPointer_UTF8 (argv[1]));
    const auto imagesDir = cwd.getChildFile (juce::CharPointer_UTF8 (argv[2]));
    const auto svgDir = cwd.getChildFile (juce::CharPointer_UTF8 (argv[3]));

    // The brace order fills bold first and regular second, matching the struct's fields.
    Fonts fonts { loadTypeface (fontsDir.getChildFile ("_din2014_bold.stf")), loadTypeface (fontsDir.getChildFile ("_lug.stf")) };
    if (fonts.bold == nullptr || fonts.regular == nullptr)
        return fail ("cannot read the typefaces in " + fontsDir.getFullPathName());

    // createDirectory also succeeds when the folder already exists, so reruns write into the same
    // folders.
    if (! imagesDir.createDirectory() || ! svgDir.createDirectory())
        return fail ("cannot create the output folders");

    // The push buttons' faces leave the bottom two rows of their 30-pixel pictures
    // free: placed at the bottom of a panel's strip they keep a margin below.
    const float faceHeight = 28.0f;
    // Everything is drawn into this list first and written afterwards: seven pictures per state
    // times three states, plus four spin halves and the icon, makes 26 files.
    std::vector<std::pair<juce::String, juce::Image>> pictures;
    for (auto s : { State::normal, State::over, State::down })
    {
        const juce::String suffix (suffixOf (s));
        {
            // The send button lies partly under the cancel button to its right: its
            // visible part is the left 84 pixels, where it can be clicked.
            auto image = newPicture (148, 39);
            // The picture is 148 x 39, but the face fills only its top-left 84 x 28, and the rest
            // stays transparent.
            juce::Graphics g (image);
            drawButton (g, { 0.0f, 0.0f, 84.0f, faceHeight }, s, "Send", fonts);
            pictures.emplace_back ("btn-sendsmall" + suffix + ".png", image);
        }
        // OK is 84 wide, so that the positions the dialogs give it centre it, with a
        // face as wide as Cancel's: the margins keep it clear of a Cancel placed right
        // at its end.
        for (auto [name, word, width, face] :
             { std::tuple<const char*, const char*, int, float> { "btn-cancel", "Cancel", 78, 78.0f },
               { "btn-ok", "OK", 84, 78.0f },
               { "btn-ready", "READY", 110, 110.0f } })
        {
            auto image = newPicture (width, 30);
            juce::Graphics g (image);
            // The face is centred in its picture. OK's 78-px face in 84 px starts at x 3, leaving
            // 3 transparent pixels on each side, while Cancel and READY fill their full width.
            drawButton (g, { ((float) width - face) * 0.5f, 0.0f, face, faceHeight }, s, word, fonts);
            pictures.emplace_back (juce::String (name) + suffix + ".png", image);
        }
        pictures.emplace_back ("dropdown" + suffix + ".png", dropDownPicture (s));
        pictures.emplace_back ("btn-close" + suffix + ".png", titleButtonPicture (true, s));
        pictures.emplace_back ("btn-minimize" + suffix + ".png", titleButtonPicture (false, s));
    }
    // The spin halves have no over state: each sign gets only a normal and a down file.
    pictures.emplace_back ("plus.png", spinPicture (true, false));
    pictures.emplace_back ("plus-down.png", spinPicture (true, true));
    pictures.emplace_back ("minus.png", spinPicture (false, false));
    pictures.emplace_back ("minus-down.png", spinPicture (false, true));
    pictures.emplace_back ("dexlin-icon.png", iconPicture());

    // Writing stops at the first failure and reports that file. Files written before it stay on
    // disk.
    for (auto& [name, image] : pictures)
        if (! writePng (image, imagesDir.getChildFile (name)))
            return fail ("cannot write " + name);

    // All drawings are built before any is written. The help links get their widths here, one per
    // word.
    const std::pair<const char*, Svg> drawings[] = {
        { "logo-shaded.svg", logoDrawing (fonts) },
        { "baloon-need-help.svg", needHelpBalloon (fonts) },
        { "baloon-manual.svg", helpLink (146, "User Manual", fonts) },
        { "baloon-video.svg", helpLink (134, "Video Guide", fonts) },
        { "baloon-forum.svg", helpLink (126, "Forum", fonts) },
        { "baloon-support.svg", helpLink (134, "Support", fonts) },
        { "Dexlin-No-Eyelids.svg", mascotBody() },
        { "Dexlin-Eye-Lights.svg", mascotEyeLights() },
        { "Dexlin-Eyelids.svg", mascotEyelids() },
        { "title.svg", titleDrawing (fonts) },
        { "green-check.svg", badge (20, Colour (0xFF3FD39C), Colour (0xFF00674C), true) },
        { "blue-check.svg", badge (24, Colour (0xFF5B9BE6), Colour (0xFF2F68AF), true) },
        { "blue-plus.svg", badge (24, Colour (0xFF5B9BE6), Colour (0xFF2F68AF), false) },
    };

    // Each document's text is put together from its parts at the moment it is written.
    for (auto& [name, svg] : drawings)
        if (! writeText (svg.text(), svgDir.getChildFile (name)))
            return fail (juce::String ("cannot write ") + name);

    // The exit status is 0 only once every picture and drawing has been written.
    return 0;
}
