#include <devices/HalvexIIIGenerationDevice.h>

#include <devices/DisplayOffsetReply.h>
#include <devices/FamilyFiles.h>
#include <devices/PresetRewrites.h>

#include <comm/protocol/AnswerNaming.h>
#include <comm/protocol/SysExBuilders.h>
#include <comm/syx/BlobUtils.h>
#include <comm/syx/CommonUtils.h>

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
    velmixClosing = 0x5F;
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

    // Cab files are taken whatever model made them: they are rebuilt for this one.
    if (classifyHiResCabs (shown, errorText))
        return (int) fileKind;
    if (const auto n7A = countOfFunction (0x7A); n7A > 0)
    {
        if (n7A > maxCabBankIrs)
            return refuseFile (errorText,
                               "The " + shown + " does not support Cab bank files with more than "
                                   + juce::String (maxCabBankIrs) + " " + traits.cabNoun + ".");
        fileKind = n7A == 1 ? FileKind::Cab : FileKind::CabBank;
        return (int) fileKind;
    }

    if (const auto mixed = refusalOfFirmwareBesideOtherKinds (data); mixed.isNotEmpty())
        return refuseFile (errorText, mixed);

    for (const auto& [function, kind] : traits.kindByFunction)
    {
        if (countOfFunction (function) > 0)
        {
            fileKind = kind;
            break;
        }
    }
    if (fileKind == FileKind::None)
    {
        const auto n77 = countOfFunction (0x77);
        fileKind = n77 == 1 ? FileKind::Preset
                 : n77 > presetsPerBank ? FileKind::AllPresetBanks
                 : n77 > 1 ? FileKind::PresetBank
                           : FileKind::None;
    }
    else if (const auto refusal = refusalFor (fileKind, shown); refusal.isNotEmpty())
        return refuseFile (errorText, refusal);
    else if (fileKind == FileKind::FootControllerData && traits.footControllerDataOfAnyModel)
        return (int) fileKind;

    const auto fileModel = bytesOf (data)[4];
    if (! acceptsModel (fileModel))
        return refuseWrongModel (errorText, fileModel, shown);
    return (int) fileKind;
}

juce::String HalvexIIIGenerationDevice::refusalOfFirmwareBesideOtherKinds (const juce::MemoryBlock& data) const
{
    // The kinds a file is taken for ahead of firmware (a system dump, a Velmix file): a file
    // holding one of them and firmware would go as that kind, its firmware messages sent
    // under that kind's warning and without the long wait for an image's closing answer.
    juce::StringArray others;
    for (const auto& [function, kind] : traits.kindByFunction)
    {
        if (kind == FileKind::Firmware || kind == FileKind::AuxFirmware)
            break;
        if (countOfFunction (function) > 0)
            others.add (kind == FileKind::SystemBackup ? "a System Backup"
                        : kind == FileKind::VelmixFile ? "a Velmix(tm) file"
                                                       : "messages of another kind");
    }
    if (others.isEmpty())
        return {};
    const bool firmware = holdsImageMessage (data, firmwareImage), aux = holdsImageMessage (data, auxFirmwareImage);
    if (! firmware && ! aux)
        return {};
    const juce::String images = firmware && aux ? "firmware and auxiliary firmware" : firmware ? "firmware" : "auxiliary firmware";
    return "The selected file contains " + images + " together with " + others.joinIntoString (" and ")
           + ". Firmware is sent from a file of its own: this file can not be imported, and nothing will be sent to the "
           + getModelName() + ".";
}

// ---- Sending ----

bool HalvexIIIGenerationDevice::prepareTransmit (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan)
{
    plan = TransmitPlan();
    plan.firstMessageExpectsReply = false;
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
