#pragma once
// The KT4 and PL6 backup dialogs: one choice out of several, each led by a toggle of one
// radio group and made with dxBackupPanel's choices, some with a number entry whose text
// the dialog shows and reads itself (a bank-preset location, a bank letter). What they
// share stands here: the entries and their clicks, the focus on the current preset's
// choice, finding widgets by skin name; a family adds its widgets, texts and options.
#include <panels/dxPanel.h>

namespace dexlin
{
class dxTextEntryBackupPanel : public dxBackupPanel,
                               public juce::ChangeBroadcaster,
                               public juce::ChangeListener,
                               public TVXSpinControl::Listener
{
public:
    ~dxTextEntryBackupPanel() override;

    // dxBackupPanel
    bool handleCancel() override { return true; }
    void deviceInfoChanged() override {}

    void buttonClicked (juce::Button* button) override;
    /** A click on a disabled entry chooses it; Return or Escape in it do not. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // ---- For tests and the skin preview ----
    /** A toggle, painted button or spin control by its skin name; null when absent. */
    juce::Component* findWidget (const juce::String& name) const;
    juce::ToggleButton* getToggle (const juce::String& name) const { return dynamic_cast<juce::ToggleButton*> (findWidget (name)); }
    TVXSpinControl* getSpin (const juce::String& name) const { return dynamic_cast<TVXSpinControl*> (findWidget (name)); }

protected:
    /** `name`: the component's name. */
    explicit dxTextEntryBackupPanel (const juce::String& name);

    /** A choice's leading toggle, of the dialog's one radio group, not ticked. */
    juce::ToggleButton* addLeadingToggle (const juce::XmlElement& node);
    /** A choice's number entry taking `allowedCharacters`, disabled until its choice is made. */
    TVXSpinControl* addEntry (SkinManager* skin, const juce::XmlElement& node, const juce::String& allowedCharacters);
    /** Lets this dialog show and read the entry's text, and shows its first value so. */
    void showOwnText (TVXSpinControl* entry);
    /** A choice's controls: the one given, or none for null. */
    static juce::Array<juce::Component*> controlsOf (juce::Component* control);
    /** Gives a refused entry's editor the focus. */
    static void focusEditor (TVXSpinControl* entry);

    /** The current preset's choice: a click on it keeps the focus there, as it has no controls. */
    juce::ToggleButton* currentPresetToggle = nullptr;

private:
    juce::Array<TVXSpinControl*> entries;
};
} // namespace dexlin
