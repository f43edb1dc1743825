/*
 * Builds outgoing requests and transfer messages: values are split into low-first septets along
 * FieldLayout tables, and buildSysEx frames them with the selected model. Request builders also
 * store the framed message in a SysExRequest with the number of reply messages to expect, taken
 * from per-model counts. Data builders carry 16-bit preset words or 32-bit cab words, as many per
 * message as the model's generation allows. A frame that cannot be built leaves the placeholder F0
 * F7 and returns false.
 */
#include <comm/protocol/MessageCounts.h>
#include <comm/protocol/SysExBuilders.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace dexlin
{
namespace
{
    using Payload = std::vector<uint8_t>;

    // Five septets cover all 32 bits, so any septet past the fifth is zero: 300 in two septets is
    // 0x2C, 0x02.
    void putSeptets (Payload& payload, size_t position, uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            payload[position + (size_t) i] = i < 5 ? (uint8_t) ((value >> (7 * i)) & 0x7F) : 0;
    }

    /** Fields in table order, each as wide as its row, from payload byte 0. */
    Payload fieldsPayload (const FieldLayout* table, std::initializer_list<uint32_t> values)
    {
        Payload payload ((size_t) layoutPayloadSize (table));
        // Fields are placed by running width, not by the rows' offsets, which agrees because every
        // table's offsets follow on without gaps.
        size_t position = 0;
        auto value = values.begin();
        for (auto* row = table; row->field != -1; ++row)
        {
            // Values are taken in row order; missing ones become 0 and extra ones are ignored.
            const uint32_t v = value != values.end() ? *value++ : 0;
            putSeptets (payload, position, v, row->septets);
            position += (size_t) row->septets;
        }
        return payload;
    }

    /** False, with the placeholder F0 F7 in `out`, for a frame that cannot be built (a
        model that is no device's, a field too large for its septets). */
    bool frame (juce::MidiMessage& out, int function, const Payload& payload, uint8_t model)
    {
        return buildSysEx (out, function, payload.data(), (int) payload.size(), model) > 0;
    }

    bool frameRequest (SysExRequest& request, int function, const Payload& payload, uint8_t model, int32_t expected)
    {
        juce::MidiMessage m;
        const bool built = frame (m, function, payload, model);
        // The message and the expected count are stored even when framing fails, so the request
        // then holds the placeholder.
        request.message = m;
        request.setExpectedReplies (expected);
        return built;
    }

    bool frameEmpty (juce::MidiMessage& out, int function)
    {
        return buildSysEx (out, function, nullptr, 0, selectedModel()) > 0;
    }

    /** Words a data message carries: as announced, but never more than fit one message
        or than the caller supplied (the rest of the fixed-size area stays zero). */
    template <typename Word>
    size_t wordsToSend (uint32_t announced, int perMessage, const juce::MemoryBlock& words)
    {
        return std::min ({ (size_t) announced, (size_t) perMessage, words.getSize() / sizeof (Word) });
    }

    template <typename Word>
    Word wordAt (const juce::MemoryBlock& words, size_t index)
    {
        // memcpy reads a word at any alignment, in host byte order.
        Word w {};
        std::memcpy (&w, static_cast<const uint8_t*> (words.getData()) + index * sizeof (Word), sizeof (Word));
        return w;
    }

    /** A data message's payload: the announced count in two septets, then the words sent,
        each in as many septets as it needs, low septet first. */
    template <typename Word>
    Payload wordsPayload (const FieldLayout* table, uint32_t announced, int perMessage, const juce::MemoryBlock& words)
    {
        // A 16-bit word needs three septets and a 32-bit word five: 1024 preset words fill the
        // 3072-septet area of presetData, 256 cab words the 1280 of cabIrData.
        constexpr size_t septetsPerWord = (sizeof (Word) * 8 + 6) / 7;
        Payload payload ((size_t) layoutPayloadSize (table));
        // The announced count is sent as given, even where fewer words follow.
        putSeptets (payload, 0, announced, 2);
        const size_t count = wordsToSend<Word> (announced, perMessage, words);
        for (size_t i = 0; i < count; ++i)
            putSeptets (payload, 2 + septetsPerWord * i, wordAt<Word> (words, i), (int) septetsPerWord);
        return payload;
    }
} // namespace

int presetWordsPerMessage (uint8_t model) noexcept { return isNewGeneration (model) ? 1024 : 64; }
int cabWordsPerMessage (uint8_t model) noexcept { return isNewGeneration (model) ? 256 : 32; }

// Bank 127 asks for every bank; the result is items times the model's messages per preset, so
// model 0x08 gives 8 * 66 = 528 for one bank and 512 * 66 = 33792 for bank 127, and an unlisted
// model gives 0.
int presetBankReplyCount (uint8_t model, uint32_t bank) noexcept
{
    const bool all = bank == 127;
    switch (model)
    {
        case 0x03: return 128 * 34;
        case 0x05: case 0x0A: return (all ? 128 : 8) * 34;
        case 0x06: case 0x07: return 128 * 66;
        case 0x08: return (all ? 512 : 8) * 66;
        case 0x10: return 128 * 18;
        case 0x11: case 0x12: return 128 * 10;
        default: return 0;
    }
}

// Only four models have a cab bank count; model 0x08 counts 512 cabs for bank 127 and 128 for any
// other bank, and every other model gets 0.
int cabBankReplyCount (uint8_t model, uint32_t bank) noexcept
{
    switch (model)
    {
        case 0x03: case 0x06: case 0x07: return 128 * 66;
        case 0x08: return (bank == 127 ? 512 : 128) * 66;
        default: return 0;
    }
}

bool buildPresetRequest (SysExRequest& request, const PresetRequest& p)
{
    const uint8_t model = selectedModel();
    // Newer models send a third field, extra; older ones only bank and preset.
    const auto payload = isNewGeneration (model)
                             ? fieldsPayload (layout::presetRequest, { p.bank, p.preset, p.extra })
                             : fieldsPayload (layout::presetRequestLegacy, { p.bank, p.preset });
    // The expected count is messagesPerPreset, which is -1 for a model it does not list.
    return frameRequest (request, 0x03, payload, model, messagesPerPreset (model));
}

bool buildCabRequest (SysExRequest& request, uint32_t cab)
{
    const uint8_t model = selectedModel();
    Payload payload;
    // A split cab number goes as two one-septet fields, high part first: cab 200 becomes 1, 72.
    if (hasSplitCabNumber (model))
        payload = fieldsPayload (layout::cabRequestSplit, { (cab >> 7) & 0x7F, cab & 0x7F }); // high part first
    else if (isNewGeneration (model))
        payload = fieldsPayload (layout::cabRequest, { cab });
    else
        payload = fieldsPayload (layout::cabRequestLegacy, { cab });
    // These are the counts messagesPerCab gives: 10 for models 0x10 to 0x12, 66 otherwise.
    const int32_t expected = (model >= 0x10 && model <= 0x12) ? 10 : 66;
    return frameRequest (request, 0x19, payload, model, expected);
}

bool buildHiResCabRequest (SysExRequest& request, const HiResCabRequest& cab)
{
    // Bank in one septet, masked to seven bits, then slot in two.
    Payload payload (3);
    payload[0] = (uint8_t) (cab.bank & 0x7F);
    putSeptets (payload, 1, (uint32_t) cab.slot, 2);
    return frameRequest (request, 0x1A, payload, selectedModel(), 3);
}

bool buildPresetBankRequest (SysExRequest& request, uint32_t bank)
{
    const uint8_t model = selectedModel();
    // The expected count is 0 for a model presetBankReplyCount does not list.
    return frameRequest (request, 0x1C, fieldsPayload (layout::presetBankRequest, { bank }), model,
                  presetBankReplyCount (model, bank));
}

bool buildCabBankRequest (SysExRequest& request, uint8_t bank)
{
    const uint8_t model = selectedModel();
    return frameRequest (request, 0x44, fieldsPayload (layout::cabBankRequest, { bank }), model,
                  cabBankReplyCount (model, bank));
}

bool buildFirmwareVersionQuery (juce::MidiMessage& out) { return frameEmpty (out, 0x08); }
bool buildFirmwareBeginMessage (juce::MidiMessage& out) { return frameEmpty (out, 0x25); }
bool buildAuxFirmwareBeginMessage (juce::MidiMessage& out) { return frameEmpty (out, 0x26); }
bool buildSystemDumpRequest (juce::MidiMessage& out) { return frameEmpty (out, 0x43); }
bool buildStatusQuery (juce::MidiMessage& out) { return frameEmpty (out, 0x47); }

bool buildLegacyParameterQuery (juce::MidiMessage& out, uint16_t parameter)
{
    // The parameter goes in two septets: 766 is sent as 0x7E, 0x05.
    return frame (out, 0x35, fieldsPayload (layout::parameterQuery, { parameter }), selectedModel());
}

bool buildParameter766Query (juce::MidiMessage& out) { return buildLegacyParameterQuery (out, 766); }

bool buildModeSwitch (juce::MidiMessage& out, uint8_t value)
{
    return frame (out, 0x3E, fieldsPayload (layout::modeSwitch, { value }), selectedModel());
}

bool buildHiResCabHeader (juce::MidiMessage& out, const HiResCabHeader& header)
{
    Payload payload (6);
    payload[0] = (uint8_t) (header.bank & 0x7F);
    putSeptets (payload, 1, (uint32_t) header.slot, 2);
    // The word count gets three septets, up to 2,097,151.
    putSeptets (payload, 3, (uint32_t) header.wordCount, 3);
    return frame (out, 0x5A, payload, selectedModel());
}

bool buildHiResCabData (juce::MidiMessage& out, const juce::MemoryBlock& words)
{
    // Only whole 32-bit words are sent, trailing bytes dropped, and the payload grows with the
    // block instead of filling a fixed area; the count keeps only its low 14 bits.
    const size_t count = words.getSize() / 4;
    Payload payload (2 + 5 * count);
    putSeptets (payload, 0, (uint32_t) count, 2);
    for (size_t i = 0; i < count; ++i)
        putSeptets (payload, 2 + 5 * i, wordAt<uint32_t> (words, i), 5);
    return frame (out, 0x5B, payload, selectedModel());
}

bool buildHiResCabFooter (juce::MidiMessage& out, uint32_t checkValue)
{
    Payload payload (5);
    // The check value fills five septets, all 32 bits.
    putSeptets (payload, 0, checkValue, 5);
    return frame (out, 0x5C, payload, selectedModel());
}

bool buildPresetHeader (juce::MidiMessage& out, const PresetHeader& h)
{
    const uint8_t model = selectedModel();
    // The legacy header gives the word count two septets, the newer one three.
    const auto* table = isNewGeneration (model) ? layout::presetHeader : layout::presetHeaderLegacy;
    return frame (out, 0x77, fieldsPayload (table, { h.bank, h.preset, h.wordCount }), model);
}

bool buildPresetData (juce::MidiMessage& out, const PresetDataBlock& data)
{
    const uint8_t model = selectedModel();
    const auto* table = isNewGeneration (model) ? layout::presetData : layout::presetDataLegacy;
    return frame (out, 0x78, wordsPayload<uint16_t> (table, data.count, presetWordsPerMessage (model), data.words), model);
}

bool buildPresetFooter (juce::MidiMessage& out, uint32_t checkValue)
{
    return frame (out, 0x79, fieldsPayload (layout::presetFooter, { checkValue }), selectedModel());
}

bool buildCabIrHeader (juce::MidiMessage& out, const CabIrHeader& h)
{
    const uint8_t model = selectedModel();
    Payload payload;
    // The same three cab number forms as buildCabRequest, each followed by the size.
    if (hasSplitCabNumber (model))
        payload = fieldsPayload (layout::cabIrHeaderSplit, { (h.cab >> 7) & 0x7F, h.cab & 0x7F, h.size });
    else if (isNewGeneration (model))
        payload = fieldsPayload (layout::cabIrHeader, { h.cab, h.size });
    else
        payload = fieldsPayload (layout::cabIrHeaderLegacy, { h.cab, h.size });
    return frame (out, 0x7A, payload, model);
}

bool buildCabIrData (juce::MidiMessage& out, const CabIrDataBlock& data)
{
    const uint8_t model = selectedModel();
    const auto* table = isNewGeneration (model) ? layout::cabIrData : layout::cabIrDataLegacy;
    return frame (out, 0x7B, wordsPayload<uint32_t> (table, data.count, cabWordsPerMessage (model), data.words), model);
}

bool buildCabIrFooter (juce::MidiMessage& out, uint32_t checkValue)
{
    return frame (out, 0x7C, fieldsPayload (layout::cabIrFooter, { checkValue }), selectedModel());
}

bool redirectPresetToEditBuffer (juce::MemoryBlock& headerFrame)
{
    if (headerFrame.getSize() < 5)
        return false;
    const auto* bytes = static_cast<const uint8_t*> (headerFrame.getData());
    // Matches the two preset header layouts: legacy fields end before byte 10, newer ones before
    // byte 11.
    const int sealedLength = bytes[4] < 0x10 ? 10 : 11; // frame bytes before the checksum
    // The checksum and end byte must already be there, so appendChecksum rewrites them in place
    // without growing the block.
    if (headerFrame.getSize() < (size_t) sealedLength + 2)
        return false;
    // Byte 6 is the bank field in both preset header layouts.
    headerFrame[6] = (char) 0x7F;
    appendChecksum (headerFrame, sealedLength);
    return true;
}
} // namespace dexlin
