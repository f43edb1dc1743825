/*
 * A skinnable drop-down that reads its look from a skin XML node and keeps a list of items, each
 * with short text, text, flag and value. It shows the selected item in a value label over a
 * painted field shape, and has a separate title label. User actions go out through post, which
 * hands an action code to setStoredValue. A press on the value label starts a one-shot timer that
 * opens either the popup menu or, in free-entry mode, the label's editor. A menu choice or an
 * arrow key sets pendingIndex and posts actionPending, while setSelectedIndex and
 * selectItemByValue change what is shown. The labels must exist, via the style setters, before
 * text or tooltips reach them.
 */
#include <widgets/TVXPaintedDropDown.h>
#include <widgets/LeadingInteger.h>
#include <comm/syx/CommonUtils.h>

namespace dexlin
{
void readDropDownStyle (SkinManager* skin, const juce::XmlElement* node, DropDownStyle& style)
{
    // The style is reset first, so a null skin or node yields a default style rather than the
    // caller's old values.
    style = DropDownStyle();

    if (skin == nullptr || node == nullptr)
        return;

    readSkinRectangle (*node, "bounds", style.bounds);
    style.tooltip = node->getStringAttribute ("toolTip");

    for (auto* child : node->getChildIterator())
    {
        // Only children tagged Widget count, and their name attribute picks the target; unknown
        // names are ignored.
        if (! isSkinTag (*child, "Widget"))
            continue;

        const auto name = child->getStringAttribute ("name");

        if (name == "label")
            readLabelStyle (skin, child, style.titleLabel);
        else if (name == "labelValue")
            readLabelStyle (skin, child, style.valueLabel);
        else if (name == "field")
            readShapeStyle (child, style.field);
        else if (name == "fieldDisabled")
            readShapeStyle (child, style.disabledField);
    }
}

int dropDownIndexBelow (int selected, int count)
{
    // Steps down and wraps to the top. Selected 2 of 3 gives 3, which is out of range, so 0.
    // Nothing selected (-1) gives 0. A count of 0 always gives 0.
    const auto index = selected + 1;
    return index < 0 || index >= count ? 0 : index;
}

int dropDownIndexAbove (int selected, int count)
{
    // Steps up and wraps to the bottom. Selected 0 of 3 gives -1, so 2; nothing selected (-1) also
    // gives 2; selected 5 of 3 gives 4, so 0. With an empty list the result is -1.
    auto index = selected - 1;

    if (index < 0)
        index = count - 1;
    if (index >= count)
        index = 0;

    return index;
}

TVXPaintedDropDown::TVXPaintedDropDown()
{
    setWantsKeyboardFocus (true);
}

TVXPaintedDropDown::~TVXPaintedDropDown()
{
    // The timer is stopped so a pending popup-open callback cannot run on a destroyed object.
    stopTimer();
}

TVXPaintedDropDown* TVXPaintedDropDown::createFromStyle (const DropDownStyle& style)
{
    // The new object is returned as a raw pointer that nothing here keeps, so the caller owns it.
    auto* dropDown = new TVXPaintedDropDown();
    dropDown->setBounds (style.bounds);
    dropDown->setTooltip (style.tooltip);  // before the value label exists: it gets no tooltip from here
    dropDown->setFieldShape (style.field, true);
    // The disabled shape is set directly; the repaint just after covers both shapes.
    dropDown->disabledFieldShape = style.disabledField;
    dropDown->repaint();
    dropDown->setTitleLabelStyle (style.titleLabel);
    dropDown->setValueLabelStyle (style.valueLabel);
    return dropDown;
}

std::unique_ptr<TVXLabelComponent> TVXPaintedDropDown::makeLabel (const LabelStyle& style)
{
    std::unique_ptr<TVXLabelComponent> label (TVXLabelComponent::createFromStyle (style));
    // The label forwards its mouse events, including those of its children, so mouseDown sees
    // presses on either label with eventComponent set to that label.
    label->addMouseListener (this, true);
    return label;
}

void TVXPaintedDropDown::setValueLabelStyle (const LabelStyle& style)
{
    // The old label is destroyed before the new one is made, which also takes it out of this
    // component's children.
    valueLabel.reset();
    valueLabel = makeLabel (style);
    // Registering as a listener lets edits typed in free-entry mode reach
    // labelTextChanged(Label*).
    valueLabel->addListener (this);

    auto& lf = getLookAndFeel();
    // The in-place editor takes the look-and-feel's text editor colours.
    valueLabel->setColour (juce::Label::backgroundWhenEditingColourId, lf.findColour (juce::TextEditor::backgroundColourId));
    valueLabel->setColour (juce::Label::textWhenEditingColourId, lf.findColour (juce::TextEditor::textColourId));
    valueLabel->setColour (juce::Label::outlineWhenEditingColourId, lf.findColour (juce::TextEditor::highlightColourId));
    addAndMakeVisible (*valueLabel);
}

void TVXPaintedDropDown::setTitleLabelStyle (const LabelStyle& style)
{
    titleLabel.reset();
    titleLabel = makeLabel (style);
    addAndMakeVisible (*titleLabel);
}

void TVXPaintedDropDown::setFieldShape (const ShapeStyle& shape, bool enabledShape)
{
    (enabledShape ? fieldShape : disabledFieldShape) = shape;
    repaint();
}

bool TVXPaintedDropDown::setItems (const juce::StringArray& shortTexts, const juce::StringArray& texts,
                                   const juce::Array<juce::int32>& values, const juce::Array<bool>& flags)
{
    // The list is cleared first, so a texts/values size mismatch returns false with no items and
    // the selection left as it was.
    items.clear();

    if (texts.size() != values.size())
        return false;

    // Short texts and flags may be shorter than texts; missing entries become an empty string and
    // false.
    for (int i = 0; i < texts.size(); ++i)
        items.push_back ({ i < shortTexts.size() ? shortTexts[i] : juce::String(), texts[i],
                           i < flags.size() ? flags[i] : false, values[i] });

    // The first item is selected; with no texts this fails, leaving selectedIndex at -1 and
    // returning false.
    return setSelectedIndex (0);
}

bool TVXPaintedDropDown::setItemTexts (const juce::StringArray& texts)
{
    juce::StringArray shortTexts;
    makeNumberedItems (texts.size(), {}, "  ", shortTexts);

    juce::Array<juce::int32> values;
    // The values are the positions 0 to n-1, so value and index coincide.
    for (int i = 0; i < texts.size(); ++i)
        values.add (i);

    return setItems (shortTexts, texts, values, {});
}

void TVXPaintedDropDown::clearItems()
{
    items.clear();
}

bool TVXPaintedDropDown::setSelectedIndex (juce::int32 index)
{
    // The previous index is kept so userHook2 runs only when the selection actually changes.
    const auto previous = selectedIndex;
    juce::String shown;
    bool result = false;

    // An index that isValidIndex rejects clears the selection, and an empty string is shown.
    if (! isValidIndex (index))
    {
        selectedIndex = -1;
    }
    else
    {
        selectedIndex = index;
        result = true;
        const auto& item = items[(size_t) index];
        shown = item.text;

        // In short-text mode the label shows the short text and the full text, trimmed, becomes
        // the tooltip.
        if (showShortText)
        {
            shown = item.shortText;
            setTooltip (item.text.trim());
        }
    }

    if (selectedIndex != previous)
        userHook2();

    // This runs even when the selection is unchanged, so a disabled text can replace the value.
    setValueText (shown);
    return result;
}

bool TVXPaintedDropDown::selectItemByValue (juce::int32 value)
{
    if (freeEntry)
    {
        // In free entry the number is shown and stored as decimal text without any item lookup.
        // For example, 42 gives "42" and enteredNumber 42; nothing is posted.
        const juce::String text (value);
        setValueText (text);
        enteredText = text;
        enteredNumber = value;
        return true;
    }

    // For duplicate values the first match wins; no match clears the selection and returns false.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].value == value)
            return setSelectedIndex ((int) i);

    setSelectedIndex (-1);
    return false;
}

bool TVXPaintedDropDown::selectItemByText (const juce::String& text)
{
    if (freeEntry)
    {
        setValueText (text);
        // Passing false parses the text into enteredNumber without posting actionPending.
        setEnteredText (text, false);
        return true;
    }

    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].text == text)
            return setSelectedIndex ((int) i);

    setSelectedIndex (-1);
    return false;
}

