#pragma once
// The PL6 family: the PL6 (model 5) and the PL6 MK II (model 10). No status query, no
// cab IRs, no transfer mode. Presets, banks and system files of either model are sent
// to either one with the connected model's id written into every message; firmware
// only goes to its own model. Banks are letters A to P of eight presets each.
//
// The backup dialog is a panel above this layer: the device reaches it through
// PL6BackupChooser and has it made by a factory the application hands in
// (setBackupDialogFactory) before createDialogs.
#include <devices/DeviceCommon.h>
#include <devices/PartialBanks.h>

namespace dexlin
{
/** What to back up, as the PL6 backup dialog fills it. */
struct PL6BackupOptions
{
    bool allPresetBanks = false;
    bool systemSettings = false;
    bool singlePresetBank = false;
    int presetBankIndex = -1; // 0-15 (A-P)
    bool singlePreset = false;
    int presetIndex = -1;     // 0-127: bank x 8 + (number - 1)
    bool editBuffer = false;
};

/** The device's view of its backup dialog. */
class PL6BackupChooser : public BackupChooser<PL6BackupOptions>
{
};

/** For an index up to 15: prefix + the letter 'A' + index + suffix, true. Above 15:
    false, letter unchanged. */
bool formatBankLetter (uint16_t index, const juce::String& prefix, const juce::String& suffix, juce::String& letter);

class PL6Device : public DeviceWithBackupChooser<PL6BackupChooser, PL6BackupOptions>
{
public:
    enum Step : int
    {
        stepAllPresetBanks = 1,
        stepPresetBank = 2,
        stepPreset = 3,
        stepEditBuffer = 4,
        stepSystem = 5,
    };

    static constexpr uint8_t pl6ModelId = 0x05;
    static constexpr uint8_t pl6MkIIModelId = 0x0A;
    static constexpr uint32_t requestTimeoutMs = 3000;
    static constexpr int systemRestoreTimeoutMs = 15000;

    PL6Device();
    ~PL6Device() override;

    int identifyFile (const juce::MemoryBlock& data, juce::String& errorText) override;
    bool prepareTransmit (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan) override;
    void beginBackup() override;
    std::unique_ptr<SysExRequest> nextBackupRequest (juce::String& itemPrefix, juce::String& fileName,
                                                     juce::String& description, double& progress,
                                                     bool& stepDone) override;
    /** A preset as "Preset Bank B, preset B6", the bank letters and preset names of the
        backup dialog. */
    juce::String describeNamedPlace (const juce::MidiMessage& header) const override;

    /** "PL6-" for the PL6, "PL6Mk2-" for the PL6 MK II, empty for any other id. */
    juce::String backupPrefix() const;

    const juce::StringArray presetBankNames;

private:
    uint8_t frameModel() const noexcept { return acceptsModel (modelId) ? modelId : pl6ModelId; }
    /** The file with every message carrying the connected model's id. */
    void takeRetargeted (const juce::MemoryBlock& data, TransmitPlan& plan) const;

    // ---- Part of a bank, and a cut file of all banks ----
    /** The places of a file that holds part of one bank of eight (2 to 7 presets, each
        naming its own place in one bank); empty for any other file. */
    static std::vector<BankPlace> partialBankOf (const juce::MemoryBlock& data);
    /** Part of a bank, confirmed for the bank the user chooses: each preset goes to the
        place in it that its header names, with the connected model's id. */
    bool preparePartialBank (const juce::String& fileName, const juce::MemoryBlock& data,
                             const std::vector<BankPlace>& places, TransmitPlan& plan);
};
} // namespace dexlin
