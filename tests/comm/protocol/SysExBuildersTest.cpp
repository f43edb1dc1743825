/*
 * Checks the request and message builders, which take the model byte from the selected model
 * (swapped here with ScopedModelId) rather than from an argument. Request builders fill a
 * SysExRequest's message and expected reply count and leave its timeout and pending state as they
 * were. Message builders fill a juce::MidiMessage. Payloads are compared as hex, which pins down
 * the byte order, field widths and fixed data-area sizes for each model, along with the checksum
 * before the final F7.
 */
#include "comm/protocol/ProtocolTestUtils.h"

#include <comm/protocol/SysExBuilders.h>

#include <gtest/gtest.h>

using namespace dexlin;
using namespace dexlin::test;

namespace
{
/** Builds a request with `build` while `model` is selected; answers the frame and count. */
template <typename Build>
std::pair<juce::MidiMessage, int> request (uint8_t model, Build build)
{
    // The swap lasts only for this call, so each case starts again from the model selected before
    // it.
    ScopedModelId swap (model);
    SysExRequest r (1234u);
    EXPECT_TRUE (build (r));
    EXPECT_EQ (1234u, r.getTimeout()); // nothing else of the request changes
    EXPECT_EQ (SysExRequestState::pending, r.getState());
    return { r.message, r.getExpectedReplies() };
}

template <typename Build>
juce::MidiMessage message (uint8_t model, Build build)
{
    ScopedModelId swap (model);
    juce::MidiMessage m;
    EXPECT_TRUE (build (m));
    return m;
}

// MemoryBlock sizes are in bytes: two per 16-bit word, four per 32-bit word.
juce::MemoryBlock words16 (std::initializer_list<uint16_t> w) { return juce::MemoryBlock (w.begin(), w.size() * 2); }
juce::MemoryBlock words32 (std::initializer_list<uint32_t> w) { return juce::MemoryBlock (w.begin(), w.size() * 4); }
} // namespace

