/*
 * Checks the SysEx reply parsers and the preset and cab message builders against frames made by
 * the test helpers frame and msg. Each test gives a well-formed reply and then truncated,
 * mismatched or result-only ones. It asserts both the return value and what the output struct
 * holds afterwards, because some parsers leave the output untouched on failure while others zero
 * it first. Multi-byte fields are 7-bit septets, so "2C 02" reads as 0x2C + (2 << 7) = 300. The
 * round-trip test builds each message under several model ids and parses it back.
 */
#include "comm/protocol/ProtocolTestUtils.h"

#include <comm/protocol/SysExParsers.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace dexlin;
using namespace dexlin::test;

TEST (ReplyParsers, FirmwareVersion)
{
    FirmwareVersionReply r;
    // A fresh reply starts at model id 254, so the later 0x10 shows the parser writes the model id
    // taken from the frame.
    EXPECT_EQ (254, r.modelId);
    // The first two payload bytes give major 88 and minor 5, combined as 88.05; value5 is the
    // sixth payload byte, 4.
    ASSERT_TRUE (parseFirmwareVersionReply (frame (0x10, 0x08, "58 05 01 02 03 04"), r));
    EXPECT_EQ (88, r.major); // beta bit kept
    EXPECT_EQ (5, r.minor);
    EXPECT_EQ (4, r.value5);
    EXPECT_FLOAT_EQ (88.05f, r.version);
    EXPECT_EQ (0x10, r.modelId);

    // No payload: major comes from the checksum byte, minor from the F7 (masked to 0x77).
    ASSERT_TRUE (parseFirmwareVersionReply (msg ("F0 00 5E 2A 03 08 2E F7"), r));
    EXPECT_EQ (0x2E, r.major);
    EXPECT_EQ (0x77, r.minor);
    EXPECT_EQ (0, r.value2);
    EXPECT_EQ (0, r.value5);
    EXPECT_EQ (3, r.modelId);

    // Each bad input must fail and keep the last good values: a 0x47 function byte, a message cut
    // off after the model byte, and a 0x90 status in place of F0.
    const FirmwareVersionReply before = r;
    for (auto bad : { "F0 00 5E 2A 10 47 00 F7", "F0 00 5E 2A 10", "90 00 5E 2A 10 08 00 F7" })
    {
        EXPECT_FALSE (parseFirmwareVersionReply (msg (bad), r)) << bad;
        EXPECT_EQ (before.major, r.major);
        EXPECT_EQ (before.modelId, r.modelId);
    }
}

TEST (ReplyParsers, StatusQuery)
{
    StatusQueryReply s;
    FunctionResult fr;
    // 16 bytes: the preset count is not there.
    ASSERT_TRUE (parseStatusQueryReply (frame (0x10, 0x47, "7F 03 05 00 00 08 07 00"), s, fr));
    EXPECT_EQ (0xFF, s.value0);
    EXPECT_EQ (5, s.value1);
    EXPECT_EQ (1024, s.userCabCount);
    EXPECT_EQ (7, s.value3);
    EXPECT_EQ (0, s.presetCount);
    // 18 bytes: it is.
    ASSERT_TRUE (parseStatusQueryReply (frame (0x10, 0x47, "01 00 00 00 00 00 00 00 00 08"), s, fr));
    EXPECT_EQ (1, s.value0);
    EXPECT_EQ (1024, s.presetCount);

    // A result in place of the reply: fields zeroed, result filled, false.
    ASSERT_FALSE (parseStatusQueryReply (frame (0x10, 0x64, "47 05"), s, fr));
    EXPECT_EQ (0, s.presetCount);
    EXPECT_EQ (0x47, fr.functionId);
    EXPECT_EQ (5, fr.result);

    // Set by hand to show that even a two-byte message zeroes the fields on its way to failing.
    s.value1 = 9;
    EXPECT_FALSE (parseStatusQueryReply (msg ("F0 F7"), s, fr));
    EXPECT_EQ (0, s.value1);
}

TEST (ReplyParsers, FunctionResult)
{
    FunctionResult r;
    // A result with no payload has no byte for the function id, so it fails.
    EXPECT_FALSE (parseFunctionResult (msg ("F0 00 5E 2A 10 64 F7"), r));
    ASSERT_TRUE (parseFunctionResult (msg ("F0 00 5E 2A 10 64 7D 93 00 F7"), r));
    EXPECT_EQ (0x7D, r.functionId);
    EXPECT_EQ (0x93, r.result); // taken as it stands

    uint8_t model = 0;
    // Only result code 0 counts as success, and the model id is written only then, so the failing
    // calls below leave 0x11.
    EXPECT_TRUE (getSuccessResultModel (frame (0x11, 0x64, "7D 00"), model));
    EXPECT_EQ (0x11, model);
    EXPECT_FALSE (getSuccessResultModel (frame (0x12, 0x64, "7D 01"), model));
    EXPECT_FALSE (getSuccessResultModel (msg ("F0 00 5E 2A 12 64 00"), model));
    EXPECT_EQ (0x11, model);
}

