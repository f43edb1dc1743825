/*
 * Covers the framing helpers under the builders: buildSysEx, appendChecksum, septet reading and
 * writing, function id lookup, the field layout tables, the XOR helpers and splitFourteenBit. It
 * also tests the selected model and the per-model message counts and names. Each helper is driven
 * with null, zero, negative and out-of-range input, and must answer 0, -1, false or an empty
 * result rather than read outside its input.
 */
#include "comm/protocol/ProtocolTestUtils.h"

#include <comm/protocol/MessageCounts.h>
#include <comm/protocol/ModelNames.h>

#include <gtest/gtest.h>

using namespace dexlin;
using namespace dexlin::test;

TEST (SysExFrame, BuildsFramesWithChecksum)
{
    juce::MidiMessage m;
    // A frame is F0, three fixed header bytes, the model at offset 4, the function at 5, the
    // payload, a checksum and F7, and its size is returned. The checksum is the XOR of every
    // earlier byte kept to 7 bits: F0 ^ 00 ^ 5E ^ 2A ^ 10 ^ 08 is 9C, masked to 1C.
    EXPECT_EQ (8, buildSysEx (m, 0x08, nullptr, 0, 0x10));
    EXPECT_EQ ("F0 00 5E 2A 10 08 1C F7", hex (m));

    const uint8_t all = 0x7F;
    EXPECT_EQ (9, buildSysEx (m, 0x1C, &all, 1, 0x03));
    EXPECT_EQ ("F0 00 5E 2A 03 1C 7F 64 F7", hex (m));

    // A null payload with a positive length, or a length of 0, frames no payload.
    EXPECT_EQ (8, buildSysEx (m, 0x47, nullptr, 5, 0x11));
    EXPECT_EQ (8, m.getRawDataSize());
    EXPECT_EQ (8, buildSysEx (m, 0x147, &all, 0, 0x11)); // only the low byte of the function id
    EXPECT_EQ (0x47, m.getRawData()[5]);
    EXPECT_EQ (0.0, m.getTimeStamp());
}

// A byte of 0x80 or more inside a frame is a status byte: the device would read it as the
// end of the message. Such a frame is not built (model 254 while no unit has answered, say).
TEST (SysExFrame, NoFrameIsBuiltWithAStatusByteInside)
{
    const uint8_t data[] = { 0x01, 0x80 };
    const struct
    {
        const char* what;
        int function;
        const uint8_t* payload;
        int length;
        uint8_t model;
    } rows[] = { { "model 254", 0x7A, data, 1, 0xFE }, { "model 255", 0x08, nullptr, 0, 0xFF },
                 { "function 0x80", 0x80, nullptr, 0, 0x10 }, { "payload byte 0x80", 0x7A, data, 2, 0x10 } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        juce::MidiMessage m;
        // Each row puts one byte of 0x80 or more into the model, the function or the payload. The
        // call returns 0 and sets m to F0 F7.
        EXPECT_EQ (0, buildSysEx (m, r.function, r.payload, r.length, r.model));
        EXPECT_EQ ("F0 F7", hex (m)) << "the placeholder of no message";
    }
}

TEST (SysExFrame, AppendChecksumGrowsButNeverShrinks)
{
    juce::MemoryBlock empty;
    // With no bytes to checksum, nothing is appended and 0 is returned.
    EXPECT_EQ (0, appendChecksum (empty, 10));
    EXPECT_TRUE (empty.isEmpty());

    auto bytes = hexBytes ("F0 00 5E 2A 03 77 7F 00 10 00");
    juce::MemoryBlock ten (bytes.data(), bytes.size());
    // The checksum covers the first 10 bytes and goes at offset 10, with F7 at 11, so the block
    // grows to 12.
    EXPECT_EQ (12, appendChecksum (ten, 10));
    ASSERT_EQ (12u, ten.getSize());
    EXPECT_EQ (sysExChecksum (bytes.data(), 10), (uint8_t) ten[10]);
    EXPECT_EQ (0xF7, (uint8_t) ten[11]);

    juce::MemoryBlock fourteen (bytes.data(), bytes.size());
    fourteen.append ("\x11\x22\x33\x44", 4);
    // A longer block keeps its size and its bytes past offset 11.
    EXPECT_EQ (12, appendChecksum (fourteen, 10));
    ASSERT_EQ (14u, fourteen.getSize());
    EXPECT_EQ (0xF7, (uint8_t) fourteen[11]);
    EXPECT_EQ (0x33, (uint8_t) fourteen[12]);
    EXPECT_EQ (0x44, (uint8_t) fourteen[13]);
}

