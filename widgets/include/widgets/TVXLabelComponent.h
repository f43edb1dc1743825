#pragma once
// The skinned label: background colour, picture or drawing, text with an empty-text
// placeholder and a character mask, outline and group lines; colours that follow the
// mouse; optionally clickable, reporting a press (actionClick) and an accepted edit
// (actionTextEdited) through the parameter-binding mixin.
#include <widgets/LabelStyle.h>
#include <widgets/TVXEffectParam.h>
#include <widgets/TVXResizableComponent.h>

namespace dexlin
{
class TVXLabelComponent : public juce::Label,
                          public TVXResizableComponent,
                          public TVXEffectParam_Impl
{
public:
    TVXLabelComponent();
    ~TVXLabelComponent() override;

    // The framework label's meaning of these names, on a label object.
    using juce::Label::hideEditor;
    using juce::Label::isBeingEdited;
    using juce::Label::isEditable;
    using juce::Label::setEditable;

    /** Applies a valid record; an invalid one changes nothing. */
    void applyStyle (const LabelStyle& style);
    /** The same, for a label held by pointer; nothing without a label. */
    static void applyStyle (TVXLabelComponent* label, const LabelStyle& style)
    {
        if (label != nullptr)
            label->applyStyle (style);
    }
    /** A new label with the record applied; the caller owns it. */
    static TVXLabelComponent* createFromStyle (const LabelStyle& style);

    /** From now on a press posts actionClick and an accepted edit actionTextEdited. */
    void setClickable();
    bool isClickable() const noexcept { return clickable; }

    void setStateColours (juce::uint32 normalText, juce::uint32 normalBackground,
                          juce::uint32 selectedText, juce::uint32 selectedBackground,
                          juce::uint32 mouseOverText, juce::uint32 mouseOverBackground);
    void updateStateColours();

    void setBackgroundImage (const juce::Image& image, juce::Rectangle<int> placement);
    void setBackgroundDrawable (const juce::Drawable* drawing, juce::Rectangle<int> placement);
    void setGroupLines (bool on, juce::int32 style, juce::uint32 colour, float thickness);
    void setMaxLineCount (juce::int32 count);
    void setEmptyText (const juce::String& text, float alpha);
    void setCharMask (bool on, juce::int32 index, float maskedAlpha);
    void setUseDisabledAlpha (bool use);
    void setDisabledAlpha (float alpha);
    /** Limits the editor to the allowed characters and 4 characters at most. */
    void setInputRestriction (const juce::String& allowedCharacters);

    void refreshMouseOver();
    void updateMouseOver (bool pointerOver, bool buttonDown);
    bool isMouseOverState() const noexcept { return mouseOver; }

    void paintGroupLines (juce::Graphics& g);

    void applyScale (bool apply) override;
    void labelTextChanged() override {}

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

protected:
    juce::TextEditor* createEditorComponent() override;
    void textWasEdited() override;
    void textWasChanged() override;

private:
    bool canShowMouseOver() const;
    void setMouseOverFlag (bool on);
    void postAction (int action);

    juce::int32 maxLineCount = -1;
    bool inputRestricted = false;
    juce::int32 inputMaxLength = 0;
    juce::String allowedCharacters;
    juce::DropShadowEffect shadowEffect;
    juce::DropShadow shadow;
    bool mouseOver = false;
    bool useDisabledAlpha = true;
    float disabledAlpha = 0.5f;
    bool charMaskOn = false;
    juce::int32 charMaskIndex = 0;
    float charMaskAlpha = 1.0f;
    juce::uint32 normalText = 0xFF000000, normalBackground = 0;
    bool useStateColours = false;
    juce::uint32 selectedText = 0xFF000000, selectedBackground = 0;
    juce::uint32 mouseOverText = 0xFF000000, mouseOverBackground = 0;
    bool groupLinesOn = false;
    juce::int32 groupLinesStyle = 2;
    juce::uint32 groupLinesColour = 0;
    float groupLinesThickness = 0.0f;
    std::unique_ptr<juce::Drawable> backgroundDrawing;
    juce::Rectangle<int> backgroundPlacement;
    float emptyTextAlpha = 1.0f;
    juce::String emptyText;
    bool clickable = false;
    bool synchronousNotification = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXLabelComponent)
};
} // namespace dexlin
