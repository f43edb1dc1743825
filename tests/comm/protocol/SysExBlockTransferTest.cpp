/*
 * Exercises the block-transfer protocol: the 7-into-8 bit packing helpers, the query and data
 * frames SysExBlockTransfer builds from its own modelId, and parseBlockMessage and readReply
 * reading them back. Each test builds a frame, checks its raw bytes through hex and readSeptets,
 * and parses it again, so a change on either side shows up as a mismatch. Builders must fail and
 * leave the "F0 F7" placeholder for a model byte of 0x80 or more. Parsers must refuse short,
 * foreign or overlong frames without touching the output record.
 */
#include "comm/protocol/ProtocolTestUtils.h"

#include <comm/protocol/SysExBlockTransfer.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace dexlin;
using namespace dexlin::test;

TEST (BlockTransfer, SevenIntoEightPacking)
{
    struct Case { const char* data; const char* packed; };
    // Packing treats the input as one most-significant-bit-first stream cut into 7-bit groups,
    // zero-padded at the end: FF 00 is 11111111 00000000, which splits into 1111111, 1000000 and
    // 00 padded to 0000000, giving 7F 40 00.
    for (const auto& c : { Case { "FF 00", "7F 40 00" }, Case { "80", "40 00" },
                           Case { "01 02 03 04 05 06 07", "00 40 40 30 20 14 0C 07" } })
    {
        const auto data = hexBytes (c.data);
        // packedSize rounds n × 8 / 7 up: 2 bytes need 3, 7 need 8, and 1024 need 1171 because
        // 8192 / 7 is 1170.3.
        std::vector<uint8_t> packed ((size_t) packedSize ((int) data.size()));
        EXPECT_EQ ((int) packed.size(), packSevenBit (data.data(), (int) data.size(), packed.data()));
        EXPECT_EQ (c.packed, hex (packed.data(), (int) packed.size()));
        std::vector<uint8_t> back (data.size());
        EXPECT_EQ ((int) data.size(), unpackSevenBit (packed.data(), (int) packed.size(), back.data(), (int) back.size()));
        EXPECT_EQ (data, back);
    }
    // Packing zero bytes still writes and counts one zero byte, so the 0x55 put here must be
    // overwritten.
    uint8_t one = 0x55;
    EXPECT_EQ (1, packSevenBit (nullptr, 0, &one));
    EXPECT_EQ (0, one);
    EXPECT_EQ (1171, packedSize (1024));
}

TEST (BlockTransfer, QueryFrames)
{
    SysExBlockTransfer t;
    juce::MidiMessage m;
    ScopedModelId other (0x03); // the object's own model id is used, not the selected one
    // The 23-byte query carries the parameter 72 as 0x48 at offset 10.
    ASSERT_TRUE (t.buildQuery (m, 72));
    EXPECT_EQ ("F0 00 5E 2A 10 01 1B 00 01 00 48 00 00 00 00 00 00 00 00 00 00 47 F7", hex (m));

    t.modelId = 0x08;
    ASSERT_TRUE (t.buildQuery (m, 83));
    EXPECT_EQ (0, readSeptets (m, 6, 2));
    EXPECT_EQ (0x08, m.getRawData()[4]);

    int block = -1;
    // The block number is the first two payload septets, low first: 1B 00 is 27. A frame with no
    // payload yields no number and returns false.
    EXPECT_TRUE (getBlockNumber (frame (0x10, 0x01, "1B 00 01"), block));
    EXPECT_EQ (27, block);
    EXPECT_FALSE (getBlockNumber (frame (0x10, 0x01, ""), block));
}

TEST (BlockTransfer, DataRoundTripAndBounds)
{
    SysExBlockTransfer t;
    BlockTransferRecord r;
    r.block = 300;
    r.value = 4000000000u;
    r.status = 2;
    r.length = 7;
    for (int i = 0; i < 7; ++i)
        r.data[i] = (uint8_t) (i + 1);
    juce::MidiMessage m;
    ASSERT_TRUE (t.buildMessage (m, r));
    // A data frame is 23 bytes plus its packed data, which starts at offset 21. Here 7 bytes pack
    // into 8; later 1024 bytes pack into 1171, giving 1194.
    ASSERT_EQ (23 + 8, m.getRawDataSize());
    EXPECT_EQ ("00 40 40 30 20 14 0C 07", hex (m.getRawData() + 21, 8));

    BlockTransferRecord back;
    back.data[10] = 0xAA;
    ASSERT_TRUE (parseBlockMessage (m, back));
    EXPECT_EQ (300, back.block);
    EXPECT_EQ (4000000000u, back.value);
    EXPECT_EQ (2, back.status);
    EXPECT_EQ (7, back.length);
    EXPECT_EQ (0, std::memcmp (r.data, back.data, 7));
    EXPECT_EQ (0, back.data[10]); // cleared before unpacking

    r.length = 1024;
    std::fill (std::begin (r.data), std::end (r.data), 0xC3);
    ASSERT_TRUE (t.buildMessage (m, r));
    EXPECT_EQ (1194, m.getRawDataSize());
    ASSERT_TRUE (parseBlockMessage (m, back));
    EXPECT_EQ (0, std::memcmp (r.data, back.data, 1024));

    // A record longer than its data area is not packed from beyond it.
    r.length = 1025;
    EXPECT_FALSE (t.buildMessage (m, r));
    // A negative length is refused as well.
    r.length = -1;
    EXPECT_FALSE (t.buildMessage (m, r));
}

