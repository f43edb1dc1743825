#include <panels/dxTextEntryBackupPanel.h>

namespace dexlin
{
dxTextEntryBackupPanel::dxTextEntryBackupPanel (const juce::String& name) { setName (name); }

dxTextEntryBackupPanel::~dxTextEntryBackupPanel()
{
    // The entries outlive the family's part of this object: they must not ask it for texts.
    for (auto* entry : entries)
        entry->setListener (nullptr);
    ownedWidgets.clear();
}

juce::ToggleButton* dxTextEntryBackupPanel::addLeadingToggle (const juce::XmlElement& node)
{
    return addChoiceToggle (node, 1);
}

TVXSpinControl* dxTextEntryBackupPanel::addEntry (SkinManager* skin, const juce::XmlElement& node,
                                                  const juce::String& allowedCharacters)
{
    auto* entry = addChoiceNumberEntry (skin, node, this, allowedCharacters);
    entries.add (entry);
    return entry;
}

void dxTextEntryBackupPanel::showOwnText (TVXSpinControl* entry)
{
    if (entry == nullptr)
        return;
    entry->setListener (this);
    entry->showValue (entry->getInitialValue());
}

juce::Array<juce::Component*> dxTextEntryBackupPanel::controlsOf (juce::Component* control)
{
    return control != nullptr ? juce::Array<juce::Component*> { control } : juce::Array<juce::Component*>();
}

void dxTextEntryBackupPanel::focusEditor (TVXSpinControl* entry)
{
    if (entry == nullptr)
        return;
    entry->getEditor().setWantsKeyboardFocus (true);
    entry->grabEditorFocus();
}

juce::Component* dxTextEntryBackupPanel::findWidget (const juce::String& name) const
{
    for (auto* c : ownedWidgets)
        if (c != nullptr && c->getComponentID() == name)
            return c;
    return nullptr;
}

void dxTextEntryBackupPanel::buttonClicked (juce::Button* button)
{
    // The base selects the choice a leading toggle belongs to: its controls enabled, the
    // others' disabled, the focus to its first control.
    dxBackupPanel::buttonClicked (button);
    if (button != nullptr && button == currentPresetToggle && isShowing())
        currentPresetToggle->grabKeyboardFocus();
}

void dxTextEntryBackupPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    for (auto* entry : entries)
        if (source == entry)
            handleNumberEntryClick (entry);
}
} // namespace dexlin
