/*
 * Finds where a file's presets sit within a bank and rewrites their headers for another bank.
 * readPresetPlaces scans for preset headers of the file's own model and maps each one through a
 * caller's reader. partialBankPlaces accepts that result only as a genuine partial bank.
 * rewritePartialBank renumbers the headers place by place and empties the data whenever the counts
 * disagree.
 */
#include <devices/PartialBanks.h>

#include <devices/FamilyFiles.h>
#include <devices/PresetRewrites.h>

#include <comm/protocol/SysExParsers.h>
#include <comm/syx/BlobUtils.h>

#include <set>
#include <utility>

namespace dexlin
{
// Returns true with places in file order, and a file with no headers gives true with no places.
// Any header that is cut short, unparsable or refused by read gives false with places empty.
bool readPresetPlaces (const juce::MemoryBlock& file, const PresetPlaceReader& read, std::vector<BankPlace>& places)
{
    places.clear();
    if (! familyfiles::startsWithMakerHeader (file))
        return false;
    const auto* bytes = familyfiles::bytesOf (file);
    const auto size = (int) file.getSize();
    // Uses the model byte at offset 4 of the file's first message, so headers of any other model
    // are skipped.
    const uint8_t pattern[] = { 0xF0, 0x00, 0x5E, 0x2A, bytes[4], 0x77 };

    for (int from = 0; from < size;)
    {
        const auto found = findPattern (bytes + from, size - from, pattern, 6);
        if (found < 0)
            break;
        const auto at = from + found;
        from = at + 6;

        // The header runs to its F7; one cut short names no place.
        int end = at + 6;
        // Stopping at F0 as well means a header missing its F7 fails instead of running into the
        // next message.
        while (end < size && bytes[end] != 0xF7 && bytes[end] != 0xF0)
            ++end;
        PresetHeader header;
        BankPlace place;
        if (end >= size || bytes[end] != 0xF7 || ! parsePresetHeader (juce::MidiMessage (bytes + at, end + 1 - at), header)
            || ! read (header, place))
        {
            places.clear();
            return false;
        }
        places.push_back (place);
    }
    return true;
}

// Accepts 2 to presetsPerBank-1 places, all in the first place's bank, each index within the bank
// and none repeated. Indices 1, 3, 3 give an empty result.
std::vector<BankPlace> partialBankPlaces (const juce::MemoryBlock& file, int presetsPerBank, const PresetPlaceReader& read)
{
    std::vector<BankPlace> places;
    if (! readPresetPlaces (file, read, places) || places.size() < 2 || (int) places.size() >= presetsPerBank)
        return {};
    std::set<std::pair<int, int>> named;
    for (const auto& place : places)
        if (place.bank != places.front().bank || place.index < 0 || place.index >= presetsPerBank
            || ! named.insert ({ place.bank, place.index }).second)
            return {};
    return places;
}

// Any failure resets data, so a half-renumbered plan is never left behind.
bool rewritePartialBank (juce::MemoryBlock& data, uint8_t model, const std::vector<BankPlace>& places,
                         const std::function<PresetHeader (const BankPlace&)>& header)
{
    if (places.empty())
    {
        data.reset();
        return false;
    }
    int asked = 0;
    const auto written = renumberPresetHeaders (data, model, [&] (int k) {
        // After the last call, asked holds how many headers the scan found.
        asked = k + 1;
        // A header beyond the places is counted and the whole plan given up below.
        return header (places[(size_t) juce::jlimit (0, (int) places.size() - 1, k)]);
    });
    // written falls short of asked when a header failed to build or did not fit.
    if (asked != (int) places.size() || written != asked)
    {
        data.reset();
        return false;
    }
    return true;
}
} // namespace dexlin