TEST (SysExFrame, SeptetNumbersRoundTrip)
{
    struct Case { uint32_t value; int count; const char* bytes; uint32_t readBack; };
    // Each septet holds 7 bits, low first: 1000000 is 0x40 + 0x04 × 128 + 0x3D × 16384 = 64 + 512
    // + 999424. Five septets hold 32 bits, so the top septet of 0xFFFFFFFF is 0F.
    const Case cases[] = {
        { 300, 2, "2C 02", 300 },
        { 16383, 2, "7F 7F", 16383 },
        { 1000000, 3, "40 04 3D", 1000000 },
        { 4000000000u, 5, "00 50 2C 73 0E", 4000000000u },
        { 0xFFFFFFFFu, 5, "7F 7F 7F 7F 0F", 0xFFFFFFFFu },
        { 200, 1, "48", 72 },          // too wide for its field: high bits are lost
        { 0xFFFFFFFFu, 7, "7F 7F 7F 7F 0F 00 00", 0xFFFFFFFFu }, // septets past bit 31 are 0
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock block;
        writeSeptets (block, 6, c.value, c.count);
        ASSERT_EQ ((size_t) (6 + c.count), block.getSize());
        EXPECT_EQ (c.bytes, hex (static_cast<const uint8_t*> (block.getData()) + 6, c.count)) << c.value;
        // Frame it so the field is followed by checksum and F7 like a real message.
        const auto m = frame (0x10, 0x35, hex (static_cast<const uint8_t*> (block.getData()) + 6, c.count));
        EXPECT_EQ (c.readBack, readSeptets (m, 6, c.count)) << c.value;
    }
}

TEST (SysExFrame, ReadSeptetsBeyondTheEndReadsZero)
{
    const auto m = msg ("F0 00 5E 2A 10 08 1C F7");
    // Reading includes the checksum and F7, each kept to 7 bits. A field that would run past the
    // last byte reads 0 as a whole, as does a zero count or a negative or huge offset.
    EXPECT_EQ ((0x1Cu) | (0x77u << 7), readSeptets (m, 6, 2)); // checksum and F7, masked
    EXPECT_EQ (0u, readSeptets (m, 7, 2));
    EXPECT_EQ (0u, readSeptets (m, 6, 0));
    EXPECT_EQ (0u, readSeptets (m, -1, 1));
    EXPECT_EQ (0u, readSeptets (m, 0x7FFFFFFF, 5));
}

TEST (SysExFrame, FunctionIdNeedsAStartByteAndSixBytes)
{
    // The id is byte 5, read only from a message that starts with F0 and has at least six bytes;
    // otherwise it is 0.
    EXPECT_EQ (0, getFunctionId (msg ("F0 F7")));
    EXPECT_EQ (0, getFunctionId (msg ("F0 00 5E 2A 10")));
    EXPECT_EQ (0, getFunctionId (msg ("90 00 5E 2A 10 08")));
    EXPECT_EQ (0x08, getFunctionId (msg ("F0 00 5E 2A 10 08")));
    EXPECT_EQ (0x08, getFunctionId (msg ("F0 41 10 00 10 08 00 F7"))); // any manufacturer
}

TEST (SysExFrame, LayoutLookupsAndSizes)
{
    // Tables end with a field of -1. An absent field or a null table gives -1, and a null table's
    // payload size is 0.
    EXPECT_EQ (8, findFieldOffset (layout::presetHeader, 2));
    EXPECT_EQ (3, findFieldSeptets (layout::presetHeader, 2));
    EXPECT_EQ (-1, findFieldOffset (layout::presetHeader, 3));
    EXPECT_EQ (-1, findFieldSeptets (nullptr, 0));
    EXPECT_EQ (-1, findFieldOffset (layout::function23Reply, 0)); // this table starts at field 1
    EXPECT_EQ (0, layoutPayloadSize (nullptr));

    struct Size { const FieldLayout* table; int bytes; };
    const Size sizes[] = {
        { layout::presetRequestLegacy, 2 }, { layout::presetRequest, 3 }, { layout::firmwareVersionReply, 6 },
        { layout::statusReply, 10 }, { layout::presetHeaderLegacy, 4 }, { layout::presetHeader, 5 },
        { layout::presetDataLegacy, 194 }, { layout::presetData, 3074 }, { layout::cabIrDataLegacy, 162 },
        { layout::cabIrData, 1282 }, { layout::cabIrHeaderSplit, 4 }, { layout::cabIrHeaderLegacy, 3 },
        { layout::cabIrHeader, 4 }, { layout::cabIrFooter, 5 }, { layout::function74HeaderLegacy, 5 },
    };
    for (const auto& s : sizes)
    {
        EXPECT_EQ (s.bytes, layoutPayloadSize (s.table));
        // Offsets run on from byte 6 without gaps.
        int offset = 6;
        // Walking each table checks that its fields follow one another with no gaps, so the
        // payload size is the sum of the septet counts.
        for (auto* row = s.table; row->field != -1; ++row)
        {
            EXPECT_EQ (offset, row->offset);
            offset += row->septets;
        }
    }
}

