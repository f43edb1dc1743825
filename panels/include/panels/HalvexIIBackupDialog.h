#pragma once
// The two backup dialogs of the Halvex II family: HalvexIIBackupDialog for the Original/
// MK II (banks A to C, the system, all user cabs) and HalvexIIXLBackupDialog for the XL
// and XL+ (banks A to F, the system, cab banks A to H). Either backs up the unit as a
// whole, one preset by its displayed number, the edit buffer, or one user cab by
// number. The XL dialog offers banks E and F from firmware 15.04 and cab banks E to H
// from 20, and its user-cab range is the unit's own count.
//
// The device object owns both through HalvexIIBackupChooser and gets them from the
// factory below, which the application hands to HalvexIIDevice::setBackupDialogFactory.
#include <devices/HalvexIIDevice.h>
#include <panels/dxPanel.h>

namespace dexlin
{
/** What both dialogs share; `xl` picks the skin section, the widgets and the rules. */
class HalvexIIBackupDialogBase : public dxBackupPanel,
                                 public HalvexIIBackupChooser,
                                 public juce::ChangeListener,
                                 public juce::ChangeBroadcaster
{
public:
    ~HalvexIIBackupDialogBase() override;

    // HalvexIIBackupChooser
    dxBackupPanel* getPanel() override { return this; }
    void getOptions (HalvexIIBackupOptions& out) override;
    void updateBankLabels (int offset) override;
    int getPresetValue() const override;
    void setPresetRange (int minimum, int maximum) override;
    int presetCount() const override;

    // dxBackupPanel
    void loadSkin (SkinManager* skin) override;
    bool handleOkay() override;
    bool handleCancel() override { return true; }
    void deviceInfoChanged() override;

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The skin section this dialog reads. */
    juce::String sectionName() const { return xl ? "HalvexIIXLBackupSkin" : "HalvexIIBackupSkin"; }

    // ---- For tests and the skin preview ----
    juce::ToggleButton* getWholeUnitToggle() const noexcept { return wholeToggle; }
    juce::ToggleButton* getBankToggle (int index) const { return index >= 0 && index < 6 ? bankToggles[index] : nullptr; }
    juce::ToggleButton* getCabBankToggle (int index) const { return index >= 0 && index < 8 ? cabBankToggles[index] : nullptr; }
    juce::ToggleButton* getSystemToggle() const noexcept { return systemToggle; }
    juce::ToggleButton* getAllUserCabsToggle() const noexcept { return allUserCabsToggle; }
    juce::ToggleButton* getPresetToggle() const noexcept { return presetToggle; }
    juce::ToggleButton* getEditBufferToggle() const noexcept { return editBufferToggle; }
    juce::ToggleButton* getStripGlobalsToggle() const noexcept { return stripGlobalsToggle; }
    juce::ToggleButton* getUserCabToggle() const noexcept { return userCabToggle; }
    TVXSpinControl* getPresetSpin() const noexcept { return presetSpin; }
    TVXSpinControl* getUserCabSpin() const noexcept { return userCabSpin; }
    TVXMultiLineLabelComponent* getDisplayOffsetWarning() const noexcept { return offsetWarning; }
    TVXPaintedButton* getGroupButton (int index) const { return index >= 0 && index < 3 ? groupButtons[index] : nullptr; }
    bool banksEFOffered() const noexcept { return banksEFAvailable; }
    bool cabBanksEHOffered() const noexcept { return cabBanksEHAvailable; }

    /** The highest user cab the XL dialog takes: 512 before firmware 20, then the unit's
        own count. */
    int userCabLimit() const;

    /** The toggles the group buttons act on, as they stand now. */
    juce::Array<juce::Button*> collectGroupToggles() const;

protected:
    HalvexIIBackupDialogBase (SkinManager& skin, bool xl);

private:
    enum class Choice
    {
        wholeUnit,
        preset,
        editBuffer,
        userCab
    };
    void choose (Choice choice, bool focus);
    /** As a new dialog is for the unit's replies: the whole unit chosen, every option it has
        ticked. */
    void startAfresh();
    void setGroupEnabled (bool enabled);
    void applyBankAvailability (bool banksEF, bool cabBanksEH);

    const bool xl;
    juce::ToggleButton* wholeToggle = nullptr;
    juce::ToggleButton* bankToggles[6] {};
    juce::ToggleButton* cabBankToggles[8] {};
    juce::ToggleButton* systemToggle = nullptr;
    juce::ToggleButton* allUserCabsToggle = nullptr;
    juce::ToggleButton *presetToggle = nullptr, *editBufferToggle = nullptr, *stripGlobalsToggle = nullptr,
                       *userCabToggle = nullptr;
    TVXPaintedButton* groupButtons[3] {}; // select all, deselect all, invert
    TVXSpinControl* presetSpin = nullptr;
    TVXSpinControl* userCabSpin = nullptr;
    TVXMultiLineLabelComponent* offsetWarning = nullptr;
    bool banksEFAvailable = false, cabBanksEHAvailable = false;
};

class HalvexIIBackupDialog : public HalvexIIBackupDialogBase
{
public:
    explicit HalvexIIBackupDialog (SkinManager& skin) : HalvexIIBackupDialogBase (skin, false) {}
};

class HalvexIIXLBackupDialog : public HalvexIIBackupDialogBase
{
public:
    explicit HalvexIIXLBackupDialog (SkinManager& skin) : HalvexIIBackupDialogBase (skin, true) {}
};

/** The factory the application hands to HalvexIIDevice::setBackupDialogFactory. */
std::unique_ptr<HalvexIIBackupChooser> createHalvexIIBackupDialog (SkinManager& skin, bool xl);
} // namespace dexlin
