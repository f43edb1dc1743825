/*
 * Sorts a SysEx file into one of its kinds by counting the messages of each function id, turns it
 * into a transmit plan that fits that kind, builds backup requests one step at a time, and names
 * presets and cabs for the backup dialog. identifyFile sets fileKind, and prepareTransmit switches
 * on it, so the same data must be identified before it is prepared. beginBackup queues the chosen
 * steps in a fixed order, and each call to nextBackupRequest takes the front one. The bank-set
 * steps keep stepIndex across calls and end only after sixteen banks.
 */
#include <devices/KT4Device.h>

#include <devices/FamilyFiles.h>
#include <devices/PresetRewrites.h>

#include <comm/protocol/AnswerNaming.h>
#include <comm/protocol/ModelNames.h>
#include <comm/protocol/SysExBuilders.h>
#include <comm/syx/BlobUtils.h>
#include <comm/syx/CabIrFiles.h>
#include <comm/syx/CommonUtils.h>

#include <set>
#include <utility>

namespace dexlin
{
namespace
{
constexpr int presetsPerBank = 8;
constexpr int presetBanks = 64;
constexpr int cabsPerBank = 128;
// Four cab banks of 128 give 512 user slots, the same four banks that cabBankNames lists.
constexpr int userCabSlots = 512;
constexpr int scratchpads = 4;
constexpr int banksPerSet = 16;
// A factory file holds banks 1 to 16 and bank 64, whole.
constexpr int factoryBanks = 16;
// Sixteen banks plus bank 64 hold (16 + 1) * 8 = 136 presets.
constexpr int factoryPresets = (factoryBanks + 1) * presetsPerBank;

// Index 0 is "Bank 1", so the index a dialog returns is the zero-based bank that is written into
// headers.
juce::StringArray numberedBanks()
{
    juce::StringArray names;
    for (int i = 1; i <= presetBanks; ++i)
        names.add ("Bank " + juce::String (i));
    return names;
}

// Only the delay is set here, 10000 ms; the other needs keep their defaults.
DeviceNeeds kt4Needs()
{
    DeviceNeeds needs;
    needs.postTransferDelayMs = 10000;
    return needs;
}
} // namespace

KT4Device::KT4Device()
    : DeviceWithBackupChooser (kt4Needs()),
      presetBankNames (numberedBanks()),
      cabBankNames ({ "Bank A (Cabs 001-128)", "Bank B (Cabs 129-256)", "Bank C (Cabs 257-384)", "Bank D (Cabs 385-512)" }),
      cabSlotBankNames ({ "User" })
{
    // The family's port entry is added once, and only when no registered model already covers the
    // family id.
    if (! acceptsModel (familyModelId))
        addModel (familyfiles::portModelEntry (familyModelId, modelName (familyModelId), "KT4 MIDI", true));

    // These are the function ids that splitAndCount tallies, so that countOfFunction can report
    // them during classification.
    for (uint8_t f : { 0x77, 0x7A, 0x7D, 0x61, 0x46 })
        registerFunctionId (f);
}

KT4Device::~KT4Device() = default;

void KT4Device::buildTransferModeMessage (bool starting, juce::MidiMessage& out)
{
    // The switch message is framed with the frame model for as long as scoped lives.
    const ScopedModelId scoped (frameModel());
    // Argument 0 enters transfer mode and 1 leaves it; if the build fails, out becomes the empty
    // message.
    if (! buildModeSwitch (out, starting ? 0 : 1))
    {
        const auto none = noMessage();
        out = none;
    }
}

// ---- Classification ----

int KT4Device::identifyFile (const juce::MemoryBlock& data, juce::String& errorText)
{
    // If the file does not start cleanly, it is read again past the stray bytes that come before
    // its first message.
    if (! startIdentifying (data, errorText))
        return identifyBehindStrayBytes (data, errorText);

    const auto fileModel = familyfiles::fileModelOf (data);
    splitAndCount (data);

    const auto n7A = countOfFunction (0x7A);
    const auto n77 = countOfFunction (0x77);
    // Single cabs and cab banks are rebuilt for this device before sending, so their own model is
    // not checked; an editor-only refusal also skips the check.
    bool modelChecked = true;

    if (refuseEditorOnlyFile (errorText))
        modelChecked = false;
    else if (n7A == 1)
    {
        fileKind = FileKind::Cab;
        modelChecked = false;
    }
    else if (n7A >= 2 && n7A <= cabsPerBank)
    {
        fileKind = FileKind::CabBank;
        modelChecked = false;
    }
    else if (n7A > cabsPerBank)
        // Sent as it stands, so its messages must carry this model's id: the sender cuts
        // the file at this model's header and would find nothing in another model's file.
        fileKind = FileKind::AllCabBanks;
    else if (countOfFunction (0x61) > 0)
        fileKind = FileKind::SystemBackup;
    else if (countOfFunction (0x7D) > 0)
        fileKind = FileKind::Firmware;
    else if (n77 == 1)
        fileKind = FileKind::Preset;
    else if (n77 == presetsPerBank)
        fileKind = FileKind::PresetBank;
    else if (n77 == factoryPresets && holdsFactoryPlaces (data))
        fileKind = FileKind::FactoryPresetBanks;
    else if (n77 > 128)
        fileKind = FileKind::AllPresetBanks;
    else if (! partialBankOf (data).empty())
        fileKind = FileKind::PresetBank;

    // The wrong-model refusal and the check for a whole file both run on the kind chosen above.
    if (modelChecked && ! acceptsModel (fileModel))
        refuseModel (fileModel, errorText);
    refuseUnlessWhole (data, errorText);
    return (int) fileKind;
}

// ---- Sending ----

bool KT4Device::retargetCabBank (const juce::MemoryBlock& file, int bank, TransmitPlan& plan)
{
    // Cab piece i of the file goes to user slot bank * 128 + i; for example, bank B (index 1) and
    // piece 5 give slot 133.
    return familyfiles::rebuildCabBank (file, 0x7A, [&] (const juce::MemoryBlock& piece, int i, juce::MemoryBlock& built) {
        return convertCabIrForSlot (piece, 2, (uint16_t) (bank * cabsPerBank + i), firmwareReply, knownStatusReply(), built);
    }, plan.data, getModelName(), sendNote);
}

bool KT4Device::prepareTransmit (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan)
{
    // A plan that is held back for an unanswered query returns false before any message is built.
    resetPlan (plan);
    plan.firstMessageExpectsReply = false;
    if (holdUntilAnswered())
        return false;
    buildTransferModeMessage (true, plan.preMessage);

    const auto takeFile = [&] { copyBlock (plan.data, data); };
    int chosen = -1;

    switch (fileKind)
    {
        case FileKind::Preset:
            takeFile();
            // A single preset is always aimed at the edit buffer rather than at a stored place.
            return aimAtEditBuffer (plan);

        case FileKind::PresetBank:
            // A file that names only some places of a bank takes the partial path, which keeps
            // each preset's index in its bank.
            if (const auto places = partialBankOf (data); ! places.empty())
                return preparePartialBank (fileName, data, places, plan);
            if (! confirmPresetOverwrite (fileName, presetsPerBank, true, presetBankNames, chosen))
                return false;
            takeFile();
            // Each preset k is renumbered to the chosen bank at index k. The choice is clamped to
            // 0..63, so an unset -1 becomes bank 0.
            renumberPresetHeaders (plan.data, modelId, [bank = juce::jlimit (0, presetBanks - 1, chosen)] (int k) {
                PresetHeader h;
                h.bank = (uint16_t) bank;
                h.preset = (uint16_t) k;
                h.wordCount = 0;
                return h;
            });
            return true;

        case FileKind::AllPresetBanks:
            // A cut backup goes as it stands, each preset to the place its header names.
            if (! confirmAllPresetBanks (fileName, presetBanks * presetsPerBank))
                return false;
            takeFile();
            return true;

        case FileKind::FactoryPresetBanks:
            // No list of banks is offered, because a factory file has fixed places.
            if (! confirmOverwrite (fileName, "banks 1 through 16 and bank 64", {}, chosen))
                return false;
            takeFile();
            return true;

        case FileKind::Cab:
            if (isEmptyCabIr (data))
            {
                // Nothing to send: the device is not switched into its transfer mode for it.
                // Copied, not moved, over the switch: the framework's message leaks the data
                // it holds when another is moved over it.
                const auto none = noMessage();
                plan.preMessage = none;
                sendNote = familyfiles::emptyCabNote();
                return true;
            }
            // Only the answer 1 continues; any other answer cancels the send.
            if (confirmCabTransmit (modelId, fileName, scratchpads, cabSlotBankNames, userCabSlots, cabDestination) != 1)
                return false;
            // A user slot number is moved down by one and a scratchpad number is sent as it is;
            // both are clamped at 0. The second argument picks the kind of slot: 2 for a user
            // slot, 1 for a scratchpad.
            if (cabDestination.userSlot)
                convertCabIrForSlot (data, 2, (uint16_t) juce::jmax (0, cabDestination.slot - 1), firmwareReply,
                                     knownStatusReply(), plan.data);
            else
                convertCabIrForSlot (data, 1, (uint16_t) juce::jmax (0, cabDestination.slot), firmwareReply, knownStatusReply(),
                                     plan.data);
            return true;

        case FileKind::CabBank:
            if (! confirmOverwrite (fileName, juce::String (countOfFunction (0x7A)) + " cabs", cabBankNames, chosen))
                return false;
            // The chosen bank is clamped to 0..3; the result of the rebuild is not checked, and
            // the send still goes ahead.
            retargetCabBank (data, juce::jlimit (0, cabBankNames.size() - 1, chosen), plan);
            return true;

        case FileKind::AllCabBanks:
            takeFile();
            return true;

        case FileKind::SystemBackup:
            if (! confirmSystemRestore (fileName))
                return false;
            takeFile();
            return true;

        case FileKind::Firmware:
            // Firmware is framed with the frame model, not with the model that the file names.
            planFirmware (data, frameModel(), plan);
            return true;

        default: return false;
    }
}

// ---- Part of a bank, and a cut file of all banks ----

namespace
{
// A KT4 header names a bank of eight and a preset in it, as a bank backup answers them.
bool readKT4Place (const PresetHeader& h, BankPlace& place)
{
    // Banks 64 and above and presets 8 and above are refused, so the header belongs to no KT4
    // place.
    if (h.bank >= presetBanks || h.preset >= presetsPerBank)
        return false;
    place = { h.bank, h.preset };
    return true;
}
} // namespace

std::vector<BankPlace> KT4Device::partialBankOf (const juce::MemoryBlock& data)
{
    return partialBankPlaces (data, presetsPerBank, readKT4Place);
}

bool KT4Device::holdsFactoryPlaces (const juce::MemoryBlock& data)
{
    // The count alone is no sign: the first 136 presets of a cut backup of all banks (banks
    // 1 to 17) are as many, and sent as a factory file the warning would name bank 64,
    // which they do not touch, and hide bank 17, which they overwrite.
    std::vector<BankPlace> places;
    // Every header must read as a place, and there must be exactly 136 of them.
    if (! readPresetPlaces (data, readKT4Place, places) || (int) places.size() != factoryPresets)
        return false;
    std::set<std::pair<int, int>> named;
    for (const auto& place : places)
        if ((place.bank >= factoryBanks && place.bank != presetBanks - 1) || ! named.insert ({ place.bank, place.index }).second)
            return false;
    return true;
}

bool KT4Device::preparePartialBank (const juce::String& fileName, const juce::MemoryBlock& data,
                                    const std::vector<BankPlace>& places, TransmitPlan& plan)
{
    int chosen = -1;
    // The count shown is the number of presets the file holds, and false marks the bank as partial
    // rather than whole.
    if (! confirmPresetOverwrite (fileName, (int) places.size(), false, presetBankNames, chosen))
        return false;
    copyBlock (plan.data, data);
    // The headers are found as they were read: by the file's own model, which the model
    // check has made this family's.
    return rewritePartialBank (plan.data, familyfiles::fileModelOf (data), places,
                               [bank = juce::jlimit (0, presetBanks - 1, chosen)] (const BankPlace& place) {
                                   PresetHeader h;
                                   h.bank = (uint16_t) bank;
                                   h.preset = (uint16_t) place.index;
                                   h.wordCount = 0;
                                   return h;
                               });
}

// ---- Backup ----

void KT4Device::beginBackup()
{
    // Each option that is set queues its step, in the order listed, so the system settings are
    // requested first.
    if (! startBackupFromChooser())
        return;
    const auto& o = backupOptions;
    queueBackupSteps ({
        { o.systemSettings, stepSystem },       { o.allUserCabBanks, stepAllUserCabBanks },
        { o.allPresetBanks, stepAllPresetBanks }, { o.bankSet1, stepBankSet1 },
        { o.bankSet2, stepBankSet1 + 1 },       { o.bankSet3, stepBankSet1 + 2 },
        { o.bankSet4, stepBankSet1 + 3 },       { o.singlePresetBank, stepPresetBank },
        { o.singleUserCabBank, stepUserCabBank }, { o.singlePreset, stepPreset },
        { o.singleUserCab, stepUserCab },       { o.editBuffer, stepEditBuffer },
    });
}

std::unique_ptr<SysExRequest> KT4Device::nextBackupRequest (juce::String& itemPrefix, juce::String& fileName,
                                                            juce::String& description, double& progress, bool& stepDone)
{
    // The draft is built before the empty check so that an empty queue still leaves the output
    // arguments set by the draft.
    BackupRequestDraft draft (itemPrefix, fileName, description, progress, stepDone, frameModel(), requestTimeoutMs, [this] { finishBackupStep(); });
    if (backupSteps.empty())
        return nullptr;

    const juce::String prefix ("KT4-");
    const auto code = backupSteps.front();
    const auto named = [&] (const juce::String& suffix) { return backupFileName (prefix, suffix); };
    // A bank's file and description carry its number as the device shows it, from 1.
    const auto nameBank = [&] (const juce::String& fileStem, const juce::String& text, int index) {
        fileName = named (fileStem + juce::String (index + 1));
        description = text + juce::String (index + 1);
    };
    const auto nameItem = [&] (const juce::String& text) {
        itemPrefix = prefix;
        description = text;
    };
    auto& request = *draft.request;
    const auto& o = backupOptions;

    switch (code)
    {
        case stepSystem: draft.systemDump (named ("-system"), "System"); break;
        case stepAllUserCabBanks:
            draft.built = buildCabBankRequest (request, 127);
            fileName = named ("-All-Cab-Banks");
            description = "Cab Banks";
            draft.endStep();
            break;
        case stepAllPresetBanks: draft.allPresetBanks (named ("-All-Preset-Banks")); break;
        case stepBankSet1:
        case stepBankSet1 + 1:
        case stepBankSet1 + 2:
        case stepBankSet1 + 3:
        {
            // For example, the third set (code stepBankSet1 + 2) at stepIndex 5 asks for bank 2 *
            // 16 + 5 = 37, which is named "-preset-bank-38".
            const auto bank = (code - stepBankSet1) * banksPerSet + stepIndex;
            draft.built = buildPresetBankRequest (request, (uint32_t) bank);
            nameBank ("-preset-bank-", "Preset Bank ", bank);
            ++stepIndex;
            // Progress rises by 1/16 for each bank of the set.
            progress = stepIndex * 0.0625;
            if (stepIndex >= banksPerSet)
                draft.endStep();
            break;
        }
        // An index the device cannot hold would silently ask for another bank, preset or cab.
        case stepPresetBank:
            // The range check comes first, so an index that is out of range builds nothing and the
            // step still ends.
            draft.built = o.presetBankIndex >= 0 && o.presetBankIndex < presetBanks
                          && buildPresetBankRequest (request, (uint32_t) o.presetBankIndex);
            nameBank ("-preset-bank-", "Preset Bank ", o.presetBankIndex);
            draft.endStep();
            break;
        case stepUserCabBank:
            // Only the four cab banks, 0 to 3, are accepted.
            draft.built = o.userCabBankIndex >= 0 && o.userCabBankIndex < 4
                          && buildCabBankRequest (request, (uint8_t) o.userCabBankIndex);
            nameBank ("-cab-bank-", "Cab Bank ", o.userCabBankIndex);
            draft.endStep();
            break;
        case stepPreset:
            draft.built = o.presetIndex >= 0 && o.presetIndex < presetBanks * presetsPerBank
                          && buildPresetRequest (request, { (uint32_t) (o.presetIndex / 128), (uint32_t) (o.presetIndex % 128), 0 });
            nameItem ("Preset");
            draft.endStep();
            break;
        case stepUserCab:
            // A slot must lie in 0..511 before a cab request is built.
            draft.built = o.userCabSlot >= 0 && o.userCabSlot < userCabSlots && buildCabRequest (request, (uint32_t) o.userCabSlot);
            nameItem ("User Cab");
            draft.endStep();
            break;
        case stepEditBuffer: draft.editBuffer (prefix); break;
        default:
            // An unknown step builds nothing but is still ended, so the queue moves on to the next
            // step.
            draft.built = false;
            draft.endStep();
            break;
    }
    return draft.finish();
}

// ---- Places, as the backup dialog shows them ----

juce::String KT4Device::describeNamedPlace (const juce::MidiMessage& header) const
{
    // A preset header that names bank 127 is shown as the edit buffer.
    constexpr int editBufferBank = 127;
    NamedPlace place;
    if (readNamedPlace (header, place))
    {
        if (place.kind == NamedPlace::Kind::preset && place.bank == editBufferBank)
            return "the edit buffer";
        // The places shown count from 1; for example, bank 0 and preset 2 read "Preset Bank 1,
        // preset 3".
        if (place.kind == NamedPlace::Kind::preset && place.bank < presetBanks && place.number < presetsPerBank)
            return "Preset Bank " + juce::String (place.bank + 1) + ", preset " + juce::String (place.number + 1);
        if (place.kind == NamedPlace::Kind::cab && place.number < userCabSlots)
            return "Cab Bank " + juce::String (place.number / cabsPerBank + 1) + ", user cab " + juce::String (place.number + 1);
    }
    // A header that does not read as a known KT4 place is described by the base class.
    return dxDevice::describeNamedPlace (header);
}
} // namespace dexlin
