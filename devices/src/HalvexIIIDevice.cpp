#include <devices/HalvexIIIDevice.h>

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
constexpr int maxCabBankIrs = 1024;
constexpr int maxPlenarBankIrs = 64;
constexpr int slotsPerUserBank = 1024;
constexpr int scratchpadSlots = 16;

juce::StringArray presetBankNames (int banks)
{
    juce::StringArray names;
    for (int i = 0; i < banks; ++i)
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

/** A raw (headerless) IR is high resolution when its 32-bit little-endian value at byte
    64 is 0x10000. */
bool isPlenarIr (const juce::MemoryBlock& data)
{
    const auto* b = bytesOf (data);
    if (startsWithMakerHeader (data))
        return b[5] == 0x5A;
    if (data.getSize() <= 16 || data.getSize() < 68)
        return false;
    const uint32_t v = (uint32_t) b[64] | ((uint32_t) b[65] << 8) | ((uint32_t) b[66] << 16) | ((uint32_t) b[67] << 24);
    return v == 0x10000;
}

const juce::String overwriteWarning = juce::String ("Warning!\n\n") + "If you continue, you will permanently overwrite ";
} // namespace

bool HalvexIIIBackupOptions::bank (int index) const noexcept
{
    const bool banks[] = { bankA, bankB, bankC, bankD, bankE, bankF, bankG, bankH };
    return index >= 0 && index < 8 && banks[index];
}

void HalvexIIIBackupOptions::setBank (int index, bool on) noexcept
{
    bool* banks[] = { &bankA, &bankB, &bankC, &bankD, &bankE, &bankF, &bankG, &bankH };
    if (index >= 0 && index < 8)
        *banks[index] = on;
}

HalvexIIIDevice::HalvexIIIDevice()
    : bankNamesMarkI (presetBankNames (4)),
      bankNamesMarkII (presetBankNames (8)),
      userCabSlotBanks ({ "User 1", "User 2" }),
      plenarCabSlotBanks ({ "User 3 (PN)" }),
      userCabBankNames ({ "User Bank 1 (1-1024)", "User Bank 2 (1-1024)" }),
      plenarCabBankNames ({ "User Bank PN (1-" + juce::String (maxPlenarBankIrs) + ")" })
{
    inputPortNeeded = true;
    outputPortNeeded = true;
    firmwareVersionQueried = true;
    statusQuerySent = true;
    onlineFirmwareChecked = true;
    serialPortsListed = false;
    postTransferDelayMs = 0;

    ModelEntry entry;
    entry.modelId = familyModelId;
    entry.name = "Halvex III";
    entry.inputPortName = "Halvex III";
    entry.outputPortName = "Halvex III";
    entry.usesBufferDelay = false;
    entry.bufferDelayMs = 0;
    entry.legacy = false;
    addModel (entry);

    for (uint8_t f : { 0x77, 0x7A, 0x5A, 0x7D, 0x51, 0x6D, 0x04, 0x46, 0x5D })
        registerFunctionId (f);

    blockTransfer.modelId = familyModelId;
}

HalvexIIIDevice::~HalvexIIIDevice() = default;

void HalvexIIIDevice::createDialogs (SkinManager& skin)
{
    auto made = backupDialogFactory ? backupDialogFactory (skin) : nullptr;
    backupDialog = std::move (made);
    dxDevice::createDialogs (skin);
}

// ---- Device info ----

void HalvexIIIDevice::setDeviceInfo (uint8_t model, const FirmwareVersionReply& firmware, const StatusQueryReply& status)
{
    dxDevice::setDeviceInfo (model, firmware, status);
    const auto major = firmware.major & ~0x40;
    const bool halvexIII = firmware.modelId == familyModelId;

    markII = halvexIII && status.presetCount == 1024;
    velmixSupported = halvexIII && major >= 22;
    plenarBank = plenarSupported = false;
    if (halvexIII && major >= 17)
    {
        plenarSupported = true;
        plenarBank = status.presetCount == 1024;
    }
}

juce::String HalvexIIIDevice::sizedModelName() const
{
    return getModelName() + (markII ? " Mark II" : " Mark I");
}

juce::String HalvexIIIDevice::backupPrefix() const
{
    return statusReply.presetCount == 1024 ? "IIIMk2-" : "III-";
}

FirmwareVersionReply HalvexIIIDevice::firmwareWithoutBeta() const
{
    auto copy = firmwareReply;
    copy.major &= ~0x40;
    return copy;
}

// ---- Classification ----

