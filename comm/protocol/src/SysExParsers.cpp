/*
 * Parsers for the SysEx replies of the device. Each parser checks the message's function id with
 * hasFunction, reads its fields through readField from a layout table or from fixed byte offsets,
 * and returns false when the message carries another function. The model byte at offset 4 selects
 * between the new-generation and the legacy layouts. Several parsers also accept a success result
 * (function 0x64 with byte 7 equal to 0) in place of the reply and reset their output. Transfers
 * come as header, data and footer triples: 0x5A/0x5B/0x5C, 0x77/0x78/0x79 and 0x7A/0x7B/0x7C. Data
 * words are stored into a MemoryBlock in host byte order.
 */
#include <comm/protocol/SysExParsers.h>

#include <cstring>

namespace dexlin
{
namespace
{
    int sizeOf (const juce::MidiMessage& m) { return m.getRawDataSize(); }
    // The model byte that the parsers below use to choose between the new-generation and the
    // legacy layouts.
    uint8_t modelOf (const juce::MidiMessage& m) { return byteAt (m, 4); }

    template <typename Word>
    void resizeWords (juce::MemoryBlock& words, size_t count)
    {
        // The block is shrunk to zero first because setSize with zeroing clears only the bytes it
        // adds. Going through zero clears the whole block, so words the message does not hold read
        // 0.
        words.setSize (0);
        words.setSize (count * sizeof (Word), true);
    }

    template <typename Word>
    void putWord (juce::MemoryBlock& words, size_t index, Word w)
    {
        // memcpy writes the word at any alignment the block's storage has, in host byte order.
        std::memcpy (static_cast<uint8_t*> (words.getData()) + index * sizeof (Word), &w, sizeof (Word));
    }

