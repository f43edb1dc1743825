/*
 * Draws a text readout with an optional background, border and overlay, and can split the text
 * into two alphas with a character mask. A click opens a hidden child juce::Label as an in-place
 * editor. Edits come back through the label's text-change callback and pass numeric validation and
 * clamping. They are then stored in enteredText, shown as the display text and posted as an
 * action. While the label's inner TextEditor is shown, the readout also listens to it (tracked by
 * listenedEditor) to record escape presses. Hiding the editor then posts an escape action, or,
 * when notifyUnchanged is set, replays an unchanged text.
 */
#include <widgets/HalvexReadout.h>
#include <widgets/EnabledWithParent.h>
#include <comm/syx/CommonUtils.h>
#include <comm/syx/UnitSuffixes.h>

#include <cstdio>

namespace dexlin
{
HalvexReadout::HalvexReadout (int x, int y, int width, int height, const juce::String& name,
                              const juce::Image& background, const juce::Font* newFont, float fontHeight,
                              juce::Colour colour, int newJustification, const juce::Rectangle<int>& area)
    : textColour (colour), hoverTextColour (colour), justification (newJustification), textArea (area)
{
    setName (name);

    if (newFont != nullptr)
        font = *newFont;
    font.setHeight (fontHeight);

    if (background.isValid())
    {
        backgroundImage = background;
        backgroundBounds = background.getBounds();
    }

    // A zero width or height takes the background image's size, and a zero text-area side then
    // takes the final widget size. For example, a 0x0 call with a 120x24 background gives a 120x24
    // widget and text area.
    if (width == 0)
        width = backgroundBounds.getWidth();
    if (height == 0)
        height = backgroundBounds.getHeight();
    if (textArea.getWidth() == 0)
        textArea.setWidth (width);
    if (textArea.getHeight() == 0)
        textArea.setHeight (height);

    // editorBounds stays unscaled so that applyScale can rescale from the original size each time.
    editorBounds = { 0, 0, width, height };
    editor = std::make_unique<juce::Label>();
    editor->setBounds (editorBounds);
    editor->addListener (this);
    if (editor->getFont() != font)
        editor->setFont (font);
    // The editor is added hidden; showEditor makes it visible only for the duration of an edit.
    addChildComponent (*editor);

    setSize (width, height);
    setTopLeftPosition (x, y);
}

HalvexReadout::~HalvexReadout()
{
    hideEditor();
    // listenedEditor points into the label's own TextEditor, so the listener must be removed
    // before the label is destroyed.
    if (listenedEditor != nullptr)
        listenedEditor->removeListener (this);
    editor.reset();
}

bool HalvexReadout::isEnabledWithParent() const
{
    return enabledWithParent (*this);
}

void HalvexReadout::setDisplayText (const juce::String& text)
{
    // Outside updates are ignored while the user is typing, so they don't overwrite the edit.
    // Units are appended only once: "3.5" with units "dB" becomes "3.5 dB", while "3.5 dB" stays
    // as it is.
    if (isBeingEdited())
        return;

    auto shown = text;
    const auto& units = getUnitsText();

    if (units.isNotEmpty() && ! shown.contains (units))
        shown << " " << units;

    setLabelText (shown);
}

void HalvexReadout::setUnitsText (const juce::String& name)
{
    // A name found in unitSuffixes becomes a units code; if several entries match, the last index
    // wins. Any other name is stored as the literal suffix.
    int code = -1;
    for (int i = 0; i < numUnitSuffixes; ++i)
        if (name == unitSuffixes[i])
            code = i;

    if (code < 0)
    {
        setUnitsTextDirectly (name);
        return;
    }

    // Kept as it is: naming the current unit again leaves the suffix cleared.
    setUnitsTextDirectly ({});
    if (code != getUnits())
        setUnits (code);
}

void HalvexReadout::setNumericRange (bool shouldClamp, float newMinimum, float newMaximum)
{
    // Numeric mode always allows a sign and a decimal point; the bounds apply only when
    // shouldClamp is true.
    numericOnly = true;
    pointAllowed = true;
    signAllowed = true;
    clamp = shouldClamp;
    minimum = newMinimum;
    maximum = newMaximum;
}

void HalvexReadout::takeUnitsFrom (const TVXEffectParam& control)
{
    setUnitsText (control.getUnitsText());
    // The numeric filter is on only when the control has a units text.
    setNumericFilter (control.getUnitsText().isNotEmpty());
}

void HalvexReadout::takeRangeFrom (const TVXEffectParam& control)
{
    setNumericRange (control.isDisplayRangeClamped(), control.getDisplayMinimum(), control.getDisplayMaximum());
}

void HalvexReadout::takeEditableFrom (const TVXEffectParam& control)
{
    TVXEffectParam::setEditable (control.isEditable());
}

juce::String HalvexReadout::numberText (float value)
{
    char buffer[32];
    // %g gives the shortest form with up to six significant digits, for example 2.0f gives "2" and
    // 0.5f gives "0.5".
    std::snprintf (buffer, sizeof (buffer), "%g", (double) value);
    return buffer;
}

bool HalvexReadout::validateText (juce::String& text) const
{
    // Non-numeric mode accepts any text. Numeric mode rejects ill-formed text and, when clamping,
    // rewrites the caller's text: "150" with range 0..100 becomes "100".
    if (! numericOnly)
        return true;

    if (! isNumericText (text, signAllowed, pointAllowed))
        return false;

    if (clamp)
        text = numberText (juce::jlimit (minimum, maximum, text.getFloatValue()));

    return true;
}

void HalvexReadout::setAllowedCharacters (const juce::String& characters)
{
    maxInputLength = 100;
    allowedCharacters = characters;

    // The label's TextEditor exists only while editing, so the restriction is applied here if it
    // is open and again in editorShown.
    if (auto* ed = editor != nullptr ? editor->getCurrentTextEditor() : nullptr)
        ed->setInputRestrictions (maxInputLength, allowedCharacters);
}

void HalvexReadout::setMinimumHorizontalScale (float scale)
{
    if (scale == minimumHorizontalScale)
        return;

    minimumHorizontalScale = scale;
    repaint();
}

void HalvexReadout::setBackgroundColour (juce::Colour colour)
{
    if (colour == backgroundColour)
        return;

    backgroundColour = colour;
    repaint();
}

void HalvexReadout::setBorder (float thickness, juce::uint32 colour)
{
    borderThickness = thickness;
    borderColour = colour;
    repaint();
}

void HalvexReadout::setOverlayImage (const juce::Image& image, juce::Rectangle<int> destination)
{
    overlayImage = image;
    overlayBounds = destination;
    repaint();
}

void HalvexReadout::setDisabledAlpha (bool use, float alpha)
{
    useDisabledAlpha = use;
    disabledAlpha = alpha;
    repaint();
}

void HalvexReadout::setCharacterMask (bool on, int index, float alpha)
{
    characterMask = on;
    maskIndex = index;
    maskAlpha = alpha;
    repaint();
}

juce::String HalvexReadout::filterNumeric (const juce::String& text) const
{
    if (! numericFilter)
        return text;

    // Keeps only digits, points and minus signs: "-6 dB" becomes "-6". If nothing survives, the
    // original text is returned unchanged.
    const auto kept = text.retainCharacters ("0123456789.-");
    return kept.isEmpty() ? text : kept;
}

void HalvexReadout::showEditor()
{
    if (editor == nullptr || editor->isVisible())
        return;

    // The trimmed, filtered text means the edit starts from the bare number, without its units
    // suffix.
    editor->setText (filterNumeric (getLabelText().trimEnd()), juce::dontSendNotification);
    editor->setVisible (true);
    editor->showEditor();
}

void HalvexReadout::hideEditor()
{
    if (editor == nullptr)
        return;

    editor->hideEditor (true);
    editor->setVisible (false);

    // In popup mode the whole readout disappears along with its editor.
    if (popupMode)
        setVisible (false);

    repaint();
}

bool HalvexReadout::isBeingEdited()
{
    return editor != nullptr && editor->isBeingEdited();
}

float HalvexReadout::getFloatValue()
{
    // This reads the last accepted edit, not the displayed text, so the units suffix is filtered
    // away first.
    return filterNumeric (enteredText.trimEnd()).getFloatValue();
}

void HalvexReadout::setParamValue (juce::uint16, juce::uint16, const juce::String& text)
{
    setDisplayText (text);
}

void HalvexReadout::unitsChanged()
{
    // The numeric filter tracks whether any units text is set.
    numericFilter = getUnitsText().isNotEmpty();
}

void HalvexReadout::mouseEnter (const juce::MouseEvent&)
{
    if (! hover)
    {
        hover = true;
        repaint();
    }
}

void HalvexReadout::mouseExit (const juce::MouseEvent&)
{
    if (hover)
    {
        hover = false;
        repaint();
    }
}

void HalvexReadout::mouseDown (const juce::MouseEvent& e)
{
    // Only clicks on the readout itself open the editor, not events arriving from the child label.
    // The readout must also be enabled together with its parent, and editable both here and in the
    // base.
    if (e.eventComponent != this || ! isEnabledWithParent() || ! readoutEditable || ! isEditable())
        return;

    showEditor();
    post (actionClick);
}

void HalvexReadout::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* textEditor = editor != nullptr ? editor->getCurrentTextEditor() : nullptr;

