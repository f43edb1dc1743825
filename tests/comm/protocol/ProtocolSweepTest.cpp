// Random, truncated and oversized messages through every parser, both matchers and
// the block reader. Run under AddressSanitizer + UBSan, any read or write outside a
// message or a record fails the test; the checks below add the size invariants.
#include "comm/protocol/ProtocolTestUtils.h"

#include <comm/protocol/ReplyMatching.h>
#include <comm/protocol/SysExBlockTransfer.h>
#include <comm/protocol/SysExParsers.h>

#include <gtest/gtest.h>

#include <random>

using namespace dexlin;
using namespace dexlin::test;

namespace
{
const uint8_t functions[] = { 0x01, 0x03, 0x04, 0x08, 0x0D, 0x0E, 0x14, 0x19, 0x1A, 0x1C, 0x1F, 0x23, 0x32, 0x33,
                              0x35, 0x38, 0x39, 0x40, 0x43, 0x44, 0x46, 0x47, 0x51, 0x52, 0x5A, 0x5B, 0x5C, 0x61,
                              0x64, 0x67, 0x68, 0x74, 0x75, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D };
const uint8_t models[] = { 0x00, 0x02, 0x03, 0x05, 0x06, 0x07, 0x08, 0x0A, 0x10, 0x11, 0x12, 0x13, 0x7F, 0xFF };

// Returns a block-transfer query for 72 from a fresh transfer object. exercise feeds it as the
// incoming message to a request built from the swept message.
juce::MidiMessage blockReply27()
{
    SysExBlockTransfer t;
    juce::MidiMessage m;
    t.buildQuery (m, 72);
    return m;
}

/** Every parser, matcher and reader on one message. */
void exercise (const juce::MidiMessage& m, uint8_t requestFunction)
{
    // Results are ignored except where a parse succeeds and leaves counts to check. The sanitizers
    // catch any stray read or write.
    FirmwareVersionReply fv;
    parseFirmwareVersionReply (m, fv);
    StatusQueryReply sq;
    FunctionResult fr;
    parseStatusQueryReply (m, sq, fr);
    parseFunctionResult (m, fr);
    uint8_t u8 = 0;
    getSuccessResultModel (m, u8);
    parseFunction39Reply (m, u8);
    Function0DReply f0d;
    parseFunction0DReply (m, f0d);
    Function14Reply f14;
    parseFunction14Reply (m, f14);
    Function23Reply f23;
    parseFunction23Reply (m, f23);
    Function32Header f32;
    parseFunction32Header (m, f32);
    LegacyParameterReply lp;
    parseLegacyParameterReply (m, lp);
    parseLegacyParameterValue (m, lp);
    Function38List f38;
    if (parseFunction38List (m, f38)) { ASSERT_LE (f38.count, Function38List::maxEntries); }
    Function46Header f46;
    parseFunction46Header (m, f46);
    uint32_t u32 = 0;
    parseSystemDumpHeader (m, u32);
    HiResCabHeader hh;
    parseHiResCabHeader (m, hh);
    juce::MemoryBlock words;
    parseHiResCabData (m, words);
    parseHiResCabFooter (m, u32);
    Function67Header f67;
    parseFunction67Header (m, f67);
    Function74Header f74;
    parseFunction74Header (m, f74);
    PresetHeader ph;
    parsePresetHeader (m, ph);
    PresetDataBlock pd;
    // Each preset word takes two bytes of the words block.
    if (parsePresetData (m, pd)) { ASSERT_EQ ((size_t) pd.count * 2, pd.words.getSize()); }
    parsePresetFooter (m, u32);
    CabIrHeader ch;
    parseCabIrHeader (m, ch);
    CabIrDataBlock cd;
    // Each cab IR entry takes four bytes of the words block.
    if (parseCabIrData (m, cd)) { ASSERT_EQ ((size_t) cd.count * 4, cd.words.getSize()); }
    parseCabIrFooter (m, u32);

    BlockTransferRecord br;
    // A successfully parsed block record must keep its length within 0..maxData.
    if (parseBlockMessage (m, br)) { ASSERT_TRUE (br.length >= 0 && br.length <= BlockTransferRecord::maxData); }
    int block = 0;
    getBlockNumber (m, block);
    SysExBlockTransfer transfer;
    int mode = 0, parameter = 0;
    transfer.readReply (m, mode, parameter, u32);

    // A real request with an empty payload, so the matchers compare the swept message against its
    // function and may change its expected count.
    SysExRequest request (frame (0x10, requestFunction, ""));
    matchReply (&request, m);
    matchLegacyReply (&request, m);
    matchIncomingReply (&request, m);
    // A null request stands for nothing in flight, and the matchers must not dereference it.
    matchReply (nullptr, m);
    matchLegacyReply (nullptr, m);
    // A message used as the request's own message must not be read beyond its end either.
    SysExRequest odd (m);
    matchReply (&odd, blockReply27());
    matchLegacyReply (&odd, m);
}
} // namespace

