#include <devices/HalvexIIIGenerationDevice.h>

#include <devices/DeviceAlerts.h>
#include <devices/DisplayOffsetReply.h>
#include <devices/FamilyFiles.h>
#include <devices/PresetRewrites.h>

#include <comm/protocol/AnswerNaming.h>
#include <comm/protocol/SysExBuilders.h>
#include <comm/syx/BlobUtils.h>
#include <comm/syx/CommonUtils.h>
#include <comm/syx/SysExMessageList.h>

#include <algorithm>

namespace dexlin
{
using namespace familyfiles;

HalvexIIIGenerationDevice::HalvexIIIGenerationDevice (Traits familyTraits)
    : MakerFamilyDevice (familyTraits.listsSerialPorts, 0), traits (std::move (familyTraits))
{
    addModel (portModelEntry (traits.model, traits.name, traits.name, false));
    // The generation's images end with the message whose answer a send waits long for;
    // between the start and that message come only the image's own data messages.
    firmwareImage = { 0x7D, 0x7F, 0x7E };
    auxFirmwareImage = { 0x6D, 0x6F, 0x6E };
    velmixImage = { 0x5D, 0x5F, 0x5E };
    for (auto f : traits.functions)
        registerFunctionId (f);
}

HalvexIIIGenerationDevice::~HalvexIIIGenerationDevice() = default;

juce::String HalvexIIIGenerationDevice::overwriteText (int count, const juce::String& noun) const
{
    return overwriteWarning() + juce::String (count) + " " + noun + " in your " + getModelName() + ".";
}

bool HalvexIIIGenerationDevice::learnDisplayOffset (SysExRequest* request, SysExBlockTransfer& transfer, int parameter)
{
    int offset = 0;
    if (! readDisplayOffsetReply (request, transfer, parameter, offset))
        return false;
    presetNumberOffset = offset;
    return true;
}

// ---- Classification ----

int HalvexIIIGenerationDevice::classifyFile (const juce::MemoryBlock& data, juce::String& errorText)
{
    if (! beginClassifying (data, errorText))
        return (int) fileKind;
    const auto shown = shownModelName();
    const auto found = kindsIn (data);

    // A file refused for more than one reason gets the first that holds, in this order:
    // another model, damage, what the unit cannot take, two kinds. Standard and
    // high-resolution IRs together have a text of their own, whatever else is there.
    if (const auto both = refusalOfBothIrKinds(); both.isNotEmpty())
        return refuseBeforeDamage (errorText, both);

    const auto fileModel = bytesOf (data)[4];
    if (! acceptsModel (fileModel) && modelTested (found, shown))
        return refuseWrongModel (errorText, fileModel, shown);

    damageJudged = true;
    if (refuseIfNotWhole (data, errorText))
        return (int) fileKind;

    if (const auto refusal = refusalOfWhatCannotBeTaken (found, shown); refusal.isNotEmpty())
        return refuseFile (errorText, refusal);

    // Each kind goes its own way (a warning of its own, a dialog or none, headers rewritten
    // or not, the long wait for an image's end): a file sent as one kind would carry the
    // other's messages under the wrong warning, drop them, or write them where their own
    // headers name. A file holds one kind, or it is refused.
    if (found.size() > 1)
        return refuseFile (errorText, refusalOfMixedKinds (data, found));
    const auto kind = found.empty() ? FileKind::None : found.front().kind;

    const auto count = [this] (uint8_t function) { return juce::jmax (0, countOfFunction (function)); };
    if (kind == FileKind::Cab)
    {
        // Parts of IRs without a header were refused as damage.
        const auto irs = count (0x7A) + count (0x5A);
        fileKind = irs == 1 ? FileKind::Cab : irs > 1 ? FileKind::CabBank : FileKind::None;
    }
    else if (kind == FileKind::Preset)
    {
        const auto n77 = count (0x77);
        fileKind = n77 == 1 ? FileKind::Preset
                 : n77 > presetsPerBank ? FileKind::AllPresetBanks
                 : n77 > 1 ? FileKind::PresetBank
                           : FileKind::None;
    }
    else if (kind == FileKind::Firmware)
        // Either image makes a firmware file, which identifyFile then reads image by image.
        fileKind = holdsImageMessage (data, firmwareImage) ? FileKind::Firmware : FileKind::AuxFirmware;
    else
        fileKind = kind;
    return (int) fileKind;
}

bool HalvexIIIGenerationDevice::modelTested (const std::vector<KindFound>& found, const juce::String& shown) const
{
    if (found.empty())
        return true;
    return std::any_of (found.begin(), found.end(), [&] (const KindFound& f) {
        if (f.notTaken >= 0)
            return ! traits.kindsNotTaken[(size_t) f.notTaken].cabIr;
        // Cab files are rebuilt for this model, whatever model made them; a kind the
        // connected unit refuses by its firmware is refused for that alone.
        if (f.kind == FileKind::Cab || (f.kind == FileKind::FootControllerData && traits.footControllerDataOfAnyModel))
            return false;
        return f.kind != FileKind::VelmixFile || refusalFor (f.kind, shown).isEmpty();
    });
}

std::pair<int, juce::String> HalvexIIIGenerationDevice::presetRoom() const
{
    return { presetBankChoices().size() * presetsPerBank, shownModelName() };
}

juce::String HalvexIIIGenerationDevice::refusalOfWhatCannotBeTaken (const std::vector<KindFound>& found,
                                                                    const juce::String& shown) const
{
    const auto cannotBeImported = ": this file can not be imported, and nothing will be sent to the " + getModelName() + ".";

    // Kinds the family does not take at all, each where it begins in the file.
    juce::StringArray notTaken;
    for (const auto& f : found)
        if (f.notTaken >= 0)
        {
            const auto& k = traits.kindsNotTaken[(size_t) f.notTaken];
            notTaken.add (juce::String (f.headers > 1 ? k.many : k.one)
                          + (f.firstMessage > 1 ? " (from message " + juce::String (f.firstMessage) + ")" : juce::String()));
        }
    if (! notTaken.isEmpty())
        return "The selected file contains " + notTaken.joinIntoString (" and ") + ", which the " + getModelName()
               + " does not take" + cannotBeImported;

    const auto count = [this] (uint8_t function) { return juce::jmax (0, countOfFunction (function)); };
    for (const auto& f : found)
    {
        if (const auto refusal = refusalFor (f.kind, shown); refusal.isNotEmpty())
            return refusal;
        if (f.kind == FileKind::Cab && count (0x7A) > maxCabBankIrs)
            return "The " + shown + " does not support Cab bank files with more than " + juce::String (maxCabBankIrs) + " "
                   + traits.cabNoun + ".";
        if (f.kind == FileKind::Preset)
        {
            // Sent as all banks, the presets past the unit's last would be addressed to
            // banks it does not have.
            const auto [room, unit] = presetRoom();
            if (const auto presets = count (0x77); room > 0 && presets > room)
                return "The selected file holds " + juce::String (presets) + " presets, but the " + unit + " has room for "
                       + juce::String (room) + cannotBeImported;
        }
    }
    return {};
}

std::vector<HalvexIIIGenerationDevice::KindFound> HalvexIIIGenerationDevice::kindsIn (const juce::MemoryBlock& data) const
{
    // The messages as the sender cuts them, at the header of the file's own model, so the
    // numbers are those the file check's boxes give.
    std::vector<KindFound> found;
    SysExMessageList list;
    const auto* b = bytesOf (data);
    if (data.getSize() < 6 || ! list.load (data.getData(), data.getSize(), b[4]))
        return found;
    const auto note = [&found] (FileKind kind, int notTaken, int number, bool header) {
        auto at = std::find_if (found.begin(), found.end(),
                                [&] (const KindFound& f) { return f.kind == kind && f.notTaken == notTaken; });
        if (at == found.end())
            at = found.insert (found.end(), { kind, number, notTaken, 0 });
        at->headers += header ? 1 : 0;
    };
    size_t start = 0, size = 0;
    for (int number = 1; list.next (start, size); ++number)
    {
        if (size < 6)
            continue;
        const auto function = b[start + 5];
        const auto in = [function] (const std::vector<uint8_t>& functions) {
            return std::find (functions.begin(), functions.end(), function) != functions.end();
        };
        const auto kind = std::find_if (traits.kinds.begin(), traits.kinds.end(), [&] (const auto& k) { return in (k.second); });
        if (kind != traits.kinds.end())
        {
            note (kind->first, -1, number, false);
            continue;
        }
        for (size_t k = 0; k < traits.kindsNotTaken.size(); ++k)
            if (in (traits.kindsNotTaken[k].functions))
            {
                note (FileKind::Unsupported, (int) k, number, function == traits.kindsNotTaken[k].functions.front());
                break;
            }
    }
    return found;
}

juce::String HalvexIIIGenerationDevice::kindShown (FileKind kind, const juce::MemoryBlock& data) const
{
    const auto count = [this] (uint8_t function) { return juce::jmax (0, countOfFunction (function)); };
    switch (kind)
    {
        case FileKind::SystemBackup: return "a System Backup";
        case FileKind::VelmixFile: return "a Velmix(tm) file";
        case FileKind::Preset: return count (0x77) == 1 ? "a preset" : "presets";
        case FileKind::Cab:
        {
            const auto standard = count (0x7A), plenar = count (0x5A);
            if (standard + plenar == 1)
                return standard == 1 ? "a cab IR" : "a Plenar(tm) IR";
            return standard == 0 && plenar > 0 ? "Plenar(tm) IRs" : "cab IRs";
        }
        case FileKind::FootControllerData: return "foot-controller data";
        case FileKind::Firmware:
        {
            const bool firmware = holdsImageMessage (data, firmwareImage), aux = holdsImageMessage (data, auxFirmwareImage);
            return firmware && aux ? "firmware and auxiliary firmware" : aux ? "auxiliary firmware" : "firmware";
        }
        default: return "messages of another kind";
    }
}

juce::String HalvexIIIGenerationDevice::refusalOfMixedKinds (const juce::MemoryBlock& data, const std::vector<KindFound>& found) const
{
    const auto nothingSent = ": this file can not be imported, and nothing will be sent to the " + getModelName() + ".";
    const auto holds = [&] (FileKind kind) {
        return std::any_of (found.begin(), found.end(), [kind] (const KindFound& f) { return f.kind == kind; });
    };

    // Firmware beside nothing but system dumps or Velmix files: the box names all that is
    // there, and says that firmware goes from a file of its own.
    const bool firmwareBesideSettings = holds (FileKind::Firmware) && std::all_of (found.begin(), found.end(), [] (const KindFound& f) {
        return f.kind == FileKind::Firmware || f.kind == FileKind::SystemBackup || f.kind == FileKind::VelmixFile;
    });
    if (firmwareBesideSettings)
    {
        juce::StringArray others;
        for (const auto& [kind, functions] : traits.kinds)
            if (kind != FileKind::Firmware && holds (kind))
                others.add (kindShown (kind, data));
        return "The selected file contains " + kindShown (FileKind::Firmware, data) + " together with "
               + others.joinIntoString (" and ") + ". Firmware is sent from a file of its own" + nothingSent;
    }

    // Any other mix: the first two kinds in file order, and where the second begins.
    return "The selected file contains " + kindShown (found[0].kind, data) + " together with " + kindShown (found[1].kind, data)
           + " (from message " + juce::String (found[1].firstMessage) + "). Each kind is sent from a file of its own"
           + nothingSent;
}

// ---- Sending ----

dxDevice::AnswersRead HalvexIIIGenerationDevice::answersRead() const
{
    return fileKind == FileKind::Cab || fileKind == FileKind::CabBank ? AnswersRead::version : AnswersRead::none;
}

bool HalvexIIIGenerationDevice::prepareTransmit (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan)
{
    plan = TransmitPlan();
    plan.firstMessageExpectsReply = false;
    if (holdUntilAnswered())
        return false;
    const auto takeFile = [&] { copyBlock (plan.data, data); };
    const auto timeout = [&] (uint8_t function, int ms) {
        if (ms > 0)
            plan.replyTimeouts.push_back ({ function, ms });
        return true;
    };

    switch (fileKind)
    {
        case FileKind::Preset:
        {
            // A header that is not whole (its F7 where the layout puts it) would be
            // rewritten over the message after it, and one that cannot be pointed at the
            // edit buffer would overwrite a stored preset: nothing is sent.
            const uint8_t pattern[] = { 0xF0, 0x00, 0x5E, 0x2A, modelId, 0x77 };
            const auto at = findPattern (data.getData(), (int) data.getSize(), pattern, 6);
            const auto end = at + (modelId < 0x10 ? 11 : 12);
            if (at < 0 || end >= (int) data.getSize() || bytesOf (data)[end] != 0xF7)
                return false;
            takeFile();
            return redirectFirstPresetToEditBuffer (plan.data) && timeout (0x79, traits.presetFooterTimeoutMs);
        }
        case FileKind::PresetBank:
        case FileKind::AllPresetBanks:
        {
            int chosen = -1;
            const bool bank = fileKind == FileKind::PresetBank;
            if (confirmBankTransmit (modelId, fileKind, fileName, overwriteText (countOfFunction (0x77), "presets"),
                                     bank ? presetBankChoices() : juce::StringArray(), chosen)
                != 1)
                return false;
            renumberPresetsFrom (data, modelId, bank ? juce::jmax (0, chosen) * presetsPerBank : 0, plan.data);
            return timeout (0x79, traits.presetFooterTimeoutMs);
        }
        case FileKind::Cab: return prepareCab (fileName, data, plan) && timeout (0x7C, traits.cabFooterTimeoutMs);
        case FileKind::CabBank: return prepareCabBank (fileName, data, plan) && timeout (0x7C, traits.cabFooterTimeoutMs);

        case FileKind::SystemBackup:
            if (confirmSystemTransmit (modelId, fileName,
                                       juce::String ("Warning!\n\n")
                                           + "If you continue, you will overwrite Global Blocks, Global Settings (Global, I/O, "
                                             "MIDI/Remote, and Tuner), and Foot Control Settings. A System Backup file does NOT "
                                             "overwrite presets or firmware.\n\n"
                                           + "Please ensure the target system has the same firmware version as the system where "
                                             "the backup was created.")
                != 1)
                return false;
            takeFile();
            return true;

        case FileKind::Firmware:
            // A file may carry the auxiliary image too: its closing answer comes as late.
            takeFile();
            return timeout (0x7F, traits.finalMessageTimeoutMs)
                   && (! holdsAuxiliaryImage (data) || timeout (0x6F, traits.finalMessageTimeoutMs));
        case FileKind::AuxFirmware: takeFile(); return timeout (0x6F, traits.finalMessageTimeoutMs);
        case FileKind::VelmixFile: takeFile(); return timeout (0x5F, traits.finalMessageTimeoutMs);

        case FileKind::FootControllerData:
        {
            if (traits.footControllerDataOfAnyModel)
                retargetModel (data, modelId, plan.data);
            else
                takeFile();
            const uint8_t payload[] = { 0x04, 0x04, 0x00, 0x00 };
            buildSysEx (plan.firstMessage, 0x04, payload, 4, modelId);
            plan.firstMessageExpectsReply = false;
            plan.firstMessageDelayMs = 3000;
            return true;
        }
        default: return false;
    }
}

// ---- Backup ----

std::unique_ptr<SysExRequest> HalvexIIIGenerationDevice::nextBackupRequest (juce::String& itemPrefix, juce::String& fileName,
                                                                            juce::String& description, double& progress,
                                                                            bool& stepDone)
{
    BackupRequestDraft draft (itemPrefix, fileName, description, progress, stepDone,
                              acceptsModel (modelId) ? modelId : traits.model, requestTimeoutMs, [this] { finishBackupStep(); });
    const auto step = backupSteps.empty() ? StepRequest() : backupStepRequest (backupSteps.front());
    if (step.kind == StepRequest::none)
        return nullptr;
    buildStepRequest (draft, step);
    return draft.finish();
}

void HalvexIIIGenerationDevice::buildStepRequest (BackupRequestDraft& draft, const StepRequest& step)
{
    const auto prefix = backupFilePrefix();
    const auto named = [&] (const juce::String& suffix) { return backupFileName (prefix, suffix); };
    const auto slotByName = [&] (const juce::String& bank, int slots) {
        draft.fileName = named ("-user-cab-bank-" + bank.toLowerCase());
        draft.description = "User Cab Bank " + bank + ": slot " + juce::String (stepIndex + 1) + " of " + juce::String (slots);
        draft.countRequest (stepIndex, slots);
    };

    switch (step.kind)
    {
        case StepRequest::presetBank:
            draft.bankPatch (step.value, stepIndex, presetNumberOffset, named ("-bank-" + bankLetter (step.value)));
            break;
        case StepRequest::preset: draft.shownPreset (step.value, presetNumberOffset, traits.backupPresetCount, prefix); break;
        case StepRequest::editBuffer: draft.editBuffer (prefix); break;
        case StepRequest::system: draft.systemDump (named ("-system+gb+fc")); break;
        case StepRequest::userCabBank:
            draft.built = buildCabRequest (*draft.request, (uint32_t) ((step.value + 1) * slotsPerUserBank + stepIndex));
            slotByName (juce::String (step.value), slotsPerUserBank);
            break;
        case StepRequest::plenarCabBank:
            draft.built = buildHiResCabRequest (*draft.request, { 6, stepIndex });
            slotByName ("PN", maxPlenarBankIrs);
            break;
        case StepRequest::userCab: draft.userCab (step.value, prefix); break;
        case StepRequest::plenarUserCab:
        {
            const auto slot = (step.value % 1024) - 1;
            draft.built = slot >= 0 && slot < maxPlenarBankIrs && buildHiResCabRequest (*draft.request, { 6, slot });
            draft.itemPrefix = prefix;
            draft.description = "Plenar(tm) User Cab";
            draft.endStep();
            break;
        }
        case StepRequest::none: break;
    }
}

// ---- Places, as the backup dialog shows them ----

juce::String HalvexIIIGenerationDevice::describeNamedPlace (const juce::MidiMessage& header) const
{
    constexpr int editBufferBank = 127;
    NamedPlace place;
    if (! readNamedPlace (header, place))
        return dxDevice::describeNamedPlace (header);
    if (place.kind == NamedPlace::Kind::preset)
    {
        if (place.bank == editBufferBank)
            return "the edit buffer";
        if (place.bank < presetBankChoices().size() && place.number < presetsPerBank)
            return "Bank " + bankLetter (place.bank) + ", patch "
                   + juce::String (place.bank * presetsPerBank + place.number + presetNumberOffset);
        return dxDevice::describeNamedPlace (header);
    }
    // A user cab place has one number in either form: the standard header's cab number n,
    // the high-resolution header's bank n / 1024 and slot n % 1024.
    const auto n = place.kind == NamedPlace::Kind::cab ? place.number : place.bank * slotsPerUserBank + place.number;
    const auto bank = userCabBankShown (n / slotsPerUserBank);
    if (bank.isEmpty())
        return dxDevice::describeNamedPlace (header);
    return bank + ", slot " + juce::String (n % slotsPerUserBank + 1);
}
} // namespace dexlin
