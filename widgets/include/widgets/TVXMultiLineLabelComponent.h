#pragma once
// A read-only block of wrapped text that looks like a label: no caret, the normal
// pointer, one background and one text colour, and a typeface from the skin. A text
// taller than the block is drawn smaller until it fits (not below 10 pixels).
#include <skin/SkinManager.h>

namespace dexlin
{
class TVXMultiLineLabelComponent : public juce::TextEditor
{
public:
    TVXMultiLineLabelComponent (SkinManager* skin, juce::int32 x, juce::int32 y, juce::int32 width, juce::int32 height,
                                const juce::String& name, const juce::String& text, juce::uint32 backgroundColour,
                                juce::uint32 textColour, const juce::String& fontName);
    ~TVXMultiLineLabelComponent() override = default;

    static constexpr float smallestFontHeight = 10.0f;

private:
    /** Makes the font smaller, half a pixel at a time, until the text fits the height. */
    void shrinkTextToFit();

    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXMultiLineLabelComponent)
};
} // namespace dexlin