    /** Five-septet words from byte 8, as many as announced; missing ones stay 0. */
    void readWords32 (const juce::MidiMessage& m, juce::MemoryBlock& words, size_t count)
    {
        resizeWords<uint32_t> (words, count);
        // Word i takes bytes 8+5i to 12+5i, so it needs a size of at least 13+5i. For example, an
        // 18-byte message fills words 0 and 1 and leaves word 2 at 0. The 64-bit arithmetic keeps
        // 5*i from overflowing when the announced count is huge.
        for (size_t i = 0; i < count && (int64_t) sizeOf (m) >= 13 + 5 * (int64_t) i; ++i)
            putWord<uint32_t> (words, i, readSeptets (m, (int) (8 + 5 * i), 5));
    }
} // namespace

bool isSuccessResult (const juce::MidiMessage& m)
{
    // The size check makes sure byte 7, the result code, exists before it is read.
    return hasFunction (m, 0x64) && sizeOf (m) > 7 && m.getRawData()[7] == 0;
}

bool parseFirmwareVersionReply (const juce::MidiMessage& m, FirmwareVersionReply& out)
{
    if (! hasFunction (m, 0x08))
        return false;
    const auto* t = layout::firmwareVersionReply;
    out.major = (int) readField (m, t, 0);
    out.minor = (int) readField (m, t, 1);
    out.value2 = (int) readField (m, t, 2);
    out.value3 = (int) readField (m, t, 3);
    out.value4 = (int) readField (m, t, 4);
    out.value5 = (int) readField (m, t, 5);
    // The minor number counts hundredths, so major 2 with minor 5 gives 2.05.
    out.version = (float) out.minor / 100.0f + (float) out.major;
    out.modelId = modelOf (m);
    return true;
}

bool parseStatusQueryReply (const juce::MidiMessage& m, StatusQueryReply& out, FunctionResult& result)
{
    // The output is reset first, so every early return leaves it at its defaults.
    out = StatusQueryReply();
    const uint8_t function = getFunctionId (m);
    // A 0x64 result here means the device refused or acknowledged the request instead of answering
    // it. The result is handed back through `result`, and the parse still fails.
    if (function == 0x64)
    {
        parseFunctionResult (m, result);
        return false;
    }
    if (function != 0x47)
        return false;
    const auto* t = layout::statusReply;
    // Only the low 8 bits of field 0 are kept.
    out.value0 = (uint16_t) (readField (m, t, 0) & 0xFF);
    out.value1 = (uint16_t) readField (m, t, 1);
    out.userCabCount = (uint16_t) readField (m, t, 2);
    out.value3 = (uint16_t) readField (m, t, 3);
    // Older firmware ends the reply before this field.
    if (findFieldOffset (t, 4) < sizeOf (m) - 2)
        out.presetCount = (uint16_t) readField (m, t, 4);
    return true;
}

bool parseFunctionResult (const juce::MidiMessage& m, FunctionResult& out)
{
    if (! hasFunction (m, 0x64) || sizeOf (m) <= 7)
        return false;
    // Byte 6 holds the function id that the result refers to, and byte 7 holds the result code.
    out.functionId = m.getRawData()[6];
    out.result = m.getRawData()[7];
    return true;
}

bool getSuccessResultModel (const juce::MidiMessage& m, uint8_t& model)
{
    if (! isSuccessResult (m))
        return false;
    model = modelOf (m);
    return true;
}

bool parseFunction0DReply (const juce::MidiMessage& m, Function0DReply& out)
{
    if (! hasFunction (m, 0x0D))
        return false;
    out.value0 = (int) readField (m, layout::function0DReply, 0);
    out.value1 = (int) readField (m, layout::function0DReply, 1);
    out.value2 = (int) readField (m, layout::function0DReply, 2);
    return true;
}

bool parseFunction14Reply (const juce::MidiMessage& m, Function14Reply& out)
{
    if (! hasFunction (m, 0x14))
        return false;
    out.value0 = (uint16_t) readField (m, layout::function14Reply, 0);
    out.value1 = (uint16_t) readField (m, layout::function14Reply, 1);
    return true;
}

bool parseFunction23Reply (const juce::MidiMessage& m, Function23Reply& out)
{
    // A success result counts as a valid reply that carries default values.
    if (isSuccessResult (m))
    {
        out = Function23Reply();
        return true;
    }
    if (! hasFunction (m, 0x23))
        return false;
    // Fields 1 and 2 are read; field 0 is skipped.
    out.value0 = (uint8_t) readField (m, layout::function23Reply, 1);
    out.value1 = (uint8_t) readField (m, layout::function23Reply, 2);
    return true;
}

bool parseFunction32Header (const juce::MidiMessage& m, Function32Header& out)
{
    if (! hasFunction (m, 0x32))
        return false;
    out.value0 = (int) readField (m, layout::function32Header, 0);
    out.count = (int) readField (m, layout::function32Header, 1);
    return true;
}

bool parseLegacyParameterReply (const juce::MidiMessage& m, LegacyParameterReply& out)
{
    if (! hasFunction (m, 0x35))
        return false;
    out.parameter = (uint16_t) readField (m, layout::parameterReply, 0);
    out.value = (uint16_t) readField (m, layout::parameterReply, 1);
    return true;
}

// Only the value is updated, so the parameter already in `out` is kept.
bool parseLegacyParameterValue (const juce::MidiMessage& m, LegacyParameterReply& out)
{
    if (! hasFunction (m, 0x35))
        return false;
    out.value = (uint16_t) readField (m, layout::parameterReply, 1);
    return true;
}

bool parseFunction38List (const juce::MidiMessage& m, Function38List& out)
{
    out = Function38List();
    if (isSuccessResult (m))
        return true;
    if (! hasFunction (m, 0x38))
        return false;
    // Entries follow the first 8 bytes at 3 bytes each. For example, a 17-byte message has a
    // payload of 9, which gives 3 entries. A message shorter than 8 bytes gives a negative payload
    // and is rejected.
    const int payload = sizeOf (m) - 8;
    if (payload < 0 || payload % 3 != 0 || payload / 3 > Function38List::maxEntries)
        return false; // not a whole list, or longer than the record can hold
    const int entries = payload / 3;
    const auto* t = layout::function38Entry;
    for (int i = 0; i < entries; ++i)
    {
        // Entry i lies 3*i bytes after entry 0, at the offsets and widths of fields 1 and 2 of the
        // entry layout.
        out.first[i] = (uint16_t) readSeptets (m, findFieldOffset (t, 1) + 3 * i, findFieldSeptets (t, 1));
        out.second[i] = (uint8_t) readSeptets (m, findFieldOffset (t, 2) + 3 * i, findFieldSeptets (t, 2));
    }
    out.count = (uint16_t) entries;
    return true;
}

bool parseFunction39Reply (const juce::MidiMessage& m, uint8_t& out)
{
    if (isSuccessResult (m))
    {
        out = 0;
        return true;
    }
    if (! hasFunction (m, 0x39))
        return false;
    out = (uint8_t) readField (m, layout::function39Reply, 2);
    return true;
}

bool parseFunction46Header (const juce::MidiMessage& m, Function46Header& out)
{
    if (! hasFunction (m, 0x46))
        return false;
    out.flags = (uint8_t) readField (m, layout::function46Header, 0);
    out.value1 = (uint8_t) readField (m, layout::function46Header, 1);
    return true;
}

bool parseSystemDumpHeader (const juce::MidiMessage& m, uint32_t& size)
{
    // The expected function id depends on the model: 0x51 for new-generation models and 0x61 for
    // the others.
    if (! hasFunction (m, isNewGeneration (modelOf (m)) ? 0x51 : 0x61))
        return false;
    size = readField (m, layout::systemDumpHeader, 0);
    return true;
}

bool parseHiResCabHeader (const juce::MidiMessage& m, HiResCabHeader& out)
{
    if (! hasFunction (m, 0x5A))
        return false;
    // The bank is the low 7 bits of byte 6, the slot is two septets from byte 7, and the word
    // count is three septets from byte 9.
    out.bank = byteAt (m, 6) & 0x7F;
    out.slot = (int) readSeptets (m, 7, 2);
    out.wordCount = (int) readSeptets (m, 9, 3);
    return true;
}

bool parseHiResCabData (const juce::MidiMessage& m, juce::MemoryBlock& words)
{
    if (! hasFunction (m, 0x5B))
        return false;
    // The word count comes from bytes 6–7, and readWords32 fills only the words that the message
    // actually holds.
    readWords32 (m, words, readSeptets (m, 6, 2));
    return true;
}

bool parseHiResCabFooter (const juce::MidiMessage& m, uint32_t& checkValue)
{
    if (! hasFunction (m, 0x5C))
        return false;
    checkValue = readSeptets (m, 6, 5);
    return true;
}

bool parseFunction67Header (const juce::MidiMessage& m, Function67Header& out)
{
    if (! hasFunction (m, 0x67))
        return false;
    if (! isNewGeneration (modelOf (m)))
    {
        // The legacy layout keeps only the low 8 bits of field 0 and truncates the count to 16
        // bits.
        out.value0 = (uint16_t) (readField (m, layout::function67HeaderLegacy, 0) & 0xFF);
        out.count = (int) (uint16_t) readField (m, layout::function67HeaderLegacy, 1);
        return true;
    }
    // The new layout needs at least byte 7. With bytes 6, 7 and 8 equal to 1, 2 and 3, the count
    // is 2 + 3·128 + 1·16384 = 16770.
    if (sizeOf (m) < 8)
        return false;
    // Newer layout: count = byte 7 + byte 8 << 7 + byte 6 << 14; a byte past the end reads 0.
    out.count = (byteAt (m, 7) & 0x7F) + ((byteAt (m, 8) & 0x7F) << 7) + ((byteAt (m, 6) & 0x7F) << 14);
    return true;
}

bool parseFunction74Header (const juce::MidiMessage& m, Function74Header& out)
{
    // Flags are read only from the legacy layout, so new-generation replies leave them at their
    // default.
    out = Function74Header();
    if (! hasFunction (m, 0x74))
        return false;
    const bool legacy = ! isNewGeneration (modelOf (m));
    const auto* t = legacy ? layout::function74HeaderLegacy : layout::function74Header;
    out.value0 = (uint16_t) readField (m, t, 0);
    out.count = (uint16_t) readField (m, t, 1);
    if (legacy)
        out.flags = (uint8_t) readField (m, t, 2);
    return true;
}

bool parsePresetHeader (const juce::MidiMessage& m, PresetHeader& out)
{
    if (! hasFunction (m, 0x77))
        return false;
    const auto* t = isNewGeneration (modelOf (m)) ? layout::presetHeader : layout::presetHeaderLegacy;
    out.bank = (uint16_t) readField (m, t, 0);
    out.preset = (uint16_t) readField (m, t, 1);
    out.wordCount = (uint16_t) readField (m, t, 2);
    return true;
}

bool parsePresetData (const juce::MidiMessage& m, PresetDataBlock& out)
{
    if (! hasFunction (m, 0x78))
        return false;
    const auto* t = isNewGeneration (modelOf (m)) ? layout::presetData : layout::presetDataLegacy;
    out.count = (uint16_t) readField (m, t, 0);
    resizeWords<uint16_t> (out.words, out.count);
    // Word i takes bytes 8+3i to 10+3i, and words past the end of the message stay 0. The third
    // byte is shifted by 14 and not masked. After the cast to 16 bits, only its low two bits
    // remain: 7F 7F 03 gives 0xFFFF.
    for (int i = 0; i < out.count && sizeOf (m) >= 11 + 3 * i; ++i)
    {
        const uint32_t w = (byteAt (m, 8 + 3 * i) & 0x7Fu) | ((byteAt (m, 9 + 3 * i) & 0x7Fu) << 7)
                           | ((uint32_t) byteAt (m, 10 + 3 * i) << 14);
        putWord<uint16_t> (out.words, (size_t) i, (uint16_t) w);
    }
    return true;
}

bool parsePresetFooter (const juce::MidiMessage& m, uint32_t& checkValue)
{
    if (! hasFunction (m, 0x79))
        return false;
    checkValue = readField (m, layout::presetFooter, 0);
    return true;
}

bool parseCabIrHeader (const juce::MidiMessage& m, CabIrHeader& out)
{
    if (! hasFunction (m, 0x7A))
        return false;
    const uint8_t model = modelOf (m);
    if (hasSplitCabNumber (model))
    {
        const auto* t = layout::cabIrHeaderSplit;
        // The cab number is the high part times 128 plus the low part, so 2 and 5 give 261.
        out.cab = (readField (m, t, 0) << 7) + readField (m, t, 1); // high part first
        out.size = readField (m, t, 2);
    }
    else
    {
        const auto* t = isNewGeneration (model) ? layout::cabIrHeader : layout::cabIrHeaderLegacy;
        out.cab = readField (m, t, 0);
        out.size = readField (m, t, 1);
    }
    return true;
}

bool parseCabIrData (const juce::MidiMessage& m, CabIrDataBlock& out)
{
    if (! hasFunction (m, 0x7B))
        return false;
    const auto* t = isNewGeneration (modelOf (m)) ? layout::cabIrData : layout::cabIrDataLegacy;
    // The count comes from the layout chosen by model, while readWords32 always reads the words
    // starting at byte 8.
    out.count = readField (m, t, 0);
    readWords32 (m, out.words, out.count);
    return true;
}

bool parseCabIrFooter (const juce::MidiMessage& m, uint32_t& checkValue)
{
    if (! hasFunction (m, 0x7C))
        return false;
    // The footer's check value, read from field 0 of the footer layout.
    checkValue = readField (m, layout::cabIrFooter, 0);
    return true;
}
} // namespace dexlin