TEST (RequestBuilders, PayloadsAndReplyCountsByModel)
{
    struct Case { const char* what; uint8_t model; std::function<bool (SysExRequest&)> build; const char* payload; int expected; };
    const PresetRequest preset { 127, 0, 1 };
    // Payload layout follows the model. 300 is 0x2C + 2 × 128, sent low septet first ("2C 02") for
    // 0x10, 0x12 and 0x13, high first ("02 2C") for 0x06 and 0x08, and as its low septet alone for
    // 0x03 and 0x05. Reply counts match messagesPerPreset and messagesPerCab, and bank counts are
    // multiples of them. For example, 4352 = 128 × 34 for 0x03 and 33792 = 512 × 66 for 0x08, bank
    // 127, while 0x02 expects no bank replies.
    const Case cases[] = {
        { "preset", 0x10, [&] (auto& r) { return buildPresetRequest (r, preset); }, "7F 00 01", 18 },
        { "preset", 0x03, [&] (auto& r) { return buildPresetRequest (r, preset); }, "7F 00", 34 },
        { "preset", 0x11, [&] (auto& r) { return buildPresetRequest (r, preset); }, "7F 00 01", 10 },
        { "preset", 0x02, [&] (auto& r) { return buildPresetRequest (r, preset); }, "7F 00", -1 },
        { "cab", 0x06, [] (auto& r) { return buildCabRequest (r, 300); }, "02 2C", 66 },
        { "cab", 0x08, [] (auto& r) { return buildCabRequest (r, 300); }, "02 2C", 66 },
        { "cab", 0x03, [] (auto& r) { return buildCabRequest (r, 300); }, "2C", 66 },
        { "cab", 0x05, [] (auto& r) { return buildCabRequest (r, 300); }, "2C", 66 },
        { "cab", 0x10, [] (auto& r) { return buildCabRequest (r, 300); }, "2C 02", 10 },
        { "cab", 0x12, [] (auto& r) { return buildCabRequest (r, 300); }, "2C 02", 10 },
        { "cab", 0x13, [] (auto& r) { return buildCabRequest (r, 300); }, "2C 02", 66 },
        { "hires cab", 0x10, [] (auto& r) { return buildHiResCabRequest (r, { 0x85, 300 }); }, "05 2C 02", 3 },
        { "bank", 0x03, [] (auto& r) { return buildPresetBankRequest (r, 3); }, "03", 4352 },
        { "bank", 0x05, [] (auto& r) { return buildPresetBankRequest (r, 3); }, "03", 272 },
        { "bank", 0x0A, [] (auto& r) { return buildPresetBankRequest (r, 127); }, "7F", 4352 },
        { "bank", 0x07, [] (auto& r) { return buildPresetBankRequest (r, 3); }, "03", 8448 },
        { "bank", 0x08, [] (auto& r) { return buildPresetBankRequest (r, 3); }, "03", 528 },
        { "bank", 0x08, [] (auto& r) { return buildPresetBankRequest (r, 127); }, "7F", 33792 },
        { "bank", 0x10, [] (auto& r) { return buildPresetBankRequest (r, 1); }, "01", 2304 },
        { "bank", 0x12, [] (auto& r) { return buildPresetBankRequest (r, 1); }, "01", 1280 },
        { "bank", 0x02, [] (auto& r) { return buildPresetBankRequest (r, 1); }, "01", 0 },
        { "bank", 0x03, [] (auto& r) { return buildPresetBankRequest (r, 200); }, "48", 4352 }, // cut to 7 bits
        { "cab bank", 0x03, [] (auto& r) { return buildCabBankRequest (r, 2); }, "02", 8448 },
        { "cab bank", 0x06, [] (auto& r) { return buildCabBankRequest (r, 127); }, "7F", 8448 },
        { "cab bank", 0x08, [] (auto& r) { return buildCabBankRequest (r, 127); }, "7F", 33792 },
        { "cab bank", 0x08, [] (auto& r) { return buildCabBankRequest (r, 4); }, "04", 8448 },
        { "cab bank", 0x10, [] (auto& r) { return buildCabBankRequest (r, 4); }, "04", 0 },
        // The same builders reached through a request pointer.
        { "preset via pointer", 0x10, [&] (auto& r) { return buildPresetRequest (&r, preset); }, "7F 00 01", 18 },
        { "cab via pointer", 0x06, [] (auto& r) { return buildCabRequest (&r, 300); }, "02 2C", 66 },
        { "hires cab via pointer", 0x10, [] (auto& r) { return buildHiResCabRequest (&r, { 0x85, 300 }); }, "05 2C 02", 3 },
        { "bank via pointer", 0x08, [] (auto& r) { return buildPresetBankRequest (&r, 127); }, "7F", 33792 },
        { "cab bank via pointer", 0x08, [] (auto& r) { return buildCabBankRequest (&r, 4); }, "04", 8448 },
    };
    for (const auto& c : cases)
    {
        const auto [m, expected] = request (c.model, c.build);
        SCOPED_TRACE (std::string (c.what) + " model " + std::to_string (c.model));
        EXPECT_EQ (c.payload, payloadHex (m));
        EXPECT_EQ (c.expected, expected);
        // The model byte sits at offset 4 of the frame.
        EXPECT_EQ (c.model, m.getRawData()[4]);
        // The byte before F7 must equal the checksum of every byte ahead of it.
        EXPECT_EQ (m.getRawData()[m.getRawDataSize() - 2], sysExChecksum (m.getRawData(), m.getRawDataSize() - 2));
    }
}

TEST (RequestBuilders, ANullRequestIsRefused)
{
    // Each pointer overload must return false for a null request.
    SysExRequest* none = nullptr;
    EXPECT_FALSE (buildPresetRequest (none, PresetRequest {}));
    EXPECT_FALSE (buildCabRequest (none, 1));
    EXPECT_FALSE (buildHiResCabRequest (none, HiResCabRequest {}));
    EXPECT_FALSE (buildPresetBankRequest (none, 1));
    EXPECT_FALSE (buildCabBankRequest (none, (uint8_t) 1));
}

