// The skin document reader: a skin document from a file (the skin preview opens any) is
// read and checked, and where it is a skin every element's values are read as the
// widgets read them.
#include "FuzzSupport.h"

#include <skin/SkinManager.h>
#include <skin/SkinValues.h>

using namespace dexlin;

namespace
{
void readValues (const juce::XmlElement& node, int depth)
{
    juce::Rectangle<int> r;
    readSkinRectangle (node, "bounds", r);
    readSkinPosition (node);
    readSkinColour (node, "normalBgColor");
    parseSkinJustification (node.getStringAttribute ("textJustify"));
    parseSkinPoint (node.getStringAttribute ("position"));
    ShapeStyle style;
    readShapeStyle (&node, style);
    if (depth < 8)
        for (auto* child : node.getChildIterator())
            readValues (*child, depth + 1);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never ended: its shut-down must not race the statics at exit.
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    SkinManager skin;
    if (skin.loadFromMemory (fuzz::block (data, size), 2.0).wasOk())
        if (auto* root = skin.getSkinXml())
            readValues (*root, 0);
    return 0;
}