juce::int32 TVXPaintedDropDown::getPendingValue() const
{
    if (freeEntry)
        return enteredNumber;

    // An invalid pendingIndex gives 0, the same as an item whose value is 0.
    return isValidIndex (pendingIndex) ? items[(size_t) pendingIndex].value : 0;
}

juce::int32 TVXPaintedDropDown::getSelectedValue() const
{
    return isValidIndex (selectedIndex) ? items[(size_t) selectedIndex].value : 0;
}

void TVXPaintedDropDown::setPendingIndex (juce::int32 index)
{
    // Only the pending index changes; the shown selection stays until a select call updates it.
    pendingIndex = index;
    post (actionPending);
}

void TVXPaintedDropDown::setValueText (const juce::String& text)
{
    // While disabled, a non-empty disabled text replaces the given text.
    const auto shown = ! isEnabled() && getDisabledText().isNotEmpty() ? getDisabledText() : text;

    // Skipping a label that is being edited keeps the user's typing from being overwritten.
    if (valueLabel != nullptr && ! valueLabel->isBeingEdited())
        valueLabel->setText (shown, juce::dontSendNotification);
}

void TVXPaintedDropDown::setEnteredText (const juce::String& text, bool postAction)
{
    enteredText = text;
    enteredNumber = parseLeadingInteger (text);

    if (postAction)
        post (actionPending);
}