TEST (MessageBuilders, ShortCommandsAndHeaders)
{
    struct Case { uint8_t model; std::function<bool (juce::MidiMessage&)> build; const char* frame; };
    // Numbers go out as 7-bit septets, low first. 0xABCD splits into 4D 57 02, and the legacy
    // header keeps only 4D 57. 200 becomes 0x48 in a one-septet field, 0x1FFFFF fills three
    // septets with 7F, and 0x81 becomes 01.
    const Case cases[] = {
        { 0x10, buildFirmwareVersionQuery, "F0 00 5E 2A 10 08 1C F7" },
        { 0x03, buildStatusQuery, "F0 00 5E 2A 03 47 58 F7" },
        { 0x10, buildFirmwareBeginMessage, "F0 00 5E 2A 10 25 33 F7" },
        { 0x10, buildAuxFirmwareBeginMessage, "F0 00 5E 2A 10 26 30 F7" },
        { 0x08, buildSystemDumpRequest, "F0 00 5E 2A 08 43 57 F7" },
        { 0x03, buildParameter766Query, "F0 00 5E 2A 03 35 7E 05 6E F7" },
        { 0x03, [] (auto& m) { return buildModeSwitch (m, 1); }, "F0 00 5E 2A 03 3E 01 6B F7" },
        { 0x03, [] (auto& m) { return buildPresetHeader (m, { 200, 5, 0xABCD }); }, "F0 00 5E 2A 03 77 48 05 4D 57 2A F7" },
        { 0x10, [] (auto& m) { return buildPresetHeader (m, { 1, 5, 0xABCD }); }, "F0 00 5E 2A 10 77 01 05 4D 57 02 3F F7" },
        { 0x10, [] (auto& m) { return buildPresetFooter (m, 0x1FFFFF); }, "F0 00 5E 2A 10 79 7F 7F 7F 49 F7" },
        { 0x10, [] (auto& m) { return buildCabIrFooter (m, 4000000000u); }, "F0 00 5E 2A 10 7C 00 50 2C 73 0E 15 F7" },
        { 0x10, [] (auto& m) { return buildHiResCabHeader (m, { 0x81, 300, 1000000 }); }, "F0 00 5E 2A 10 5A 01 2C 02 40 04 3D 7E F7" },
        { 0x10, [] (auto& m) { return buildHiResCabFooter (m, 5); }, "F0 00 5E 2A 10 5C 05 00 00 00 00 3F F7" },
    };
    for (const auto& c : cases)
    {
        auto expected = msg (c.frame);
        // Recompute the checksum so a typo in a literal cannot hide behind it.
        auto bytes = hexBytes (c.frame);
        bytes[bytes.size() - 2] = sysExChecksum (bytes.data(), (int) bytes.size() - 2);
        EXPECT_EQ (hex (msg (bytes)), hex (message (c.model, c.build))) << c.frame;
    }

    struct Cab { uint8_t model; const char* payload; };
    // The cab IR header carries the cab number in the same model-dependent order as the cab
    // request, followed by 2048 as 00 10 (0 + 16 × 128).
    for (const auto& c : { Cab { 0x06, "02 2C 00 10" }, Cab { 0x08, "02 2C 00 10" }, Cab { 0x03, "2C 00 10" },
                           Cab { 0x05, "2C 00 10" }, Cab { 0x10, "2C 02 00 10" } })
        EXPECT_EQ (c.payload, payloadHex (message (c.model, [] (auto& m) { return buildCabIrHeader (m, { 300, 2048 }); })))
            << int (c.model);
}

TEST (MessageBuilders, DataBlocksHaveFixedSizesAndPackWords)
{
    PresetDataBlock preset;
    preset.count = 2;
    preset.words = words16 ({ 0xABCD, 0x0001 });
    // Preset data is a word count in two septets followed by three septets per 16-bit word, in a
    // fixed area. That area is 194 = 2 + 3 × 64 bytes for 0x03 and 3074 = 2 + 3 × 1024 for 0x10.
    const auto legacy = message (0x03, [&] (auto& m) { return buildPresetData (m, preset); });
    ASSERT_EQ (8 + 194, legacy.getRawDataSize());
    // Count 2 is 02 00, 0xABCD is 4D 57 02, and 1 is 01 00 00.
    EXPECT_EQ ("02 00 4D 57 02 01 00 00 00", hex (legacy.getRawData() + 6, 9));
    EXPECT_EQ (8 + 3074, message (0x10, [&] (auto& m) { return buildPresetData (m, preset); }).getRawDataSize());

    CabIrDataBlock cab;
    cab.count = 5;
    cab.words = words32 ({ 1, 2, 3, 4, 4000000000u });
    // Cab IR words take five septets each, so the areas are 162 = 2 + 5 × 32 for 0x03 and 1282 = 2
    // + 5 × 256 for 0x11. The fifth word, 4000000000, starts 20 bytes after the count, and every
    // byte after it is zero.
    const auto cabLegacy = message (0x03, [&] (auto& m) { return buildCabIrData (m, cab); });
    ASSERT_EQ (8 + 162, cabLegacy.getRawDataSize());
    EXPECT_EQ ("05 00 01 00 00 00 00 02", hex (cabLegacy.getRawData() + 6, 8));
    EXPECT_EQ ("00 50 2C 73 0E", hex (cabLegacy.getRawData() + 6 + 2 + 20, 5));
    for (int i = 6 + 2 + 25; i < 6 + 162; ++i)
        ASSERT_EQ (0, cabLegacy.getRawData()[i]) << i;
    EXPECT_EQ (8 + 1282, message (0x11, [&] (auto& m) { return buildCabIrData (m, cab); }).getRawDataSize());

    juce::MemoryBlock hiRes = words32 ({ 7, 300 });
    hiRes.append ("\x01\x02", 2); // a partial word is not sent
    // The count, 2, counts only the whole words, and the hi-res payload has no fixed area padding
    // it.
    EXPECT_EQ ("02 00 07 00 00 00 00 2C 02 00 00 00",
               payloadHex (message (0x10, [&] (auto& m) { return buildHiResCabData (m, hiRes); })));
}

