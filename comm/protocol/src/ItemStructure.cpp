#include <comm/protocol/ItemStructure.h>

#include <comm/protocol/MessageCounts.h>
#include <comm/protocol/SysExBuilders.h>
#include <comm/protocol/SysExParsers.h>

#include <algorithm>
#include <array>

namespace dexlin
{
namespace
{
    int messagesFor (uint64_t words, int wordsPerMessage)
    {
        if (wordsPerMessage <= 0)
            return -1;
        const auto n = (words + (uint64_t) wordsPerMessage - 1) / (uint64_t) wordsPerMessage;
        return n > 0x7FFFFFFF ? 0x7FFFFFFF : (int) n;
    }

    uint8_t itemModelOf (const uint8_t* m, size_t size) { return size > 4 ? m[4] : 0; }

    // A septet number of the payload (bytes 6 up to the checksum); -1 when the field does not
    // lie whole before the checksum: a header too short for its count announces none, and
    // never borrows its checksum or its end byte for one.
    int64_t payloadSeptets (const uint8_t* m, size_t size, size_t at, int count)
    {
        if (at + (size_t) count + 2 > size)
            return -1;
        uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= (uint64_t) (m[at + (size_t) i] & 0x7F) << (7 * i);
        return (int64_t) value;
    }

    int64_t presetWords (const uint8_t* m, size_t size)
    {
        // The newer header's field is three septets wide, and the newer models count all 21 bits.
        return payloadSeptets (m, size, 8, isNewGeneration (itemModelOf (m, size)) ? 3 : 2);
    }

    int64_t cabWords (const uint8_t* m, size_t size)
    {
        const auto model = itemModelOf (m, size);
        const bool splitNumber = model >= 0x06 && model <= 0x08;
        return payloadSeptets (m, size, isNewGeneration (model) || splitNumber ? 8 : 7, 2);
    }

    int64_t hiResCabWords (const uint8_t* m, size_t size) { return payloadSeptets (m, size, 9, 3); }
    int64_t systemDumpWords (const uint8_t* m, size_t size) { return payloadSeptets (m, size, 6, 3); }

    int dataFor (const juce::MidiMessage& header, int64_t (*words) (const uint8_t*, size_t), int wordsPerMessage)
    {
        const auto* m = header.getRawData();
        const auto size = (size_t) header.getRawDataSize();
        const auto n = size < 6 ? -1 : words (m, size);
        return n < 0 ? -1 : messagesFor ((uint64_t) n, wordsPerMessage);
    }

    int presetData (const juce::MidiMessage& header)
    {
        return hasFunction (header, 0x77) ? dataFor (header, presetWords, presetWordsPerMessage (byteAt (header, 4))) : -1;
    }

    int cabData (const juce::MidiMessage& header)
    {
        return hasFunction (header, 0x7A) ? dataFor (header, cabWords, cabWordsPerMessage (byteAt (header, 4))) : -1;
    }

    // A high-resolution IR travels in runs of 256 words whatever the model.
    int hiResWordsPerData (uint8_t) { return 256; }
    int hiResCabData (const juce::MidiMessage& header)
    {
        return hasFunction (header, 0x5A) ? dataFor (header, hiResCabWords, 256) : -1;
    }

    // 1024 sixteen-bit words a message on the newer models; the older ones send whole runs
    // of 64 only, so a remainder announces no message of its own.
    int systemDumpData (const juce::MidiMessage& header)
    {
        const auto* m = header.getRawData();
        const auto size = (size_t) header.getRawDataSize();
        if (size < 6)
            return -1;
        const auto words = systemDumpWords (m, size);
        if (words < 0)
            return -1;
        return isNewGeneration (m[4]) ? messagesFor ((uint64_t) words, 1024) : (int) (words / 64);
    }

    // The newer blocks' counts: 0x67 in three septets with the highest first, 0x74 in two.
    int64_t block67Words (const uint8_t* m, size_t size)
    {
        if (payloadSeptets (m, size, 6, 3) < 0)
            return -1;
        return payloadSeptets (m, size, 7, 1) | (payloadSeptets (m, size, 8, 1) << 7) | (payloadSeptets (m, size, 6, 1) << 14);
    }
    int64_t block74Words (const uint8_t* m, size_t size) { return payloadSeptets (m, size, 8, 2); }

    int block67Data (const juce::MidiMessage& header) { return dataFor (header, block67Words, 256); }
    int block74Data (const juce::MidiMessage& header) { return dataFor (header, block74Words, 256); }

    // The word count in an older preset header is not to be trusted in an answer (presets
    // sent to the unit carry 0 there, and the unit keeps them as sent), and an older cab
    // header gives none: the model's fixed message count, less header and closing, holds.
    int dataBetween (int messages) { return messages > 2 ? messages - 2 : -1; }
    int olderPresetAnswerData (uint8_t model) { return dataBetween (messagesPerPreset (model)); }
    int olderCabAnswerData (uint8_t model) { return dataBetween (messagesPerCab (model)); }

