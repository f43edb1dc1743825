/*
 * Turns skin attribute text into colours, justification flags, rectangles and points, reads such
 * values from XML elements, and paints rounded-rectangle and circle styles. The parse functions
 * try a fixed name table first and fall back to reading a number. The read functions take an
 * attribute off an element and pass its text to a parse function. readShapeStyle fills a
 * ShapeStyle from one element, and drawShapeStyle paints it, treating a colour of 0 as a part left
 * out.
 */
#include <skin/SkinValues.h>

#include <array>

namespace dexlin
{
namespace
{
struct NamedValue
{
    const char* name;
    juce::uint32 value;
};

// Names are matched case-sensitively in parseSkinColour; any other text is read as a hexadecimal
// ARGB number, so both a name and a raw value work.
constexpr NamedValue colourNames[] = {
    { "tvxYellow", 0xFFFFBC00 },        { "tvxYellowDim", 0xFFA47C16 },
    { "tvxUniversalBlue", 0xFF00CCFF }, { "tvxUniversalValue", 0xFFFFFFFF },
    { "black", 0xFF000000 },            { "white", 0xFFFFFFFF },
};

// The combined entries are sums of the single ones, e.g. centred 36 = horizontallyCentred 4 +
// verticallyCentred 32, and topLeft 9 = left 1 + top 8.
constexpr NamedValue justificationNames[] = {
    { "left", 1 },          { "right", 2 },        { "horizontallyCentred", 4 },
    { "top", 8 },           { "bottom", 16 },      { "verticallyCentred", 32 },
    { "horizontallyJustified", 64 },               { "centred", 36 },
    { "centredLeft", 33 },  { "centredRight", 34 }, { "centredTop", 12 },
    { "centredBottom", 20 }, { "topLeft", 9 },     { "topRight", 10 },
    { "bottomLeft", 17 },   { "bottomRight", 18 },
};

// Characters that end a number token in parseFourNumbers.
bool isSeparator (juce::juce_wchar c)
{
    return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first four tokens as whole numbers; missing or empty tokens read as 0.
std::array<int, 4> parseFourNumbers (const juce::String& text)
{
    std::array<int, 4> values { 0, 0, 0, 0 };
    auto rest = text.trimStart();
    size_t index = 0;
    juce::String token;

    // Walks the characters up to and including the terminator, so the last token is stored when c
    // is 0; the loop also stops once four values are filled and ignores any further text. E.g.
    // "10,20,300,40" gives {10,20,300,40} and "5" gives {5,0,0,0}.
    for (auto p = rest.getCharPointer(); index < values.size(); ++p)
    {
        const auto c = *p;

        if (c == 0 || isSeparator (c))
        {
            values[index++] = token.getIntValue();
            token.clear();

            if (c == 0)
                break;
        }
        else
        {
            token += juce::String::charToString (c);
        }
    }

    return values;
}
} // namespace

// Exact name lookup first, then the text as a hexadecimal ARGB number.
juce::uint32 parseSkinColour (const juce::String& text)
{
    for (const auto& named : colourNames)
        if (text == named.name)
            return named.value;

    return (juce::uint32) text.getHexValue32();
}

// Same scheme as parseSkinColour, but the fallback is a decimal integer, so a raw flag sum such as
// "33" also works.
int parseSkinJustification (const juce::String& text)
{
    for (const auto& named : justificationNames)
        if (text == named.name)
            return (int) named.value;

    return text.getIntValue();
}

// The four numbers are x, y, width and height, in the order the Rectangle constructor takes them.
juce::Rectangle<int> parseSkinRectangle (const juce::String& text)
{
    const auto v = parseFourNumbers (text);
    return { v[0], v[1], v[2], v[3] };
}

juce::Rectangle<float> parseSkinRectangleFloat (const juce::String& text)
{
    return parseSkinRectangle (text).toFloat();
}

// Only the first two numbers are used, so a rectangle's text also works as a point's text.
juce::Point<int> parseSkinPoint (const juce::String& text)
{
    return parseSkinRectangle (text).getPosition();
}

// An attribute that is present but empty counts as absent.
bool hasSkinValue (const juce::XmlElement& node, juce::StringRef key)
{
    return node.getStringAttribute (key).isNotEmpty();
}

// Leaves r untouched and returns false when the attribute is absent, so the caller keeps its
// default.
bool readSkinRectangle (const juce::XmlElement& node, juce::StringRef key, juce::Rectangle<int>& r)
{
    if (! hasSkinValue (node, key))
        return false;

    r = parseSkinRectangle (node.getStringAttribute (key));
    return true;
}

bool readSkinRectangle (const juce::XmlElement& node, juce::StringRef key, juce::Rectangle<float>& r)
{
    if (! hasSkinValue (node, key))
        return false;

    r = parseSkinRectangleFloat (node.getStringAttribute (key));
    return true;
}

// A non-empty bounds attribute wins; otherwise positionX, positionY, width and height are read,
// each 0 when missing.
juce::Rectangle<int> readSkinPosition (const juce::XmlElement& node)
{
    juce::Rectangle<int> r;

    if (! readSkinRectangle (node, "bounds", r))
        r = { node.getIntAttribute ("positionX", 0), node.getIntAttribute ("positionY", 0),
              node.getIntAttribute ("width", 0), node.getIntAttribute ("height", 0) };

    return r;
}

juce::uint32 readSkinColour (const juce::XmlElement& node, juce::StringRef key)
{
    return parseSkinColour (node.getStringAttribute (key));
}

// Tag names compare ignoring case, unlike colour and justification names.
bool isSkinTag (const juce::XmlElement& node, juce::StringRef tag)
{
    return node.getTagName().equalsIgnoreCase (tag);
}

void readShapeStyle (const juce::XmlElement* node, ShapeStyle& style)
{
    // Reset first so that a null node, or any attribute left out, gives ShapeStyle's defaults
    // rather than values from a previous call.
    style = ShapeStyle();

    if (node == nullptr)
        return;

    readSkinRectangle (*node, "bounds", style.bounds);
    style.radius = (float) node->getDoubleAttribute ("radius", 0.0);
    style.fillColor = readSkinColour (*node, "fillColor");
    style.stroke = (float) node->getDoubleAttribute ("stroke", 0.0);
    style.strokeColor = readSkinColour (*node, "strokeColor");
    style.dividerColor = readSkinColour (*node, "dividerColor");
    style.dividerRadius = (float) node->getDoubleAttribute ("dividerRadius", 0.0);
    readSkinRectangle (*node, "boundsDivider1", style.boundsDivider1);
    readSkinRectangle (*node, "boundsDivider2", style.boundsDivider2);
}

void drawShapeStyle (juce::Graphics& g, const ShapeStyle& style)
{
    // The fill is painted before the stroke so the outline lies on top; a colour of 0 means that
    // part is not drawn.
    if (style.fillColor != 0)
    {
        g.setColour (juce::Colour (style.fillColor));
        g.fillRoundedRectangle (style.bounds, style.radius);
    }

    if (style.strokeColor != 0)
    {
        g.setColour (juce::Colour (style.strokeColor));
        g.drawRoundedRectangle (style.bounds, style.radius, style.stroke);
    }

    // Both dividers share one colour and one radius, and are drawn last, over the fill and stroke.
    if (style.dividerColor != 0)
    {
        g.setColour (juce::Colour (style.dividerColor));
        g.fillRoundedRectangle (style.boundsDivider1, style.dividerRadius);
        g.fillRoundedRectangle (style.boundsDivider2, style.dividerRadius);
    }
}

void drawCircleStyle (juce::Graphics& g, const CircleStyle& style)
{
    // Unlike drawShapeStyle, the colour is not checked, so a colour of 0 still goes through the
    // fill call.
    g.setColour (juce::Colour (style.colour));
    g.fillEllipse (style.bounds);
}
} // namespace dexlin
