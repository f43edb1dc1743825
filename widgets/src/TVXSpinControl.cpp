/*
 * Implements an integer entry box with plus and minus image buttons, stepping between a minimum
 * and a maximum. Values are shown and read through an optional listener that can convert between
 * text and numbers, falling back to plain decimal. The control starts disabled. While disabled,
 * transparent covers over the editor and buttons catch clicks; a click re-enables the control,
 * performs the covered action and broadcasts a change. Disabling stores the editor's value in
 * currentValue, and receivers read keyCommitFlag to learn why a change was sent.
 */
#include <widgets/TVXSpinControl.h>
#include <widgets/LeadingInteger.h>

namespace dexlin
{
namespace
{
constexpr int editorHeight = 27;
constexpr int buttonWidth = 24;
constexpr int buttonHeight = 14;

std::unique_ptr<juce::ImageButton> makeStepButton (const juce::String& name, const char* normal, const char* over,
                                                   const char* down)
{
    // Images are looked up by the 64-bit hash of their file name. The buttons auto-repeat after
    // 300 ms, then every 100 ms.
    const auto image = [] (const char* file) { return SkinManager::getImage (juce::String (file).hashCode64()); };
    auto button = std::make_unique<juce::ImageButton> (name);
    button->setImages (false, false, true, image (normal), 1.0f, juce::Colours::transparentBlack, image (over), 1.0f,
                       juce::Colours::transparentBlack, image (down), 1.0f, juce::Colours::transparentBlack);
    button->setRepeatSpeed (300, 100);
    return button;
}
} // namespace

// The editor is 2 px narrower than the given width, and the buttons sit in the column to its
// right, stacked in two 14 px rows. The buttons exist only when a skin is supplied.
TVXSpinControl::TVXSpinControl (SkinManager* skin, int width, int minimumValue, int maximumValue, int stepInterval,
                                int initial, const juce::String& allowed, int maxCharacters)
    : minimum (minimumValue),
      maximum (maximumValue),
      interval (stepInterval),
      editorWidth (width - 2),
      initialValue (initial),
      currentValue (initial),
      allowedCharacters (allowed)
{
    editor.setBounds (0, 0, editorWidth, editorHeight);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF000000));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFF000000));
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xFFD3D3D3));
    editor.setSelectAllWhenFocused (true);
    // The input filter caps the length and admits only the allowed characters, so pasted or typed
    // text stays within them.
    editor.setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (maxCharacters, allowedCharacters), true);
    editor.addListener (this);
    editor.addKeyListener (this);
    addAndMakeVisible (editor);

    showValue (initialValue);

    if (skin != nullptr)
    {
        incrementButton = makeStepButton ("Increment Button", "plus.png", "plus.png", "plus-down.png");
        decrementButton = makeStepButton ("Decrement Button", "minus.png", "minus.png", "minus-down.png");
        incrementButton->setBounds (editorWidth, 0, buttonWidth, buttonHeight);
        decrementButton->setBounds (editorWidth, buttonHeight, buttonWidth, buttonHeight);

        for (auto* button : { incrementButton.get(), decrementButton.get() })
        {
            button->addListener (this);
            button->addKeyListener (this);
            addAndMakeVisible (*button);
        }
    }

    // Transparent covers that take the clicks while the control is disabled; the
    // decrement cover lies above the increment cover.
    editorOverlay.setBounds (0, 0, editorWidth, editorHeight);
    incrementOverlay.setBounds (editorWidth, 0, buttonWidth, editorHeight);
    decrementOverlay.setBounds (editorWidth, buttonHeight, buttonWidth, editorHeight);

    // The covers are added after the buttons and in this order, which puts the decrement cover on
    // top where the two covers overlap.
    for (auto* overlay : { &editorOverlay, &incrementOverlay, &decrementOverlay })
    {
        overlay->setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
        overlay->addMouseListener (this, false);
        addChildComponent (*overlay);
    }

    // Starting disabled makes the covers visible, so the first click goes through mouseDown.
    setEnabled (false);
}

TVXSpinControl::~TVXSpinControl()
{
    for (auto* overlay : { &editorOverlay, &incrementOverlay, &decrementOverlay })
        overlay->removeMouseListener (this);

    editor.removeKeyListener (this);
    editor.removeListener (this);
}

