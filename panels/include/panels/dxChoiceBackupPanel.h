#pragma once
// The backup dialogs of the newer generation (Halvex III, RV2, RV7) offer the same four
// choices, each led by a toggle of one radio group: the whole unit with its group of
// toggles, one preset by its number, the edit buffer, and one user cab by bank and slot.
// Selecting a choice, and reaching it by its controls, is the same in all of them; a
// family adds only what its device lacks (hooks below) and its own widgets.
#include <panels/dxPanel.h>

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

    /** Ticks the choice's toggle and no other, enables its controls (the group toggles
        for the whole unit, keeping their ticks) and gives it the keyboard focus. */
    void setMode (Mode mode);

    void mouseDown (const juce::MouseEvent& e) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

protected:
    dxChoiceBackupPanel() = default;

    /** The toggles that "Select All", "Deselect All" and "Invert" act on. */
    virtual juce::Array<juce::Button*> group() const = 0;
    /** With the whole unit chosen: disables the group toggles the device lacks. */
    virtual void disableWhatTheDeviceLacks() {}
    /** After a group button: unticks the group toggles the device lacks. */
    virtual void untickWhatTheDeviceLacks() {}

    juce::ToggleButton* allToggle = nullptr;
    juce::ToggleButton *presetToggle = nullptr, *currentToggle = nullptr, *userCabToggle = nullptr;
    TVXPaintedButton* groupButtons[3] {}; // select all, deselect all, invert
    TVXSpinControl* presetSpin = nullptr;
    TVXSpinControl* userCabSlotSpin = nullptr;
    juce::ComboBox* userCabBankCombo = nullptr;
};
} // namespace dexlin
