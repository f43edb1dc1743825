#include <devices/UtilityDevice.h>

#include <comm/syx/CommonUtils.h>

namespace dexlin
{
UtilityDevice::UtilityDevice()
{
    inputPortNeeded = false;
    outputPortNeeded = true;
    serialPortsListed = true;
    firmwareVersionQueried = false;
    statusQuerySent = false;
    onlineFirmwareChecked = false;
    postTransferDelayMs = 0;

    ModelEntry entry;
    entry.modelId = utilityModelId;
    entry.name = "Utility";
    entry.usesBufferDelay = true;
    entry.bufferDelayMs = 300;
    entry.legacy = false;
    addModel (entry);
}

int UtilityDevice::identifyFile (const juce::MemoryBlock&, juce::String&)
{
    fileKind = FileKind::None;
    return (int) fileKind;
}

bool UtilityDevice::prepareTransmit (const juce::String&, const juce::MemoryBlock& data, TransmitPlan& plan)
{
    plan.firstMessage = noMessage();
    plan.preMessage = noMessage();
    copyBlock (plan.data, data);
    return true;
}
} // namespace dexlin