    // Acts only while the text editor is open. Each wheel event steps the number by one, in the
    // direction of deltaY's sign, flipped when reversed. For example, "4.5" with the wheel up
    // gives "5.5", clamped in numeric mode with clamp on. Outside numeric mode a sign is always
    // allowed.
    if (wheelEditing && isWheelEnabled() && readoutEditable && e.eventComponent == this && textEditor != nullptr)
    {
        const auto text = textEditor->getText();

        if (isNumericText (text, numericOnly ? signAllowed : true, pointAllowed))
        {
            auto up = wheel.deltaY > 0.0f;
            if (isWheelReversed())
                up = ! up;

            auto number = text.getFloatValue() + (up ? 1.0f : -1.0f);
            if (numericOnly && clamp)
                number = juce::jlimit (minimum, maximum, number);

            textEditor->setText (numberText (number), true);
        }
    }

    // The event is always forwarded to the parent, whether or not it changed the value.
    if (auto* parent = getParentComponent())
        parent->mouseWheelMove (e.getEventRelativeTo (parent), wheel);
}

void HalvexReadout::labelTextChanged (juce::Label*)
{
    auto text = editor->getText();

    // In numeric mode, ill-formed text is dropped with no display update and no action posted.
    if (numericOnly)
    {
        if (! isNumericText (text, signAllowed, pointAllowed))
            return;

        if (clamp)
            text = numberText (juce::jlimit (minimum, maximum, text.getFloatValue()));
    }

    enteredText = text;
    setDisplayText (text);
    post (actionTextEdited);
}