TEST (ReplyParsers, SmallRepliesAndHeaders)
{
    Function0DReply d;
    ASSERT_TRUE (parseFunction0DReply (frame (0x03, 0x0D, "01 02 03"), d));
    EXPECT_EQ (3, d.value2);
    Function14Reply f14;
    ASSERT_TRUE (parseFunction14Reply (frame (0x03, 0x14, "7F 11"), f14));
    EXPECT_EQ (0x11, f14.value1);
    Function32Header f32;
    // value0 is the first byte and the count the next two septets: 0x2C + (2 << 7) = 300.
    ASSERT_TRUE (parseFunction32Header (frame (0x03, 0x32, "04 2C 02"), f32));
    EXPECT_EQ (4, f32.value0);
    EXPECT_EQ (300, f32.count);
    LegacyParameterReply p;
    // parameter = 0x7E + (5 << 7) = 766; three 7F septets make 0x1FFFFF, held in 16 bits as
    // 0xFFFF.
    ASSERT_TRUE (parseLegacyParameterReply (frame (0x03, 0x35, "7E 05 7F 7F 7F"), p));
    EXPECT_EQ (766, p.parameter);
    EXPECT_EQ (0xFFFF, p.value); // 21 bits cut to 16
    p = {};
    // Only the value is read, from the three bytes after the parameter, so parameter keeps the 0
    // set by the reset.
    ASSERT_TRUE (parseLegacyParameterValue (frame (0x03, 0x35, "7E 05 05 00 00"), p));
    EXPECT_EQ (0, p.parameter);
    EXPECT_EQ (5, p.value);
    Function46Header f46;
    ASSERT_TRUE (parseFunction46Header (frame (0x06, 0x46, "05 01"), f46));
    EXPECT_EQ (5, f46.flags);

    uint32_t size = 0;
    // Model 0x08 pairs with function 0x61 and 0x10 with 0x51; crossing them fails and keeps size
    // at 1024. 0x64 = 100.
    EXPECT_TRUE (parseSystemDumpHeader (frame (0x08, 0x61, "64 00 00"), size));
    EXPECT_EQ (100u, size);
    EXPECT_TRUE (parseSystemDumpHeader (frame (0x10, 0x51, "00 08 00"), size));
    EXPECT_EQ (1024u, size);
    EXPECT_FALSE (parseSystemDumpHeader (frame (0x08, 0x51, "01 00 00"), size));
    EXPECT_FALSE (parseSystemDumpHeader (frame (0x10, 0x61, "01 00 00"), size));
    EXPECT_EQ (1024u, size);

    Function74Header f74;
    // The same payload gives flags 5 on model 0x03 but 0 on 0x10; count 128 is 1 << 7.
    ASSERT_TRUE (parseFunction74Header (frame (0x03, 0x74, "01 00 00 01 05"), f74));
    EXPECT_EQ (128, f74.count);
    EXPECT_EQ (5, f74.flags);
    ASSERT_TRUE (parseFunction74Header (frame (0x10, 0x74, "01 00 00 01 05"), f74));
    EXPECT_EQ (0, f74.flags);
    EXPECT_FALSE (parseFunction74Header (frame (0x10, 0x75, "01"), f74));
    EXPECT_EQ (0, f74.count); // zeroed even on failure
}

TEST (ReplyParsers, RepliesThatAlsoAcceptASuccessResult)
{
    // Fields start at 9 so that a zero written by the parser can be told from an untouched field.
    Function23Reply f23 { 9, 9 };
    ASSERT_TRUE (parseFunction23Reply (frame (0x03, 0x23, "05 06"), f23));
    EXPECT_EQ (5, f23.value0);
    EXPECT_EQ (6, f23.value1);
    // A code-0 result for function 0x23 is accepted in place of the reply and zeroes both fields.
    ASSERT_TRUE (parseFunction23Reply (frame (0x03, 0x64, "23 00"), f23));
    EXPECT_EQ (0, f23.value0);

    uint8_t v39 = 9;
    ASSERT_TRUE (parseFunction39Reply (frame (0x03, 0x39, "05"), v39));
    EXPECT_EQ (5, v39);
    v39 = 9;
    ASSERT_TRUE (parseFunction39Reply (frame (0x03, 0x64, "39 00"), v39));
    EXPECT_EQ (0, v39);

    // A failed result, or one too short to carry its code, is not a success: the byte past
    // the end is never taken for a 0.
    for (auto bad : { "F0 00 5E 2A 03 64 39 01 00 F7", "F0 00 5E 2A 03 64 39", "F0 00 5E 2A 03 64" })
    {
        v39 = 9;
        f23 = { 9, 9 };
        EXPECT_FALSE (parseFunction39Reply (msg (bad), v39)) << bad;
        EXPECT_FALSE (parseFunction23Reply (msg (bad), f23)) << bad;
        EXPECT_EQ (9, v39);
        EXPECT_EQ (9, f23.value0);
    }
}

