#pragma once
// A parameter readout: the value text with its unit suffix in a fixed text area. A click
// opens an embedded editor; typed numbers are checked (and clamped), the mouse wheel
// steps the typed number, and what happened is posted as an action code: actionClick
// when the editor opens, actionTextEdited for accepted text, actionEscape for Escape.
#include <widgets/TVXEffectParam.h>
#include <widgets/TVXResizableComponent.h>

#include <memory>

namespace dexlin
{
class HalvexReadout : public juce::Component,
                      public juce::SettableTooltipClient,
                      public juce::Label::Listener,
                      public juce::TextEditor::Listener,
                      public TVXResizableComponent,
                      public TVXEffectParam_Impl
{
public:
    /** A width or height of 0 takes the background image's; a text area width or height
        of 0 takes the readout's. */
    HalvexReadout (int x, int y, int width, int height, const juce::String& name, const juce::Image& backgroundImage,
                   const juce::Font* font, float fontHeight, juce::Colour textColour, int justification,
                   const juce::Rectangle<int>& textArea);
    ~HalvexReadout() override;

    /** Shows `text`, the unit suffix appended when it is not already in it; nothing
        while the editor is open. */
    void setDisplayText (const juce::String& text);
    const juce::String& getDisplayText() const noexcept { return getLabelText(); }

    /** Looks the name up among the unit suffixes. An unknown name becomes the units text
        as it stands. A known one clears the text first and sets it only when its code is
        not already current, so naming the same unit twice leaves no suffix: callers
        name a unit once per change. */
    void setUnitsText (const juce::String& name);

    void setNumericRange (bool clamp, float minimum, float maximum);

    // What a knob or slider hands on to the readout that shows its value, each when it
    // changes on the control: its units text (typing limited to numbers while there is
    // one), its display range, and its editable flag.
    void takeUnitsFrom (const TVXEffectParam& control);
    void takeRangeFrom (const TVXEffectParam& control);
    void takeEditableFrom (const TVXEffectParam& control);

    /** True for text that may be taken; a clamped number's text replaces `text`. */
    bool validateText (juce::String& text) const;

    void setEnteredText (const juce::String& text) { enteredText = text; }
    const juce::String& getEnteredText() const noexcept { return enteredText; }
    /** Whether a click may open the editor (the parameter's own editable flag must be set too). */
    void setEditable (bool editable) noexcept { readoutEditable = editable; }
    bool isReadoutEditable() const noexcept { return readoutEditable; }
    void setPopupMode (bool popup) noexcept { popupMode = popup; }
    bool isPopupMode() const noexcept { return popupMode; }
    void setNumericFilter (bool on) noexcept { numericFilter = on; }
    bool hasNumericFilter() const noexcept { return numericFilter; }
    void setAllowedCharacters (const juce::String& characters);
    void setMinimumHorizontalScale (float scale);
    void setBackgroundColour (juce::Colour colour);
    void setBorder (float thickness, juce::uint32 colour);
    void setOverlayImage (const juce::Image& image, juce::Rectangle<int> destination);
    void setDisabledAlpha (bool use, float alpha);
    /** Draws the characters from `index` on at `maskAlpha`. */
    void setCharacterMask (bool on, int index, float maskAlpha);
    void setWheelEditing (bool on) noexcept { wheelEditing = on; }
    void setNotifyUnchanged (bool on) noexcept { notifyUnchanged = on; }
    void setHoverColour (juce::Colour colour) { hoverTextColour = colour; }

    void showEditor();
    void hideEditor() override;
    bool isBeingEdited() override;
    /** The editor label; its text editor exists while the editor is open. */
    juce::Label* getEditor() const noexcept { return editor.get(); }

    /** Keeps only "0123456789.-" when the filter is on and something remains. */
    juce::String filterNumeric (const juce::String& text) const;

    void getEditText (juce::String& text) override { text = enteredText; }
    float getFloatValue() override;
    void setParamValue (juce::uint16 state, juce::uint16 value, const juce::String& text) override;
    void unitsChanged() override;
    void labelTextChanged() override { repaint(); }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override { repaint(); }
    void paint (juce::Graphics& g) override;

    void labelTextChanged (juce::Label* label) override;
    void editorShown (juce::Label* label, juce::TextEditor& textEditor) override;
    void editorHidden (juce::Label* label, juce::TextEditor& textEditor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& textEditor) override;

    void applyScale (bool apply) override;

    /** A float's text with at most six significant digits and no trailing zeros ("10", "2.5"). */
    static juce::String numberText (float value);

private:
    bool isEnabledWithParent() const;
    void post (int action) { setStoredValue (action, false, 0); }

    juce::String enteredText;
    juce::Font font;
    juce::Colour textColour, hoverTextColour;
    juce::Image backgroundImage;
    juce::Rectangle<int> backgroundBounds;
    juce::Colour backgroundColour { 0x00000000 };
    juce::Image overlayImage;
    juce::Rectangle<int> overlayBounds;
    float borderThickness = 0.0f;
    juce::uint32 borderColour = 0;
    bool useDisabledAlpha = false;
    float disabledAlpha = 0.5f;
    int maxInputLength = 0;
    juce::String allowedCharacters;
    bool characterMask = false;
    int maskIndex = 0;
    float maskAlpha = 1.0f;
    std::unique_ptr<juce::Label> editor;
    juce::String textAtEditStart;
    bool escapePressed = false, notifyUnchanged = true, readoutEditable = true;
    int justification;
    juce::Rectangle<int> textArea;
    juce::Rectangle<int> editorBounds;
    bool numericFilter = false;
    bool numericOnly = false, pointAllowed = true, signAllowed = false, clamp = false;
    float minimum = 0.0f, maximum = 0.0f;
    bool wheelEditing = false;
    bool hover = false, popupMode = false;
    float minimumHorizontalScale = 1.0f;
    juce::TextEditor* listenedEditor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvexReadout)
};
} // namespace dexlin
