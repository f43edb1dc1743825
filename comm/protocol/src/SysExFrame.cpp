/*
 * Frames SysEx messages as F0, three manufacturer bytes, model, function, payload, a 7-bit XOR
 * checksum of every earlier byte and F7, and supplies the septet helpers the builders and parsers
 * share. Values are split low septet first and read or written at given offsets, and FieldLayout
 * tables are scanned up to their row of field -1. currentModelId is an atomic model byte starting
 * at 0x03.
 */
#include <comm/protocol/SysExFrame.h>

#include <algorithm>
#include <vector>

namespace dexlin
{
std::atomic<uint8_t> currentModelId { 0x03 };

namespace
{
    constexpr uint8_t manufacturerId[] = { 0x00, 0x5E, 0x2A };
    constexpr int septetBits = 7;
    constexpr int maxSeptetsIn32Bits = 5; // the fifth septet carries bits 28-31
}

int buildSysEx (juce::MidiMessage& out, int functionId, const uint8_t* payload, int length, uint8_t modelId)
{
    // A null payload or a length of 0 or less frames an empty payload.
    const int n = (payload != nullptr && length > 0) ? length : 0;
    // Every byte after F0 must be a 7-bit data byte, so a model, function or payload byte of 0x80
    // or more yields the placeholder F0 F7 and returns 0.
    if (modelId >= 0x80 || (functionId & 0xFF) >= 0x80 || std::any_of (payload, payload + n, [] (uint8_t b) { return b >= 0x80; }))
    {
        const uint8_t none[] = { sysExStart, sysExEnd };
        const juce::MidiMessage placeholder (none, 2, 0.0);
        out = placeholder;
        return 0;
    }
    std::vector<uint8_t> frame ((size_t) (frameOverhead + n));
    frame[0] = sysExStart;
    frame[1] = manufacturerId[0];
    frame[2] = manufacturerId[1];
    frame[3] = manufacturerId[2];
    frame[4] = modelId;
    frame[5] = (uint8_t) (functionId & 0xFF);
    if (n > 0)
        std::copy (payload, payload + n, frame.begin() + frameHeaderSize);
    // The checksum covers F0 as well as the header and payload, and is masked to seven bits so it
    // is a valid data byte.
    frame[(size_t) (frameHeaderSize + n)] = sysExChecksum (frame.data(), frameHeaderSize + n);
    frame[(size_t) (frameHeaderSize + n + 1)] = sysExEnd;
    // Copy-assign: the framework's move assignment leaks a message's previous heap data.
    const juce::MidiMessage built (frame.data(), (int) frame.size(), 0.0);
    out = built;
    return (int) frame.size();
}

bool isWritableMessage (const uint8_t* bytes, size_t size)
{
    // Anything that is not SysEx, empty or null passes; a SysEx message passes unless a byte
    // before its first F7 is 0x80 or more.
    if (bytes == nullptr || size == 0 || bytes[0] != sysExStart)
        return true;
    for (size_t i = 1; i < size && bytes[i] != sysExEnd; ++i)
        if (bytes[i] >= 0x80)
            return false;
    return true;
}

// Seals a frame whose first n bytes are written: checksum at n, F7 at n+1, growing the block with
// zeros if needed; n = 10 writes bytes 10 and 11 and returns 12. An empty block or negative n
// changes nothing and returns 0.
int appendChecksum (juce::MemoryBlock& block, int n)
{
    if (block.isEmpty() || n < 0)
        return 0;
    if (block.getSize() < (size_t) n + 2)
        block.setSize ((size_t) n + 2, true);
    auto* bytes = static_cast<uint8_t*> (block.getData());
    bytes[n] = sysExChecksum (bytes, n);
    bytes[n + 1] = sysExEnd;
    return n + 2;
}

void writeSeptets (juce::MemoryBlock& block, int position, uint32_t value, int count)
{
    if (position < 0 || count <= 0)
        return;
    // The block grows, zero-filled, to hold every septet.
    if (block.getSize() < (size_t) position + (size_t) count)
        block.setSize ((size_t) position + (size_t) count, true);
    auto* bytes = static_cast<uint8_t*> (block.getData());
    // Septets past the fifth are written as 0.
    for (int i = 0; i < count; ++i)
        bytes[position + i] = i < maxSeptetsIn32Bits ? (uint8_t) ((value >> (septetBits * i)) & 0x7F) : 0;
}

uint32_t readSeptets (const juce::MidiMessage& message, int position, int count)
{
    const int size = message.getRawDataSize();
    // A field that would run past the message's end reads as 0, as does a negative position such
    // as the -1 an unknown field gives readField.
    if (size <= 0 || count <= 0 || position < 0 || (int64_t) position + count > size)
        return 0;
    const auto* bytes = message.getRawData();
    uint32_t value = 0;
    for (int i = 0; i < count && i < maxSeptetsIn32Bits; ++i)
        value |= (uint32_t) (bytes[position + i] & 0x7F) << (septetBits * i);
    return value;
}

uint8_t byteAt (const juce::MidiMessage& message, int index)
{
    return (index >= 0 && index < message.getRawDataSize()) ? message.getRawData()[index] : 0;
}

uint8_t getFunctionId (const juce::MidiMessage& message)
{
    // A message shorter than six bytes or not starting with F0 reports function 0.
    if (message.getRawDataSize() <= 5 || message.getRawData()[0] != sysExStart)
        return 0;
    return message.getRawData()[5];
}

bool hasFunction (const juce::MidiMessage& message, uint8_t functionId)
{
    return message.getRawDataSize() > 5 && message.getRawData()[0] == sysExStart
           && message.getRawData()[5] == functionId;
}

// A null table or a field not in it gives -1.
int findFieldOffset (const FieldLayout* table, int field)
{
    for (auto* row = table; row != nullptr && row->field != -1; ++row)
        if (row->field == field)
            return row->offset;
    return -1;
}

int findFieldSeptets (const FieldLayout* table, int field)
{
    for (auto* row = table; row != nullptr && row->field != -1; ++row)
        if (row->field == field)
            return row->septets;
    return -1;
}

// Sums the widths of all rows: presetData gives 2 + 3072 = 3074.
int layoutPayloadSize (const FieldLayout* table)
{
    int size = 0;
    for (auto* row = table; row != nullptr && row->field != -1; ++row)
        size += row->septets;
    return size;
}

uint32_t readField (const juce::MidiMessage& message, const FieldLayout* table, int field)
{
    return readSeptets (message, findFieldOffset (table, field), findFieldSeptets (table, field));
}

// XOR of every word; a null array or a count of 0 or less gives 0.
uint32_t xorWords32 (const uint32_t* words, int count)
{
    uint32_t x = 0;
    for (int i = 0; words != nullptr && i < count; ++i)
        x ^= words[i];
    return x;
}

// Same as xorWords32, each 16-bit word widened first.
uint32_t xorWords16 (const uint16_t* words, int count)
{
    uint32_t x = 0;
    for (int i = 0; words != nullptr && i < count; ++i)
        x ^= words[i];
    return x;
}

uint8_t sysExChecksum (const uint8_t* bytes, int count)
{
    uint8_t x = 0;
    for (int i = 0; bytes != nullptr && i < count; ++i)
        x ^= bytes[i];
    return (uint8_t) (x & 0x7F);
}

// A negative value is refused; high is not masked, so 200 gives 1 and 72 but 20000 gives 156 and
// 32.
bool splitFourteenBit (int value, int& high, int& low)
{
    if (value < 0)
        return false;
    high = value >> 7;
    low = value & 0x7F;
    return true;
}

namespace layout
{
    // Rows: {field, frame offset, width in septets}; offsets run on from byte 6.
    const FieldLayout presetRequestLegacy[] = { { 0, 6, 1 }, { 1, 7, 1 }, { -1, -1, -1 } };
    // The newer preset request adds a third one-septet field after bank and preset.
    const FieldLayout presetRequest[] = { { 0, 6, 1 }, { 1, 7, 1 }, { 2, 8, 1 }, { -1, -1, -1 } };
    const FieldLayout firmwareVersionReply[] = { { 0, 6, 1 }, { 1, 7, 1 }, { 2, 8, 1 }, { 3, 9, 1 }, { 4, 10, 1 }, { 5, 11, 1 }, { -1, -1, -1 } };
    const FieldLayout function0DReply[] = { { 0, 6, 1 }, { 1, 7, 1 }, { 2, 8, 1 }, { -1, -1, -1 } };
    const FieldLayout function14Reply[] = { { 0, 6, 1 }, { 1, 7, 1 }, { -1, -1, -1 } };
    const FieldLayout cabRequestSplit[] = { { 0, 6, 1 }, { 1, 7, 1 }, { -1, -1, -1 } };
    const FieldLayout cabRequestLegacy[] = { { 0, 6, 1 }, { -1, -1, -1 } };
    // Newer cab numbers take two septets at one offset; split ones use two one-septet fields.
    const FieldLayout cabRequest[] = { { 0, 6, 2 }, { -1, -1, -1 } };
    const FieldLayout presetBankRequest[] = { { 0, 6, 1 }, { -1, -1, -1 } };
    const FieldLayout function23Reply[] = { { 1, 6, 1 }, { 2, 7, 1 }, { -1, -1, -1 } };
    const FieldLayout function32Header[] = { { 0, 6, 1 }, { 1, 7, 2 }, { -1, -1, -1 } };
    const FieldLayout parameterQuery[] = { { 0, 6, 2 }, { -1, -1, -1 } };
    const FieldLayout parameterReply[] = { { 0, 6, 2 }, { 1, 8, 3 }, { -1, -1, -1 } };
    const FieldLayout function38Entry[] = { { 1, 6, 2 }, { 2, 8, 1 }, { -1, -1, -1 } };
    const FieldLayout function39Reply[] = { { 2, 6, 1 }, { -1, -1, -1 } };
    const FieldLayout modeSwitch[] = { { 0, 6, 1 }, { -1, -1, -1 } };
    const FieldLayout cabBankRequest[] = { { 0, 6, 1 }, { -1, -1, -1 } };
    const FieldLayout function46Header[] = { { 0, 6, 1 }, { 1, 7, 1 }, { -1, -1, -1 } };
    const FieldLayout statusReply[] = { { 0, 6, 2 }, { 1, 8, 2 }, { 2, 10, 2 }, { 3, 12, 2 }, { 4, 14, 2 }, { -1, -1, -1 } };
    const FieldLayout systemDumpHeader[] = { { 0, 6, 3 }, { -1, -1, -1 } };
    const FieldLayout functionResult[] = { { 0, 6, 1 }, { 1, 7, 1 }, { -1, -1, -1 } };
    const FieldLayout function67HeaderLegacy[] = { { 0, 6, 1 }, { 1, 7, 2 }, { -1, -1, -1 } };
    const FieldLayout function74HeaderLegacy[] = { { 0, 6, 2 }, { 1, 8, 2 }, { 2, 10, 1 }, { -1, -1, -1 } };
    const FieldLayout function74Header[] = { { 0, 6, 2 }, { 1, 8, 2 }, { -1, -1, -1 } };
    const FieldLayout presetHeaderLegacy[] = { { 0, 6, 1 }, { 1, 7, 1 }, { 2, 8, 2 }, { -1, -1, -1 } };
    // The word count widens from two septets to three on newer models.
    const FieldLayout presetHeader[] = { { 0, 6, 1 }, { 1, 7, 1 }, { 2, 8, 3 }, { -1, -1, -1 } };
    const FieldLayout presetDataLegacy[] = { { 0, 6, 2 }, { 1, 8, 192 }, { -1, -1, -1 } };
    // Legacy data areas hold 64 preset or 32 cab words, newer ones 1024 or 256.
    const FieldLayout presetData[] = { { 0, 6, 2 }, { 1, 8, 3072 }, { -1, -1, -1 } };
    const FieldLayout presetFooter[] = { { 0, 6, 3 }, { -1, -1, -1 } };
    const FieldLayout cabIrHeaderSplit[] = { { 0, 6, 1 }, { 1, 7, 1 }, { 2, 8, 2 }, { -1, -1, -1 } };
    const FieldLayout cabIrHeaderLegacy[] = { { 0, 6, 1 }, { 1, 7, 2 }, { -1, -1, -1 } };
    const FieldLayout cabIrHeader[] = { { 0, 6, 2 }, { 1, 8, 2 }, { -1, -1, -1 } };
    const FieldLayout cabIrDataLegacy[] = { { 0, 6, 2 }, { 1, 8, 160 }, { -1, -1, -1 } };
    const FieldLayout cabIrData[] = { { 0, 6, 2 }, { 1, 8, 1280 }, { -1, -1, -1 } };
    const FieldLayout cabIrFooter[] = { { 0, 6, 5 }, { -1, -1, -1 } };
} // namespace layout
} // namespace dexlin