TEST (ReplyParsers, Function38List)
{
    Function38List list;
    // Each record is three bytes, a two-septet first value and a one-byte second, so "2C 02 05"
    // gives 300 and 5.
    ASSERT_TRUE (parseFunction38List (frame (0x03, 0x38, "2C 02 05 01 00 06"), list)); // 14 bytes
    EXPECT_EQ (2, list.count);
    EXPECT_EQ (300, list.first[0]);
    EXPECT_EQ (5, list.second[0]);
    EXPECT_EQ (1, list.first[1]);
    EXPECT_EQ (6, list.second[1]);

    // Five payload bytes leave a partial record, so the list is cleared and the call fails.
    EXPECT_FALSE (parseFunction38List (frame (0x03, 0x38, "2C 02 05 01 00"), list)); // 13 bytes
    EXPECT_EQ (0, list.count);
    EXPECT_EQ (0, list.first[0]);

    // 48 bytes make 16 records, the most accepted here; 51 would make 17.
    std::vector<uint8_t> sixteen (48, 1), seventeen (51, 1);
    ASSERT_TRUE (parseFunction38List (frame (0x03, 0x38, sixteen), list));
    EXPECT_EQ (16, list.count);
    EXPECT_FALSE (parseFunction38List (frame (0x03, 0x38, seventeen), list)); // would overrun the record
    EXPECT_EQ (0, list.count);

    // A success result stands in for the list and leaves it empty.
    ASSERT_TRUE (parseFunction38List (frame (0x03, 0x64, "38 00"), list));
    EXPECT_EQ (0, list.count);
}

TEST (ReplyParsers, Function67HeaderNeverReadsPastTheEnd)
{
    Function67Header h;
    ASSERT_TRUE (parseFunction67Header (frame (0x03, 0x67, "05 2C 02"), h));
    EXPECT_EQ (5, h.value0);
    EXPECT_EQ (300, h.count);

    h = {};
    // On model 0x10, three septets form the count with the first byte highest: 0x2C + (2 << 7) +
    // (1 << 14) = 16684; value0 stays 0.
    ASSERT_TRUE (parseFunction67Header (frame (0x10, 0x67, "01 2C 02"), h));
    EXPECT_EQ (0x2C + (2 << 7) + (1 << 14), h.count);
    EXPECT_EQ (0, h.value0);

    // An 8-byte newer header: byte 8 lies beyond the end and reads 0.
    ASSERT_TRUE (parseFunction67Header (msg ("F0 00 5E 2A 10 67 01 05"), h));
    // 5 + (1 << 14) = 16389, with the missing middle septet read as 0.
    EXPECT_EQ (5 + (1 << 14), h.count);
    h.count = 77;
    // Seven bytes lack even the low septet, so the call fails and count keeps 77.
    EXPECT_FALSE (parseFunction67Header (msg ("F0 00 5E 2A 10 67 01"), h));
    EXPECT_EQ (77, h.count);
}

