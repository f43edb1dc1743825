/*
 * Implements the device for the two PL6 models. It classifies a SysEx file by counting messages of
 * each registered function id, plans the file's transmission according to the kind it found, and
 * drives a backup one request at a time. identifyFile sets the fileKind member that
 * prepareTransmit switches on, so a file must be identified before it is prepared. Preset data is
 * retargeted to the connected model, and its headers are renumbered to a bank the user picks. A
 * run of two to seven presets from one bank counts as a partial bank and keeps each preset's
 * position within the chosen bank.
 */
#include <devices/PL6Device.h>

#include <devices/FamilyFiles.h>
#include <devices/PresetRewrites.h>

#include <comm/protocol/AnswerNaming.h>
#include <comm/protocol/ModelNames.h>
#include <comm/protocol/SysExBuilders.h>
#include <comm/syx/BlobUtils.h>

namespace dexlin
{
namespace
{
// Eight presets make a bank, and sixteen banks make the 128 stored presets. File kinds, bank
// choice and renumbering all derive from these two numbers.
constexpr int presetsPerBank = 8;
constexpr int presetBanks = 16;

// Maps 0 to "A", 1 to "B" and so on, with no range check of its own.
juce::String letterOf (int index) { return juce::String::charToString ((juce::juce_wchar) ('A' + index)); }

// Names offered when the user picks a target bank, "Bank A" through "Bank P".
juce::StringArray letteredBanks()
{
    juce::StringArray names;
    for (int i = 0; i < presetBanks; ++i)
        names.add ("Bank " + letterOf (i));
    return names;
}

// Needs handed to the base class: no status query, and a post-transfer delay of 10000 ms.
DeviceNeeds pl6Needs()
{
    DeviceNeeds needs;
    needs.statusQuery = false;
    needs.postTransferDelayMs = 10000;
    return needs;
}
} // namespace

// Builds prefix, letter and suffix for indices 0 to 15; for example, 2 with prefix "-" gives "-C".
// Any larger index returns false and leaves letter untouched.
bool formatBankLetter (uint16_t index, const juce::String& prefix, const juce::String& suffix, juce::String& letter)
{
    if (index > 15)
        return false;
    letter = prefix + letterOf (index) + suffix;
    return true;
}

// Each PL6 model is added only if the base does not already accept it. The function ids whose
// counts the classifier reads are registered.
PL6Device::PL6Device() : DeviceWithBackupChooser (pl6Needs()), presetBankNames (letteredBanks())
{
    for (uint8_t id : { pl6ModelId, pl6MkIIModelId })
        if (! acceptsModel (id))
            addModel (familyfiles::portModelEntry (id, modelName (id), "PL6 MIDI", true));

    // identifyFile tests the counts of 0x77 preset headers, 0x7A cabinet IRs, 0x61 system data and
    // 0x7D firmware.
    for (uint8_t f : { 0x77, 0x7A, 0x7D, 0x61, 0x46 })
        registerFunctionId (f);
}

PL6Device::~PL6Device() = default;

// Returns an empty prefix when the connected model is neither PL6 id.
juce::String PL6Device::backupPrefix() const
{
    return modelId == pl6ModelId ? "PL6-" : modelId == pl6MkIIModelId ? "PL6Mk2-" : "";
}

// ---- Classification ----

int PL6Device::identifyFile (const juce::MemoryBlock& data, juce::String& errorText)
{
    // A file that does not start cleanly is retried past any leading stray bytes instead of being
    // refused outright.
    if (! startIdentifying (data, errorText))
        return identifyBehindStrayBytes (data, errorText);

    // A file for either accepted model passes here. Only firmware must match the connected model
    // exactly.
    const auto fileModel = familyfiles::fileModelOf (data);
    if (! acceptsModel (fileModel))
    {
        refuseModel (fileModel, errorText);
        return (int) fileKind;
    }

    // The tests below run in priority order. Editor-only files and cabinet IRs are refused first,
    // system data outranks everything else, and firmware outranks presets.
    splitAndCount (data);
    const auto n77 = countOfFunction (0x77);

    // Header counts then decide the kind: 1 is a preset, 8 is a bank, and more than 8 is all
    // banks. Any other count is a bank only if the headers form a partial bank, for example three
    // headers naming presets 16, 17 and 18.
    if (refuseEditorOnlyFile (errorText))
        ;
    else if (countOfFunction (0x7A) > 0)
        refuseBeforeDamage (errorText,
                            "The selected file contains one or more Cabinet IRs which are not supported by " + getModelName() + ".");
    else if (countOfFunction (0x61) > 0)
        fileKind = FileKind::SystemBackup;
    else if (countOfFunction (0x7D) > 0)
    {
        // Firmware for the other accepted model is refused, even though its presets would be
        // taken.
        if (fileModel == modelId)
            fileKind = FileKind::Firmware;
        else
            refuseModel (fileModel, errorText, "a");
    }
    else if (n77 == 1)
        fileKind = FileKind::Preset;
    else if (n77 == presetsPerBank)
        fileKind = FileKind::PresetBank;
    else if (n77 > presetsPerBank)
        fileKind = FileKind::AllPresetBanks;
    else if (! partialBankOf (data).empty())
        fileKind = FileKind::PresetBank;
    // Called after every branch, refusals included, so it sees whichever kind was just decided.
    refuseUnlessWhole (data, errorText);
    return (int) fileKind;
}

// ---- Sending ----

void PL6Device::takeRetargeted (const juce::MemoryBlock& data, TransmitPlan& plan) const
{
    // Clears the plan's data first, so no bytes of an earlier plan survive whatever retargetModel
    // writes.
    plan.data.reset();
    retargetModel (data, frameModel(), plan.data);
}

bool PL6Device::prepareTransmit (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan)
{
    resetPlan (plan);
    // No PL6 plan waits for a reply to its first message.
    plan.firstMessageExpectsReply = false;

    // The user's bank choice, clamped to 0-15 before use.
    int chosen = -1;

    switch (fileKind)
    {
        case FileKind::Preset:
            takeRetargeted (data, plan);
            // A single preset is sent to the edit buffer, not to a stored slot.
            return aimAtEditBuffer (plan);

        case FileKind::PresetBank:
            // A file with exactly eight headers never passes partialBankOf, which needs two to
            // seven. Only files from identifyFile's last branch take this path.
            if (const auto places = partialBankOf (data); ! places.empty())
                return preparePartialBank (fileName, data, places, plan);
            if (! confirmPresetOverwrite (fileName, presetsPerBank, true, presetBankNames, chosen))
                return false;
            takeRetargeted (data, plan);
            // The k-th header becomes preset first+k in bank 0. For example, choosing bank 2 (C)
            // gives first 16, so the eight headers become presets 16 to 23.
            renumberPresetHeaders (plan.data, frameModel(),
                                   [first = juce::jlimit (0, presetBanks - 1, chosen) * presetsPerBank] (int k) {
                                       PresetHeader h;
                                       h.bank = 0;
                                       h.preset = (uint16_t) (first + k);
                                       h.wordCount = 0;
                                       return h;
                                   });
            return true;

        case FileKind::AllPresetBanks:
            // All 128 presets are sent with their own numbers. Nothing is renumbered.
            if (! confirmAllPresetBanks (fileName, presetBanks * presetsPerBank))
                return false;
            takeRetargeted (data, plan);
            return true;

        case FileKind::SystemBackup:
            if (! confirmSystemRestore (fileName))
                return false;
            // A system file of the other PL6 model is taken as presets are: the sender only
            // finds messages that carry the connected model's id.
            takeRetargeted (data, plan);
            plan.replyTimeouts.push_back ({ 0, systemRestoreTimeoutMs });
            return true;

        case FileKind::Firmware:
            // Firmware is planned from the file's own bytes, not from a retargeted copy.
            planFirmware (data, frameModel(), plan);
            return true;

        default: return false;
    }
}

// ---- Part of a bank, and a cut file of all banks ----

std::vector<BankPlace> PL6Device::partialBankOf (const juce::MemoryBlock& data)
{
    // A PL6 header names bank 0 and the preset 0-127, in banks of eight.
    return partialBankPlaces (data, presetsPerBank, [] (const PresetHeader& h, BankPlace& place) {
        // Any header outside bank 0 or past preset 127 voids the whole partial bank. Preset 21
        // maps to bank 2, index 5.
        if (h.bank != 0 || h.preset >= presetBanks * presetsPerBank)
            return false;
        place = { h.preset / presetsPerBank, h.preset % presetsPerBank };
        return true;
    });
}

// Unlike a full bank, each preset keeps its position. A file holding presets 17 and 19, sent to
// bank A, lands in presets 1 and 3.
bool PL6Device::preparePartialBank (const juce::String& fileName, const juce::MemoryBlock& data,
                                    const std::vector<BankPlace>& places, TransmitPlan& plan)
{
    int chosen = -1;
    if (! confirmPresetOverwrite (fileName, (int) places.size(), false, presetBankNames, chosen))
        return false;
    takeRetargeted (data, plan);
    // On a count mismatch, rewritePartialBank empties plan.data and returns false.
    return rewritePartialBank (plan.data, frameModel(), places,
                               [first = juce::jlimit (0, presetBanks - 1, chosen) * presetsPerBank] (const BankPlace& place) {
                                   PresetHeader h;
                                   h.bank = 0;
                                   h.preset = (uint16_t) (first + place.index);
                                   h.wordCount = 0;
                                   return h;
                               });
}

// ---- Backup ----

void PL6Device::beginBackup()
{
    // When startBackupFromChooser returns false, nothing is queued.
    if (! startBackupFromChooser())
        return;
    const auto& o = backupOptions;
    // Each pair ties one chosen backup option to its step code, in this order.
    queueBackupSteps ({ { o.systemSettings, stepSystem },
                        { o.allPresetBanks, stepAllPresetBanks },
                        { o.singlePresetBank, stepPresetBank },
                        { o.singlePreset, stepPreset },
                        { o.editBuffer, stepEditBuffer } });
}

std::unique_ptr<SysExRequest> PL6Device::nextBackupRequest (juce::String& itemPrefix, juce::String& fileName,
                                                            juce::String& description, double& progress, bool& stepDone)
{
    // The draft fills the reference parameters and carries finishBackupStep as its callback.
    // draft.finish() hands back the request.
    BackupRequestDraft draft (itemPrefix, fileName, description, progress, stepDone, frameModel(), requestTimeoutMs,
                              [this] { finishBackupStep(); });
    // An empty step queue ends the backup with no request.
    if (backupSteps.empty())
        return nullptr;

    const auto prefix = backupPrefix();
    const auto code = backupSteps.front();
    const auto named = [&] (const juce::String& suffix) { return backupFileName (prefix, suffix); };
    const auto& o = backupOptions;

    // Every step is one request.
    switch (code)
    {
        case stepSystem: draft.systemDump (named ("-system"), "System"); return draft.finish();
        case stepAllPresetBanks: draft.allPresetBanks (named ("-All-Banks")); return draft.finish();
        case stepEditBuffer: draft.editBuffer (prefix); return draft.finish();
        case stepPresetBank:
        {
            juce::String letter;
            // An index the device cannot hold would silently ask for another bank.
            draft.built = o.presetBankIndex >= 0 && o.presetBankIndex < presetBanks
                          && buildPresetBankRequest (*draft.request, (uint32_t) o.presetBankIndex);
            // Index 3 names the file "...-bank-D". An index that formatBankLetter refuses gives
            // "-unknown-bank".
            if (o.presetBankIndex >= 0 && formatBankLetter ((uint16_t) o.presetBankIndex, {}, {}, letter))
                fileName = named ("-bank-" + letter);
            else
                fileName = named ("-unknown-bank");
            description = "Preset Bank " + juce::String::charToString ((juce::juce_wchar) ('A' + o.presetBankIndex));
            break;
        }
        case stepPreset:
            // A preset index from 0 to 127 is asked for as bank 0 and that preset, matching how
            // headers number presets.
            draft.built = o.presetIndex >= 0 && o.presetIndex < presetBanks * presetsPerBank
                          && buildPresetRequest (*draft.request, { 0, (uint32_t) o.presetIndex, 0 });
            itemPrefix = prefix;
            description = "Preset";
            break;
        default: draft.built = false; break;
    }
    // The bank and preset steps do not finish in their case, so endStep runs here before the
    // request is returned.
    draft.endStep();
    return draft.finish();
}

// ---- Places, as the backup dialog shows them ----

juce::String PL6Device::describeNamedPlace (const juce::MidiMessage& header) const
{
    // The unit names its 128 presets through bank 0, eight to a bank letter.
    constexpr int editBufferBank = 127, presets = 128, perBank = 8;
    // Only preset places are described here. Anything else falls through to the base description.
    NamedPlace place;
    if (readNamedPlace (header, place) && place.kind == NamedPlace::Kind::preset)
    {
        if (place.bank == editBufferBank)
            return "the edit buffer";
        if (place.bank == 0 && place.number < presets)
        {
            // Preset 21 gives letter 'A' + 2 = C and number 21 % 8 + 1 = 6, so it reads "Preset
            // Bank C, preset C6".
            const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + place.number / perBank));
            return "Preset Bank " + letter + ", preset " + letter + juce::String (place.number % perBank + 1);
        }
    }
    return dxDevice::describeNamedPlace (header);
}
} // namespace dexlin
