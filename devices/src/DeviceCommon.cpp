/*
 * Shared state and helpers for device classes. The constructor copies a DeviceNeeds into the
 * base's flags. Classification helpers reset and then set fileKind, presetsCounted and
 * refusedBeforeDamage, and startIdentifying clears all three for each new file. A refusal sets
 * refusedBeforeDamage, so identifyBehindStrayBytes keeps that text instead of running its damage
 * check. confirmPresetOverwrite records the count of a partial bank, which getTransferCompleteText
 * reads after the send.
 */
#include <devices/DeviceCommon.h>

#include <devices/DeviceAlerts.h>
#include <devices/FamilyFiles.h>
#include <devices/PresetRewrites.h>

#include <comm/protocol/ModelNames.h>
#include <comm/protocol/SysExBuilders.h>
#include <comm/syx/CommonUtils.h>

namespace dexlin
{
DeviceCommon::DeviceCommon (const DeviceNeeds& needs)
{
    inputPortNeeded = needs.inputPort;
    outputPortNeeded = needs.outputPort;
    firmwareVersionQueried = needs.firmwareQuery;
    statusQuerySent = needs.statusQuery;
    onlineFirmwareChecked = needs.onlineFirmwareCheck;
    serialPortsListed = needs.serialPortList;
    postTransferDelayMs = needs.postTransferDelayMs;
}

ModelEntry DeviceCommon::pacedModel (uint8_t id, const juce::String& name, int bufferDelayMs, bool legacy)
{
    // Starts from an entry with no port name and turns on the buffer delay with the given
    // milliseconds.
    auto entry = familyfiles::portModelEntry (id, name, {}, legacy);
    entry.usesBufferDelay = true;
    entry.bufferDelayMs = bufferDelayMs;
    return entry;
}

void DeviceCommon::resetPlan (TransmitPlan& plan)
{
    const auto none = noMessage();
    plan.firstMessage = none;
    plan.preMessage = none;
    plan = TransmitPlan();
}

// ---- Classification ----

bool DeviceCommon::startIdentifying (const juce::MemoryBlock& data, juce::String& errorText)
{
    errorText.clear();
    fileKind = FileKind::None;
    presetsCounted = 0;
    refusedBeforeDamage = false;
    // A header cut off before its F7 says nothing of the file's model: such a file is
    // read past it, as one with bytes of no message before its first message is.
    return familyfiles::startsWithWholeMessage (data);
}

int DeviceCommon::identifyBehindStrayBytes (const juce::MemoryBlock& data, juce::String& errorText, bool damage)
{
    const auto first = familyfiles::firstMakerHeader (data);
    const auto size = data.getSize();
    // Reads behind the stray bytes only when at least six bytes follow the first header: 3 stray
    // bytes before a 20-byte message give first 3, 3 + 5 is below 23, and the 20 bytes from there
    // are identified.
    if (first > 0 && first + 5 < size)
    {
        const juce::MemoryBlock rest (static_cast<const uint8_t*> (data.getData()) + first, size - first);
        identifyFile (rest, errorText);
    }
    // Only the maker's header cut short, and no message after it: damage, whatever model it
    // names. A file of no maker's header at all (or of fewer than 6 bytes) is of no kind.
    else if (first != 0 || size < 6)
        return (int) fileKind;
    // The damage check runs only when no refusal was made, so a wrong-model or unsupported text is
    // never replaced by one about damage.
    if (damage && ! refusedBeforeDamage)
        refuseIfNotWhole (data, errorText);
    return (int) fileKind;
}

void DeviceCommon::refuseModel (uint8_t fileModel, juce::String& errorText, const juce::String& article)
{
    errorText = "The selected file is for " + article + " " + modelName (fileModel) + " and is not valid for the "
                + getModelName() + ".";
    fileKind = FileKind::WrongModel;
    refusedBeforeDamage = true;
}

bool DeviceCommon::refuseEditorOnlyFile (juce::String& errorText)
{
    // Any function 0x46 message makes the whole file unsupported, whatever else it holds.
    if (countOfFunction (0x46) == 0)
        return false;
    refuseBeforeDamage (errorText, "The selected file is not supported by Dexlin. Please use Halvex-Edit to transfer this file.");
    return true;
}

void DeviceCommon::refuseBeforeDamage (juce::String& errorText, const juce::String& text)
{
    errorText = text;
    fileKind = FileKind::Unsupported;
    refusedBeforeDamage = true;
}

// ---- Sending ----

bool DeviceCommon::confirmOverwrite (const juce::String& fileName, const juce::String& what,
                                     const juce::StringArray& bankNames, int& chosen)
{
    const auto warning = juce::String ("Warning!\n\n") + "If you continue, you will permanently overwrite " + what
                         + " in your " + getModelName() + ".";
    // Only the dialog result 1 counts as consent; any other result sends nothing.
    return confirmBankTransmit (modelId, fileKind, fileName, warning, bankNames, chosen) == 1;
}

bool DeviceCommon::confirmPresetOverwrite (const juce::String& fileName, int presets, bool whole,
                                           const juce::StringArray& bankNames, int& chosen)
{
    // Cleared first, so a cancelled send or a whole-file send leaves no count from an earlier
    // transfer.
    presetsCounted = 0;
    if (! confirmOverwrite (fileName, juce::String (presets) + " presets", bankNames, chosen))
        return false;
    if (! whole)
        presetsCounted = presets;
    return true;
}

bool DeviceCommon::confirmAllPresetBanks (const juce::String& fileName, int presetsInAll)
{
    const auto held = countOfFunction (0x77);
    // A file counts as whole when its preset count is unknown or not below presetsInAll: with
    // presetsInAll 384, a file of 200 presets asks about 200 and records them, while one of 384
    // asks about all and records none.
    const auto whole = held <= 0 || held >= presetsInAll;
    int chosen = -1;
    return confirmPresetOverwrite (fileName, whole ? presetsInAll : held, whole, {}, chosen);
}

bool DeviceCommon::getTransferCompleteText (juce::String& text)
{
    // A text naming "the bank" or "all banks" would claim places the file never held.
    if (presetsCounted > 0 && (fileKind == FileKind::PresetBank || fileKind == FileKind::AllPresetBanks))
    {
        text = "Transfer complete!\n" + juce::String (presetsCounted) + " presets have been sent to the " + getModelName() + ".";
        return true;
    }
    return dxDevice::getTransferCompleteText (text);
}

bool DeviceCommon::confirmSystemRestore (const juce::String& fileName)
{
    return confirmSystemTransmit (modelId, fileName,
                                  juce::String ("Warning!\n\n")
                                      + "If you continue, you will overwrite Global, I/O, and Tuner settings. A System "
                                        "Backup file does NOT overwrite presets or firmware.\n\n"
                                      + "Please ensure the target system has the same firmware version as the system "
                                        "where the backup was created.")
           == 1;
}

bool DeviceCommon::aimAtEditBuffer (TransmitPlan& plan)
{
    // When the first preset cannot be redirected the data is dropped, so nothing goes over a
    // stored preset.
    if (redirectFirstPresetToEditBuffer (plan.data))
        return true;
    plan.data.reset();
    return false;
}

void DeviceCommon::planFirmware (const juce::MemoryBlock& image, uint8_t model, TransmitPlan& plan)
{
    copyBlock (plan.data, image);
    // The image goes as plan data behind a function 0x25 message with no payload for the given
    // model, and that message is marked as expecting a reply.
    buildSysEx (plan.firstMessage, 0x25, nullptr, 0, model);
    plan.firstMessageExpectsReply = true;
}
} // namespace dexlin
