#pragma once
// The Halvex III family (model 16) in its two sizes: the Mark I with 512 presets (banks
// A to D) and the Mark II with 1024 (A to H). What the connected device can take follows
// from its firmware-version and status replies (setDeviceInfo): the size, the Plenar
// cab bank, Plenar IRs and Velmix files.
//
// It is the generation's full form (HalvexIIIGenerationDevice): Plenar IRs, Velmix files.
// The backup dialog is a panel, and panels sit above this layer: the device reaches it
// through HalvexIIIBackupChooser (see HalvexIIIGenerationFamily).
#include <devices/HalvexIIIGenerationDevice.h>

#include <functional>
#include <memory>
#include <vector>

namespace dexlin
{
/** What to back up, as the backup dialog fills it. */
struct HalvexIIIBackupOptions
{
    bool bankA = false, bankB = false, bankC = false, bankD = false;
    bool bankE = false, bankF = false, bankG = false, bankH = false;
    bool currentPreset = false;
    bool system = false;
    bool cabBank1 = false, cabBank2 = false, cabBankPN = false;
    bool preset = false;
    int32_t presetNumber = -1;  // as displayed (offset included); -1: none
    bool userCab = false;
    int32_t userCabNumber = -1; // bank item id (2 USER 1, 3 USER 2, 6 USER 3 (PN)) x 1024 + slot from 1; -1: none

    bool bank (int index) const noexcept;   // 0..7: bankA..bankH
    void setBank (int index, bool on) noexcept;
};

/** The device's view of its backup dialog. */
class HalvexIIIBackupChooser
{
public:
    virtual ~HalvexIIIBackupChooser() = default;
    /** The dialog as the main dialog shows it. */
    virtual dxBackupPanel* getPanel() = 0;
    virtual void getOptions (HalvexIIIBackupOptions& out) = 0;
    /** The first preset number the device displays; updateBankLabels follows. */
    virtual void setOffset (int offset) = 0;
    virtual void updateBankLabels() = 0;
};

class HalvexIIIDevice : public HalvexIIIGenerationFamily<HalvexIIIBackupChooser, HalvexIIIBackupOptions>
{
public:
    /** The backup step codes. */
    enum Step : int
    {
        stepBankA = 1, // .. 8: bank H
        stepPreset = 9,
        stepCurrentPreset = 10,
        stepSystem = 11,
        stepCabBank1 = 12,
        stepCabBank2 = 13,
        stepCabBankPN = 14,
        stepUserCab = 15,
    };

    static constexpr uint8_t familyModelId = 16;
    static constexpr int finalMessageTimeoutMs = 60000;

    HalvexIIIDevice();
    ~HalvexIIIDevice() override;

    void buildDisplayOffsetQuery (const FirmwareVersionReply& reply, juce::MidiMessage& out) override;
    void handleReply (SysExRequest* request) override;
    void setDeviceInfo (uint8_t model, const FirmwareVersionReply& firmware, const StatusQueryReply& status) override;
    void showFirmwareCompleteNotice() override;

    // ---- State, for the main dialog and tests ----
    bool isMarkII() const noexcept { return markII; }
    bool hasPlenarBank() const noexcept { return plenarBank; }
    bool supportsPlenar() const noexcept { return plenarSupported; }
    bool supportsVelmix() const noexcept { return velmixSupported; }

    /** "Halvex III" plus " Mark II" or " Mark I"; "Halvex III" alone until the unit has
        answered both its version and its status. */
    juce::String sizedModelName() const;
    /** Both replies have come: its Mark, and with it its size, is known. */
    bool hasAnsweredSize() const noexcept;
    /** "IIIMk2-" for a device with 1024 presets, else "III-". */
    juce::String backupPrefix() const;

    const juce::StringArray bankNamesMarkI, bankNamesMarkII;
    const juce::StringArray userCabSlotBanks, plenarCabSlotBanks;
    const juce::StringArray userCabBankNames, plenarCabBankNames;

private:
    juce::String shownModelName() const override { return sizedModelName(); }
    juce::String refusalOfBothIrKinds() const override;
    juce::String refusalFor (FileKind kind, const juce::String& shown) const override;
    std::pair<int, juce::String> presetRoom() const override;
    juce::String answerAwaited() const override;
    AnswersRead answersRead() const override;
    juce::StringArray presetBankChoices() const override { return markII ? bankNamesMarkII : bankNamesMarkI; }
    bool prepareCab (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan) override;
    bool prepareCabBank (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan) override;
    StepRequest backupStepRequest (int code) const override;
    juce::String backupFilePrefix() const override { return backupPrefix(); }
    void queueChosenSteps() override;
    juce::String userCabBankShown (int bankItem) const override;

    bool retargetCabBank (const juce::MemoryBlock& file, int bank, bool plenar, TransmitPlan& plan);
    FirmwareVersionReply firmwareWithoutBeta() const;

    SysExBlockTransfer blockTransfer;
    bool markII = false, plenarBank = false, plenarSupported = false, velmixSupported = false;
};
} // namespace dexlin
