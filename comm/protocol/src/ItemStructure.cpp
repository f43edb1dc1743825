#include <comm/protocol/ItemStructure.h>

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

    const ItemRule rules[] = {
        { 0x77, 0x78, 0x79, false, "preset", "bank", presetData },
        { 0x7A, 0x7B, 0x7C, false, "cab IR", "cab bank", cabData },
        { 0x5A, 0x5B, 0x5C, true, "Plenar(tm) IR", "Plenar(tm) IR bank", hiResCabData },
    };
} // namespace

const ItemRule* itemRuleFor (uint8_t model, uint8_t function) noexcept
{
    for (const auto& r : rules)
        if ((function == r.header || function == r.data || function == r.closing)
            && (! r.newGenerationOnly || isNewGeneration (model)))
            return &r;
    return nullptr;
}
} // namespace dexlin