TEST (MessageBuilders, DataBuildersNeverReadPastTheWordsSupplied)
{
    // More words announced than a message holds: the count still says so, only the first
    // 1024 go out. Fewer words supplied than announced: the rest of the area is zero.
    PresetDataBlock big;
    // 1100 is sent as 4C 08 (76 + 8 × 128) and each 0x3FFF word as 7F 7F 00. The last word that
    // fits, index 1023, starts at 6 + 2 + 3 × 1023.
    big.count = 1100;
    std::vector<uint16_t> many (1100, 0x3FFF);
    big.words = juce::MemoryBlock (many.data(), many.size() * 2);
    const auto full = message (0x10, [&] (auto& m) { return buildPresetData (m, big); });
    ASSERT_EQ (8 + 3074, full.getRawDataSize());
    EXPECT_EQ ("4C 08 7F 7F 00", hex (full.getRawData() + 6, 5));
    EXPECT_EQ ("7F 7F 00", hex (full.getRawData() + 6 + 2 + 3 * 1023, 3));

    PresetDataBlock shortBlock;
    shortBlock.count = 64;
    // 0x1234 is 34 24 00 (0x34 + 36 × 128), and the 63 missing words read as zeros.
    shortBlock.words = words16 ({ 0x1234 }); // one word where 64 are announced
    const auto padded = message (0x03, [&] (auto& m) { return buildPresetData (m, shortBlock); });
    ASSERT_EQ (8 + 194, padded.getRawDataSize());
    EXPECT_EQ ("40 00 34 24 00 00 00 00", hex (padded.getRawData() + 6, 8));

    CabIrDataBlock noWords;
    // With no words at all, the count 256 still goes out as 00 02, and the first word reads as
    // zero.
    noWords.count = 256;
    const auto empty = message (0x10, [&] (auto& m) { return buildCabIrData (m, noWords); });
    ASSERT_EQ (8 + 1282, empty.getRawDataSize());
    EXPECT_EQ ("00 02 00 00", hex (empty.getRawData() + 6, 4));
}

TEST (MessageBuilders, RedirectPresetToEditBuffer)
{
    // Copies a built header into a MemoryBlock, redirects it in place and reports the result
    // through ok.
    auto redirect = [] (const juce::MidiMessage& header, bool& ok) {
        juce::MemoryBlock block (header.getRawData(), (size_t) header.getRawDataSize());
        ok = redirectPresetToEditBuffer (block);
        return block;
    };
    bool ok = false;
    const auto legacy = message (0x03, [] (auto& m) { return buildPresetHeader (m, { 2, 5, 64 }); });
    ASSERT_EQ (12, legacy.getRawDataSize());
    auto block = redirect (legacy, ok);
    EXPECT_TRUE (ok);
    // The result is compared with a header built for preset 0x7F, so the preset byte and the
    // recomputed checksum must both match while the other fields stay as they were.
    EXPECT_EQ (hex (message (0x03, [] (auto& m) { return buildPresetHeader (m, { 0x7F, 5, 64 }); })),
               hex (static_cast<const uint8_t*> (block.getData()), 12));

    const auto newer = message (0x10, [] (auto& m) { return buildPresetHeader (m, { 2, 5, 1024 }); });
    ASSERT_EQ (13, newer.getRawDataSize());
    block = redirect (newer, ok);
    EXPECT_TRUE (ok);
    EXPECT_EQ (hex (message (0x10, [] (auto& m) { return buildPresetHeader (m, { 0x7F, 5, 1024 }); })),
               hex (static_cast<const uint8_t*> (block.getData()), (int) block.getSize()));

    // Truncated headers are refused and left exactly as they were.
    for (int size : { 0, 4, 5, 7, 11 })
    {
        // Sizes 0 to 7 are prefixes of the 12-byte legacy header. For 11, the block is replaced by
        // the first 12 bytes of the 13-byte newer header.
        juce::MemoryBlock cut (legacy.getRawData(), (size_t) std::min (size, 12));
        if (size == 11)
            cut = juce::MemoryBlock (newer.getRawData(), 12); // newer header missing its F7
        const juce::MemoryBlock before (cut);
        EXPECT_FALSE (redirectPresetToEditBuffer (cut)) << size;
        EXPECT_EQ (hex (before), hex (cut)) << size;
    }
}
