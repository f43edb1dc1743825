#pragma once
// How the skin document's attribute texts read as values: colours, justifications,
// rectangles, points, numbers and booleans, plus the painted shape records.
// Readers never fail: malformed text reads as 0, false or an empty rectangle.
#include <juce_gui_basics/juce_gui_basics.h>

namespace dexlin
{
/** Colour text to ARGB: six fixed names (case matters), otherwise hexadecimal digits
    with every other character skipped; only the last eight digits count. */
juce::uint32 parseSkinColour (const juce::String& text);

/** Justification name (case matters) to juce::Justification flags, otherwise the
    text's leading decimal number. */
int parseSkinJustification (const juce::String& text);

/** Whole-number rectangle "x,y,w,h": tokens end at each of , ; blank tab CR LF (two in a
    row give an empty token, which reads as 0). Decimals are cut to whole numbers. */
juce::Rectangle<int> parseSkinRectangle (const juce::String& text);
juce::Rectangle<float> parseSkinRectangleFloat (const juce::String& text);
/** The first two values of the rectangle syntax. */
juce::Point<int> parseSkinPoint (const juce::String& text);

/** True when the attribute is present with a non-empty text. */
bool hasSkinValue (const juce::XmlElement& node, juce::StringRef key);

/** Reads `key` as a rectangle into `r` only when its text is not empty. */
bool readSkinRectangle (const juce::XmlElement& node, juce::StringRef key, juce::Rectangle<int>& r);
bool readSkinRectangle (const juce::XmlElement& node, juce::StringRef key, juce::Rectangle<float>& r);

/** A widget's position: "bounds" when given, else positionX/positionY/width/height (0 when absent). */
juce::Rectangle<int> readSkinPosition (const juce::XmlElement& node);

/** Reads `key` as a colour; absent reads as 0. */
juce::uint32 readSkinColour (const juce::XmlElement& node, juce::StringRef key);

/** True when the element's tag equals `tag` regardless of case. */
bool isSkinTag (const juce::XmlElement& node, juce::StringRef tag);

/** A painted rounded rectangle with two divider bars; all zero when created. */
struct ShapeStyle
{
    float radius = 0.0f;
    juce::uint32 fillColor = 0;
    float stroke = 0.0f;
    juce::uint32 strokeColor = 0;
    juce::Rectangle<float> bounds;
    juce::Rectangle<float> boundsDivider1;
    juce::Rectangle<float> boundsDivider2;
    juce::uint32 dividerColor = 0;
    float dividerRadius = 0.0f;
};

/** A filled ellipse. */
struct CircleStyle
{
    juce::uint32 colour = 0;
    juce::Rectangle<float> bounds;
};

/** Clears `style`, then reads the node's shape keys when a node is given. */
void readShapeStyle (const juce::XmlElement* node, ShapeStyle& style);

/** Fill, then outline, then both dividers; a colour of 0 leaves its layer out. */
void drawShapeStyle (juce::Graphics& g, const ShapeStyle& style);

void drawCircleStyle (juce::Graphics& g, const CircleStyle& style);
} // namespace dexlin
