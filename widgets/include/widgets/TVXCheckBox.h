#pragma once
// The check box: a toggle button painted with a skin font, the look-and-feel's tick
// box, a focus outline and a fainter text while disabled.
#include <widgets/TVXResizableComponent.h>

namespace dexlin
{
struct CheckBoxStyle
{
    juce::Font font;
    juce::int32 fontSize = 10;
    juce::int32 textJustify = juce::Justification::centredLeft;
    float disabledOpacity = 0.5f;
};

class TVXCheckBox : public juce::ToggleButton, public TVXResizableComponent
{
public:
    /** The framework's focused-outline colour id, as the skin's "focusedOutlineColor" sets it. */
    static constexpr int focusedOutlineColourId = juce::TextEditor::focusedOutlineColourId;

    TVXCheckBox (const juce::String& text, const juce::Font& font, juce::int32 fontSize);
    ~TVXCheckBox() override = default;

    void setDisabledOpacity (float opacity);
    const CheckBoxStyle& getStyle() const noexcept { return style; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void applyScale (bool apply) override;

private:
    CheckBoxStyle style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXCheckBox)
};
} // namespace dexlin
