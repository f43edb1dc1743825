/*
 * Tests how skin text becomes values: colours by name or hex digits, justifications by name or
 * number, rectangles and points from separated numbers, positions from a widget's attributes, and
 * shape and circle styles that are read from XML and then painted. Each table test pairs an input
 * with its expected value and reports the failing input. The painting tests draw into small
 * cleared ARGB images and check single pixels, which shows the order in which the layers are
 * drawn.
 */
#include <gtest/gtest.h>
#include <skin/SkinValues.h>

using namespace dexlin;

TEST (SkinValues, ColoursByNameAndHexDigits)
{
    // Only hex digits count. "Black" keeps B, a and c to give 0xBAC. "0xFF00CCFF" keeps its
    // leading 0, and "1FF00CCFF" has nine digits; in both the extra leading digit falls off the
    // top of the 32 bits. Six digits, as in "ff00cc", get no alpha added, so they give 0x00FF00CC.
    const struct { const char* text; juce::uint32 argb; } cases[] = {
        { "tvxYellow", 0xFFFFBC00 },    { "tvxYellowDim", 0xFFA47C16 },
        { "tvxUniversalBlue", 0xFF00CCFF }, { "tvxUniversalValue", 0xFFFFFFFF },
        { "black", 0xFF000000 },        { "white", 0xFFFFFFFF },
        { "TVXYELLOW", 0x0000000E },    // names are case-sensitive; only the E is a digit
        { "Black", 0x00000BAC },        { "White", 0x0000000E },
        { "ff00cc", 0x00FF00CC },       { "#FF00CCFF", 0xFF00CCFF },
        { "0xFF00CCFF", 0xFF00CCFF },   { "1FF00CCFF", 0xFF00CCFF },
        { "ff444444", 0xFF444444 },     { "", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseSkinColour (c.text), c.argb) << c.text;
}

TEST (SkinValues, JustificationsByNameOrNumber)
{
    // Names are case-sensitive, so "CentredLeft" gives 0. A number is read past a leading blank
    // and up to the first non-digit, so " 12px" gives 12, and a negative number passes through
    // unchanged.
    const struct { const char* text; int flags; } cases[] = {
        { "centredLeft", 33 }, { "CentredLeft", 0 }, { "", 0 },    { "36", 36 },
        { "centred", 36 },     { "topLeft", 9 },     { "bottomRight", 18 },
        { " 12px", 12 },       { "horizontallyJustified", 64 },    { "-3", -3 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseSkinJustification (c.text), c.flags) << c.text;
}

TEST (SkinValues, RectanglesSplitAtEverySeparator)
{
    const struct { const char* text; juce::Rectangle<int> r; } cases[] = {
        { "364,286,300,26", { 364, 286, 300, 26 } },
        { "364;286;300;26", { 364, 286, 300, 26 } },
        { "364, 286, 300, 26", { 364, 0, 286, 0 } },  // the blank after each comma is an empty token
        { "  1 2\t3\n4", { 1, 2, 3, 4 } },
        { "10.5,20.9,3,4", { 10, 20, 3, 4 } },      // whole numbers only
        { "7,8", { 7, 8, 0, 0 } },
        { "", { 0, 0, 0, 0 } },
        { "a,b,c,d", { 0, 0, 0, 0 } },
    };

    // The float parser must split and truncate exactly as the integer one does, so "10.5" gives 10
    // there as well.
    for (const auto& c : cases)
    {
        EXPECT_EQ (parseSkinRectangle (c.text), c.r) << c.text;
        EXPECT_EQ (parseSkinRectangleFloat (c.text), c.r.toFloat()) << c.text;
    }

    // A point takes the first two numbers and ignores the rest.
    EXPECT_EQ (parseSkinPoint ("3,-4,100,100"), juce::Point<int> (3, -4));
}

TEST (SkinValues, PositionsAndBooleans)
{
    // There is no width attribute, so the width is 0, and "6px" is read as 6.
    auto node = juce::parseXML (R"(<Widget positionX="5" positionY="6px" height="7" a="yes" b="True" c=" 1" d="no" e="false" f="0" g=""/>)");
    ASSERT_NE (node, nullptr);
    EXPECT_EQ (readSkinPosition (*node), juce::Rectangle<int> (5, 6, 0, 7));

    // These check the framework's own reading of booleans: "yes", "True" and a 1 after a blank are
    // true, while an empty or missing attribute gives the default.
    for (auto key : { "a", "b", "c" })
        EXPECT_TRUE (node->getBoolAttribute (key, false)) << key;
    for (auto key : { "d", "e", "f", "g", "absent" })
        EXPECT_FALSE (node->getBoolAttribute (key, false)) << key;

    // A non-empty bounds attribute wins over the position attributes. Once it is emptied, the
    // position falls back to them.
    node->setAttribute ("bounds", "1,2,3,4");
    EXPECT_EQ (readSkinPosition (*node), juce::Rectangle<int> (1, 2, 3, 4));
    node->setAttribute ("bounds", "");
    EXPECT_EQ (readSkinPosition (*node), juce::Rectangle<int> (5, 6, 0, 7));
}

TEST (SkinValues, ShapeStyleReadsItsKeysAndStartsFromZero)
{
    ShapeStyle style;
    style.radius = 9.0f;
    // With no node, every field is reset to zero, so the radius of 9 set just before it does not
    // survive.
    readShapeStyle (nullptr, style);
    EXPECT_EQ (style.radius, 0.0f);

    auto node = juce::parseXML (R"(<Widget bounds="1,2,30,40" radius="3.5" fillColor="ff102030" stroke="2"
        strokeColor="white" dividerColor="tvxYellow" dividerRadius="1" boundsDivider1="5,5,2,2" boundsDivider2="8, 8"/>)");
    readShapeStyle (node.get(), style);
    EXPECT_EQ (style.bounds, juce::Rectangle<float> (1, 2, 30, 40));
    EXPECT_EQ (style.radius, 3.5f);
    EXPECT_EQ (style.fillColor, 0xFF102030u);
    EXPECT_EQ (style.stroke, 2.0f);
    EXPECT_EQ (style.strokeColor, 0xFFFFFFFFu);
    EXPECT_EQ (style.dividerColor, 0xFFFFBC00u);
    EXPECT_EQ (style.dividerRadius, 1.0f);
    EXPECT_EQ (style.boundsDivider1, juce::Rectangle<float> (5, 5, 2, 2));
    // "8, 8" follows the rectangle rule: the blank after the comma is an empty token, so it gives
    // (8, 0, 8, 0).
    EXPECT_EQ (style.boundsDivider2, juce::Rectangle<float> (8, 0, 8, 0));
}

namespace
{
juce::Image paint (const ShapeStyle& style)
{
    // The image is cleared to fully transparent, so any pixel the style does not paint reads 0.
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    drawShapeStyle (g, style);
    return image;
}
} // namespace

TEST (SkinValues, ShapeStyleLayersFillOutlineDividers)
{
    ShapeStyle style;
    style.bounds = { 0, 0, 40, 40 };
    style.boundsDivider1 = { 10, 10, 4, 4 };
    style.boundsDivider2 = { 30, 10, 4, 4 };
    style.stroke = 2.0f;

    // No colours: nothing at all.
    auto blank = paint (style);
    // Bounds, dividers and a stroke width are all set, yet with every colour 0 nothing is painted.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (blank.getPixelAt (x, y).getARGB(), 0u);

    // Fill only: no outline, and no dividers while their colour is 0.
    style.fillColor = 0xFF0000FF;
    auto filled = paint (style);
    // The edge pixel stays the fill colour because an outline with colour 0 is skipped. Pixel
    // (12,12) lies inside divider 1, which is also skipped while its colour is 0.
    EXPECT_EQ (filled.getPixelAt (0, 20).getARGB(), 0xFF0000FFu);
    EXPECT_EQ (filled.getPixelAt (12, 12).getARGB(), 0xFF0000FFu);

    style.strokeColor = 0xFFFF0000;
    style.dividerColor = 0xFF00FF00;
    // The order is fill, then outline, then dividers. (20,20) is interior and keeps the fill,
    // while (32,12) lies inside divider 2, which spans 30 to 34.
    auto full = paint (style);
    EXPECT_EQ (full.getPixelAt (0, 20).getARGB(), 0xFFFF0000u);  // outline over the fill
    EXPECT_EQ (full.getPixelAt (20, 20).getARGB(), 0xFF0000FFu);
    EXPECT_EQ (full.getPixelAt (12, 12).getARGB(), 0xFF00FF00u); // dividers over both
    EXPECT_EQ (full.getPixelAt (32, 12).getARGB(), 0xFF00FF00u);
}

TEST (SkinValues, CircleStyleFillsAnEllipse)
{
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    // The style is built from a colour and its bounds. The centre of the 20 by 20 ellipse is
    // filled, and the corner (0,0) lies outside it and stays transparent.
    drawCircleStyle (g, { 0xFF112233, { 0, 0, 20, 20 } });
    EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), 0xFF112233u);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}
