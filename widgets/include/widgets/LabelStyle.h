#pragma once
// Everything the skin says about one text label, read from a Widget node.
#include <skin/SkinManager.h>

namespace dexlin
{
struct LabelStyle
{
    bool valid = false;
    juce::Rectangle<int> bounds;
    juce::String text;
    juce::String tooltip;
    juce::Font font;
    float fontSize = 0.0f;
    juce::uint32 fontColor = 0;
    juce::int32 textJustify = 0;
    double minHorzScale = 0.7;
    juce::int32 maxLineCount = -1;
    juce::int32 borderSize = -1;
    juce::Image backgroundImage;
    const juce::Drawable* backgroundSvg = nullptr;  // borrowed from the skin manager
    juce::Rectangle<int> backgroundPlacement;
    bool hasGroupLines = false;
    juce::int32 groupLinesStyle = 2;
    juce::uint32 groupLinesColor = 0;
    float groupLinesWidth = 0.0f;
    bool useStateColours = false;
    juce::uint32 normalTextColor = 0, normalBgColor = 0;
    juce::uint32 selectedTextColor = 0, selectedBgColor = 0;
    juce::uint32 mouseOverTextColor = 0, mouseOverBgColor = 0;
    bool useAlpha = false;
    float alpha = 1.0f;
    bool useCharMask = false;
    juce::int32 charMaskIndex = 0;
    float charMaskAlpha = 1.0f;
    float emptyTextAlpha = 1.0f;
    juce::String emptyText;
    bool useDropshadow = false;
    juce::uint32 dropshadowColor = 0xFF000000;
    juce::Point<int> dropshadowOffset;
    juce::int32 dropshadowRadius = 4;
};

/** Resets `style`, then reads the node's label keys when both skin and node are given. */
void readLabelStyle (SkinManager* skin, const juce::XmlElement* node, LabelStyle& style);
} // namespace dexlin
