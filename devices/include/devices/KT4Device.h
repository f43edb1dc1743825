#pragma once
// The KT4 floor processor (model 8). Every send is bracketed by the transfer-mode
// message (0x3E with 0 before, 1 after); preset banks are renumbered into the chosen
// bank of eight, cab IRs are rebuilt for the chosen user slots, firmware starts with
// 0x25. Backups take one request per preset bank (127: all 64 banks) or cab bank.
//
// As for every family, the backup dialog is a panel above this layer: the device reaches
// it through KT4BackupChooser and has it made by a factory the application hands in
// (setBackupDialogFactory) before createDialogs.
#include <devices/DeviceCommon.h>
#include <devices/PartialBanks.h>

namespace dexlin
{
/** What to back up, as the KT4 backup dialog fills it. */
struct KT4BackupOptions
{
    bool allPresetBanks = false;
    bool allUserCabBanks = false;
    bool systemSettings = false;
    bool bankSet1 = false, bankSet2 = false, bankSet3 = false, bankSet4 = false;
    bool singlePresetBank = false;
    int presetBankIndex = -1;  // 0-63
    bool singlePreset = false;
    int presetIndex = -1;      // 0-511: (bank - 1) x 8 + (preset - 1)
    bool singleUserCabBank = false;
    int userCabBankIndex = -1; // 0-3
    bool singleUserCab = false;
    int userCabSlot = -1;      // 0-511
    bool editBuffer = false;
    bool currentUserCab = false;
};

/** The device's view of its backup dialog. */
class KT4BackupChooser : public BackupChooser<KT4BackupOptions>
{
};

class KT4Device : public DeviceWithBackupChooser<KT4BackupChooser, KT4BackupOptions>
{
public:
    enum Step : int
    {
        stepAllPresetBanks = 1,
        stepAllUserCabBanks = 2,
        stepPresetBank = 3,
        stepUserCabBank = 4,
        stepPreset = 5,
        stepUserCab = 6,
        stepEditBuffer = 7,
        stepSystem = 8,
        stepBankSet1 = 9, // .. 12: banks 49-64
    };

    static constexpr uint8_t familyModelId = 0x08;
    static constexpr uint32_t requestTimeoutMs = 3000;

    KT4Device();
    ~KT4Device() override;

    void buildTransferModeMessage (bool starting, juce::MidiMessage& out) override;
    int identifyFile (const juce::MemoryBlock& data, juce::String& errorText) override;
    bool prepareTransmit (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan) override;
    /** Cab IRs and cab banks are rebuilt for the unit's model and firmware. The status is
        not waited for: a scratchpad's number has its rule for a unit whose status is not
        known (after 512 user cabs), and a user cab's does not read it. */
    AnswersRead answersRead() const override
    {
        return fileKind == FileKind::Cab || fileKind == FileKind::CabBank ? AnswersRead::version : AnswersRead::none;
    }
    void beginBackup() override;
    std::unique_ptr<SysExRequest> nextBackupRequest (juce::String& itemPrefix, juce::String& fileName,
                                                     juce::String& description, double& progress,
                                                     bool& stepDone) override;
    /** A preset as "Preset Bank 4, preset 1" (banks of eight, both from 1, as the backup
        dialog's "4-1"), a user cab in its bank as "Cab Bank 2, user cab 130" (the cab
        numbered from 1 over all banks, as the dialog's user cab). */
    juce::String describeNamedPlace (const juce::MidiMessage& header) const override;

    /** Appends every cab IR of a cab-bank file, rebuilt for user cab bank `bank` (0-3),
        to the plan's data; an IR that cannot be rebuilt is reported and left out (false). */
    bool retargetCabBank (const juce::MemoryBlock& file, int bank, TransmitPlan& plan);

    // ---- State, for tests ----
    const CabDestination& getCabDestination() const noexcept { return cabDestination; }
    void setCabDestination (const CabDestination& d) noexcept { cabDestination = d; }

    const juce::StringArray presetBankNames, cabBankNames, cabSlotBankNames;

private:
    uint8_t frameModel() const noexcept { return acceptsModel (modelId) ? modelId : familyModelId; }

    // ---- Part of a bank, and a cut file of all banks ----
    /** The places of a file that holds part of one bank of eight (2 to 7 presets, each
        naming its own place in one bank); empty for any other file. */
    static std::vector<BankPlace> partialBankOf (const juce::MemoryBlock& data);
    /** Part of a bank, confirmed for the bank the user chooses: each preset goes to the
        place in it that its header names. */
    bool preparePartialBank (const juce::String& fileName, const juce::MemoryBlock& data,
                             const std::vector<BankPlace>& places, TransmitPlan& plan);
    /** Whether the presets of a file of 136 name the places of a factory file: banks 1 to
        16 and bank 64, each place once. */
    static bool holdsFactoryPlaces (const juce::MemoryBlock& data);

    CabDestination cabDestination;
};
} // namespace dexlin
