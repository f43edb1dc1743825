#pragma once
// A small numeric entry: a one-line editor with increment and decrement buttons at its
// right edge. The value lives in the editor's text; a listener may show values as texts
// of its own and read them back. It starts disabled; a click on any part enables it.
#include <skin/SkinManager.h>

namespace dexlin
{
class TVXSpinControl : public juce::Component,
                       public juce::ChangeBroadcaster,
                       public juce::TextEditor::Listener,
                       public juce::Button::Listener,
                       public juce::KeyListener
{
public:
    /** Shows values in a text form of the owner's own; false keeps the decimal form. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual bool valueToText (TVXSpinControl* control, int value, juce::String& text) = 0;
        virtual bool textToValue (TVXSpinControl* control, const juce::String& text, int& value) = 0;
    };

    /** Without a skin the control has no buttons. At most maxCharacters (none when 0 or less),
        only allowedCharacters (any when empty). */
    TVXSpinControl (SkinManager* skin, int width, int minimum, int maximum, int interval, int initialValue,
                    const juce::String& allowedCharacters, int maxCharacters);
    ~TVXSpinControl() override;

    void showValue (int value);
    /** The editor's text read as a decimal integer; -1 when empty. */
    int getValue() const;

    /** Disabling settles the current value: an empty editor shows it kept within the range,
        any text becomes it (not clamped). */
    void setEnabled (bool enabled);

    void stepUp();
    void stepDown();

    void setListener (Listener* newListener) noexcept { listener = newListener; }
    void setRange (int newMinimum, int newMaximum);
    void setMaximum (int newMaximum) noexcept { maximum = newMaximum; }
    int getMinimum() const noexcept { return minimum; }
    int getMaximum() const noexcept { return maximum; }
    int getCurrentValue() const noexcept { return currentValue; }
    int getInitialValue() const noexcept { return initialValue; }

    juce::String getText() const { return editor.getText(); }
    void grabEditorFocus();
    void notifyChange (int reason);

    juce::TextEditor& getEditor() noexcept { return editor; }
    juce::ImageButton* getIncrementButton() const noexcept { return incrementButton.get(); }
    juce::ImageButton* getDecrementButton() const noexcept { return decrementButton.get(); }
    juce::Label& getEditorOverlay() noexcept { return editorOverlay; }
    juce::Label& getIncrementOverlay() noexcept { return incrementOverlay; }
    juce::Label& getDecrementOverlay() noexcept { return decrementOverlay; }

    /** Up and down, the keypad's plus and minus, "+" and "-" step; a character the entry
        admits is typed instead, so that an entry of locations takes "64-4" as text. */
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void buttonClicked (juce::Button* button) override;
    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override {}

    // The owner may set these directly.
    int minimum, maximum, interval;
    /** Why the last change message was sent: -1 none yet, 0 a click enabled the control,
        1 Return or Escape in the editor. */
    int keyCommitFlag = -1;

private:
    /** The value of the editor's text: the listener's reading when it gives one, else decimal. */
    int readText (const juce::String& text);

    int editorWidth;
    int initialValue, currentValue;
    juce::String allowedCharacters;
    Listener* listener = nullptr;

    std::unique_ptr<juce::ImageButton> incrementButton, decrementButton;
    juce::TextEditor editor { "Spin Control Text Editor" };
    juce::Label editorOverlay { "Spin Control Text Editor Overlay" };
    juce::Label incrementOverlay { "Spin Control Increment Button Overlay" };
    juce::Label decrementOverlay { "Spin Control Increment Button Overlay" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXSpinControl)
};
} // namespace dexlin