void HalvexReadout::editorShown (juce::Label*, juce::TextEditor& textEditor)
{
    // The editor always uses black text on white with no focus outline and no border, whatever the
    // readout's own colours.
    textEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    textEditor.setColour (juce::TextEditor::textColourId, juce::Colour (0xFF000000));
    textEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFFFFFFFF));
    textEditor.setBorder (juce::BorderSize<int> (0));
    textEditor.setInputRestrictions (maxInputLength, allowedCharacters);

    // The label can show the same TextEditor again, and this check keeps it from being registered
    // as a listener twice.
    if (listenedEditor != &textEditor)
    {
        textEditor.addListener (this);
        listenedEditor = &textEditor;
    }

    // textAtEditStart is kept so that editorHidden can tell whether the text was left untouched.
    textAtEditStart = textEditor.getText();
    escapePressed = false;
}

void HalvexReadout::editorHidden (juce::Label*, juce::TextEditor& textEditor)
{
    // The text is read before the listener is removed and the label is hidden.
    const auto text = textEditor.getText();
    textEditor.removeListener (this);
    listenedEditor = nullptr;
    editor->setVisible (false);

    if (popupMode)
        setVisible (false);

    // Escape wins over everything else. Otherwise, with notifyUnchanged set, an untouched text is
    // fed through labelTextChanged so that an action is still posted.
    if (escapePressed)
        post (actionEscape);
    else if (notifyUnchanged && text == textAtEditStart)
        labelTextChanged (editor.get());  // a changed text arrives through the label
}

void HalvexReadout::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    escapePressed = true;
}

void HalvexReadout::applyScale (bool apply)
{
    applyScaleTo (*this, apply);

    // Scaling always starts from the unscaled editorBounds, so repeated calls don't compound.
    if (editor != nullptr)
        editor->setBounds (scaleBounds (editorBounds, getScale()));
}

void HalvexReadout::paint (juce::Graphics& g)
{
    const auto enabled = isEnabledWithParent();
    auto text = getLabelText();
    auto alpha = 1.0f;

    // When disabled, the disabled text replaces the label text if it is set, and the alpha drops
    // only when useDisabledAlpha is on.
    if (! enabled)
    {
        if (getDisabledText().isNotEmpty())
            text = getDisabledText();
        if (useDisabledAlpha)
            alpha = disabledAlpha;
    }

    const auto bounds = getLocalBounds().toFloat();

    // Layers are drawn in this order: fill colour, background image, border, text, overlay.
    if (backgroundColour.getAlpha() != 0)
    {
        g.setColour (backgroundColour);
        g.fillRoundedRectangle (bounds, 1.0f);
    }

    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, bounds, juce::RectanglePlacement::stretchToFit);

    if (borderThickness != 0.0f)
    {
        g.setColour (juce::Colour (borderColour));
        g.drawRoundedRectangle (bounds, 1.0f, borderThickness);
    }

    g.setFont (font);
    const auto colour = hover && enabled ? hoverTextColour : textColour;
    const juce::Justification just (justification);

    if (characterMask)
    {
        // The text is split at maskIndex, clamped to its length. The first part is drawn at the
        // normal alpha and the rest at maskAlpha, starting where the first part's width ends. For
        // example, "-12.0" with index 1 draws "-" and then "12.0".
        const auto split = juce::jlimit (0, text.length(), maskIndex);
        const auto first = text.substring (0, split), rest = text.substring (split);
        auto area = textArea.toFloat();

        g.setColour (colour.withAlpha (alpha));
        g.drawText (first, area, just, false);
        g.setColour (colour.withAlpha (maskAlpha));
        g.drawText (rest, area.withX (area.getX() + font.getStringWidthFloat (first)), just, false);
    }
    else
    {
        g.setColour (colour.withAlpha (alpha));
        // The text is drawn on one line and may be squeezed horizontally down to
        // minimumHorizontalScale before it is truncated.
        g.drawFittedText (text, textArea, just, 1, minimumHorizontalScale);
    }

    if (overlayImage.isValid())
        g.drawImage (overlayImage, overlayBounds.toFloat(), juce::RectanglePlacement::stretchToFit);
}
} // namespace dexlin
