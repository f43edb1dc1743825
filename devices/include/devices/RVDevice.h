#pragma once
// The RV2 (model 0x11) and RV7 (model 0x12): two compact processors of one generation,
// twins apart from a few values. Each holds 512 presets (banks A to D) and one user cab
// bank of 1024 slots. The RV2 is the family whose port lists offer the machine's serial
// ports; the RV7 asks the device once per connection whether it numbers its presets
// from 0 or from 1 and relabels its backup dialog after the answer.
//
// The RV speaks the Halvex III's generation of the protocol (HalvexIIIGenerationDevice)
// without its Plenar IRs and Velmix files; it waits longer for the footers of preset and
// cab messages and for the last message of a firmware file.
//
// As with every family, the backup dialog is a panel above this layer: the device reaches
// it through RVBackupChooser (see HalvexIIIGenerationFamily).
#include <devices/HalvexIIIGenerationDevice.h>

#include <functional>
#include <memory>
#include <vector>

namespace dexlin
{
/** What to back up, as the backup dialog fills it. */
struct RVBackupOptions
{
    bool bankA = false, bankB = false, bankC = false, bankD = false;
    bool editBuffer = false;
    bool systemSettings = false;
    bool userCabBank = false;
    bool singlePreset = false;
    int32_t presetNumber = -1;  // as displayed (offset included); -1: none
    bool singleUserCab = false;
    int32_t userCabNumber = -1; // combo item id (2, USER) x 1024 + slot from 1; -1: none

    bool bank (int index) const noexcept; // 0..3: bankA..bankD
    void setBank (int index, bool on) noexcept;
};

using RV2BackupOptions = RVBackupOptions;
using RV7BackupOptions = RVBackupOptions;

/** The device's view of its backup dialog. */
class RVBackupChooser
{
public:
    virtual ~RVBackupChooser() = default;
    virtual dxBackupPanel* getPanel() = 0;
    virtual void getOptions (RVBackupOptions& out) = 0;
    /** The device numbers its presets from `offset` (0 or 1): bank labels and the preset
        entry's range follow. */
    virtual void applyDisplayOffset (int offset) = 0;
};

class RVDevice : public HalvexIIIGenerationFamily<RVBackupChooser, RVBackupOptions>
{
public:
    /** The backup step codes; the single user cab is 9 on the RV2, 10 on the RV7. */
    enum Step : int
    {
        stepBankA = 1, // .. 4: bank D
        stepPreset = 5,
        stepEditBuffer = 6,
        stepSystem = 7,
        stepUserCabBank = 8,
    };

    static constexpr int presetFooterTimeoutMs = 10000;
    static constexpr int cabFooterTimeoutMs = 10000;
    static constexpr int finalMessageTimeoutMs = 120000;
    static constexpr int userCabSlots = 1024;

    ~RVDevice() override;

    /** The file's presets renumbered from `firstPreset` in file order. */
    void renumberPresets (const juce::MemoryBlock& file, int firstPreset, juce::MemoryBlock& out) const;
    /** The file's IRs rebuilt for user slots bankIndex x 1024 + i; an IR that cannot be
        converted is reported in a box and left out (false). */
    bool retargetCabBank (const juce::MemoryBlock& file, int bankIndex, juce::MemoryBlock& out);

    // ---- State, for the main dialog and tests ----
    int getUserCabStep() const noexcept { return userCabStep; }
    const juce::String& getBackupPrefix() const noexcept { return backupPrefix; }
    uint8_t getFamilyModelId() const noexcept { return traits.model; }

    const juce::StringArray presetBankNames; // "Bank A (Presets 000 - 127)" .. D
    const juce::StringArray cabSlotBankNames; // "User"
    const juce::StringArray cabBankNames;     // "User Bank (1-1024)"

protected:
    RVDevice (uint8_t modelId, const juce::String& name, bool listsSerial, int userCabStepCode, const juce::String& prefix);

private:
    juce::StringArray presetBankChoices() const override { return presetBankNames; }
    bool prepareCab (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan) override;
    bool prepareCabBank (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan) override;
    StepRequest backupStepRequest (int code) const override;
    juce::String backupFilePrefix() const override { return backupPrefix; }
    void queueChosenSteps() override;
    /** The one user bank, "User Cab Bank" as the backup dialog labels it. */
    juce::String userCabBankShown (int bankItem) const override { return bankItem == 2 ? "User Cab Bank" : juce::String(); }

    const int userCabStep;
    const juce::String backupPrefix;
};

class RV2Device final : public RVDevice
{
public:
    static constexpr uint8_t familyModel = 0x11;
    RV2Device();
};

class RV7Device final : public RVDevice
{
public:
    static constexpr uint8_t familyModel = 0x12;
    /** The block parameter that holds the first displayed preset number. */
    static constexpr int displayOffsetParameter = 83;

    RV7Device();

    /** The block query for the display offset, framed with the block codec's model 0x10. */
    void buildDisplayOffsetQuery (const FirmwareVersionReply& reply, juce::MidiMessage& out) override;
    void handleReply (SysExRequest* request) override;

private:
    SysExBlockTransfer blockTransfer;
};
} // namespace dexlin
