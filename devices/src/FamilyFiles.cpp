#include <devices/FamilyFiles.h>

#include <devices/DeviceAlerts.h>
#include <devices/PresetRewrites.h>

#include <comm/syx/BlobUtils.h>

namespace dexlin::familyfiles
{
bool startsWithMakerHeader (const juce::MemoryBlock& data)
{
    const auto* b = bytesOf (data);
    return data.getSize() >= 6 && b[0] == 0xF0 && b[1] == 0x00 && b[2] == 0x5E && b[3] == 0x2A;
}

uint8_t fileModelOf (const juce::MemoryBlock& data)
{
    return startsWithMakerHeader (data) ? bytesOf (data)[4] : (uint8_t) 254;
}

bool isHiResCabIr (const juce::MemoryBlock& data)
{
    const auto* b = bytesOf (data);
    if (startsWithMakerHeader (data))
        return b[5] == 0x5A;
    if (data.getSize() <= 16 || data.getSize() < 68)
        return false;
    const uint32_t v = (uint32_t) b[64] | ((uint32_t) b[65] << 8) | ((uint32_t) b[66] << 16) | ((uint32_t) b[67] << 24);
    return v == 0x10000;
}

juce::String bankLetter (int index)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + index));
}

juce::StringArray presetBankNames (int banks)
{
    juce::StringArray names;
    for (int i = 0; i < banks; ++i)
    {
        const auto first = i * presetsPerBank;
        names.add ("Bank " + bankLetter (i) + " (Presets " + juce::String (first).paddedLeft ('0', 3) + " - "
                   + juce::String (first + 127).paddedLeft ('0', 3) + ")");
    }
    return names;
}

juce::String overwriteWarning()
{
    return juce::String ("Warning!\n\n") + "If you continue, you will permanently overwrite ";
}

void renumberPresetsFrom (const juce::MemoryBlock& file, uint8_t model, int firstPreset, juce::MemoryBlock& out)
{
    out.replaceAll (file.getData(), file.getSize());
    renumberPresetHeaders (out, model, [firstPreset] (int k) {
        const auto n = firstPreset + k;
        PresetHeader h;
        h.bank = (uint16_t) (n / presetsPerBank);
        h.preset = (uint16_t) (n % presetsPerBank);
        h.wordCount = 0;
        return h;
    });
}

bool rebuildCabBank (const juce::MemoryBlock& file, uint8_t function,
                     const std::function<bool (const juce::MemoryBlock&, int, juce::MemoryBlock&)>& build,
                     juce::MemoryBlock& out)
{
    juce::OwnedArray<juce::MemoryBlock> pieces;
    splitMessages (file, function, fileModelOf (file), pieces);

    bool allGood = true;
    juce::MemoryOutputStream gathered; // one block at the end: appending each would copy the growing block
    for (int i = 0; i < pieces.size(); ++i)
    {
        juce::MemoryBlock built;
        if (build (*pieces[i], i, built))
            gathered.write (built.getData(), built.getSize());
        else
        {
            allGood = false;
            showDeviceAlert (AlertIcon::warning, "An error occurred while processing the cab bank.", true);
        }
    }
    if (gathered.getDataSize() > 0)
        out.append (gathered.getData(), gathered.getDataSize());
    return allGood;
}

ModelEntry portModelEntry (uint8_t model, const juce::String& name, const juce::String& portName, bool legacy)
{
    return { model, name, portName, portName, false, 0, legacy };
}

} // namespace dexlin::familyfiles
