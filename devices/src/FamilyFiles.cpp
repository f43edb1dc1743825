/*
 * Byte-level helpers for SysEx files whose messages start F0 00 5E 2A and a model byte. They find
 * where the first whole message or header begins, read a file's model, tell high-resolution cab
 * IRs apart, build bank names and number lists, and renumber presets. rebuildCabBank splits a file
 * by function and passes each IR with its place to a caller's builder. It gathers what comes back,
 * reports empty places in a note and reports failures in one alert.
 */
#include <devices/FamilyFiles.h>

#include <devices/DeviceAlerts.h>
#include <devices/PresetRewrites.h>

#include <comm/syx/BlobUtils.h>
#include <comm/syx/CabIrFiles.h>
#include <comm/syx/WholeItems.h>

#include <algorithm>
#include <cstring>

namespace dexlin::familyfiles
{
namespace
{
    // F0 00 5E 2A and a model: a byte from 0x80 there is no model, and the header is the
    // start of a message cut before it.
    bool makerHeaderAt (const uint8_t* b, size_t size, size_t at)
    {
        // at + 4 < size keeps all five tested bytes inside the block.
        return at + 4 < size && b[at] == 0xF0 && b[at + 1] == 0x00 && b[at + 2] == 0x5E && b[at + 3] == 0x2A
               && b[at + 4] < 0x80;
    }
} // namespace

bool startsWithMakerHeader (const juce::MemoryBlock& data)
{
    // Six bytes are required so that isHiResCabIr can read the function byte at index 5.
    return data.getSize() >= 6 && makerHeaderAt (bytesOf (data), data.getSize(), 0);
}

bool startsWithWholeMessage (const juce::MemoryBlock& data)
{
    return isWholeMessageAt (bytesOf (data), data.getSize(), 0);
}

size_t firstMakerHeader (const juce::MemoryBlock& data)
{
    const auto* b = bytesOf (data);
    const auto size = data.getSize();
    // A whole message wins over an earlier cut-off header; with neither found, the result is size,
    // one past the last byte.
    if (const auto whole = firstWholeMessage (b, size); whole < size)
        return whole;
    for (size_t at = 0; at < size; ++at)
        if (makerHeaderAt (b, size, at))
            return at;
    return size;
}

uint8_t fileModelOf (const juce::MemoryBlock& data)
{
    // Byte 4 is the model of the first message; a file not starting with a whole message gets 254.
    return startsWithWholeMessage (data) ? bytesOf (data)[4] : (uint8_t) 254;
}

bool isHiResCabIr (const juce::MemoryBlock& data)
{
    const auto* b = bytesOf (data);
    if (startsWithMakerHeader (data))
        return b[5] == 0x5A;
    // Without a header, the value at bytes 64 to 67 is read little-endian; the 68-byte minimum
    // keeps that read in range.
    if (data.getSize() <= 16 || data.getSize() < 68)
        return false;
    const uint32_t v = (uint32_t) b[64] | ((uint32_t) b[65] << 8) | ((uint32_t) b[66] << 16) | ((uint32_t) b[67] << 24);
    return v == 0x10000;
}

juce::String bankLetter (int index)
{
    // Index 0 gives A and 5 gives F; no range check is made.
    return juce::String::charToString ((juce::juce_wchar) ('A' + index));
}

juce::StringArray presetBankNames (int banks)
{
    juce::StringArray names;
    for (int i = 0; i < banks; ++i)
    {
        const auto first = i * presetsPerBank;
        // Each bank is named by its first place and that place plus 127, padded to three digits:
        // with presetsPerBank 128, bank 1 reads Bank B (Presets 128 - 255).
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
    // The file's k-th preset, counted from 0, goes to place firstPreset + k: with firstPreset 256
    // and presetsPerBank 128, k 3 lands in bank 2, preset 3.
    renumberPresetHeaders (out, model, [firstPreset] (int k) {
        const auto n = firstPreset + k;
        PresetHeader h;
        h.bank = (uint16_t) (n / presetsPerBank);
        h.preset = (uint16_t) (n % presetsPerBank);
        h.wordCount = 0;
        return h;
    });
}

juce::String numberList (const std::vector<int>& numbers)
{
    juce::String text;
    for (size_t i = 0; i < numbers.size(); ++i)
    {
        if (i > 0)
            text << (i + 1 == numbers.size() ? " and " : ", ");
        text << numbers[i];
    }
    return text;
}

bool rebuildCabBank (const juce::MemoryBlock& file, uint8_t function,
                     const std::function<bool (const juce::MemoryBlock&, int, juce::MemoryBlock&)>& build,
                     juce::MemoryBlock& out, const juce::String& modelName, juce::String& note)
{
    const auto model = fileModelOf (file);
    juce::OwnedArray<juce::MemoryBlock> pieces;
    splitMessages (file, function, model, pieces);

    const uint8_t header[] = { 0xF0, 0x00, 0x5E, 0x2A, model, function };
    std::vector<int> failed;
    int irs = 0, empty = 0;
    juce::MemoryOutputStream gathered; // one block at the end: appending each would copy the growing block
    for (auto* piece : pieces)
    {
        // Bytes before the first IR are no IR: they must not take the first place.
        if (piece->getSize() < sizeof (header) || std::memcmp (piece->getData(), header, sizeof (header)) != 0)
            continue;
        // Empty IRs still take an index, so the IRs after them keep their places in the bank.
        const auto index = irs++;
        if (isEmptyCabIr (*piece))
        {
            ++empty;
            continue;
        }
        juce::MemoryBlock built;
        if (build (*piece, index, built))
            gathered.write (built.getData(), built.getSize());
        else
            failed.push_back (index + 1);
    }
    if (gathered.getDataSize() > 0)
        out.append (gathered.getData(), gathered.getDataSize());

    if (empty > 0)
        note = juce::String (empty) + " of the " + juce::String (irs) + " cab IRs in the file "
               + (empty == 1 ? "is" : "are") + " empty (unused places in a backup): "
               + (empty == 1 ? "its place" : "their places") + " on the " + modelName + " "
               + (empty == 1 ? "was" : "were") + " left as " + (empty == 1 ? "it is." : "they are.");
    // A file of only empty IRs and no failures still returns true, with out unchanged.
    if (failed.empty())
        return true;
    // One box for all of them: a damaged bank must not take a click per IR.
    showDeviceAlert (AlertIcon::warning,
                     "An error occurred while processing the cab bank.\n\n"
                         + juce::String (failed.size() == 1 ? "Cab IR " : "Cab IRs ") + numberList (failed)
                         + " of the file could not be prepared for the " + modelName + " and "
                         + (failed.size() == 1 ? "is" : "are") + " left out: "
                         + (failed.size() == 1 ? "its place keeps" : "their places keep") + " what "
                         + (failed.size() == 1 ? "it holds." : "they hold."),
                     true);
    return false;
}

juce::String emptyCabNote()
{
    return "The cab IR in the file is empty (an unused place in a backup): there is nothing in it to send.";
}

ModelEntry portModelEntry (uint8_t model, const juce::String& name, const juce::String& portName, bool legacy)
{
    return { model, name, portName, portName, false, 0, legacy };
}

} // namespace dexlin::familyfiles
