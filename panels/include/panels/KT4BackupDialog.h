#pragma once
// The KT4 backup dialog: one choice out of seven - the whole unit (all preset banks, all
// user cab banks, the system), sets of 16 preset banks, one preset bank, one user cab
// bank, one preset (shown as bank-preset, "4-7"), one user cab, or the current preset.
//
// The device object owns it through KT4BackupChooser and gets it from the factory below,
// which the application hands to KT4Device::setBackupDialogFactory.
#include <devices/KT4Device.h>
#include <panels/dxTextEntryBackupPanel.h>

namespace dexlin
{
/** Index 0-511 as bank-preset ("1-1" to "64-8"), with the bank and the preset alone;
    each wrapped in prefix and suffix. False, outputs unchanged, above 511. */
bool formatKT4PresetLocation (uint16_t index, const juce::String& prefix, const juce::String& suffix, juce::String& full,
                              juce::String& bank, juce::String& preset);

/** Reads "7" (preset 7 of bank 1), "18" (preset 1 of bank 18), "4.7" or "18-7" (any
    non-digit between bank and preset) into an index 0-511. False, index unchanged,
    for any other form or a bank outside 1-64 or a preset outside 1-8. */
bool parseKT4PresetLocation (const juce::String& text, uint16_t& index);

class KT4BackupDialog : public dxTextEntryBackupPanel, public KT4BackupChooser
{
public:
    explicit KT4BackupDialog (SkinManager& skin);

    // KT4BackupChooser
    dxBackupPanel* getPanel() override { return this; }
    void getOptions (KT4BackupOptions& out) override;

    // dxBackupPanel
    void loadSkin (SkinManager* skin) override;
    bool handleOkay() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    bool valueToText (TVXSpinControl* control, int value, juce::String& text) override;
    bool textToValue (TVXSpinControl* control, const juce::String& text, int& value) override;

    // ---- For tests and the skin preview ----
    const juce::Array<juce::Button*>& getGroupToggles() const noexcept { return groupToggles; }
    const juce::Array<juce::Button*>& getSetToggles() const noexcept { return setToggles; }

    static const char* const howToEnterPresetText;

private:
    void enableGroups (bool group, bool sets);

    juce::ToggleButton *unitToggle = nullptr, *setsToggle = nullptr, *presetBankToggle = nullptr, *userCabBankToggle = nullptr,
                       *presetToggle = nullptr, *userCabToggle = nullptr, *currentUserCabToggle = nullptr;
    juce::Array<juce::Button*> groupToggles, setToggles;
    TVXPaintedButton* groupButtons[3] {};
    TVXPaintedButton* setButtons[3] {};
    TVXSpinControl *presetBankSpin = nullptr, *userCabBankSpin = nullptr, *presetSpin = nullptr, *userCabSpin = nullptr;
};

/** The factory the application hands to KT4Device::setBackupDialogFactory. */
std::unique_ptr<KT4BackupChooser> createKT4BackupDialog (SkinManager& skin);
} // namespace dexlin