// A model byte of 0x80 or more would put a status byte inside the frame: nothing is
// built, and the builder says so rather than handing out the empty placeholder as a frame.
TEST (BlockTransfer, AModelThatIsNoDataByteBuildsNothingAndSaysSo)
{
    // The received message a fuzz run found: a block message whose model byte is 0x90.
    const auto received = msg ("F0 00 5E 2A 90 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 15 F7");
    BlockTransferRecord r;
    // The parser accepts the 0x90 model byte, so this record can serve as input to the builders
    // below.
    ASSERT_TRUE (parseBlockMessage (received, r));

    for (const uint8_t model : { (uint8_t) 0x80, (uint8_t) 0x90, (uint8_t) 0xFE, (uint8_t) 0xFF })
    {
        SCOPED_TRACE ((int) model);
        SysExBlockTransfer t;
        t.modelId = model;
        // m starts as a valid frame, so the "F0 F7" checks show that each failing builder
        // overwrites it rather than keeping the old bytes.
        juce::MidiMessage m = msg ("F0 00 5E 2A 10 08 1C F7");
        EXPECT_FALSE (t.buildMessage (m, r));
        EXPECT_EQ ("F0 F7", hex (m));
        m = msg ("F0 00 5E 2A 10 08 1C F7");
        EXPECT_FALSE (t.buildQuery (m, 72));
        EXPECT_EQ ("F0 F7", hex (m));
    }

    SysExBlockTransfer t;
    // 0x7F is the highest model byte that is still a data byte, and it builds the normal 23-byte
    // frame.
    t.modelId = 0x7F;
    juce::MidiMessage m;
    EXPECT_TRUE (t.buildMessage (m, r));
    EXPECT_EQ (23, m.getRawDataSize());
}

TEST (BlockTransfer, ParserRefusesShortForeignAndOverlongMessages)
{
    BlockTransferRecord r;
    r.data[0] = 0x99;
    const std::string twenty = "1B 00 01 00 48 00 00 00 00 00 00 00 00 00 00"; // 15 payload bytes
    auto full = frame (0x10, 0x01, twenty);                         // 23 bytes
    auto bytes = hexBytes (hex (full));
    // Cutting to 21 bytes drops the checksum and F7 and is refused. Cutting to 22 drops only the
    // F7 and still parses.
    EXPECT_FALSE (parseBlockMessage (msg (std::vector<uint8_t> (bytes.begin(), bytes.begin() + 21)), r));
    ASSERT_TRUE (parseBlockMessage (msg (std::vector<uint8_t> (bytes.begin(), bytes.begin() + 22)), r));
    EXPECT_EQ (72, r.parameter);
    EXPECT_EQ (0x99, r.data[0]); // length 0 leaves data alone
    // Function 0x02 in place of 0x01 is refused.
    EXPECT_FALSE (parseBlockMessage (frame (0x10, 0x02, twenty), r));

    // Announcing 1025 bytes, or 7 bytes with their packed data missing: refused, untouched.
    r.parameter = 5;
    // The length is the last two payload septets, low first: 01 08 is 1 + 8 × 128 = 1025, one more
    // than the data area holds.
    EXPECT_FALSE (parseBlockMessage (frame (0x10, 0x01, "1B 00 01 00 48 00 00 00 00 00 00 00 00 01 08"), r));
    // Length 07 00 needs 8 packed bytes, but only 01 02 follow it.
    EXPECT_FALSE (parseBlockMessage (frame (0x10, 0x01, "1B 00 01 00 48 00 00 00 00 00 00 00 00 07 00 01 02"), r));
    EXPECT_EQ (5, r.parameter);
}

TEST (BlockTransfer, ReadReplyReportsStatusAndUnreadableReplies)
{
    SysExBlockTransfer t;
    BlockTransferRecord r;
    r.block = 27;
    r.mode = 1;
    r.parameter = 72;
    r.value = 12;
    juce::MidiMessage ok;
    // Both replies carry the same block, mode, parameter and value. Only the status differs: 0 in
    // the first, 3 in the second.
    t.buildMessage (ok, r);
    r.status = 3;
    juce::MidiMessage failed;
    t.buildMessage (failed, r);

    int mode = -1, parameter = -1;
    uint32_t value = 0;
    // readReply returns the record's status and fills mode, parameter and value only when that
    // status is 0.
    EXPECT_EQ (3, t.readReply (failed, mode, parameter, value));
    EXPECT_EQ (-1, mode);
    EXPECT_EQ (0, t.readReply (ok, mode, parameter, value));
    EXPECT_EQ (1, mode);
    EXPECT_EQ (72, parameter);
    EXPECT_EQ (12u, value);

    // A reply that does not parse is a failure, not the previous reply's values again.
    mode = parameter = -1;
    EXPECT_EQ (SysExBlockTransfer::unreadableReply, t.readReply (msg ("F0 00 5E 2A 10 01 F7"), mode, parameter, value));
    EXPECT_EQ (-1, mode);

    // After release() no query is built and every reply is unreadable, even one that was read
    // successfully before.
    t.release();
    juce::MidiMessage m;
    EXPECT_FALSE (t.buildQuery (m, 72));
    EXPECT_EQ (SysExBlockTransfer::unreadableReply, t.readReply (ok, mode, parameter, value));
}
