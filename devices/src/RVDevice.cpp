/*
 * Sets up the RV models as members of the Halvex III family, with their message ids per file kind,
 * IR file types and timeouts, and prepares single cab IRs and cab banks for sending by rebuilding
 * each IR for the slot it will land in. Backup option flags become step codes in a queue, and
 * backupStepRequest turns each code back into a request with its bank or item number. The RV7 also
 * learns its preset display offset from a block-codec reply and passes it to an open backup
 * dialog.
 */
#include <devices/RVDevice.h>

#include <devices/DeviceAlerts.h>
#include <devices/DisplayOffsetReply.h>
#include <devices/FamilyFiles.h>
#include <devices/OptionFlags.h>

#include <comm/syx/CabIrFiles.h>

namespace dexlin
{
using namespace familyfiles;

namespace
{
constexpr int presetCount = 512;
}

// Bank index 0 to 3 reads bankA to bankD in that order, the same order setBank writes.
bool RVBackupOptions::bank (int index) const noexcept
{
    return flagAt ({ bankA, bankB, bankC, bankD }, index);
}

void RVBackupOptions::setBank (int index, bool on) noexcept
{
    setFlagAt ({ &bankA, &bankB, &bankC, &bankD }, index, on);
}

RVDevice::RVDevice (uint8_t model, const juce::String& name, bool listsSerial, int userCabStepCode, const juce::String& prefix)
    : HalvexIIIGenerationFamily ({ model,
                                   name,
                                   listsSerial,
                                   { 0x77, 0x7A, 0x7D, 0x51, 0x6D, 0x04, 0x46 }, // counted
                                   { { FileKind::SystemBackup, { 0x51, 0x52, 0x53 } }, // the kinds, by their messages
                                     { FileKind::Firmware, { 0x7D, 0x7E, 0x7F, 0x6D, 0x6E, 0x6F } },
                                     { FileKind::Preset, { 0x77, 0x78, 0x79 } },
                                     { FileKind::Cab, { 0x7A, 0x7B, 0x7C } },
                                     { FileKind::FootControllerData, { 0x04 } } },
                                   { { "a Plenar(tm) IR", "Plenar(tm) IRs", { 0x5A, 0x5B, 0x5C }, true }, // the Halvex III's alone
                                     { "a Velmix(tm) file", "Velmix(tm) files", { 0x5D, 0x5E, 0x5F }, false } },
                                   "cabs",
                                   true, // foot-controller data of any model is retargeted to this one
                                   finalMessageTimeoutMs,
                                   presetFooterTimeoutMs,
                                   cabFooterTimeoutMs,
                                   presetCount }), // the single-preset backup's range
      presetBankNames (familyfiles::presetBankNames (4)),
      cabSlotBankNames ({ "User" }),
      cabBankNames ({ "User Bank (1-1024)" }),
      userCabStep (userCabStepCode),
      backupPrefix (prefix)
{
}

RVDevice::~RVDevice() = default;

RV2Device::RV2Device() : RVDevice (familyModel, "RV2", true, 9, "RV2-") {}

RV7Device::RV7Device() : RVDevice (familyModel, "RV7", false, 10, "RV7-")
{
    // The block codec keeps its own model id (0x10): the device answers the query so framed.
}

// ---- Sending ----

void RVDevice::renumberPresets (const juce::MemoryBlock& file, int firstPreset, juce::MemoryBlock& out) const
{
    renumberPresetsFrom (file, modelId, firstPreset, out);
}

bool RVDevice::retargetCabBank (const juce::MemoryBlock& file, int bankIndex, juce::MemoryBlock& out)
{
    return rebuildCabBank (file, 0x7A, [&] (const juce::MemoryBlock& piece, int i, juce::MemoryBlock& built) {
        // Kind 2 is a user slot, as in prepareCab. The slot number runs straight across banks:
        // bank 2, piece 5 gives 2 * userCabSlots + 5.
        return convertCabIrForSlot (piece, 2, (uint16_t) (bankIndex * userCabSlots + i), firmwareReply, knownStatusReply(), built);
    }, out, getModelName(), sendNote);
}

bool RVDevice::prepareCab (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan)
{
    // An empty IR is not refused. The note is set and true is returned with the plan left as it
    // came.
    if (isEmptyCabIr (data))
    {
        sendNote = emptyCabNote();
        return true;
    }
    // Any dialog result other than 1 cancels the send.
    if (confirmCabTransmit (modelId, fileName, scratchpadSlots, cabSlotBankNames, userCabSlots, cabDestination) != 1)
        return false;
    // A standard IR's scratchpad place is numbered after the places the unit's status counts.
    if (! cabDestination.userSlot && ! isHiResCabIr (data)
        && holdUntilAnswered (AnswersRead::versionAndStatus, scratchpadAwaited))
        return false;

    // Kind 2 targets a user slot and kind 1 the scratchpad, matching the kind used in
    // retargetCabBank.
    const int kind = cabDestination.userSlot ? 2 : 1;
    // User slots are counted from 1 in the dialog, so slot 1 of bank 0 becomes number 0. A
    // scratchpad place keeps the slot number as chosen.
    const int number = cabDestination.userSlot ? cabDestination.bank * userCabSlots + cabDestination.slot - 1 : cabDestination.slot;
    juce::MemoryBlock built;
    // A negative number, for example user bank 0 with slot 0, is refused here before the cast to
    // uint16_t could wrap it.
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

bool RVDevice::prepareCabBank (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan)
{
    int chosen = -1;
    // chosen stays -1 if the dialog never sets it, so the jmax below falls back to bank 0.
    if (confirmBankTransmit (modelId, fileKind, fileName, overwriteText (countOfFunction (0x7A), "cabs"), cabBankNames, chosen) != 1)
        return false;
    retargetCabBank (data, juce::jmax (0, chosen), plan.data);
    return true;
}

// ---- Display offset (RV7) ----

void RV7Device::buildDisplayOffsetQuery (const FirmwareVersionReply&, juce::MidiMessage& out)
{
    buildBlockOffsetQuery (blockTransfer, displayOffsetParameter, out);
}

void RV7Device::handleReply (SysExRequest* request)
{
    // The offset is pushed only when the reply taught one and a backup dialog is open to show it.
    if (learnDisplayOffset (request, blockTransfer, displayOffsetParameter) && backupDialog != nullptr)
        backupDialog->applyDisplayOffset (presetNumberOffset);
}

// ---- Backup ----

void RVDevice::queueChosenSteps()
{
    const auto& o = backupOptions;
    // The list order is the order the steps run in. The four bank flags map to the consecutive
    // codes stepBankA to stepBankA + 3, which backupStepRequest maps back to bank indexes 0 to 3.
    queueBackupSteps ({ { o.systemSettings, stepSystem }, { o.editBuffer, stepEditBuffer }, { o.bank (0), stepBankA },
                        { o.bank (1), stepBankA + 1 },   { o.bank (2), stepBankA + 2 },   { o.bank (3), stepBankA + 3 },
                        { o.userCabBank, stepUserCabBank }, { o.singlePreset, stepPreset }, { o.singleUserCab, userCabStep } });
}

RVDevice::StepRequest RVDevice::backupStepRequest (int code) const
{
    // Bank codes form a range, and userCabStep differs per model (9 on the RV2, 10 on the RV7).
    // That is why both are tested before the switch rather than used as case labels.
    if (code >= stepBankA && code < stepBankA + 4)
        return { StepRequest::presetBank, code - stepBankA };
    if (code == userCabStep)
        return { StepRequest::userCab, backupOptions.userCabNumber };
    switch (code)
    {
        case stepPreset: return { StepRequest::preset, backupOptions.presetNumber };
        case stepEditBuffer: return { StepRequest::editBuffer };
        case stepSystem: return { StepRequest::system };
        // The user cab bank step always asks for bank 1.
        case stepUserCabBank: return { StepRequest::userCabBank, 1 };
        // An unknown code gives a default-built request.
        default: return {};
    }
}
} // namespace dexlin
