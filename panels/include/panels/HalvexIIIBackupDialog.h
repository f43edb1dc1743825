#pragma once
// The Halvex III backup dialog: back up the device as a whole (preset banks A to H, the
// user cab banks 1, 2 and PN, the system), one preset by its displayed number, the edit
// buffer, or one user cab by bank and slot. It follows the connected device: banks E to
// H only on a Mark II, the PN bank only where the device has it, labels and the preset
// range after the device's first displayed preset number.
//
// The device object owns it through HalvexIIIBackupChooser and gets it from the factory
// below, which the application hands to HalvexIIIDevice::setBackupDialogFactory.
#include <devices/HalvexIIIDevice.h>
#include <panels/dxChoiceBackupPanel.h>

#include <utility>
#include <vector>

namespace dexlin
{
class HalvexIIIBackupDialog : public dxChoiceBackupPanel, public HalvexIIIBackupChooser, public juce::ComboBox::Listener
{
public:
    explicit HalvexIIIBackupDialog (SkinManager& skin);
    ~HalvexIIIBackupDialog() override;

    // HalvexIIIBackupChooser
    dxBackupPanel* getPanel() override { return this; }
    void getOptions (HalvexIIIBackupOptions& out) override;
    void setOffset (int newOffset) override;
    void updateBankLabels() override;

    void updateCabBankItems();

    // dxBackupPanel
    void loadSkin (SkinManager* skin) override;
    bool handleOkay() override;
    bool handleCancel() override { return true; }
    void deviceInfoChanged() override;

    void comboBoxChanged (juce::ComboBox* box) override;

    // ---- For the main dialog's tests and the skin preview ----
    int getOffset() const noexcept { return offset; }
    juce::ToggleButton* getBankToggle (int index) const { return index >= 0 && index < 8 ? bankToggles[index] : nullptr; }

protected:
    juce::ToggleButton** groupToggleSlot (const juce::String& name) override;
    void prepareUserCabBankBox (juce::ComboBox& box) override;
    juce::Array<juce::Button*> group() const override;
    /** Banks E to H without a Mark II, the PN bank where the device lacks it. */
    void disableWhatTheDeviceLacks() override;
    void untickWhatTheDeviceLacks() override;

private:
    /** The group toggles a device may lack (banks E to H, the PN bank), each with whether
        the connected one offers it. */
    std::vector<std::pair<juce::ToggleButton*, bool>> lackable() const;

    juce::ToggleButton* bankToggles[8] {};
    juce::ToggleButton *cabBank1Toggle = nullptr, *cabBank2Toggle = nullptr, *cabBankPNToggle = nullptr;

    int offset = 0;
    bool isMarkII = false, plenarBank = false, plenarSupported = false;
};

/** The factory the application hands to HalvexIIIDevice::setBackupDialogFactory. */
std::unique_ptr<HalvexIIIBackupChooser> createHalvexIIIBackupDialog (SkinManager& skin);
} // namespace dexlin
