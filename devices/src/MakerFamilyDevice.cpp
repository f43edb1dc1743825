#include <devices/MakerFamilyDevice.h>

#include <devices/FamilyFiles.h>

#include <comm/protocol/ModelNames.h>

namespace dexlin
{
MakerFamilyDevice::MakerFamilyDevice (bool listsSerialPorts, int postTransferDelay)
{
    inputPortNeeded = true;
    outputPortNeeded = true;
    firmwareVersionQueried = true;
    statusQuerySent = true;
    onlineFirmwareChecked = true;
    serialPortsListed = listsSerialPorts;
    postTransferDelayMs = postTransferDelay;
}

int MakerFamilyDevice::identifyFile (const juce::MemoryBlock& data, juce::String& errorText)
{
    classifyFile (data, errorText);
    refuseUnlessWhole (data, errorText);
    return (int) fileKind;
}

bool MakerFamilyDevice::beginClassifying (const juce::MemoryBlock& data, juce::String& errorText)
{
    errorText.clear();
    fileKind = FileKind::None;
    if (! familyfiles::startsWithMakerHeader (data))
        return false;
    splitAndCount (data);
    if (countOfFunction (0x46) > 0)
    {
        refuseFile (errorText, "The selected file is not supported by Dexlin. Please use Halvex-Edit to transfer this file.");
        return false;
    }
    return true;
}

int MakerFamilyDevice::refuseFile (juce::String& errorText, const juce::String& text)
{
    errorText = text;
    fileKind = FileKind::Unsupported;
    return (int) fileKind;
}

int MakerFamilyDevice::refuseWrongModel (juce::String& errorText, uint8_t fileModel, const juce::String& shownName)
{
    errorText = "The selected file is for the " + modelName (fileModel) + " and is not valid for the " + shownName + ".";
    fileKind = FileKind::WrongModel;
    return (int) fileKind;
}
} // namespace dexlin