int HalvexIIIDevice::identifyFile (const juce::MemoryBlock& data, juce::String& errorText)
{
    errorText.clear();
    fileKind = FileKind::None;
    if (! startsWithMakerHeader (data))
        return (int) fileKind;

    const auto sized = sizedModelName();
    const auto fileModel = bytesOf (data)[4];
    splitAndCount (data);

    const auto refuse = [&] (const juce::String& text) {
        errorText = text;
        fileKind = FileKind::Unsupported;
        return (int) fileKind;
    };

    if (countOfFunction (0x46) > 0)
        return refuse ("The selected file is not supported by Dexlin. Please use Halvex-Edit to transfer this file.");

    const auto n7A = countOfFunction (0x7A);
    const auto n5A = countOfFunction (0x5A);
    if (n7A > 0 && n5A > 0)
        return refuse ("The seleted Cab Bank file contains both standard and Plenar IRs. This file can not be imported.");
    if (n7A > 0)
    {
        if (n7A > maxCabBankIrs)
            return refuse ("The " + sized + " does not support Cab bank files with more than " + juce::String (maxCabBankIrs) + " IRs.");
        fileKind = n7A == 1 ? FileKind::Cab : FileKind::CabBank;
        return (int) fileKind;
    }
    if (n5A > 0)
    {
        if (n5A == 1)
        {
            if (! plenarBank && ! plenarSupported)
                return refuse ("The " + sized + " does not support Plenar(tm) IR files. Please install firmware 17.00 or greater.");
            fileKind = FileKind::Cab;
            return (int) fileKind;
        }
        if (n5A > maxPlenarBankIrs)
            return refuse ("The " + sized + " does not support Plenar(tm) IR bank files with more than "
                           + juce::String (maxPlenarBankIrs) + " IRs.");
        if (! plenarBank)
            return refuse ("The " + sized + " does not support Plenar(tm) Bank files.");
        fileKind = FileKind::CabBank;
        return (int) fileKind;
    }

    if (countOfFunction (0x5D) > 0)
    {
        if (! velmixSupported)
            return refuse ("The connected " + sized
                           + " version does not support Velmix(tm) files. Please install firmware 22.00 or greater.");
        fileKind = FileKind::VelmixFile;
    }
    else if (countOfFunction (0x51) > 0)
        fileKind = FileKind::SystemBackup;
    else if (countOfFunction (0x7D) > 0)
        fileKind = FileKind::Firmware;
    else if (countOfFunction (0x6D) > 0)
        fileKind = FileKind::AuxFirmware;
    else if (countOfFunction (0x04) > 0)
        fileKind = FileKind::FootControllerData;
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
        errorText = "The selected file is for the " + modelName (fileModel) + " and is not valid for the " + sized + ".";
        fileKind = FileKind::WrongModel;
    }
    return (int) fileKind;
}

// ---- Sending ----

void HalvexIIIDevice::renumberPresets (const juce::MemoryBlock& file, int firstPreset, TransmitPlan& plan) const
{
    plan.data.replaceAll (file.getData(), file.getSize());
    renumberPresetHeaders (plan.data, modelId, [firstPreset] (int k) {
        const auto n = firstPreset + k;
        PresetHeader h;
        h.bank = (uint16_t) (n / presetsPerBank);
        h.preset = (uint16_t) (n % presetsPerBank);
        h.wordCount = 0;
        return h;
    });
}

bool HalvexIIIDevice::retargetCabBank (const juce::MemoryBlock& file, int bank, bool plenar, TransmitPlan& plan) const
{
    const auto model = startsWithMakerHeader (file) ? bytesOf (file)[4] : (uint8_t) 254;
    juce::OwnedArray<juce::MemoryBlock> pieces;
    splitMessages (file, plenar ? 0x5A : 0x7A, model, pieces);

    const auto target = firmwareWithoutBeta();
    const bool hiResTarget = target.modelId == familyModelId && target.major > 21;
    bool allGood = true;

    for (int i = 0; i < pieces.size(); ++i)
    {
        const auto number = bank * slotsPerUserBank + i;
        juce::MemoryBlock words, built;
        bool ok = parseCabIrFile (*pieces[i], words);
        if (ok)
        {
            if (hiResTarget)
                ok = buildHiResCabMessages (words, familyModelId, (uint8_t) ((number >> 10) & 0x3F), (uint16_t) (number & 0x3FF), built);
            else if (plenar)
                ok = buildHiResCabMessages (words, target.modelId, (uint8_t) ((number >> 10) & 0x3F), (uint16_t) (number & 0x3FF), built);
            else
                ok = buildCabMessages (words, 3, (uint16_t) number, target, knownStatusReply(), built);
        }
        if (ok)
            plan.data.append (built.getData(), built.getSize());
        else
        {
            allGood = false;
            showDeviceAlert (AlertIcon::warning, "An error occurred while processing the cab bank.", true);
        }
    }
    return allGood;
}