void TVXPaintedDropDown::selectNext()
{
    selectStep (false);
}

void TVXPaintedDropDown::selectPrevious()
{
    selectStep (true);
}

void TVXPaintedDropDown::selectStep (bool up)
{
    if (! isEnabled())
        return;

    const auto count = (int) items.size();

    // Free entry has no list to step through, so the step action from getStepAction is posted.
    // Otherwise, with 1 of 4 selected, up gives 0 and down gives 2.
    if (freeEntry)
        post (getStepAction (up));
    else
        setPendingIndex (up ? dropDownIndexAbove (selectedIndex, count) : dropDownIndexBelow (selectedIndex, count));
}

void TVXPaintedDropDown::setFreeEntry()
{
    freeEntry = true;

    // hideEditor(true) closes any open editor and discards its contents.
    if (valueLabel != nullptr)
        valueLabel->hideEditor (true);
}

void TVXPaintedDropDown::setEntryCharacters (const juce::String& allowedCharacters)
{
    if (valueLabel != nullptr)
        valueLabel->setInputRestriction (allowedCharacters);
}

void TVXPaintedDropDown::showPopupOrEdit()
{
    if (! isEnabled() || ! isEditable())
        return;

    if (freeEntry)
    {
        if (valueLabel != nullptr)
            valueLabel->showEditor();
    }
    else
    {
        showPopup();
    }
}

juce::PopupMenu TVXPaintedDropDown::buildPopupMenu() const
{
    juce::PopupMenu menu;

    for (size_t i = 0; i < items.size(); ++i)
        menu.addItem ((int) i + 1, items[i].text, true, (int) i == selectedIndex);

    return menu;
}

void TVXPaintedDropDown::showPopup()
{
    auto menu = buildPopupMenu();
    juce::Component::SafePointer<TVXPaintedDropDown> alive (this);

    // The menu's modal loop runs here; the owner may delete this drop-down meanwhile
    // (the menu then closes, as its target is gone), so nothing of it is touched after.
    const auto result = menu.showAt (valueLabel != nullptr ? static_cast<juce::Component*> (valueLabel.get()) : this,
                                     selectedIndex + 1);

    // SafePointer becomes null if this drop-down was deleted during the menu's modal loop.
    if (alive != nullptr)
        handlePopupResult (result);
}

void TVXPaintedDropDown::handlePopupResult (int result)
{
    // A result of 0 means the menu was dismissed; other ids map back to an index by subtracting
    // one.
    if (result > 0)
        setPendingIndex (result - 1);
}

void TVXPaintedDropDown::post (int action)
{
    // Every user action goes through setStoredValue with the action code, false and 0.
    setStoredValue (action, false, 0);
}

