#include <devices/DeviceCommon.h>

#include <devices/DeviceAlerts.h>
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

ModelEntry DeviceCommon::answeringModel (uint8_t id, const juce::String& name, const juce::String& portName, bool legacy)
{
    ModelEntry entry; // no buffer delay: each message waits for the reply to the last
    entry.modelId = id;
    entry.name = name;
    entry.inputPortName = entry.outputPortName = portName;
    entry.legacy = legacy;
    return entry;
}

ModelEntry DeviceCommon::pacedModel (uint8_t id, const juce::String& name, int bufferDelayMs, bool legacy)
{
    auto entry = answeringModel (id, name, {}, legacy);
    entry.usesBufferDelay = true;
    entry.bufferDelayMs = bufferDelayMs;
    return entry;
}

bool DeviceCommon::startsWithMakerHeader (const juce::MemoryBlock& data)
{
    const auto* b = static_cast<const uint8_t*> (data.getData());
    return data.getSize() >= 6 && b[0] == 0xF0 && b[1] == 0x00 && b[2] == 0x5E && b[3] == 0x2A;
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
    return startsWithMakerHeader (data);
}

uint8_t DeviceCommon::fileModelOf (const juce::MemoryBlock& data)
{
    return static_cast<const uint8_t*> (data.getData())[4];
}

void DeviceCommon::refuseModel (uint8_t fileModel, juce::String& errorText, const juce::String& article)
{
    errorText = "The selected file is for " + article + " " + modelName (fileModel) + " and is not valid for the "
                + getModelName() + ".";
    fileKind = FileKind::WrongModel;
}

bool DeviceCommon::refuseEditorOnlyFile (juce::String& errorText)
{
    if (countOfFunction (0x46) == 0)
        return false;
    errorText = "The selected file is not supported by Dexlin. Please use Halvex-Edit to transfer this file.";
    fileKind = FileKind::Unsupported;
    return true;
}

// ---- Sending ----

bool DeviceCommon::confirmOverwrite (const juce::String& fileName, const juce::String& what,
                                     const juce::StringArray& bankNames, int& chosen)
{
    const auto warning = juce::String ("Warning!\n\n") + "If you continue, you will permanently overwrite " + what
                         + " in your " + getModelName() + ".";
    return confirmBankTransmit (modelId, fileKind, fileName, warning, bankNames, chosen) == 1;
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
    if (redirectFirstPresetToEditBuffer (plan.data))
        return true;
    plan.data.reset();
    return false;
}

bool DeviceCommon::appendRebuiltCab (bool rebuilt, const juce::MemoryBlock& cab, juce::MemoryBlock& data)
{
    if (rebuilt)
        data.append (cab.getData(), cab.getSize());
    else
        showDeviceAlert (AlertIcon::warning, "An error occurred while processing the cab bank.", true);
    return rebuilt;
}

void DeviceCommon::planFirmware (const juce::MemoryBlock& image, uint8_t model, TransmitPlan& plan)
{
    copyBlock (plan.data, image);
    buildSysEx (plan.firstMessage, 0x25, nullptr, 0, model);
    plan.firstMessageExpectsReply = true;
}
} // namespace dexlin