bool HalvexIIIDevice::prepareCab (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan)
{
    int placement = 0;
    int number = 0;
    if (isPlenarIr (data))
    {
        if (! plenarSupported)
            return false;
        const auto& banks = plenarBank ? plenarCabSlotBanks : juce::StringArray();
        if (confirmCabTransmit (modelId, fileName, scratchpadSlots, banks, plenarBank ? maxPlenarBankIrs : 0, cabDestination,
                                "Plenar(tm) Cab File")
            != 1)
            return false;
        placement = 3;
        number = cabDestination.userSlot ? 6143 + cabDestination.slot : 5120 + cabDestination.slot;
    }
    else
    {
        if (confirmCabTransmit (modelId, fileName, scratchpadSlots, userCabSlotBanks, slotsPerUserBank, cabDestination) != 1)
            return false;
        if (cabDestination.userSlot)
        {
            placement = 3;
            number = cabDestination.bank * slotsPerUserBank + cabDestination.slot + 2047;
        }
        else
        {
            placement = 1;
            number = cabDestination.slot;
        }
    }

    convertCabIrForSlot (data, placement, (uint16_t) number, firmwareWithoutBeta(), knownStatusReply(), plan.data);
    return true;
}

bool HalvexIIIDevice::prepareCabBank (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan)
{
    const auto n7A = countOfFunction (0x7A);
    const auto n5A = countOfFunction (0x5A);
    if ((n7A > 0) == (n5A > 0))
        return false;

    const auto model = getModelName();
    int chosen = -1;
    if (n7A > 0)
    {
        if (confirmBankTransmit (modelId, fileKind, fileName, overwriteWarning + juce::String (n7A) + " IRs in your " + model + ".",
                                 userCabBankNames, chosen)
            != 1)
            return false;
        retargetCabBank (data, juce::jmax (0, chosen) + 2, false, plan);
    }
    else
    {
        if (confirmBankTransmit (modelId, fileKind, fileName,
                                 overwriteWarning + juce::String (n5A) + " Plenar(tm) IRs in your " + model + ".",
                                 plenarCabBankNames, chosen, "Plenar(tm) Cab Bank file")
            != 1)
            return false;
        retargetCabBank (data, 6, true, plan);
    }
    return true;
}

