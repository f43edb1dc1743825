#pragma once
// The Halvex II family: model 3 (Original/MK II, compact presets, banks A to C), model 6
// (XL) and model 7 (XL+), both with large presets and banks A to D, or A to F from
// firmware 15.04. What a connected unit takes follows from its firmware: the start
// message of a firmware send from 9.00, the display-offset query from 10.09, FPGA
// (auxiliary) firmware from 14.03, user cabs counted by the unit itself from 20, and
// cab banks E to H on the XL and XL+ from 20.
//
// Presets travel in the connected model's format: a compact preset sent to an XL is
// expanded, a large one sent to another large model is retargeted, through the preset
// translator.
//
// The two backup dialogs are panels, and panels sit above this layer: the device
// reaches them through HalvexIIBackupChooser and has them made by a factory the
// application hands in (setBackupDialogFactory) before createDialogs.
#include <devices/MakerFamilyDevice.h>

#include <functional>
#include <memory>
#include <vector>

namespace dexlin
{
/** What to back up, as either backup dialog fills it. */
struct HalvexIIBackupOptions
{
    bool editBuffer = false;
    bool stripGlobals = false; // with editBuffer: ask for the preset with its global blocks unlinked
    bool bankA = false, bankB = false, bankC = false, bankD = false, bankE = false, bankF = false;
    bool systemSettings = false;
    bool allUserCabs = false;  // the Halvex II dialog only
    bool cabBankA = false, cabBankB = false, cabBankC = false, cabBankD = false;
    bool cabBankE = false, cabBankF = false, cabBankG = false, cabBankH = false; // the XL dialog only
    bool singlePreset = false;
    int32_t presetNumber = -1;  // as the unit displays it (offset included); -1: none
    bool singleUserCab = false;
    int32_t userCabNumber = -1; // from 1; -1: none

    bool bank (int index) const noexcept;     // 0..5: bankA..bankF
    void setBank (int index, bool on) noexcept;
    bool cabBank (int index) const noexcept;  // 0..7: cabBankA..cabBankH
    void setCabBank (int index, bool on) noexcept;
};

/** The device's view of one of its backup dialogs. */
class HalvexIIBackupChooser
{
public:
    virtual ~HalvexIIBackupChooser() = default;
    /** The dialog as the main dialog shows it. */
    virtual dxBackupPanel* getPanel() = 0;
    virtual void getOptions (HalvexIIBackupOptions& out) = 0;
    /** Relabels the bank options for the unit's first preset number (0 or 1). */
    virtual void updateBankLabels (int offset) = 0;
    /** The preset entry's current value (-1 when empty). */
    virtual int getPresetValue() const = 0;
    /** The preset entry's range (step 1); a value outside it is replaced by the minimum. */
    virtual void setPresetRange (int minimum, int maximum) = 0;
    /** Presets of the unit as the dialog last learnt of it: 384 for the Halvex II, 512 or
        768 (from firmware 15.04) for the XL and XL+. */
    virtual int presetCount() const = 0;
};

class HalvexIIDevice : public MakerFamilyDevice
{
public:
    /** Makes the Halvex II dialog (xl false) or the XL dialog (xl true). */
    using BackupDialogFactory = std::function<std::unique_ptr<HalvexIIBackupChooser> (SkinManager&, bool xl)>;

    /** The backup step codes. */
    enum Step : int
    {
        stepBankA = 1,      // .. 6: bank F
        stepCabBankA = 7,   // .. 14: cab bank H
        stepSystem = 15,
        stepPreset = 16,
        stepEditBuffer = 17,
        stepUserCab = 18,
        stepAllUserCabs = 19,
    };

    static constexpr uint8_t compactModel = 3, xlModel = 6, xlPlusModel = 7;
    static constexpr uint32_t requestTimeoutMs = 3000;
    static constexpr int systemRestoreTimeoutMs = 9000;

    HalvexIIDevice();
    ~HalvexIIDevice() override;

    void setBackupDialogFactory (BackupDialogFactory factory) { backupDialogFactory = std::move (factory); }

    void createDialogs (SkinManager& skin) override;
    void buildDisplayOffsetQuery (const FirmwareVersionReply& reply, juce::MidiMessage& out) override;
    void handleReply (SysExRequest* request) override;
    int classifyFile (const juce::MemoryBlock& data, juce::String& errorText) override;
    bool prepareTransmit (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan) override;
    /** Cab IRs and cab banks are rebuilt for the unit's model and firmware; from firmware 20
        on a cab IR's places (its user cabs, the scratchpad's numbers after them) are counted
        by the unit's status. */
    AnswersRead answersRead() const override;
    dxBackupPanel* getBackupPanel() override;
    void beginBackup() override;
    /** The next request of the current step; null when no step is left. A step whose
        request cannot be built (a preset number below the display offset, a cab number
        below 1) still answers a request that holds no message, expects no reply and
        already reads as timed out; the caller must not queue it. An all-user-cabs step
        on a unit without user cabs ends without a request; on any other unit it sets
        stepDone with every cab, so that each cab is written to a file of its own. */
    std::unique_ptr<SysExRequest> nextBackupRequest (juce::String& itemPrefix, juce::String& fileName,
                                                     juce::String& description, double& progress,
                                                     bool& stepDone) override;
    /** A preset as "Bank B, preset 133" (the number as the unit shows it), a user cab as
        "User Cab 6", on the XL and XL+ in its cab bank as a preset is in its bank ("Cab
        Bank B, user cab 200"). */
    juce::String describeNamedPlace (const juce::MidiMessage& header) const override;

    /** The presets of the file in the current model's format. A file of the current model
        passes unchanged; a preset of another model that does not read, convert or write
        is left out of `out`, and its number in the file (from 1) is answered. */
    std::vector<int> convertPresets (const juce::MemoryBlock& file, juce::MemoryBlock& out) const;
    /** Plan data = the presets with consecutive locations from firstPreset. */
    void renumberPresets (const juce::MemoryBlock& presets, int firstPreset, TransmitPlan& plan) const;
    void buildCabBankList();
    /** Rebuilds every IR of a cab bank file as a user cab from bankIndex x 128, leaving
        empty ones out (said in the send's note); false when one of them could not be read
        or rebuilt (one box names them all). */
    bool retargetCabBank (const juce::MemoryBlock& file, int bankIndex, TransmitPlan& plan);

    /** User cabs of the connected unit (0 when it has none or is not of this family). */
    int userCabCapacity() const;
    /** "II-", "IIXL-" or "IIXLPlus-". */
    juce::String backupPrefix() const;

    // ---- State, for the main dialog and tests ----
    const HalvexIIBackupOptions& getBackupOptions() const noexcept { return backupOptions; }
    HalvexIIBackupChooser* getChooser (bool xl) const noexcept { return xl ? backupDialogXL.get() : backupDialogII.get(); }
    const juce::StringArray& getCabBankNames() const noexcept { return cabBankNames; }
    const CabDestination& getCabDestination() const noexcept { return cabDestination; }
    void setCabDestination (const CabDestination& d) noexcept { cabDestination = d; }

    const juce::StringArray presetBankNamesII, presetBankNamesXL, cabSlotBankNames;

private:
    bool firmwareAtLeast (int major, int minor) const noexcept;

    BackupDialogFactory backupDialogFactory;
    juce::StringArray cabBankNames;
    CabDestination cabDestination;
    std::unique_ptr<HalvexIIBackupChooser> backupDialogII, backupDialogXL;
    HalvexIIBackupOptions backupOptions;
};
} // namespace dexlin