    // Both generations send a preset in the same number of messages every time, padding
    // included.
    int mostPresetData (uint8_t model) { return dataBetween (messagesPerPreset (model)); }

    // A newer model sends a standard cab in as many messages as its words take, so only the
    // older ones fix the number.
    int mostCabData (uint8_t model) { return isNewGeneration (model) ? -1 : olderCabAnswerData (model); }

    // What one item holds: the most data messages the model sends for one, full.
    int64_t mostWordsOf (int mostData, int wordsPerData) { return mostData < 0 ? -1 : (int64_t) mostData * wordsPerData; }
    int64_t mostPresetWords (uint8_t model) { return mostWordsOf (mostPresetData (model), presetWordsPerMessage (model)); }
    int64_t mostCabWords (uint8_t model) { return mostWordsOf (mostCabData (model), cabWordsPerMessage (model)); }

    // The header fields: bank, preset and the word count (two septets below 0x10, three
    // from 0x10); the cab number (two septets, or two one-septet parts on 0x06-0x08, one
    // septet on the other older models) and two septets of words; the high-resolution
    // bank, two septets of slot and three of words; three septets of a system dump's words.
    int presetHeaderPayload (uint8_t model) { return isNewGeneration (model) ? 5 : 4; }
    int cabHeaderPayload (uint8_t model) { return isNewGeneration (model) || (model >= 0x06 && model <= 0x08) ? 4 : 3; }
    int hiResHeaderPayload (uint8_t) { return 6; }
    int systemHeaderPayload (uint8_t) { return 3; }

    using G = ItemGenerations;
    using W = ItemWords;
    const ItemRule rules[] = {
        { 0x77, 0x78, 0x79, G::both, true, "preset", "bank", presetData, olderPresetAnswerData, W::sixteenBit, presetWords,
          presetWordsPerMessage, mostPresetData, true, false, false, presetHeaderPayload, true, 3, mostPresetWords },
        { 0x7A, 0x7B, 0x7C, G::both, true, "cab IR", "cab bank", cabData, olderCabAnswerData, W::thirtyTwoBit, cabWords,
          cabWordsPerMessage, mostCabData, false, true, false, cabHeaderPayload, false, 5, mostCabWords },
        { 0x5A, 0x5B, 0x5C, G::newerOnly, true, "Plenar(tm) IR", "Plenar(tm) IR bank", hiResCabData, nullptr, W::thirtyTwoBit,
          hiResCabWords, hiResWordsPerData, nullptr, false, true, false, hiResHeaderPayload, false, 5 },
        { 0x51, 0x52, 0x53, G::newerOnly, true, "system dump", "", systemDumpData, nullptr, W::notRead, systemDumpWords,
          nullptr, nullptr, false, false, true, systemHeaderPayload, false, 0 },
        { 0x61, 0x62, 0x63, G::olderOnly, true, "system dump", "", systemDumpData, nullptr, W::notRead, systemDumpWords,
          nullptr, nullptr, false, false, true, systemHeaderPayload, false, 0 },
        { 0x67, 0x68, 0x69, G::newerOnly, false, "", "", block67Data, nullptr },
        { 0x74, 0x75, 0x76, G::newerOnly, false, "", "", block74Data, nullptr },
    };

    bool onGeneration (const ItemRule& r, uint8_t model)
    {
        switch (r.generations)
        {
            case G::both: return true;
            case G::olderOnly: return ! isNewGeneration (model);
            case G::newerOnly: return isNewGeneration (model);
        }
        return false;
    }
} // namespace

const ItemRule* itemRuleFor (uint8_t model, uint8_t function) noexcept
{
    for (const auto& r : rules)
        if ((function == r.header || function == r.data || function == r.closing) && onGeneration (r, model))
            return &r;
    return nullptr;
}

int64_t mostItemWords (const ItemRule& rule, uint8_t model) noexcept
{
    return rule.mostWords != nullptr ? rule.mostWords (model) : -1;
}

int64_t largestItemWords (uint8_t model) noexcept
{
    const auto largestOn = [] (uint8_t m) {
        int64_t most = -1;
        for (const auto& r : rules)
            if (onGeneration (r, m))
                most = std::max (most, mostItemWords (r, m));
        return most;
    };
    // Worked out once for every model: the rules never change.
    static const auto table = [&] {
        std::array<int64_t, 128> t {};
        int64_t older = -1, newer = -1;
        for (int m = 0; m < 128; ++m)
        {
            t[(size_t) m] = largestOn ((uint8_t) m);
            auto& generation = isNewGeneration ((uint8_t) m) ? newer : older;
            generation = std::max (generation, t[(size_t) m]);
        }
        for (int m = 0; m < 128; ++m)
            if (t[(size_t) m] < 0)
                t[(size_t) m] = isNewGeneration ((uint8_t) m) ? newer : older;
        return t;
    }();
    return table[model & 0x7F];
}
} // namespace dexlin
