/*
 * A drop-down field that paints a state image, a caption and the selected item, and works through
 * up to four child buttons held by role: previous, next, list and alternate. Buttons, keys and
 * mouse clicks all lead to selectPrevious, selectNext, the popup menus or the alternate action,
 * and each outcome is reported by post with an action code rather than returned. The list button
 * shows a command menu when a menu table is set and the option list otherwise. Selection is an
 * index into items; readers check it with isValidIndex, so an out-of-range index shows nothing and
 * reads as empty or 0.
 */
#include <widgets/TVXDropDownEx.h>

namespace dexlin
{
TVXDropDownEx::TVXDropDownEx()
{
    setWantsKeyboardFocus (true);
}

TVXDropDownEx::~TVXDropDownEx()
{
    // Each button still held stops reporting clicks to this object before it is torn down.
    for (auto& b : buttons)
        if (b != nullptr)
            b->removeListener (this);
}

// One image per state index 0 to 3; paint draws the one that state selects.
void TVXDropDownEx::setField (juce::Rectangle<int> area, const juce::Image (&stateImages)[4])
{
    fieldArea = area;
    for (int i = 0; i < 4; ++i)
        images[i] = stateImages[i];
    repaint();
}

void TVXDropDownEx::setState (int newState)
{
    state = newState;
    repaint();
}

void TVXDropDownEx::setPressed (bool on)
{
    pressed = on ? 1 : 0;
    repaint();
}

void TVXDropDownEx::setCaption (const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                                juce::uint32 colour, float fontSize, juce::int32 justification, int maxLines)
{
    captionText = text;
    captionArea = area;
    captionFont = font;
    captionColour = colour;
    captionFontSize = fontSize;
    captionJustification = justification;
    captionLines = maxLines;
    repaint();
}

void TVXDropDownEx::setItemStyle (const juce::Font& font, const juce::Font& alternateFont, juce::uint32 colour,
                                  float fontSize, juce::int32 justification)
{
    itemFont = font;
    alternateItemFont = alternateFont;
    itemColour = colour;
    itemFontSize = fontSize;
    itemJustification = justification;
    repaint();
}

void TVXDropDownEx::setItems (std::vector<Item> newItems)
{
    items = std::move (newItems);
    // A new list selects its first item, or nothing (-1) when empty.
    selectedIndex = items.empty() ? -1 : 0;
    repaint();
}

void TVXDropDownEx::setSelectedIndex (int index)
{
    selectedIndex = index;
    repaint();
}

void TVXDropDownEx::setShortTextPrefix (bool on)
{
    shortTextPrefix = on;
    repaint();
}

void TVXDropDownEx::setOptions (const juce::StringArray& texts, const juce::Array<juce::uint16>& values)
{
    optionTexts = texts;
    optionValues = values;
}

void TVXDropDownEx::setMenuTable (const MenuTableEntry* table, int count)
{
    menuTable.clear();
    // The entries are copied, so the caller's table need not outlive this call; null or a count of
    // 0 clears the table.
    if (table != nullptr && count > 0)
        menuTable.assign (table, table + count);
}

void TVXDropDownEx::setButton (ButtonRole role, std::unique_ptr<juce::Button> button, juce::Rectangle<int> area)
{
    // The old button is detached and removed as a child before the slot takes the new one, which
    // destroys the old; the area is kept for applyScale.
    if (auto& old = buttons[role]; old != nullptr)
    {
        old->removeListener (this);
        removeChildComponent (old.get());
    }

    buttons[role] = std::move (button);
    buttonAreas[role] = area;

    if (auto& b = buttons[role]; b != nullptr)
    {
        b->addListener (this);
        b->setBounds (area);
        addAndMakeVisible (*b);
    }
}

bool TVXDropDownEx::isDisabledButton (ButtonRole role) const
{
    // A role with no button counts as enabled, so its action still runs.
    return buttons[role] != nullptr && ! buttons[role]->isEnabled();
}

juce::String TVXDropDownEx::getShownText() const
{
    if (! isValidIndex (selectedIndex))
        return {};

    const auto& item = items[(size_t) selectedIndex];
    const auto shortText = item.shortText.trim();

    // E.g. short text " A " and text "Alpha" give "A: Alpha" with the prefix on.
    if (shortTextPrefix && shortText.isNotEmpty())
        return shortText + ": " + item.text;

    return item.text;
}

void TVXDropDownEx::selectPrevious()
{
    if (isDisabledButton (previousButton))
        return;

    const auto count = (int) items.size();
    auto index = selectedIndex - 1;
    // Wraps: with 3 items, going back from 0 selects 2, as does going back from -1.
    if (index < 0)
        index = count - 1;
    if (index >= count)
        index = 0;

    selectedIndex = index;
    post (actionPending);
    repaint();
}

void TVXDropDownEx::selectNext()
{
    if (isDisabledButton (nextButton))
        return;

    const auto index = selectedIndex + 1;
    // Wraps the last item, or no selection, to 0.
    selectedIndex = index < 0 || index >= (int) items.size() ? 0 : index;
    post (actionPending);
    repaint();
}

void TVXDropDownEx::postAlternateAction()
{
    if (! isDisabledButton (alternateButton))
        post (actionAlternate);
}

int TVXDropDownEx::runMenu (juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    return menu.showMenu (options);
}

void TVXDropDownEx::showList()
{
    juce::PopupMenu menu;
    for (int i = 0; i < (int) items.size(); ++i)
        menu.addItem (i + 1, items[(size_t) i].text, true, i == selectedIndex);

    const auto result = runMenu (menu, juce::PopupMenu::Options()
                                           .withTargetScreenArea (localAreaToGlobal (fieldArea))
                                           .withItemThatMustBeVisible (selectedIndex + 1));

    if (result <= 0)
        return;

    const auto chosen = result - 1;

    if (chosen != selectedIndex)
    {
        selectedIndex = chosen;
        repaint();
        post (actionPending);
    }
    else if (notifySameChoice)
    {
        post (actionPending);
    }
}

void TVXDropDownEx::showMenuTable()
{
    if (isDisabledButton (listButton) || menuTable.empty())
        return;

    juce::PopupMenu menu;
    fillMenuFromTable (&menu, menuTable.data(), commandManager, (int) menuTable.size());

    const auto result = runMenu (menu, juce::PopupMenu::Options().withTargetComponent (buttons[listButton].get()));

    if (result > 0)
    {
        // Here optionIndex takes the command id as returned, not an index into the option lists.
        optionIndex = result;
        post (actionOptionChosen);
    }
}

void TVXDropDownEx::showOptionList()
{
    if (isDisabledButton (listButton))
        return;

    // Unless the menu runs and an option is picked, a plain click action is posted; the menu is
    // skipped when texts and values differ in count.
    auto action = (int) actionClick;

    if (optionTexts.size() == optionValues.size())
    {
        juce::PopupMenu menu;
        for (int i = 0; i < optionTexts.size(); ++i)
            menu.addItem (i + 1, optionTexts[i], true, i == optionIndex);

        const auto result = runMenu (menu, juce::PopupMenu::Options().withTargetComponent (buttons[listButton].get()));

        if (result > 0)
        {
            optionIndex = result - 1;
            action = actionOptionChosen;
        }
    }

    post (action);
}

void TVXDropDownEx::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const auto p = e.getEventRelativeTo (this).getPosition();

