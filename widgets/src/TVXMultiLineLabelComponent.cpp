/*
 * A read-only, caret-less multi-line text editor used as a label. Colours, bounds and an optional
 * skin font are set at construction, and the font then shrinks in half-point steps until the text
 * fits the height.
 */
#include <widgets/TVXMultiLineLabelComponent.h>

namespace dexlin
{
TVXMultiLineLabelComponent::TVXMultiLineLabelComponent (SkinManager* skin, juce::int32 x, juce::int32 y,
                                                        juce::int32 width, juce::int32 height, const juce::String& name,
                                                        const juce::String& text, juce::uint32 backgroundColour,
                                                        juce::uint32 textColour, const juce::String& fontName)
    : juce::TextEditor (juce::String(), 0)
{
    const juce::Colour background (backgroundColour), foreground (textColour);
    setColour (juce::TextEditor::textColourId, foreground);
    // The highlight colours equal the plain colours, so a selection shows no visible change.
    setColour (juce::TextEditor::highlightedTextColourId, foreground);
    setColour (juce::TextEditor::backgroundColourId, background);
    setColour (juce::TextEditor::shadowColourId, background);
    setColour (juce::TextEditor::highlightColourId, background);

    setName (name);
    setBounds (x, y, width, height);

    setMultiLine (true, true);
    setReadOnly (true);
    setCaretVisible (false);
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (fontName.isNotEmpty())
    {
        // Without the typeface the default font stays, at the default height.
        applySkinTypeface (skin, fontName, font);
        setFont (font);
    }

    setText (text, false);
    // Runs after setText, since fitting depends on the laid-out text height.
    shrinkTextToFit();
}

void TVXMultiLineLabelComponent::shrinkTextToFit()
{
    auto shown = getFont();
    while (getTextHeight() + getTopIndent() > getHeight() && shown.getHeight() > smallestFontHeight)
    {
        // For example, 14-point text that fits only at 12 is tried at 13.5, 13, 12.5 and 12, and
        // never goes below smallestFontHeight.
        shown.setHeight (juce::jmax (smallestFontHeight, shown.getHeight() - 0.5f));
        applyFontToAllText (shown);
    }
    // Lay the text out again in the whole width, without the scroll bar it needed before.
    resized();
}
} // namespace dexlin
