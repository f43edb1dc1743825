#include <devices/UtilityDevice.h>

#include <comm/syx/CommonUtils.h>

namespace dexlin
{
namespace
{
DeviceNeeds utilityNeeds()
{
    // Whatever is connected is only written to, over MIDI or a serial port.
    auto needs = DeviceNeeds::writeOnly();
    needs.inputPort = false;
    needs.serialPortList = true;
    return needs;
}
} // namespace

UtilityDevice::UtilityDevice() : DeviceCommon (utilityNeeds())
{
    addModel (pacedModel (utilityModelId, "Utility", 300, false));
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