TEST (ProtocolSweep, RandomMessages)
{
    // A fixed seed makes every run the same, so a failure reappears at the same iteration.
    std::mt19937 rng (20240611);
    // The element count comes from sizeof, so pick works only on real arrays, not on pointers.
    auto pick = [&] (auto& table) { return table[rng() % (sizeof (table) / sizeof (table[0]))]; };
    for (int iteration = 0; iteration < 20000; ++iteration)
    {
        // Mostly short, sometimes up to the largest frames the devices send.
        const int size = (rng() % 8 == 0) ? 1 + (int) (rng() % 4000) : 1 + (int) (rng() % 40);
        std::vector<uint8_t> bytes ((size_t) size);
        for (auto& b : bytes)
            b = (uint8_t) (rng() % 4 == 0 ? rng() : rng() & 0x7F);
        bytes[0] = 0xF0;
        const uint8_t header[] = { 0xF0, 0x00, 0x5E, 0x2A, pick (models), pick (functions) };
        // Each header byte 1 to 5 is kept with chance 7 in 8, so a few messages carry a broken
        // header. Index 0 is already F0.
        for (int i = 1; i < 6 && i < size; ++i)
            if (rng() % 8 != 0)
                bytes[(size_t) i] = header[i];
        if (size >= 7 && rng() % 2 == 0) // often a valid checksum, so the matchers look further
            bytes[(size_t) size - 2] = sysExChecksum (bytes.data(), size - 2);
        exercise (msg (bytes), pick (functions));
        // ASSERT failures inside exercise only return from it, so the test checks for them here
        // and logs up to 32 bytes.
        if (HasFatalFailure())
            FAIL() << "at iteration " << iteration << ": " << hex (bytes.data(), std::min (size, 32));
    }
}

TEST (ProtocolSweep, EveryTruncationOfValidFrames)
{
    std::vector<juce::MidiMessage> frames;
    for (uint8_t model : { 0x03, 0x08, 0x10 })
    {
        ScopedModelId swap (model);
        juce::MidiMessage m;
        PresetDataBlock pd;
        // 1024 words in 2048 bytes, matching the count*2 rule that exercise checks.
        pd.count = 1024;
        pd.words.setSize (2048, true);
        buildPresetData (m, pd);
        frames.push_back (m);
        CabIrDataBlock cd;
        // 256 entries in 1024 bytes, matching the count*4 rule.
        cd.count = 256;
        cd.words.setSize (1024, true);
        buildCabIrData (m, cd);
        frames.push_back (m);
        buildPresetHeader (m, { 1, 2, 3000 });
        frames.push_back (m);
        buildCabIrHeader (m, { 300, 2048 });
        frames.push_back (m);
        buildHiResCabHeader (m, { 1, 2, 3000 });
        frames.push_back (m);
        buildHiResCabData (m, juce::MemoryBlock (4 * 300, true));
        frames.push_back (m);
        for (uint8_t f : functions)
            frames.push_back (frame (model, f, "7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F"));
    }
    SysExBlockTransfer t;
    BlockTransferRecord r;
    r.length = 1024;
    juce::MidiMessage big;
    t.buildMessage (big, r);
    frames.push_back (big);

    for (const auto& m : frames)
        for (int size = 1; size <= m.getRawDataSize(); size += (size < 64 ? 1 : 37))
        {
            const juce::MidiMessage cut (m.getRawData(), size, 0.0);
            // The full frame's function is the request function, except 0x64, which is replaced
            // with 0x7D.
            exercise (cut, getFunctionId (m) == 0x64 ? 0x7D : getFunctionId (m));
            if (HasFatalFailure())
                FAIL() << "frame " << hex (m.getRawData(), 6) << " cut to " << size;
        }
}

TEST (ProtocolSweep, OversizedCountsAndLengths)
{
    // Counts and lengths at the top of their fields, in messages far too short for them.
    for (uint8_t model : { 0x03, 0x10 })
        for (uint8_t f : { 0x01, 0x38, 0x5B, 0x78, 0x7B })
        {
            // Fifteen and then five thousand 7F bytes put each count or length field at its
            // highest 7-bit value.
            exercise (frame (model, f, "7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F"), f);
            exercise (frame (model, f, std::vector<uint8_t> (5000, 0x7F)), f);
        }
}