TEST (SysExFrame, XorsAndFourteenBitSplit)
{
    const uint32_t w32[] = { 0x12345678u, 0xFFFF0000u, 0x0000FFFFu };
    const uint16_t w16[] = { 0xABCD, 0x00FF };
    // 0xFFFF0000 ^ 0x0000FFFF is 0xFFFFFFFF, which leaves 0x12345678 ^ 0xFFFFFFFF.
    EXPECT_EQ (0x12345678u ^ 0xFFFFFFFFu, xorWords32 (w32, 3));
    EXPECT_EQ (0u, xorWords32 (nullptr, 3));
    EXPECT_EQ (0u, xorWords32 (w32, 0));
    EXPECT_EQ (0xAB32u, xorWords16 (w16, 2));
    EXPECT_EQ (0u, xorWords16 (nullptr, 2));
    const uint8_t b[] = { 0xF0, 0x80 };
    EXPECT_EQ (0x70, sysExChecksum (b, 2));
    EXPECT_EQ (0, sysExChecksum (nullptr, 2));

    int high = 99, low = 99;
    // A negative value returns false and leaves high and low alone. Otherwise high is value >> 7
    // and low the bottom 7 bits, so 300 gives 2 and 0x2C.
    EXPECT_FALSE (splitFourteenBit (-1, high, low));
    EXPECT_EQ (99, high);
    EXPECT_TRUE (splitFourteenBit (300, high, low));
    EXPECT_EQ (2, high);
    EXPECT_EQ (0x2C, low);
    EXPECT_TRUE (splitFourteenBit (1 << 20, high, low));
    EXPECT_EQ (1 << 13, high); // not masked
}

TEST (ModelState, CurrentModelStartsAtHalvexIIAndScopedSwapRestores)
{
    // The selected model starts at 0x03, and ScopedModelId puts the previous value back when it
    // leaves scope.
    EXPECT_EQ (0x03, currentModelId.load());
    {
        ScopedModelId swap (0x10);
        EXPECT_EQ (0x10, selectedModel());
    }
    EXPECT_EQ (0x03, selectedModel());
}

TEST (ModelState, MessagesPerPresetAndCab)
{
    struct Row { uint8_t model; int preset; int cab; };
    // 0x02 and 0xFF have no preset count (-1) but still 66 cab messages.
    const Row rows[] = {
        { 0x03, 34, 66 }, { 0x05, 34, 66 }, { 0x0A, 34, 66 }, { 0x06, 66, 66 }, { 0x07, 66, 66 },
        { 0x08, 66, 66 }, { 0x10, 18, 10 }, { 0x11, 10, 10 }, { 0x12, 10, 10 }, { 0x02, -1, 66 },
        { 0xFF, -1, 66 },
    };
    for (const auto& r : rows)
    {
        ScopedModelId swap (r.model);
        EXPECT_EQ (r.preset, messagesPerPreset()) << int (r.model);
        EXPECT_EQ (r.cab, messagesPerCab()) << int (r.model);
    }
}

TEST (ModelState, ModelNames)
{
    EXPECT_EQ (juce::String ("Halvex II XL+"), modelName (0x07));
    EXPECT_EQ (juce::String ("RV7"), modelName (0x12));
    EXPECT_EQ (juce::String ("PL6 MK II"), modelName (0x0A));
    // Unknown ids give an empty name from modelName and nullptr from findModelName.
    EXPECT_TRUE (modelName (0x0B).isEmpty());
    EXPECT_TRUE (modelName (-1).isEmpty());
    EXPECT_EQ (nullptr, findModelName (254));
}
