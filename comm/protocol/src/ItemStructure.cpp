#include <comm/protocol/ItemStructure.h>

#include <comm/protocol/MessageCounts.h>
#include <comm/protocol/SysExParsers.h>

namespace dexlin
{
namespace
{
    int messagesFor (uint32_t words, int wordsPerMessage)
    {
        return wordsPerMessage > 0 ? (int) (((uint64_t) words + (uint32_t) wordsPerMessage - 1) / (uint32_t) wordsPerMessage) : -1;
    }

    uint8_t headerModel (const juce::MidiMessage& m) { return byteAt (m, 4); }

    int presetData (const juce::MidiMessage& header)
    {
        PresetHeader h;
        return parsePresetHeader (header, h) ? messagesFor (h.wordCount, presetWordsPerMessage (headerModel (header))) : -1;
    }

    int cabData (const juce::MidiMessage& header)
    {
        CabIrHeader h;
        return parseCabIrHeader (header, h) ? messagesFor (h.size, cabWordsPerMessage (headerModel (header))) : -1;
    }

    // A high-resolution IR travels in runs of 256 words whatever the model.
    int hiResCabData (const juce::MidiMessage& header)
    {
        HiResCabHeader h;
        return parseHiResCabHeader (header, h) ? messagesFor ((uint32_t) h.wordCount, 256) : -1;
    }

    // 1024 sixteen-bit words a message on the newer models; the older ones send whole runs
    // of 64 only, so a remainder announces no message of its own.
    int systemDumpData (const juce::MidiMessage& header)
    {
        uint32_t words = 0;
        if (! parseSystemDumpHeader (header, words))
            return -1;
        return isNewGeneration (headerModel (header)) ? messagesFor (words, 1024) : (int) (words / 64);
    }

    int block67Data (const juce::MidiMessage& header)
    {
        Function67Header h;
        return parseFunction67Header (header, h) ? messagesFor ((uint32_t) h.count, 256) : -1;
    }

    int block74Data (const juce::MidiMessage& header)
    {
        Function74Header h;
        return parseFunction74Header (header, h) ? messagesFor (h.count, 256) : -1;
    }

    // The word count in an older preset header is not to be trusted in an answer (presets
    // sent to the unit carry 0 there, and the unit keeps them as sent), and an older cab
    // header gives none: the model's fixed message count, less header and closing, holds.
    int dataBetween (int messages) { return messages > 2 ? messages - 2 : -1; }
    int olderPresetAnswerData (uint8_t model) { return dataBetween (messagesPerPreset (model)); }
    int olderCabAnswerData (uint8_t model) { return dataBetween (messagesPerCab (model)); }

    using G = ItemGenerations;
    const ItemRule rules[] = {
        { 0x77, 0x78, 0x79, G::both, true, "preset", "bank", presetData, olderPresetAnswerData },
        { 0x7A, 0x7B, 0x7C, G::both, true, "cab IR", "cab bank", cabData, olderCabAnswerData },
        { 0x5A, 0x5B, 0x5C, G::newerOnly, true, "Plenar(tm) IR", "Plenar(tm) IR bank", hiResCabData, nullptr },
        { 0x51, 0x52, 0x53, G::newerOnly, false, "system dump", "", systemDumpData, nullptr },
        { 0x61, 0x62, 0x63, G::olderOnly, false, "system dump", "", systemDumpData, nullptr },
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
} // namespace dexlin
