#pragma once
// The base of the families of the Halvex III's generation of the protocol: the Halvex III
// itself and the RV2 and RV7, which speak it with fewer features. They classify files,
// plan sends and build their backup requests alike; a family says what sets it apart
// (its traits, its cab sends, the backup step a code stands for); its backup dialog is
// held by HalvexIIIGenerationFamily, typed by the family's chooser and options.
#include <devices/MakerFamilyDevice.h>

#include <comm/protocol/SysExBlockTransfer.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace dexlin
{
class HalvexIIIGenerationDevice : public MakerFamilyDevice
{
public:
    static constexpr uint32_t requestTimeoutMs = 3000;

    ~HalvexIIIGenerationDevice() override;

    int classifyFile (const juce::MemoryBlock& data, juce::String& errorText) override;
    /** Cab IRs and cab banks are rebuilt for the unit's model and firmware. The status is
        not waited for: a scratchpad's number has its rule for a unit whose status is not
        known, and a user cab's does not read it. */
    AnswersRead answersRead() const override;
    bool prepareTransmit (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan) override;
    /** The next request of the current step; null when no step is left. A step whose
        request cannot be built (a number outside the device's range) still answers a
        request, so the caller can report the step: it holds no message (F0 F7), expects
        no reply, already reads as timed out and must not be queued; the step is done. */
    std::unique_ptr<SysExRequest> nextBackupRequest (juce::String& itemPrefix, juce::String& fileName,
                                                     juce::String& description, double& progress,
                                                     bool& stepDone) override;

    /** A preset as "Bank B, patch 133" (the number as the device shows it), a user cab as
        "User Cab Bank 1, slot 10" (the bank as the family's dialog labels it). */
    juce::String describeNamedPlace (const juce::MidiMessage& header) const override;

    const CabDestination& getCabDestination() const noexcept { return cabDestination; }
    /** The cab dialog's initial choice (it keeps the last one chosen). */
    void setCabDestination (const CabDestination& d) noexcept { cabDestination = d; }

protected:
    /** What sets one family of the generation apart. */
    struct Traits
    {
        uint8_t model = 254;            // the family's model, and the backup's while none is connected
        juce::String name;              // its model entry and the ports it looks for
        bool listsSerialPorts = false;
        std::vector<uint8_t> functions; // the function ids counted in a file
        /** The kinds of file the family sends each in a way of its own, with the functions
            of every message that belongs to one (its header, data and closing messages):
            Firmware stands for both images, Preset for presets and their banks, Cab for
            cab IRs and their banks. A file holds messages of one of them at most. */
        std::vector<std::pair<FileKind, std::vector<uint8_t>>> kinds;
        /** The kinds of the generation the family does not take, each named as its refusal
            names it: a file holding any message of one is refused whatever is beside it. */
        struct KindNotTaken
        {
            const char* one;                // "a Plenar(tm) IR"
            const char* many;               // "Plenar(tm) IRs", for more than one header
            std::vector<uint8_t> functions; // the header first
            bool cabIr;                     // like any cab IR, taken from files of any model
        };
        std::vector<KindNotTaken> kindsNotTaken;
        const char* cabNoun = "cabs";   // in the refusal of a cab bank that is too large
        bool footControllerDataOfAnyModel = false; // retargeted to this model rather than refused
        int finalMessageTimeoutMs = 0;  // the last message of a firmware or Velmix file
        int presetFooterTimeoutMs = 0;  // 0: the sender's default
        int cabFooterTimeoutMs = 0;
        int backupPresetCount = 0;      // the presets a single-preset backup can ask for
    };

    /** What one backup step asks for. */
    struct StepRequest
    {
        enum Kind
        {
            none,          // not a step of this family
            presetBank,    // value: the bank from 0, preset by preset
            preset,        // value: the number as shown
            editBuffer,
            system,
            userCabBank,   // value: the user bank from 1, slot by slot
            plenarCabBank, // slot by slot
            userCab,       // value: the cab from 1
            plenarUserCab, // value: the dialog's bank item id x 1024 + slot from 1
        };
        Kind kind = none;
        int value = 0;
    };

    static constexpr int slotsPerUserBank = 1024;
    static constexpr int maxCabBankIrs = 1024;
    static constexpr int maxPlenarBankIrs = 64;
    static constexpr int scratchpadSlots = 16;

    explicit HalvexIIIGenerationDevice (Traits familyTraits);

    /** The model's name as the classification's texts give it. */
    virtual juce::String shownModelName() const { return getModelName(); }
    /** The family's refusal of a file holding both standard and high-resolution IRs, given
        whatever else the file holds; empty when the file does not hold both. */
    virtual juce::String refusalOfBothIrKinds() const { return {}; }
    /** Why the connected device cannot take the file's messages of this kind (the counts of
        the last split are the file's); empty when it can. */
    virtual juce::String refusalFor (FileKind, const juce::String&) const { return {}; }
    /** How many presets the connected unit holds, and the unit as the refusal of a file of
        more names it. */
    virtual std::pair<int, juce::String> presetRoom() const;
    /** The banks a preset bank can go to. */
    virtual juce::StringArray presetBankChoices() const = 0;
    /** The cab sends: the destination confirmed, the plan's data filled; false: nothing to send. */
    virtual bool prepareCab (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan) = 0;
    virtual bool prepareCabBank (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan) = 0;
    /** What the family's step `code` asks for. */
    virtual StepRequest backupStepRequest (int code) const = 0;
    /** The start of every backup file's name, "III-" and the like. */
    virtual juce::String backupFilePrefix() const = 0;
    /** The user cab bank that holds the cabs numbered from `bankItem` x 1024 (its item in
        the backup dialog's bank list: 2 is the first user bank), as the dialog labels it;
        empty for a bank the family's dialog does not offer. */
    virtual juce::String userCabBankShown (int bankItem) const = 0;

    /** "Warning! ... permanently overwrite <count> <noun> in your <model>." */
    juce::String overwriteText (int count, const juce::String& noun) const;
    /** True, with presetNumberOffset set, for a good reply to the display-offset query of
        `parameter` (0 or 1); anything else changes nothing. */
    bool learnDisplayOffset (SysExRequest* request, SysExBlockTransfer& transfer, int parameter);

    const Traits traits;
    CabDestination cabDestination;

private:
    /** A kind of `traits.kinds` the file holds a message of, and the first such message,
        from 1 as the sender cuts the file. */
    struct KindFound
    {
        FileKind kind;         // Unsupported for a kind the family does not take
        int firstMessage;
        int notTaken = -1;     // its entry in traits.kindsNotTaken
        int headers = 0;       // its header messages, for a kind not taken
    };

    void buildStepRequest (BackupRequestDraft& draft, const StepRequest& step);
    /** The kinds the file holds messages of, in the order their first messages come. */
    std::vector<KindFound> kindsIn (const juce::MemoryBlock& data) const;
    /** The kind as the refusal of a file of two kinds names it ("a System Backup",
        "presets"). The counts of the last split must be the file's. */
    juce::String kindShown (FileKind kind, const juce::MemoryBlock& data) const;
    /** The refusal of a file that holds messages of more than one kind, naming them. */
    juce::String refusalOfMixedKinds (const juce::MemoryBlock& data, const std::vector<KindFound>& found) const;
    /** Whether a file of these kinds must be of an accepted model: every kind but cab IRs
        (and, where the family retargets it, foot-controller data) is, and a file of none. */
    bool modelTested (const std::vector<KindFound>& found, const juce::String& shown) const;
    /** Why the connected unit cannot take what the file holds; empty when it can. */
    juce::String refusalOfWhatCannotBeTaken (const std::vector<KindFound>& found, const juce::String& shown) const;
};
/** A family of the generation with its backup dialog, a panel the device reaches through
    `Chooser` and has made by a factory the application hands in (setBackupDialogFactory)
    before createDialogs. Without a factory there is no dialog, and beginBackup does
    nothing. */
template <typename Chooser, typename Options>
class HalvexIIIGenerationFamily : public HalvexIIIGenerationDevice
{
public:
    using BackupDialogFactory = std::function<std::unique_ptr<Chooser> (SkinManager&)>;

    /** How createDialogs makes the backup dialog; set by the application. */
    void setBackupDialogFactory (BackupDialogFactory factory) { backupDialogFactory = std::move (factory); }

    void createDialogs (SkinManager& skin) override
    {
        backupDialog = backupDialogFactory ? backupDialogFactory (skin) : nullptr;
        dxDevice::createDialogs (skin);
    }
    dxBackupPanel* getBackupPanel() override { return panelOf (backupDialog.get()); }
    void beginBackup() override
    {
        if (startBackupFrom (backupDialog.get(), backupOptions))
            queueChosenSteps();
    }

    const Options& getBackupOptions() const noexcept { return backupOptions; }
    Chooser* getBackupChooser() const noexcept { return backupDialog.get(); }

protected:
    using HalvexIIIGenerationDevice::HalvexIIIGenerationDevice;

    /** Queues the steps of a backup the options choose, in the family's order. */
    virtual void queueChosenSteps() = 0;

    BackupDialogFactory backupDialogFactory;
    std::unique_ptr<Chooser> backupDialog;
    Options backupOptions;
};
} // namespace dexlin
