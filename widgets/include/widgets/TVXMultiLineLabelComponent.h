#pragma once
// A read-only block of wrapped text that looks like a label: no caret, the normal
// pointer, one background and one text colour, and a typeface from the skin.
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

private:
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXMultiLineLabelComponent)
};
} // namespace dexlin