void TVXSpinControl::showValue (int value)
{
    juce::String text;

    if (listener == nullptr || ! listener->valueToText (this, value, text))
        text = juce::String (value);

    editor.setText (text, false);
}

// Returns -1 for an empty editor; otherwise only the leading integer of the text counts.
int TVXSpinControl::getValue() const
{
    const auto text = editor.getText();
    return text.isEmpty() ? -1 : parseLeadingInteger (text);
}

int TVXSpinControl::readText (const juce::String& text)
{
    int value = 0;

    if (listener != nullptr && listener->textToValue (this, text, value))
        return value;

    return parseLeadingInteger (text);
}

// The text is read before the change. On disable, an empty editor shows currentValue clamped into
// range, while non-empty text is parsed into currentValue as it stands.
void TVXSpinControl::setEnabled (bool enabled)
{
    const auto text = editor.getText();

    editor.setEnabled (enabled);
    for (auto* button : { incrementButton.get(), decrementButton.get() })
        if (button != nullptr)
            button->setEnabled (enabled);

    for (auto* overlay : { &editorOverlay, &incrementOverlay, &decrementOverlay })
        overlay->setVisible (! enabled);

    if (enabled)
        return;

    if (text.isEmpty())
    {
        if (currentValue > maximum)
            currentValue = maximum;
        else if (currentValue < minimum)
            currentValue = minimum;

        showValue (currentValue);
    }
    else
    {
        currentValue = readText (text);
    }
}

// Steps by 1. An empty editor reads as minimum - 1, so the first step up shows the minimum. At or
// above the maximum nothing changes. The text is upper-cased before a listener parses it.
void TVXSpinControl::stepUp()
{
    const auto text = editor.getText().toUpperCase();
    const auto value = text.isEmpty() ? minimum - 1 : readText (text);

    if (value < maximum)
        showValue (value + 1);
}

// An empty editor reads as minimum + 1, so stepping down also shows the minimum. At or below the
// minimum nothing changes.
void TVXSpinControl::stepDown()
{
    const auto text = editor.getText().toUpperCase();
    const auto value = text.isEmpty() ? minimum + 1 : readText (text);

    if (value > minimum)
        showValue (value - 1);
}

// Also resets the step interval to 1.
void TVXSpinControl::setRange (int newMinimum, int newMaximum)
{
    minimum = newMinimum;
    maximum = newMaximum;
    interval = 1;
}

void TVXSpinControl::grabEditorFocus()
{
    editor.grabKeyboardFocus();
}

// The reason is stored before broadcasting: 0 for a cover click, 1 for Return or Escape.
void TVXSpinControl::notifyChange (int reason)
{
    keyCommitFlag = reason;
    sendChangeMessage();
}

bool TVXSpinControl::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto c = key.getTextCharacter();

    // In an entry that admits the character (a separator of a location such as "64-4"),
    // the key types it; the step keys step only where they would type nothing.
    if (c != 0 && allowedCharacters.containsChar (c))
        return false;

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::numberPadAdd || c == '+')
    {
        stepUp();
        return true;
    }

    if (code == juce::KeyPress::downKey || code == juce::KeyPress::numberPadSubtract || c == '-')
    {
        stepDown();
        return true;
    }

    return false;
}

// Key-listener entry used by the editor and buttons, routed to the same handling as the control's
// own keys.
bool TVXSpinControl::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return keyPressed (key);
}

// Only the covers act here. Enabling first hides them and activates the editor and buttons before
// the covered action runs.
void TVXSpinControl::mouseDown (const juce::MouseEvent& e)
{
    auto* source = e.eventComponent;

    if (source != &editorOverlay && source != &incrementOverlay && source != &decrementOverlay)
        return;

    setEnabled (true);

    if (source == &editorOverlay)
        grabEditorFocus();
    else if (source == &incrementOverlay)
        stepUp();
    else
        stepDown();

    notifyChange (0);
}

// Button clicks, including auto-repeats, step the value but broadcast no change.
void TVXSpinControl::buttonClicked (juce::Button* button)
{
    if (button == incrementButton.get())
        stepUp();
    else if (button == decrementButton.get())
        stepDown();
}

void TVXSpinControl::textEditorReturnKeyPressed (juce::TextEditor&)
{
    notifyChange (1);
}

void TVXSpinControl::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    notifyChange (1);
}
} // namespace dexlin
