#include <devices/HalvexIIIDevice.h>

#include <devices/DeviceAlerts.h>
#include <devices/DisplayOffsetReply.h>
#include <devices/FamilyFiles.h>
#include <devices/OptionFlags.h>

#include <comm/syx/CabIrFiles.h>

namespace dexlin
{
using namespace familyfiles;

bool HalvexIIIBackupOptions::bank (int index) const noexcept
{
    return flagAt ({ bankA, bankB, bankC, bankD, bankE, bankF, bankG, bankH }, index);
}

void HalvexIIIBackupOptions::setBank (int index, bool on) noexcept
{
    setFlagAt ({ &bankA, &bankB, &bankC, &bankD, &bankE, &bankF, &bankG, &bankH }, index, on);
}

HalvexIIIDevice::HalvexIIIDevice()
    : HalvexIIIGenerationFamily ({ familyModelId,
                                   "Halvex III",
                                   false, // no serial ports
                                   { 0x77, 0x7A, 0x5A, 0x7D, 0x51, 0x6D, 0x04, 0x46, 0x5D }, // counted
                                   { { FileKind::VelmixFile, { 0x5D, 0x5E, 0x5F } }, // the kinds, by their messages
                                     { FileKind::SystemBackup, { 0x51, 0x52, 0x53 } },
                                     { FileKind::Firmware, { 0x7D, 0x7E, 0x7F, 0x6D, 0x6E, 0x6F } },
                                     { FileKind::Preset, { 0x77, 0x78, 0x79 } },
                                     { FileKind::Cab, { 0x7A, 0x7B, 0x7C, 0x5A, 0x5B, 0x5C } },
                                     { FileKind::FootControllerData, { 0x04 } } },
                                   {}, // it takes every kind of its generation
                                   "IRs",
                                   false, // foot-controller data of another model is refused
                                   finalMessageTimeoutMs,
                                   0, // no footer time-outs of its own
                                   0,
                                   1024 }), // the single-preset backup's range, whatever the size
      bankNamesMarkI (presetBankNames (4)),
      bankNamesMarkII (presetBankNames (8)),
      userCabSlotBanks ({ "User 1", "User 2" }),
      plenarCabSlotBanks ({ "User 3 (PN)" }),
      userCabBankNames ({ "User Bank 1 (1-1024)", "User Bank 2 (1-1024)" }),
      plenarCabBankNames ({ "User Bank PN (1-" + juce::String (maxPlenarBankIrs) + ")" })
{
    blockTransfer.modelId = familyModelId;
}

HalvexIIIDevice::~HalvexIIIDevice() = default;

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

bool HalvexIIIDevice::hasAnsweredSize() const noexcept
{
    // The Mark follows from the status's preset count and the version's model byte.
    return statusReplyKnown && hasAnsweredVersion();
}

juce::String HalvexIIIDevice::sizedModelName() const
{
    // Until the unit has said what it is, it is no Mark at all.
    if (! hasAnsweredSize())
        return getModelName();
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

juce::String HalvexIIIDevice::refusalOfBothIrKinds() const
{
    if (countOfFunction (0x7A) > 0 && countOfFunction (0x5A) > 0)
        return "The seleted Cab Bank file contains both standard and Plenar IRs. This file can not be imported.";
    return {};
}

juce::String HalvexIIIDevice::refusalFor (FileKind kind, const juce::String& shown) const
{
    // What the unit takes is refused only once it has said what it is; until then a file
    // that depends on it waits for its answers (answerAwaited).
    if (kind == FileKind::VelmixFile && ! velmixSupported && hasAnsweredVersion())
        return "The connected " + shown + " version does not support Velmix(tm) files. Please install firmware 22.00 or greater.";
    const auto n5A = countOfFunction (0x5A);
    if (kind != FileKind::Cab || n5A <= 0)
        return {};
    if (n5A == 1 && ! plenarBank && ! plenarSupported && hasAnsweredVersion())
        return "The " + shown + " does not support Plenar(tm) IR files. Please install firmware 17.00 or greater.";
    if (n5A > maxPlenarBankIrs)
        return "The " + shown + " does not support Plenar(tm) IR bank files with more than " + juce::String (maxPlenarBankIrs)
               + " IRs.";
    // Firmware before 17 has no Plenar bank on either Mark; from 17 on, only the Mark II has one.
    if (n5A > 1 && ! plenarBank && hasAnsweredVersion() && (! plenarSupported || hasAnsweredSize()))
        return "The " + shown + " does not support Plenar(tm) Bank files.";
    return {};
}

juce::String HalvexIIIDevice::answerAwaited() const
{
    if (hasAnswered (answersRead()))
        return {};
    const auto n5A = countOfFunction (0x5A);
    const auto presets = countOfFunction (0x77);
    const auto markIPresets = bankNamesMarkI.size() * presetsPerBank;
    switch (fileKind)
    {
        case FileKind::VelmixFile: return "whether it takes Velmix(tm) files";
        case FileKind::Cab:
            if (n5A == 1 && ! hasAnsweredVersion())
                return "whether it takes Plenar(tm) IR files";
            break;
        case FileKind::CabBank:
            if (n5A > 1)
                return "whether it takes Plenar(tm) Bank files";
            break;
        case FileKind::PresetBank:
        case FileKind::AllPresetBanks:
            if (presets > markIPresets)
                return "whether it has room for " + juce::String (presets) + " presets";
            break;
        default: break;
    }
    // A cab IR is rebuilt for its firmware (from 22 on, only the high-resolution form) and
    // places; a bank goes to the banks of its Mark.
    return HalvexIIIGenerationDevice::answerAwaited();
}

dxDevice::AnswersRead HalvexIIIDevice::answersRead() const
{
    // The Mark, and with it the banks a preset bank goes to, the room for more presets than
    // a Mark I holds and the Plenar(tm) bank a Plenar IR may go to, follows from the status;
    // whether the unit takes Velmix(tm) and Plenar files at all, from its firmware.
    const auto markIPresets = bankNamesMarkI.size() * presetsPerBank;
    const bool plenar = countOfFunction (0x5A) > 0;
    switch (fileKind)
    {
        case FileKind::VelmixFile: return AnswersRead::version;
        case FileKind::Cab:
        case FileKind::CabBank: return plenar ? AnswersRead::versionAndStatus : HalvexIIIGenerationDevice::answersRead();
        case FileKind::PresetBank: return AnswersRead::versionAndStatus;
        case FileKind::AllPresetBanks:
            return countOfFunction (0x77) > markIPresets ? AnswersRead::versionAndStatus : AnswersRead::none;
        default: return AnswersRead::none;
    }
}

std::pair<int, juce::String> HalvexIIIDevice::presetRoom() const
{
    // Until the unit has said what it is its size is not known: a file no Halvex III can
    // hold is refused all the same, and one that only a Mark II holds waits for the answer.
    if (! hasAnsweredSize())
        return { bankNamesMarkII.size() * presetsPerBank, getModelName() };
    return HalvexIIIGenerationFamily::presetRoom();
}

// ---- Sending ----

bool HalvexIIIDevice::retargetCabBank (const juce::MemoryBlock& file, int bank, bool plenar, TransmitPlan& plan)
{
    const auto target = firmwareWithoutBeta();
    const bool hiResTarget = target.modelId == familyModelId && target.major > 21;
    return rebuildCabBank (file, plenar ? 0x5A : 0x7A, [&] (const juce::MemoryBlock& piece, int i, juce::MemoryBlock& built) {
        const auto number = bank * slotsPerUserBank + i;
        juce::MemoryBlock words;
        if (! parseCabIrFile (piece, words))
            return false;
        if (hiResTarget || plenar)
            return buildHiResCabMessages (words, hiResTarget ? familyModelId : target.modelId, (uint8_t) ((number >> 10) & 0x3F),
                                          (uint16_t) (number & 0x3FF), built);
        return buildCabMessages (words, 3, (uint16_t) number, target, knownStatusReply(), built);
    }, plan.data, getModelName(), sendNote);
}

bool HalvexIIIDevice::prepareCab (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan)
{
    if (isEmptyCabIr (data))
    {
        sendNote = emptyCabNote();
        return true;
    }
    int placement = 0;
    int number = 0;
    if (isHiResCabIr (data))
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

    // Before firmware 22 a standard IR's scratchpad place is numbered after the places the
    // unit's status counts.
    if (placement == 1 && firmwareWithoutBeta().major < 22 && holdUntilAnswered (AnswersRead::versionAndStatus, scratchpadAwaited))
        return false;
    convertCabIrForSlot (data, placement, (uint16_t) number, firmwareWithoutBeta(), knownStatusReply(), plan.data);
    return true;
}

bool HalvexIIIDevice::prepareCabBank (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan)
{
    const auto n7A = countOfFunction (0x7A);
    const auto n5A = countOfFunction (0x5A);
    if ((n7A > 0) == (n5A > 0))
        return false;

    int chosen = -1;
    if (n7A > 0)
    {
        if (confirmBankTransmit (modelId, fileKind, fileName, overwriteText (n7A, "IRs"),
                                 userCabBankNames, chosen)
            != 1)
            return false;
        retargetCabBank (data, juce::jmax (0, chosen) + 2, false, plan);
    }
    else
    {
        if (confirmBankTransmit (modelId, fileKind, fileName,
                                 overwriteText (n5A, "Plenar(tm) IRs"),
                                 plenarCabBankNames, chosen, "Plenar(tm) Cab Bank file")
            != 1)
            return false;
        retargetCabBank (data, 6, true, plan);
    }
    return true;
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
    buildBlockOffsetQuery (blockTransfer, 72, out);
}

void HalvexIIIDevice::handleReply (SysExRequest* request)
{
    if (learnDisplayOffset (request, blockTransfer, 72) && backupDialog != nullptr)
        backupDialog->setOffset (presetNumberOffset);
}

// ---- Backup ----

void HalvexIIIDevice::queueChosenSteps()
{
    const auto& o = backupOptions;
    queueBackupSteps ({ { o.system, stepSystem },       { o.currentPreset, stepCurrentPreset },
                        { o.bankA, stepBankA },         { o.bankB, stepBankA + 1 },
                        { o.bankC, stepBankA + 2 },     { o.bankD, stepBankA + 3 },
                        { o.bankE, stepBankA + 4 },     { o.bankF, stepBankA + 5 },
                        { o.bankG, stepBankA + 6 },     { o.bankH, stepBankA + 7 },
                        { o.cabBank1, stepCabBank1 },   { o.cabBank2, stepCabBank2 },
                        { o.cabBankPN, stepCabBankPN }, { o.preset, stepPreset },
                        { o.userCab, stepUserCab } });
}

HalvexIIIDevice::StepRequest HalvexIIIDevice::backupStepRequest (int code) const
{
    if (code >= stepBankA && code <= stepBankA + 7)
        return { StepRequest::presetBank, code - stepBankA };
    switch (code)
    {
        case stepPreset: return { StepRequest::preset, backupOptions.presetNumber };
        case stepCurrentPreset: return { StepRequest::editBuffer };
        case stepSystem: return { StepRequest::system };
        case stepCabBank1: return { StepRequest::userCabBank, 1 };
        case stepCabBank2: return { StepRequest::userCabBank, 2 };
        case stepCabBankPN: return { StepRequest::plenarCabBank };
        case stepUserCab:
        {
            // The dialog numbers the Plenar bank's slots from item 6 (6 x 1024 + slot).
            const auto e = backupOptions.userCabNumber;
            return { e >= 6144 && e <= 7167 ? StepRequest::plenarUserCab : StepRequest::userCab, e };
        }
        default: return {};
    }
}

juce::String HalvexIIIDevice::userCabBankShown (int bankItem) const
{
    // As the backup dialog's whole-unit choices label them.
    switch (bankItem)
    {
        case 2: return "User Cab Bank 1";
        case 3: return "User Cab Bank 2";
        case 6: return "User Cab Bank 3 (PN)";
        default: return {};
    }
}
} // namespace dexlin