    // A press in the field opens the list; a double click elsewhere posts actionDoubleClick.
    if (fieldArea.contains (p))
        showList();
    else if (e.getNumberOfClicks() > 1)
        post (actionDoubleClick);
}

void TVXDropDownEx::enablementChanged()
{
    // The enabled state shows only as alpha, not as a different drawing.
    setAlpha (isEnabled() ? getEnabledAlpha() : getDisabledAlpha());
}

void TVXDropDownEx::paint (juce::Graphics& g)
{
    if (juce::isPositiveAndBelow (state, 4) && images[state].isValid())
        g.drawImage (images[state], fieldArea.toFloat(), juce::RectanglePlacement::stretchToFit);

    auto font = captionFont;
    font.setHeight (captionFontSize);
    g.setFont (font);
    g.setColour (juce::Colour (captionColour));
    // The caption shifts 2 px right while pressed.
    g.drawFittedText (captionText, captionArea.translated (pressed == 1 ? 2 : 0, 0),
                      juce::Justification (captionJustification), captionLines, 1.0f);

    if (isValidIndex (selectedIndex))
    {
        // An item's flag switches it to the alternate font.
        auto f = items[(size_t) selectedIndex].flag ? alternateItemFont : itemFont;
        f.setHeight (itemFontSize);
        g.setFont (f);
        g.setColour (juce::Colour (itemColour));
        g.drawFittedText (getShownText(), fieldArea, juce::Justification (itemJustification), 2, 0.0f);
    }
}