bool HalvexIIIDevice::prepareTransmit (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan)
{
    plan = TransmitPlan();
    plan.firstMessageExpectsReply = false;
    const auto model = getModelName();
    const auto presetWarning = [&] { return overwriteWarning + juce::String (countOfFunction (0x77)) + " presets in your " + model + "."; };
    const auto takeFile = [&] { copyBlock (plan.data, data); };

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
            return redirectFirstPresetToEditBuffer (plan.data);
        }

        case FileKind::PresetBank:
        {
            int chosen = -1;
            if (confirmBankTransmit (modelId, fileKind, fileName, presetWarning(), markII ? bankNamesMarkII : bankNamesMarkI, chosen) != 1)
                return false;
            renumberPresets (data, juce::jmax (0, chosen) * presetsPerBank, plan);
            return true;
        }
        case FileKind::AllPresetBanks:
        {
            int chosen = -1;
            if (confirmBankTransmit (modelId, fileKind, fileName, presetWarning(), {}, chosen) != 1)
                return false;
            renumberPresets (data, 0, plan);
            return true;
        }
        case FileKind::Cab: return prepareCab (fileName, data, plan);
        case FileKind::CabBank: return prepareCabBank (fileName, data, plan);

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
            plan.replyTimeouts.push_back ({ 0x7F, finalMessageTimeoutMs });
            return true;
        case FileKind::AuxFirmware:
            takeFile();
            plan.replyTimeouts.push_back ({ 0x6F, finalMessageTimeoutMs });
            return true;
        case FileKind::VelmixFile:
            takeFile();
            plan.replyTimeouts.push_back ({ 0x5F, finalMessageTimeoutMs });
            return true;

        case FileKind::FootControllerData:
        {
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

void HalvexIIIDevice::showFirmwareCompleteNotice()
{
    const auto model = getModelName();
    juce::String text;
    if (fileKind == FileKind::Firmware)
        text = "IMPORTANT!\n\n" + juce::String ("The transfer is complete. The ") + model
               + " may need time to process and program the new firmware.\n\n" + "Please watch the screen of your " + model
               + " for the \"UPDATE COMPLETE\" message with further instructions.";
    else
        text = "IMPORTANT!\n\n" + juce::String ("The transfer is complete but the ") + model
               + " needs time to process and program the new firmware.\n\n" + "Please watch the screen of your " + model
               + " and wait until the \"Programming...\" message disappears before rebooting.";
    showDeviceAlert (AlertIcon::info, text, false);
}

// ---- Display offset ----

void HalvexIIIDevice::buildDisplayOffsetQuery (const FirmwareVersionReply&, juce::MidiMessage& out)
{
    if (auto* send = blockTransfer.sendRecord())
    {
        send->value = 0;
        send->status = 0;
    }
    if (! blockTransfer.buildQuery (out, 72))
        out = noMessage();
}

void HalvexIIIDevice::handleReply (SysExRequest* request)
{
    int offset = 0;
    if (! readDisplayOffsetReply (request, blockTransfer, 72, offset))
        return;
    if (backupDialog != nullptr)
        backupDialog->setOffset (offset);
    presetNumberOffset = offset;
}

// ---- Backup ----

dxBackupPanel* HalvexIIIDevice::getBackupPanel()
{
    return panelOf (backupDialog.get());
}

void HalvexIIIDevice::beginBackup()
{
    if (backupDialog == nullptr)
        return;
    backupOptions = HalvexIIIBackupOptions();
    backupDialog->getOptions (backupOptions);
    startBackupSteps();
    stepIndex = 0;

    const auto& o = backupOptions;
    if (o.system)
        backupSteps.push_back (stepSystem);
    if (o.currentPreset)
        backupSteps.push_back (stepCurrentPreset);
    for (int i = 0; i < 8; ++i)
        if (o.bank (i))
            backupSteps.push_back (stepBankA + i);
    if (o.cabBank1)
        backupSteps.push_back (stepCabBank1);
    if (o.cabBank2)
        backupSteps.push_back (stepCabBank2);
    if (o.cabBankPN)
        backupSteps.push_back (stepCabBankPN);
    if (o.preset)
        backupSteps.push_back (stepPreset);
    if (o.userCab)
        backupSteps.push_back (stepUserCab);
}

void HalvexIIIDevice::finishStep()
{
    dropBackupStep();
    stepIndex = 0;
}

std::unique_ptr<SysExRequest> HalvexIIIDevice::nextBackupRequest (juce::String& itemPrefix, juce::String& fileName,
                                                                  juce::String& description, double& progress, bool& stepDone)
{
    clearBackupOutputs (itemPrefix, fileName, description, progress, stepDone);

    if (backupSteps.empty() || backupSteps.front() < 1 || backupSteps.front() > 15)
        return nullptr;

    const auto prefix = backupPrefix();
    const auto code = backupSteps.front();
    const auto offset = presetNumberOffset;
    const auto named = [&] (const juce::String& suffix) { return backupFileName (prefix, suffix); };
    auto request = std::make_unique<SysExRequest> (requestTimeoutMs);
    const ScopedModelId scoped (acceptsModel (modelId) ? modelId : familyModelId);
    bool built = true;

    // A multi-request step: stepIndex counts what was produced; the last one ends the step.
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

    if (code >= stepBankA && code <= stepBankA + 7)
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
        built = n >= 0 && n < 1024 && buildPresetRequest (*request, { (uint32_t) (n / 128), (uint32_t) (n % 128), 1 });
        itemPrefix = prefix;
        description = "Preset";
        single();
    }
    else if (code == stepCurrentPreset)
    {
        built = buildPresetRequest (*request, { 127, 0, 0 });
        itemPrefix = prefix;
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
    else if (code == stepCabBank1 || code == stepCabBank2)
    {
        const auto bank = code - 11;
        built = buildCabRequest (*request, (uint32_t) ((code - 10) * slotsPerUserBank + stepIndex));
        fileName = named ("-user-cab-bank-" + juce::String (bank));
        description = "User Cab Bank " + juce::String (bank) + ": slot " + juce::String (stepIndex + 1) + " of "
                      + juce::String (slotsPerUserBank);
        advance (slotsPerUserBank);
    }
    else if (code == stepCabBankPN)
    {
        built = buildHiResCabRequest (*request, { 6, stepIndex });
        fileName = named ("-user-cab-bank-pn");
        description = "User Cab Bank PN: slot " + juce::String (stepIndex + 1) + " of " + juce::String (maxPlenarBankIrs);
        advance (maxPlenarBankIrs);
    }
    else // stepUserCab
    {
        const auto e = backupOptions.userCabNumber;
        itemPrefix = prefix;
        if (e >= 6144 && e <= 7167)
        {
            const auto slot = (e % 1024) - 1;
            built = slot >= 0 && slot < maxPlenarBankIrs && buildHiResCabRequest (*request, { 6, slot });
            description = "Plenar(tm) User Cab";
        }
        else
        {
            built = e >= 1 && e <= 0x4000 && buildCabRequest (*request, (uint32_t) (e - 1));
            description = "User Cab";
        }
        single();
    }

    if (! built)
        settleUnbuiltRequest (*request);
    return request;
}
} // namespace dexlin
