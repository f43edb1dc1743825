#include <devices/RVDevice.h>

#include <devices/DeviceAlerts.h>
#include <devices/DisplayOffsetReply.h>
#include <devices/PresetRewrites.h>

#include <comm/protocol/ModelNames.h>
#include <comm/protocol/SysExBuilders.h>
#include <comm/syx/BlobUtils.h>
#include <comm/syx/CabIrFiles.h>
#include <comm/syx/CommonUtils.h>

namespace dexlin
{
namespace
{
constexpr int presetsPerBank = 128;
constexpr int presetCount = 512;
constexpr int maxCabBankIrs = 1024;
constexpr int scratchpadSlots = 16;

juce::StringArray makePresetBankNames()
{
    juce::StringArray names;
    for (int i = 0; i < 4; ++i)
    {
        const auto first = i * presetsPerBank;
        names.add ("Bank " + juce::String::charToString ((juce::juce_wchar) ('A' + i)) + " (Presets "
                   + juce::String (first).paddedLeft ('0', 3) + " - " + juce::String (first + 127).paddedLeft ('0', 3) + ")");
    }
    return names;
}

const uint8_t* bytesOf (const juce::MemoryBlock& b) { return static_cast<const uint8_t*> (b.getData()); }

bool startsWithMakerHeader (const juce::MemoryBlock& data)
{
    const auto* b = bytesOf (data);
    return data.getSize() >= 6 && b[0] == 0xF0 && b[1] == 0x00 && b[2] == 0x5E && b[3] == 0x2A;
}

const juce::String overwriteWarning = juce::String ("Warning!\n\n") + "If you continue, you will permanently overwrite ";
} // namespace

bool RVBackupOptions::bank (int index) const noexcept
{
    const bool banks[] = { bankA, bankB, bankC, bankD };
    return index >= 0 && index < 4 && banks[index];
}

void RVBackupOptions::setBank (int index, bool on) noexcept
{
    bool* banks[] = { &bankA, &bankB, &bankC, &bankD };
    if (index >= 0 && index < 4)
        *banks[index] = on;
}

RVDevice::RVDevice (uint8_t model, const juce::String& name, bool listsSerial, int userCabStepCode, const juce::String& prefix)
    : presetBankNames (makePresetBankNames()),
      cabSlotBankNames ({ "User" }),
      cabBankNames ({ "User Bank (1-1024)" }),
      familyModelId (model),
      userCabStep (userCabStepCode),
      backupPrefix (prefix)
{
    inputPortNeeded = true;
    outputPortNeeded = true;
    firmwareVersionQueried = true;
    statusQuerySent = true;
    onlineFirmwareChecked = true;
    serialPortsListed = listsSerial;
    postTransferDelayMs = 0;

    if (! acceptsModel (model))
    {
        ModelEntry entry;
        entry.modelId = model;
        entry.name = name;
        entry.inputPortName = name;
        entry.outputPortName = name;
        entry.usesBufferDelay = false;
        entry.bufferDelayMs = 0;
        entry.legacy = false;
        addModel (entry);
    }

    for (uint8_t f : { 0x77, 0x7A, 0x7D, 0x51, 0x6D, 0x04, 0x46 })
        registerFunctionId (f);
}

RVDevice::~RVDevice() = default;

RV2Device::RV2Device() : RVDevice (familyModel, "RV2", true, 9, "RV2-") {}

RV7Device::RV7Device() : RVDevice (familyModel, "RV7", false, 10, "RV7-")
{
    // The block codec keeps its own model id (0x10): the device answers the query so framed.
}

void RVDevice::createDialogs (SkinManager& skin)
{
    auto made = backupDialogFactory ? backupDialogFactory (skin) : nullptr;
    backupDialog = std::move (made);
    dxDevice::createDialogs (skin);
}

// ---- Classification ----

int RVDevice::identifyFile (const juce::MemoryBlock& data, juce::String& errorText)
{
    errorText.clear();
    fileKind = FileKind::None;
    if (! startsWithMakerHeader (data))
        return (int) fileKind;

    const auto model = getModelName();
    const auto fileModel = bytesOf (data)[4];
    splitAndCount (data);

    if (countOfFunction (0x46) > 0)
    {
        errorText = "The selected file is not supported by Dexlin. Please use Halvex-Edit to transfer this file.";
        fileKind = FileKind::Unsupported;
        return (int) fileKind;
    }

    const auto n7A = countOfFunction (0x7A);
    if (n7A > 0)
    {
        // Cab files are taken whatever model made them: they are rebuilt for this one.
        if (n7A > maxCabBankIrs)
        {
            errorText = "The " + model + " does not support Cab bank files with more than " + juce::String (maxCabBankIrs) + " cabs.";
            fileKind = FileKind::Unsupported;
        }
        else
            fileKind = n7A == 1 ? FileKind::Cab : FileKind::CabBank;
        return (int) fileKind;
    }

    if (countOfFunction (0x51) > 0)
        fileKind = FileKind::SystemBackup;
    else if (countOfFunction (0x7D) > 0)
        fileKind = FileKind::Firmware;
    else if (countOfFunction (0x6D) > 0)
        fileKind = FileKind::AuxFirmware;
    else if (countOfFunction (0x04) > 0)
    {
        // Foot-controller data of any model is retargeted to this one.
        fileKind = FileKind::FootControllerData;
        return (int) fileKind;
    }
    else
    {
        const auto n77 = countOfFunction (0x77);
        fileKind = n77 == 1 ? FileKind::Preset
                 : n77 > presetsPerBank ? FileKind::AllPresetBanks
                 : n77 > 1 ? FileKind::PresetBank
                           : FileKind::None;
    }

    if (! acceptsModel (fileModel))
    {
        errorText = "The selected file is for the " + modelName (fileModel) + " and is not valid for the " + model + ".";
        fileKind = FileKind::WrongModel;
    }
    return (int) fileKind;
}

// ---- Sending ----

void RVDevice::renumberPresets (const juce::MemoryBlock& file, int firstPreset, juce::MemoryBlock& out) const
{
    out.replaceAll (file.getData(), file.getSize());
    renumberPresetHeaders (out, modelId, [firstPreset] (int k) {
        const auto n = firstPreset + k;
        PresetHeader h;
        h.bank = (uint16_t) (n / presetsPerBank);
        h.preset = (uint16_t) (n % presetsPerBank);
        h.wordCount = 0;
        return h;
    });
}

bool RVDevice::retargetCabBank (const juce::MemoryBlock& file, int bankIndex, juce::MemoryBlock& out) const
{
    const auto model = startsWithMakerHeader (file) ? bytesOf (file)[4] : (uint8_t) 254;
    juce::OwnedArray<juce::MemoryBlock> pieces;
    splitMessages (file, 0x7A, model, pieces);

    bool allGood = true;
    for (int i = 0; i < pieces.size(); ++i)
    {
        juce::MemoryBlock built;
        if (convertCabIrForSlot (*pieces[i], 2, (uint16_t) (bankIndex * userCabSlots + i), firmwareReply, knownStatusReply(), built))
            out.append (built.getData(), built.getSize());
        else
        {
            allGood = false;
            showDeviceAlert (AlertIcon::warning, "An error occurred while processing the cab bank.", true);
        }
    }
    return allGood;
}

bool RVDevice::prepareCab (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan)
{
    if (confirmCabTransmit (modelId, fileName, scratchpadSlots, cabSlotBankNames, userCabSlots, cabDestination) != 1)
        return false;

    const int kind = cabDestination.userSlot ? 2 : 1;
    const int number = cabDestination.userSlot ? cabDestination.bank * userCabSlots + cabDestination.slot - 1 : cabDestination.slot;
    juce::MemoryBlock built;
    if (number < 0 || ! convertCabIrForSlot (data, kind, (uint16_t) number, firmwareReply, knownStatusReply(), built)
        || built.getSize() == 0)
    {
        // Sending nothing and saying nothing would read as a finished transfer.
        showDeviceAlert (AlertIcon::warning, "An error occurred while processing the cab file.", true);
        return false;
    }
    plan.data = std::move (built);
    return true;
}

bool RVDevice::prepareTransmit (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan)
{
    plan = TransmitPlan();
    plan.firstMessageExpectsReply = false;
    const auto model = getModelName();
    const auto takeFile = [&] { copyBlock (plan.data, data); };
    const auto timeout = [&] (uint8_t function, int ms) { plan.replyTimeouts.push_back ({ function, ms }); };
    const auto warning = [&] (int count, const char* noun) {
        return overwriteWarning + juce::String (count) + " " + noun + " in your " + model + ".";
    };

    switch (fileKind)
    {
        case FileKind::Preset:
        {
            // A header that is not whole would be rewritten over the message after it, and
            // one that cannot be pointed at the edit buffer would overwrite a stored preset.
            const uint8_t pattern[] = { 0xF0, 0x00, 0x5E, 0x2A, modelId, 0x77 };
            const auto at = findPattern (data.getData(), (int) data.getSize(), pattern, 6);
            const auto end = at + 12;
            if (at < 0 || end >= (int) data.getSize() || bytesOf (data)[end] != 0xF7)
                return false;
            takeFile();
            if (! redirectFirstPresetToEditBuffer (plan.data))
                return false;
            timeout (0x79, presetFooterTimeoutMs);
            return true;
        }
        case FileKind::PresetBank:
        case FileKind::AllPresetBanks:
        {
            int chosen = -1;
            const bool bank = fileKind == FileKind::PresetBank;
            if (confirmBankTransmit (modelId, fileKind, fileName, warning (countOfFunction (0x77), "presets"),
                                     bank ? presetBankNames : juce::StringArray(), chosen)
                != 1)
                return false;
            renumberPresets (data, bank ? juce::jmax (0, chosen) * presetsPerBank : 0, plan.data);
            timeout (0x79, presetFooterTimeoutMs);
            return true;
        }
        case FileKind::Cab:
            if (! prepareCab (fileName, data, plan))
                return false;
            timeout (0x7C, cabFooterTimeoutMs);
            return true;
        case FileKind::CabBank:
        {
            int chosen = -1;
            if (confirmBankTransmit (modelId, fileKind, fileName, warning (countOfFunction (0x7A), "cabs"), cabBankNames, chosen) != 1)
                return false;
            retargetCabBank (data, juce::jmax (0, chosen), plan.data);
            timeout (0x7C, cabFooterTimeoutMs);
            return true;
        }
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
            takeFile();
            timeout (0x7F, finalMessageTimeoutMs);
            return true;
        case FileKind::AuxFirmware:
            takeFile();
            timeout (0x6F, finalMessageTimeoutMs);
            return true;
        case FileKind::FootControllerData:
        {
            retargetModel (data, modelId, plan.data);
            const uint8_t payload[] = { 0x04, 0x04, 0x00, 0x00 };
            buildSysEx (plan.firstMessage, 0x04, payload, 4, modelId);
            plan.firstMessageExpectsReply = false;
            plan.firstMessageDelayMs = 3000;
            return true;
        }
        default: return false;
    }
}

// ---- Display offset (RV7) ----

void RV7Device::buildDisplayOffsetQuery (const FirmwareVersionReply&, juce::MidiMessage& out)
{
    if (auto* send = blockTransfer.sendRecord())
    {
        send->value = 0;
        send->status = 0;
    }
    if (! blockTransfer.buildQuery (out, displayOffsetParameter))
        out = noMessage();
}

void RV7Device::handleReply (SysExRequest* request)
{
    int offset = 0;
    if (! readDisplayOffsetReply (request, blockTransfer, displayOffsetParameter, offset))
        return;
    if (backupDialog != nullptr)
        backupDialog->applyDisplayOffset (offset);
    presetNumberOffset = offset;
}

// ---- Backup ----

dxBackupPanel* RVDevice::getBackupPanel()
{
    return panelOf (backupDialog.get());
}

void RVDevice::beginBackup()
{
    if (backupDialog == nullptr)
        return;
    backupOptions = RVBackupOptions();
    backupDialog->getOptions (backupOptions);
    startBackupSteps();
    stepIndex = 0;

    const auto& o = backupOptions;
    if (o.systemSettings)
        backupSteps.push_back (stepSystem);
    if (o.editBuffer)
        backupSteps.push_back (stepEditBuffer);
    for (int i = 0; i < 4; ++i)
        if (o.bank (i))
            backupSteps.push_back (stepBankA + i);
    if (o.userCabBank)
        backupSteps.push_back (stepUserCabBank);
    if (o.singlePreset)
        backupSteps.push_back (stepPreset);
    if (o.singleUserCab)
        backupSteps.push_back (userCabStep);
}

void RVDevice::finishStep()
{
    dropBackupStep();
    stepIndex = 0;
}

std::unique_ptr<SysExRequest> RVDevice::nextBackupRequest (juce::String& itemPrefix, juce::String& fileName,
                                                           juce::String& description, double& progress, bool& stepDone)
{
    clearBackupOutputs (itemPrefix, fileName, description, progress, stepDone);

    if (backupSteps.empty())
        return nullptr;
    const auto code = backupSteps.front();
    if (code < stepBankA || (code > stepUserCabBank && code != userCabStep))
        return nullptr;

    const auto offset = presetNumberOffset;
    const auto named = [&] (const juce::String& suffix) { return backupFileName (backupPrefix, suffix); };
    auto request = std::make_unique<SysExRequest> (requestTimeoutMs);
    const ScopedModelId scoped (acceptsModel (modelId) ? modelId : familyModelId);
    bool built = true;

    const auto advance = [&] (int count) {
        ++stepIndex;
        progress = (double) stepIndex / (double) count;
        if (stepIndex >= count)
        {
            finishStep();
            stepDone = true;
        }
    };
    const auto single = [&] {
        finishStep();
        stepDone = true;
    };

    if (code >= stepBankA && code < stepBankA + 4)
    {
        const auto bank = code - stepBankA;
        const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + bank));
        built = buildPresetRequest (*request, { (uint32_t) bank, stepIndex, 0 });
        fileName = named ("-bank-" + letter);
        description = "Bank " + letter + ", patch " + juce::String (bank * presetsPerBank + offset + stepIndex) + " ("
                      + juce::String (stepIndex + 1) + " of " + juce::String (presetsPerBank) + ")";
        advance (presetsPerBank);
    }
    else if (code == stepPreset)
    {
        const auto n = backupOptions.presetNumber - offset;
        // A number the device cannot hold would silently ask for another preset.
        built = n >= 0 && n < presetCount
                && buildPresetRequest (*request, { (uint32_t) (n / presetsPerBank), (uint32_t) (n % presetsPerBank), 1 });
        itemPrefix = backupPrefix;
        description = "Preset";
        single();
    }
    else if (code == stepEditBuffer)
    {
        built = buildPresetRequest (*request, { 127, 0, 0 });
        itemPrefix = backupPrefix;
        description = "Preset";
        single();
    }
    else if (code == stepSystem)
    {
        juce::MidiMessage message;
        built = buildSysEx (message, 0x43, nullptr, 0, selectedModel()) > 0;
        if (built)
            request->setMessage (message);
        fileName = named ("-system+gb+fc");
        description = "System + Global Blocks + FC";
        single();
    }
    else if (code == stepUserCabBank)
    {
        built = buildCabRequest (*request, (uint32_t) (2048 + stepIndex));
        fileName = named ("-user-cab-bank-1");
        description = "User Cab Bank 1: slot " + juce::String (stepIndex + 1) + " of " + juce::String (userCabSlots);
        advance (userCabSlots);
    }
    else // the single user cab
    {
        const auto e = backupOptions.userCabNumber;
        built = e >= 1 && e <= 0x4000 && buildCabRequest (*request, (uint32_t) (e - 1));
        itemPrefix = backupPrefix;
        description = "User Cab";
        single();
    }

    if (! built)
        settleUnbuiltRequest (*request);
    return request;
}
} // namespace dexlin
