#pragma once
// The PL6 backup dialog: the whole unit (all preset banks, the system), one preset bank
// (a letter A to P), one preset ("A1" to "P8") or the current preset.
//
// The device object owns it through PL6BackupChooser and gets it from the factory below,
// which the application hands to PL6Device::setBackupDialogFactory.
#include <devices/PL6Device.h>
#include <panels/dxTextEntryBackupPanel.h>

namespace dexlin
{
/** One letter A-P or a-p into a bank 0-15; false, bank unchanged, for anything else. */
bool parsePL6BankLetter (const juce::String& text, uint16_t& bank);
/** A bank letter and a number 1-8 ("b3") into an index 0-127; false, index unchanged,
    for anything else. */
bool parsePL6PresetLocation (const juce::String& text, uint16_t& index);
/** Index 0-127 as "A1" to "P8", with the letter and the number alone; each wrapped in
    prefix and suffix. False, outputs unchanged, above 127. */
bool formatPL6PresetLocation (uint16_t index, const juce::String& prefix, const juce::String& suffix, juce::String& full,
                              juce::String& bank, juce::String& preset);

class PL6BackupDialog : public dxTextEntryBackupPanel, public PL6BackupChooser
{
public:
    explicit PL6BackupDialog (SkinManager& skin);

    // PL6BackupChooser
    dxBackupPanel* getPanel() override { return this; }
    void getOptions (PL6BackupOptions& out) override;

    // dxBackupPanel
    void loadSkin (SkinManager* skin) override;
    bool handleOkay() override;

    bool valueToText (TVXSpinControl* control, int value, juce::String& text) override;
    bool textToValue (TVXSpinControl* control, const juce::String& text, int& value) override;

private:
    juce::ToggleButton *unitToggle = nullptr, *banksToggle = nullptr, *systemToggle = nullptr, *presetBankToggle = nullptr,
                       *presetToggle = nullptr;
    TVXSpinControl *presetBankSpin = nullptr, *presetSpin = nullptr;
};

/** The factory the application hands to PL6Device::setBackupDialogFactory. */
std::unique_ptr<PL6BackupChooser> createPL6BackupDialog (SkinManager& skin);
} // namespace dexlin