TEST (ReplyParsers, PresetAndCabMessagesRoundTrip)
{
    struct Model { uint8_t id; };
    // Under each model id in turn, every built message must parse back to the values it was built
    // from.
    for (uint8_t model : { 0x03, 0x06, 0x08, 0x10, 0x12 })
    {
        ScopedModelId swap (model);
        SCOPED_TRACE (int (model));
        juce::MidiMessage m;

        buildPresetHeader (m, { 2, 7, 1000 });
        PresetHeader ph;
        ASSERT_TRUE (parsePresetHeader (m, ph));
        EXPECT_EQ (2, ph.bank);
        EXPECT_EQ (7, ph.preset);
        EXPECT_EQ (1000, ph.wordCount);

        PresetDataBlock pd;
        pd.count = 3;
        // 0 and 0xFFFF test both extremes of a 16-bit word across the trip.
        const uint16_t words[] = { 0xABCD, 0x0000, 0xFFFF };
        pd.words = juce::MemoryBlock (words, sizeof (words));
        buildPresetData (m, pd);
        PresetDataBlock back;
        ASSERT_TRUE (parsePresetData (m, back));
        EXPECT_EQ (3, back.count);
        EXPECT_EQ (pd.words, back.words);

        buildCabIrHeader (m, { 300, 2048 });
        CabIrHeader ch;
        ASSERT_TRUE (parseCabIrHeader (m, ch));
        // 300 % 128 = 44.
        EXPECT_EQ (model == 0x03 ? 300u % 128u : 300u, ch.cab); // one septet on the oldest models
        EXPECT_EQ (2048u, ch.size);

        CabIrDataBlock cd;
        cd.count = 2;
        const uint32_t cw[] = { 4000000000u, 17 };
        cd.words = juce::MemoryBlock (cw, sizeof (cw));
        buildCabIrData (m, cd);
        CabIrDataBlock cback;
        ASSERT_TRUE (parseCabIrData (m, cback));
        EXPECT_EQ (cd.words, cback.words);

        uint32_t check = 0;
        // 0x1ABCD is wider than 16 bits, so the footer must carry more than two bytes' worth.
        buildPresetFooter (m, 0x1ABCD);
        ASSERT_TRUE (parsePresetFooter (m, check));
        EXPECT_EQ (0x1ABCDu, check);
        buildCabIrFooter (m, 0xDEADBEEF);
        ASSERT_TRUE (parseCabIrFooter (m, check));
        EXPECT_EQ (0xDEADBEEFu, check);

        // A bank of 0x85 comes back as 5, and 70000 needs three septets.
        buildHiResCabHeader (m, { 0x85, 300, 70000 });
        HiResCabHeader hh;
        ASSERT_TRUE (parseHiResCabHeader (m, hh));
        EXPECT_EQ (5, hh.bank);
        EXPECT_EQ (300, hh.slot);
        EXPECT_EQ (70000, hh.wordCount);
        buildHiResCabData (m, juce::MemoryBlock (cw, sizeof (cw)));
        juce::MemoryBlock hw;
        ASSERT_TRUE (parseHiResCabData (m, hw));
        EXPECT_EQ (juce::MemoryBlock (cw, sizeof (cw)), hw);
        buildHiResCabFooter (m, 0x12345678);
        ASSERT_TRUE (parseHiResCabFooter (m, check));
        EXPECT_EQ (0x12345678u, check);
    }

    CabIrHeader split;
    ASSERT_TRUE (parseCabIrHeader (frame (0x08, 0x7A, "02 2C 00 10"), split));
    EXPECT_EQ (300u, split.cab);
}

TEST (ReplyParsers, TruncatedDataBlocksGiveFullLengthWithZeroWords)
{
    // A legacy preset data message announcing 64 words but carrying only 10 whole ones.
    std::vector<uint8_t> payload { 0x40, 0x00 };
    // Each triple is one word of value 1; the leading 0x40 announces 64 words.
    for (int i = 0; i < 10; ++i)
        payload.insert (payload.end(), { 0x01, 0x00, 0x00 });
    PresetDataBlock pd;
    // The block is sized from the announced 64 words (128 bytes), with the ten carried words first
    // and zeros after.
    ASSERT_TRUE (parsePresetData (frame (0x03, 0x78, payload), pd));
    ASSERT_EQ (128u, pd.words.getSize());
    std::vector<uint16_t> words (64);
    std::memcpy (words.data(), pd.words.getData(), 128);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (i < 10 ? 1 : 0, words[(size_t) i]) << i;

    CabIrDataBlock cd;
    // "00 02" announces 0 + (2 << 7) = 256 four-byte words, 1024 bytes, though only one word is
    // present.
    ASSERT_TRUE (parseCabIrData (frame (0x10, 0x7B, "00 02 07 00 00 00 00"), cd)); // 256 announced
    ASSERT_EQ (1024u, cd.words.getSize());
    EXPECT_EQ (7, static_cast<const uint8_t*> (cd.words.getData())[0]);

    // Seeded with "old" to show that the block is replaced, not appended to.
    juce::MemoryBlock hw ("old", 3);
    ASSERT_TRUE (parseHiResCabData (msg ("F0 00 5E 2A 10 5B 03"), hw)); // count field cut off
    EXPECT_EQ (0u, hw.getSize());

    HiResCabHeader hh { 9, 9, 9 };
    // Only the bank byte is whole, so slot and word count come back 0 rather than 9.
    ASSERT_TRUE (parseHiResCabHeader (msg ("F0 00 5E 2A 10 5A 83 2C"), hh));
    EXPECT_EQ (3, hh.bank);
    EXPECT_EQ (0, hh.slot);
    EXPECT_EQ (0, hh.wordCount);
}
