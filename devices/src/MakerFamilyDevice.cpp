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
    refusedBeforeDamage = false;
    damageJudged = false;

    const auto* b = static_cast<const uint8_t*> (data.getData());
    const auto first = familyfiles::firstMakerHeader (data);
    if (first > 0 && first + 5 < data.getSize())
    {
        // Bytes before the first message belong to no message, as bytes after the last do,
        // and a message cut off before its F7 is none: the file is damaged. What follows
        // them is read only for a reason that comes first, a file for another model or one
        // that only the maker's editor sends.
        const juce::MemoryBlock rest (b + first, data.getSize() - first);
        classifyFile (rest, errorText);
        if (! refusedBeforeDamage && ! refuseIfNotWhole (data, errorText))
            refuseUnlessWhole (rest, errorText);
        return (int) fileKind;
    }

    classifyFile (data, errorText);
    if (! damageJudged)
        refuseUnlessWhole (data, errorText);
    else if (fileKind != FileKind::Unsupported && fileKind != FileKind::WrongModel)
        refuseUnlessFirmwareEnds (data, errorText);
    return (int) fileKind;
}

bool MakerFamilyDevice::beginClassifying (const juce::MemoryBlock& data, juce::String& errorText)
{
    errorText.clear();
    fileKind = FileKind::None;
    // A header cut off before its F7 names no model the file is for: identifyFile reads
    // such a file past it, and judges it damaged.
    if (! familyfiles::startsWithWholeMessage (data))
        return false;
    splitAndCount (data);
    if (countOfFunction (0x46) > 0)
    {
        refuseBeforeDamage (errorText, "The selected file is not supported by Dexlin. Please use Halvex-Edit to transfer this file.");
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
    refusedBeforeDamage = true;
    return (int) fileKind;
}

int MakerFamilyDevice::refuseBeforeDamage (juce::String& errorText, const juce::String& text)
{
    refusedBeforeDamage = true;
    return refuseFile (errorText, text);
}
} // namespace dexlin
