#pragma once
// The RV2 and RV7 backup dialogs: back up the unit (any of preset banks A to D, the user
// cab bank and the system, together), one preset by its displayed number, the edit
// buffer, or one user cab by slot. The two are twins built from their own skin sections
// ("RV2BackupSkin", "RV7BackupSkin"); the RV7's also follows the device's first displayed
// preset number (bank labels and the preset entry's range).
//
// The device object owns its dialog through RVBackupChooser and gets it from the
// factories below, which the application hands to RVDevice::setBackupDialogFactory.
#include <devices/RVDevice.h>
#include <panels/dxChoiceBackupPanel.h>

namespace dexlin
{
class RVBackupDialog : public dxChoiceBackupPanel, public RVBackupChooser
{
public:
    ~RVBackupDialog() override;

    // RVBackupChooser
    dxBackupPanel* getPanel() override { return this; }
    void getOptions (RVBackupOptions& out) override;
    void applyDisplayOffset (int offset) override;

    // dxBackupPanel
    void loadSkin (SkinManager* skin) override;
    bool handleOkay() override;
    bool handleCancel() override { return true; }
    void deviceInfoChanged() override {}

    /** setMode, under the name the RV's choices go by. */
    void selectChoice (Mode mode) { setMode (mode); }

    // ---- For tests and the skin preview ----
    juce::ToggleButton* getBankToggle (int index) const { return index >= 0 && index < 4 ? bankToggles[index] : nullptr; }
    const juce::String& getModelText() const noexcept { return modelText; }

protected:
    /** `sectionName`: the skin section; `model`: "RV2" or "RV7", as the first check names it. */
    RVBackupDialog (SkinManager& skin, const juce::String& sectionName, const juce::String& model);

    /** The bank toggles' texts for the first preset number n. */
    void relabelBanks (int n);

    juce::ToggleButton** groupToggleSlot (const juce::String& name) override;
    void prepareUserCabBankBox (juce::ComboBox& box) override;
    juce::Array<juce::Button*> group() const override;

private:
    const juce::String sectionName, modelText;
    juce::ToggleButton* bankToggles[4] {};
    juce::ToggleButton* cabBankToggle = nullptr;
};

class RV2BackupDialog final : public RVBackupDialog
{
public:
    explicit RV2BackupDialog (SkinManager& skin);
    /** The RV2 always numbers its presets from 0. */
    void applyDisplayOffset (int) override {}
};

class RV7BackupDialog final : public RVBackupDialog
{
public:
    explicit RV7BackupDialog (SkinManager& skin);
    /** "Preset Bank A (n-n+127)" .. D for the first preset number n. */
    void updateBankLabels (int firstPresetNumber);
};

/** The factories the application hands to RV2Device / RV7Device::setBackupDialogFactory. */
std::unique_ptr<RVBackupChooser> createRV2BackupDialog (SkinManager& skin);
std::unique_ptr<RVBackupChooser> createRV7BackupDialog (SkinManager& skin);
} // namespace dexlin