bool TVXDropDownEx::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const auto click = [this] (ButtonRole role) {
        if (buttons[role] == nullptr)
            return false;
        buttons[role]->triggerClick();
        return true;
    };

    if (key.isKeyCode (juce::KeyPress::upKey))
        return click (previousButton);
    if (key.isKeyCode (juce::KeyPress::downKey))
        return click (nextButton);

    const auto c = key.getTextCharacter();

    // 'm' or M without Ctrl clicks the alternate button and '+' the list button; a missing button
    // leaves the key unhandled.
    if ((c == 'm' || c == 'M' || key.getKeyCode() == 'M') && ! key.getModifiers().isCtrlDown())
        return click (alternateButton);
    if (c == '+')
        return click (listButton);

    if (key.isKeyCode (juce::KeyPress::returnKey))
        showList();  // reported as not handled

    return false;
}

void TVXDropDownEx::focusGained (FocusChangeType cause)
{
    // Focus from a click or Tab posts actionClick; other causes post nothing.
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        post (actionClick);
}

void TVXDropDownEx::buttonClicked (juce::Button* button)
{
    if (! isEnabled() || button == nullptr)
        return;

    if (button == buttons[previousButton].get())
        selectPrevious();
    else if (button == buttons[nextButton].get())
        selectNext();
    else if (button == buttons[listButton].get())
        menuTable.empty() ? showOptionList() : showMenuTable();
    else if (button == buttons[alternateButton].get())
        postAlternateAction();
}

void TVXDropDownEx::getValueText (juce::String& text)
{
    text = isValidIndex (selectedIndex) ? items[(size_t) selectedIndex].text : juce::String();
}

int TVXDropDownEx::getParamValue()
{
    return isValidIndex (selectedIndex) ? items[(size_t) selectedIndex].value : 0;
}

int TVXDropDownEx::getSwitchValue()
{
    // An optionIndex outside the value list reads as 0.
    return juce::isPositiveAndBelow (optionIndex, optionValues.size()) ? optionValues[optionIndex] : 0;
}

float TVXDropDownEx::getFloatValue()
{
    return (float) getParamValue();
}

void TVXDropDownEx::setParamValue (juce::uint16 value, juce::uint16, const juce::String&)
{
    // An unknown value selects the first item; an empty list is left alone.
    if (items.empty())
        return;

    selectedIndex = 0;
    for (int i = 0; i < (int) items.size(); ++i)
        if (items[(size_t) i].value == value)
        {
            selectedIndex = i;
            break;
        }

    repaint();
}

void TVXDropDownEx::stateChanged()
{
    if (auto& m = buttons[alternateButton]; m != nullptr)
        m->setToggleState (isForceUpdate(), juce::dontSendNotification);
}

void TVXDropDownEx::applyScale (bool apply)
{
    applyScaleTo (*this, apply);

    // Buttons are placed from their unscaled areas times the factor, e.g. (10, 4, 20, 12) at 1.5
    // becomes (15, 6, 30, 18).
    const auto factor = getScale();
    for (int i = 0; i < 4; ++i)
        if (buttons[i] != nullptr)
        {
            const auto& r = buttonAreas[i];
            buttons[i]->setBounds (juce::roundToInt (r.getX() * factor), juce::roundToInt (r.getY() * factor),
                                   juce::roundToInt (r.getWidth() * factor), juce::roundToInt (r.getHeight() * factor));
        }
}
} // namespace dexlin
