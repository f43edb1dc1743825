#pragma once
// The backup dialogs of the newer generation (Halvex III, RV2, RV7) offer the same four
// choices, each led by a toggle of one radio group: the whole unit with its group of
// toggles, one preset by its number, the edit buffer, and one user cab by bank and slot.
// Their skin sections name the same widgets, and selecting a choice, reaching it by its
// controls and checking it on OK are the same in all of them; a family adds only its
// group toggles, what its device lacks (hooks below) and how its options are filled.
#include <panels/dxPanel.h>

#include <optional>

namespace dexlin
{
class dxChoiceBackupPanel : public dxBackupPanel, public juce::ChangeListener, public juce::ChangeBroadcaster
{
public:
    enum class Mode
    {
        all,
        preset,
        current,
        userCab
    };

    ~dxChoiceBackupPanel() override;

    /** Ticks the choice's toggle and no other, enables its controls (the group toggles
        for the whole unit, keeping their ticks) and gives it the keyboard focus. */
    void setMode (Mode mode);

    void mouseDown (const juce::MouseEvent& e) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // ---- For tests and the skin preview ----
    /** A toggle by its skin name; null when absent. */
    juce::ToggleButton* getToggle (const juce::String& name) const;
    TVXSpinControl* getPresetEntry() const noexcept { return presetSpin; }
    TVXSpinControl* getUserCabSlotEntry() const noexcept { return userCabSlotSpin; }
    juce::ComboBox* getUserCabBankBox() const noexcept { return userCabBankCombo; }
    TVXPaintedButton* getGroupButton (int index) const { return index >= 0 && index < 3 ? groupButtons[index] : nullptr; }

protected:
    dxChoiceBackupPanel() = default;

    /** The widgets every family's section names, from the skin section `sectionName`; the
        family's own group toggles come through groupToggleSlot. A name met twice
        replaces the widget made for it before. */
    void loadChoiceSkin (SkinManager* skin, const juce::String& sectionName);
    /** Where the group toggle of this skin name goes; null for a name the family lacks. */
    virtual juce::ToggleButton** groupToggleSlot (const juce::String& name) = 0;
    /** The family's own items and listeners on a new user cab bank box. */
    virtual void prepareUserCabBankBox (juce::ComboBox&) {}

    /** The toggles that "Select All", "Deselect All" and "Invert" act on. */
    virtual juce::Array<juce::Button*> group() const = 0;
    /** With the whole unit chosen: disables the group toggles the device lacks. */
    virtual void disableWhatTheDeviceLacks() {}
    /** After a group button: unticks the group toggles the device lacks. */
    virtual void untickWhatTheDeviceLacks() {}
    /** As a new dialog is: the whole unit chosen with every group toggle ticked but for
        those the device lacks. */
    void startAfresh();

    /** The ticked choice; none when no choice toggle is ticked. */
    std::optional<Mode> chosenMode() const;
    /** The preset entry's value; -1 without the entry. */
    int chosenPresetNumber() const;
    /** The user cab as the device numbers it: the bank box's id times 1024 plus the slot. */
    int chosenUserCabNumber() const;
    /** OK's checks: with the whole unit chosen, at least one group toggle ticked (else
        "Please choose one or more options under "Back up the `unitName`.""); with a
        preset or a user cab chosen, its number within its entry's range. */
    bool checkChoice (const juce::String& unitName);

    juce::ToggleButton* allToggle = nullptr;
    juce::ToggleButton *presetToggle = nullptr, *currentToggle = nullptr, *userCabToggle = nullptr;
    juce::ToggleButton* systemToggle = nullptr;
    TVXPaintedButton* groupButtons[3] {}; // select all, deselect all, invert
    TVXSpinControl* presetSpin = nullptr;
    TVXSpinControl* userCabSlotSpin = nullptr;
    juce::ComboBox* userCabBankCombo = nullptr;
    /** The number entries' step where the skin names none. */
    int unnamedInterval = 1;
};
} // namespace dexlin