void TVXPaintedDropDown::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    if (e.mods.isRightButtonDown())
    {
        // actionAlternate is posted only when both a right-click action and an alternate action
        // exist; otherwise actionRightClick is posted.
        post (hasRightClickAction() && hasAlternateAction() ? actionAlternate : actionRightClick);
        return;
    }

    if (e.eventComponent == valueLabel.get() && valueLabel != nullptr)
        startTimer (1);  // the list opens once this press has been handled
    else if (e.eventComponent == titleLabel.get() && titleLabel != nullptr)
        post (e.getNumberOfClicks() > 1 ? actionDoubleClick : actionClick);
}

void TVXPaintedDropDown::timerCallback()
{
    // Stopping first makes the 1 ms timer fire only once per press.
    stopTimer();
    showPopupOrEdit();  // may run a modal loop; this object may be gone when it returns
}

bool TVXPaintedDropDown::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey)
    {
        selectPrevious();
        return true;
    }

    if (code == juce::KeyPress::downKey)
    {
        selectNext();
        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        showPopupOrEdit();
        // Returning false lets the Return key travel on to other key handlers even after the popup
        // or editor is shown.
        return false;
    }

    const auto c = key.getTextCharacter();
    // Both the text character and the key code are checked in either case. Ctrl is excluded so
    // Ctrl+M passes through.
    const auto isM = c == 'm' || c == 'M' || code == 'M' || code == 'm';

    if (isM && ! key.getModifiers().isCtrlDown() && hasAlternateAction())
    {
        post (actionAlternate);
        return true;
    }

    return false;
}

void TVXPaintedDropDown::focusGained (FocusChangeType cause)
{
    // Only focus gained by a mouse click or the Tab key posts actionClick; other causes do not.
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        post (actionClick);
}

void TVXPaintedDropDown::enablementChanged()
{
    // Re-selecting the current value sends it back through setValueText, which swaps between the
    // disabled text and the item text.
    if (getDisabledText().isNotEmpty())
        selectItemByValue (getParamValue());

    // A repaint is needed only when the disabled shape has an area, since otherwise paint draws
    // the same field.
    if (disabledFieldShape.bounds.getWidth() > 0 && disabledFieldShape.bounds.getHeight() > 0)
        repaint();
}

void TVXPaintedDropDown::paint (juce::Graphics& g)
{
    const auto& b = disabledFieldShape.bounds;

    if (! isEnabled() && b.getWidth() > 0 && b.getHeight() > 0)
        drawShapeStyle (g, disabledFieldShape);
    else
        drawShapeStyle (g, fieldShape);
}

void TVXPaintedDropDown::labelTextChanged (juce::Label* label)
{
    // Only edits in the value label count as entered text.
    if (label == nullptr || label != valueLabel.get())
        return;

    // Passing true posts actionPending for each committed edit.
    setEnteredText (label->getText(), true);
}

void TVXPaintedDropDown::setTooltip (const juce::String& text)
{
    // The value label gets the same tooltip so hovering it shows this text too.
    if (valueLabel != nullptr)
        valueLabel->setTooltip (text);

    juce::SettableTooltipClient::setTooltip (text);
}

void TVXPaintedDropDown::getValueText (juce::String& text)
{
    text = isValidIndex (selectedIndex) ? items[(size_t) selectedIndex].text : juce::String();
}

int TVXPaintedDropDown::getParamValue()
{
    // The value is truncated to 16 bits, so 70000 becomes 4464 and -1 becomes 65535.
    return (juce::uint16) getSelectedValue();
}

float TVXPaintedDropDown::getFloatValue()
{
    // This reports the pending value, not the selected one.
    return (float) getPendingValue();
}

void TVXPaintedDropDown::setParamValue (juce::uint16 state, juce::uint16, const juce::String&)
{
    selectItemByValue (state);
}

void TVXPaintedDropDown::labelTextChanged()
{
    // This no-argument overload refreshes the title label from getLabelText.
    if (titleLabel != nullptr)
        titleLabel->setText (getLabelText(), juce::dontSendNotification);
}

void TVXPaintedDropDown::applyScale (bool apply)
{
    applyScaleTo (*this, apply);

    // Both labels follow this component's scale.
    for (auto* label : { titleLabel.get(), valueLabel.get() })
        if (label != nullptr)
            label->setScale (getScale(), apply);
}
} // namespace dexlin
