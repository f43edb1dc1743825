/*
 * Reads a label's look from a skin XML node into a LabelStyle. This covers position, text, font,
 * justification, group lines, state colours, alpha and character mask, background drawable or
 * image, and drop shadow. The style is reset first, and valid is set only after both the skin and
 * the node are present and every key has been read. Keys missing from the node leave the value
 * LabelStyle starts with, or the default given to the attribute read.
 */
#include <widgets/LabelStyle.h>
#include <skin/SkinValues.h>

#include <vector>

namespace dexlin
{
namespace
{
// The names map to 2, 1 and 0. Any other text is read as an integer: "3" gives 3, and a word that
// starts with no number gives 0.
int readGroupLinesStyle (const juce::String& text)
{
    if (text.equalsIgnoreCase ("none"))
        return 2;
    if (text.equalsIgnoreCase ("up"))
        return 1;
    if (text.equalsIgnoreCase ("down"))
        return 0;
    return text.getIntValue();
}
} // namespace

void readLabelStyle (SkinManager* skin, const juce::XmlElement* node, LabelStyle& style)
{
    // Resetting first means an early return leaves a default style, and a reused style carries
    // nothing over from an earlier node.
    style = LabelStyle();

    if (skin == nullptr || node == nullptr)
        return;

    const auto& n = *node;
    const auto has = [&n] (const char* key) { return hasSkinValue (n, key); };
    const auto colour = [&n] (const char* key) { return readSkinColour (n, key); };

    style.bounds = readSkinPosition (n);
    style.text = n.getStringAttribute ("text");
    style.tooltip = n.getStringAttribute ("tooltip");

    if (has ("font"))
        applySkinTypeface (skin, n.getStringAttribute ("font"), style.font);

    if (has ("fontSize"))
    {
        style.fontSize = (float) n.getDoubleAttribute ("fontSize");
        // The font height follows fontSize only when the key is present; otherwise the font keeps
        // its own height.
        style.font.setHeight (style.fontSize);
    }

    if (has ("fontColor"))
        style.fontColor = style.normalTextColor = style.selectedTextColor = style.mouseOverTextColor = colour ("fontColor");

    style.textJustify = parseSkinJustification (n.getStringAttribute ("textJustify"));
    style.minHorzScale = n.getDoubleAttribute ("minHorzScale", 0.7);

    if (has ("groupLinesColor"))
    {
        style.hasGroupLines = true;
        style.groupLinesColor = colour ("groupLinesColor");
        style.groupLinesWidth = (float) n.getDoubleAttribute ("groupLinesWidth", 0.0);
        style.groupLinesStyle = readGroupLinesStyle (n.getStringAttribute ("groupLinesStyle"));
    }

    // -1 marks both values as not given in the skin.
    style.maxLineCount = n.getIntAttribute ("maxLineCount", -1);
    style.borderSize = n.getIntAttribute ("borderSize", -1);

    // State colour keys, in order: each copies its colour into its targets and turns the
    // state colours on, so "normalTextColor" overrides "fontColor" and the later keys it.
    const struct
    {
        const char* key;
        std::vector<juce::uint32*> targets;
    } stateColourKeys[] = {
        { "normalTextColor", { &style.normalTextColor, &style.fontColor, &style.selectedTextColor, &style.mouseOverTextColor } },
        { "selectedTextColor", { &style.selectedTextColor } },
        { "mouseOverTextColor", { &style.mouseOverTextColor } },
        { "normalBgColor", { &style.normalBgColor, &style.selectedBgColor, &style.mouseOverBgColor } },
        { "selectedBgColor", { &style.selectedBgColor } },
        { "mouseOverBgColor", { &style.mouseOverBgColor } },
    };

    // useStateColours turns on only when at least one state colour key is present.
    for (const auto& entry : stateColourKeys)
    {
        if (! has (entry.key))
            continue;

        for (auto* target : entry.targets)
            *target = colour (entry.key);

        style.useStateColours = true;
    }

    style.useAlpha = n.getBoolAttribute ("useAlpha", false);
    style.alpha = (float) n.getDoubleAttribute ("alpha", 1.0);
    style.useCharMask = n.getBoolAttribute ("useCharMask", false);
    style.charMaskIndex = n.getIntAttribute ("charMaskIndex", 0);
    style.charMaskAlpha = (float) n.getDoubleAttribute ("charMaskAlpha", 1.0);
    style.emptyText = n.getStringAttribute ("emptyText");
    style.emptyTextAlpha = (float) n.getDoubleAttribute ("emptyTextAlpha", 1.0);

    if (has ("backgroundSvg"))
        style.backgroundSvg = skin->getDrawable (n.getStringAttribute ("backgroundSvg"), false);

    // Both placements write the same backgroundPlacement, so backgroundImagePlacement, read
    // second, wins when both are given.
    readSkinRectangle (n, "backgroundSvgPlacement", style.backgroundPlacement);

    if (has ("backgroundImage"))
        style.backgroundImage = SkinManager::getImage (n.getStringAttribute ("backgroundImage").hashCode64());

    readSkinRectangle (n, "backgroundImagePlacement", style.backgroundPlacement);

    style.useDropshadow = n.getBoolAttribute ("useDropshadow", false);
    style.dropshadowRadius = n.getIntAttribute ("dropshadowRadius", 0);

    if (has ("dropshadowColor"))
        style.dropshadowColor = colour ("dropshadowColor");

    if (has ("dropshadowOffset"))
        style.dropshadowOffset = parseSkinPoint (n.getStringAttribute ("dropshadowOffset"));

    // This is reached only with a non-null skin and node.
    style.valid = true;
}
} // namespace dexlin
