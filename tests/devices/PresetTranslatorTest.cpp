// The preset translator against presets written by the fixture writer and its own
// prefix-code encoder.
#include "support/SyxFixtures.h"

#include <devices/PresetTranslator.h>

#include <gtest/gtest.h>

namespace dexlin
{
namespace
{
using namespace fixture;

// The fixed 2048 bytes used as the second half of every compact preset here, so tests can check
// where they land after a conversion.
Bytes secondHalf() { return pattern (2048, 7); }

/** 8124 parameter values, mostly zeros, so that their stream fits the first half
    of a compact preset as a device's would. */
Bytes parameters (uint32_t seed)
{
    // Three of every four values are zeroed, keeping only indices 0, 4, 8 and so on from the
    // pattern, which keeps the encoded stream small enough for the room checked below.
    auto values = pattern (PresetTranslator::parameterCount, seed, 8);
    for (size_t i = 0; i < values.size(); ++i)
        if (i % 4 != 0)
            values[i] = 0;
    return values;
}

/** Every byte value once among zeros: a tree of 256 leaves fills the node pool exactly. */
Bytes everyValue()
{
    // Indices v × 31 for v from 1 to 255 reach at most 7905, inside the 8124 values, and the zeros
    // left everywhere else supply the 256th value.
    Bytes values (PresetTranslator::parameterCount, 0);
    for (int v = 1; v < 256; ++v)
        values[(size_t) v * 31] = (uint8_t) v;
    return values;
}

Bytes resultOf (const PresetTranslator& t) { return bytesOf (t.getResult()); }

TEST (PresetTranslator, ExpandsTheCompressedBlockOfTheEncoder)
{
    struct Case
    {
        const char* what;
        Bytes values;
    };
    // A general tree, a tree of one leaf, a stream of two values and a tree of all 256 byte
    // values, so the decoder meets both its degenerate trees and its full node pool.
    const Case cases[] = {
        { "general tree", parameters (1) },
        { "single leaf", Bytes (PresetTranslator::parameterCount, 0x5A) },
        { "two values", pattern (PresetTranslator::parameterCount, 3, 2) },
        { "256 leaves", everyValue() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto stream = huffmanEncode (c.values);
        // A compact first half holds a 68-byte header before the stream, so the stream gets at
        // most 2048 − 68 = 1980 bytes.
        ASSERT_LE (stream.size(), 2048u - 68u);
        const auto compact = compactPreset ("Lead", stream, secondHalf());

        PresetTranslator t;
        t.setSource (block (compact), 3);
        // On failure the error code and stage are printed with the trace.
        ASSERT_TRUE (t.convertTo (7)) << t.getErrorCode() << "/" << t.getErrorStage();
        EXPECT_EQ (t.getResultType(), 7);

        const auto large = resultOf (t);
        ASSERT_EQ (large.size(), 8192u);
        // The expected layout of the 8192-byte result: the compact header unchanged, values 0 to
        // 4027 filling bytes 68 to 4095, the compact second half at 4096 to 6143, and values from
        // 6076 on filling the last 2048 bytes; values 4028 to 6075 are not compared.
        EXPECT_EQ (Bytes (large.begin(), large.begin() + 68), Bytes (compact.begin(), compact.begin() + 68));
        EXPECT_EQ (Bytes (large.begin() + 68, large.begin() + 4096), Bytes (c.values.begin(), c.values.begin() + 4028));
        EXPECT_EQ (Bytes (large.begin() + 4096, large.begin() + 6144), secondHalf());
        EXPECT_EQ (Bytes (large.begin() + 6144, large.end()), Bytes (c.values.begin() + 6076, c.values.end()));
    }
}

TEST (PresetTranslator, UncompressedCompactPresetExpandsAsItIs)
{
    // An empty stream with a declared size of 0, which the test expects to be copied as it stands
    // rather than decoded.
    auto compact = compactPreset ("Clean", {}, secondHalf(), 0x0102, 0);
    // Bytes 68 to 2047 take the low byte of their index, so any shift or decoding of the copy
    // shows in the comparison.
    for (size_t i = 68; i < 2048; ++i)
        compact[i] = (uint8_t) i;

    PresetTranslator t;
    t.setSource (block (compact), 3);
    ASSERT_TRUE (t.convertTo (6));
    const auto large = resultOf (t);
    ASSERT_EQ (large.size(), 8192u);
    EXPECT_EQ (Bytes (large.begin(), large.begin() + 4096), compact);
    EXPECT_EQ (Bytes (large.begin() + 4096, large.begin() + 6144), secondHalf());
    // Nothing was decoded, so the last 2048 bytes of the large preset stay zero.
    EXPECT_EQ (Bytes (large.begin() + 6144, large.end()), Bytes (2048, 0));
}

TEST (PresetTranslator, BlockSizeLimitAndBadStreams)
{
    // Ten equal bytes encode as a single-leaf tree, a stream short enough that only the declared
    // size decides the first two cases below.
    const auto single = huffmanEncode (Bytes (10, 0x11));
    struct Case
    {
        const char* what;
        Bytes preset;
        bool ok;
        int code;
    };
    // A general tree whose codes run out before 8124 values: the stream is far too short.
    const auto shortStream = huffmanEncode (pattern (40, 9, 200));
    // A tree that never ends: inner nodes only.
    const Bytes endless (200, 0x00);

    // A declared size of 4027 is accepted and 4028 refused with code 8. Two hundred zero bytes
    // give a tree of inner nodes only, which outgrows the node pool. A 4095-byte source is refused
    // with code 7. Every refusal is at stage 4.
    const Case cases[] = {
        { "largest accepted size", compactPreset ("", single, {}, 0, 4027), true, 0 },
        { "one more", compactPreset ("", single, {}, 0, 4028), false, 8 },
        { "tree beyond the node pool", compactPreset ("", endless, {}, 0, 200), false, PresetTranslator::errorBadStream },
        { "wrong source size", Bytes (4095, 0), false, 7 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PresetTranslator t;
        t.setSource (block (c.preset), 3);
        EXPECT_EQ (t.convertTo (6), c.ok);
        if (! c.ok)
        {
            EXPECT_EQ (t.getErrorCode(), c.code);
            EXPECT_EQ (t.getErrorStage(), 4);
        }
    }

    // A stream that stops short reads the cleared rest of the buffer as zeros: it decodes
    // to something or fails, but never reads outside the buffer.
    PresetTranslator t;
    // The declared size is the short stream's own, and the result goes unchecked: only the
    // sanitizer build can fail here.
    t.setSource (block (compactPreset ("", shortStream, {}, 0, (int) shortStream.size())), 3);
    t.convertTo (6);
}

TEST (PresetTranslator, CompactedLargePresetIsMarkedUncompressed)
{
    // A large preset expanded from a compressed compact one still carries its n.
    const auto values = parameters (11);
    const auto stream = huffmanEncode (values);
    PresetTranslator expand;
    expand.setSource (block (compactPreset ("Drive", stream, secondHalf())), 3);
    ASSERT_TRUE (expand.convertTo (7));
    const auto large = resultOf (expand);
    // Bytes 2 and 3 of the expanded preset must hold a non-zero value, the marker this test then
    // follows.
    ASSERT_NE (large[2] | large[3], 0);

    PresetTranslator compact;
    compact.setSource (block (large), 7);
    ASSERT_TRUE (compact.convertTo (3));
    const auto small = resultOf (compact);
    ASSERT_EQ (small.size(), 4096u);
    // Compacting clears bytes 2 and 3, marking the compact result as uncompressed, while bytes 4
    // to 2047 come over from the large preset unchanged.
    EXPECT_EQ (small[2], 0);
    EXPECT_EQ (small[3], 0);
    EXPECT_EQ (Bytes (small.begin() + 4, small.begin() + 2048), Bytes (large.begin() + 4, large.begin() + 2048));
    EXPECT_EQ (Bytes (small.begin() + 2048, small.end()), secondHalf());

    // Expanded again: the raw bytes at 68 come back as they were, not decoded as a stream.
    PresetTranslator again;
    again.setSource (block (small), 3);
    ASSERT_TRUE (again.convertTo (6));
    const auto round = resultOf (again);
    // With the marker zero, the second expansion copies bytes 68 to 2047 instead of decoding them,
    // so they match the large preset's.
    EXPECT_EQ (Bytes (round.begin() + 68, round.begin() + 2048), Bytes (large.begin() + 68, large.begin() + 2048));
    EXPECT_EQ (Bytes (round.begin() + 4096, round.begin() + 6144), secondHalf());
}

TEST (PresetTranslator, ConversionPairs)
{
    struct Case
    {
        int source;
        int target;
        bool ok;
        int code; // error code after a failure; -1: error state unchanged
    };
    // These succeed: 6 to 7, 7 to 3, 5 and 10 both ways, and 3 and 8 to themselves. The four
    // failing with code 4 pair known types that do not convert. Targets 2, 4, 9 and 11 fail with
    // the error code left at 0.
    const Case cases[] = {
        { 6, 7, true, 0 }, { 7, 3, true, 0 }, { 3, 3, true, 0 }, { 5, 10, true, 0 }, { 10, 5, true, 0 },
        { 8, 8, true, 0 }, { 3, 5, false, 4 }, { 6, 8, false, 4 }, { 5, 6, false, 4 }, { 8, 3, false, 4 },
        { 3, 4, false, -1 }, { 3, 9, false, -1 }, { 3, 2, false, -1 }, { 3, 11, false, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.source) + " -> " + juce::String (c.target));
        PresetTranslator t;
        // Types 6, 7 and 8 get 8192-byte sources and the others 4096, all filled with ones, so a
        // failure comes from the pair and not from the size.
        t.setSource (block (Bytes (c.source == 6 || c.source == 7 || c.source == 8 ? 8192 : 4096, 1)), c.source);
        EXPECT_EQ (t.convertTo ((uint8_t) c.target), c.ok);
        // A code of −1 in the table, like a success, expects the error code to read 0.
        EXPECT_EQ (t.getErrorCode(), c.ok || c.code < 0 ? 0 : c.code);
        if (c.ok)
        {
            EXPECT_EQ (t.getResultType(), c.target);
        }
    }
}

TEST (PresetTranslator, LoadsWhatTheFixtureWriterWrites)
{
    const auto compact = compactPreset ("Crunch", huffmanEncode (parameters (2)), secondHalf());
    PresetTranslator t;
    // presetMessages places the preset at locations 2 and 17, which the loader is expected to
    // report back.
    ASSERT_TRUE (t.loadFromSysEx (block (presetMessages (3, compact, 2, 17)), 3)) << t.getErrorCode();
    EXPECT_EQ (bytesOf (t.getSource()), compact);
    EXPECT_EQ (t.getLocationA(), 2);
    EXPECT_EQ (t.getLocationB(), 17);
    // The 4096-byte compact preset is 2048 words, carried in 32 data messages of 64 words each.
    EXPECT_EQ (t.getHeaderWordCount(), 2048u);
    EXPECT_EQ (t.getDataMessageCount(), 32);

    juce::String name;
    t.getPresetName (name);
    EXPECT_EQ (name, "Crunch");

    // Round trip: expanded, written, read back as a large preset.
    ASSERT_TRUE (t.convertTo (6));
    juce::MemoryBlock written;
    ASSERT_TRUE (t.writeSysEx (written));
    const auto frames = framesIn (bytesOf (written));
    // 8192 bytes are 4096 words, so 64 data messages of 64 words sit between one header and one
    // footer.
    ASSERT_EQ (frames.size(), 66u); // header, 64 data messages of 64 words, footer
    for (const auto& f : frames)
        EXPECT_TRUE (isValidFrame (f));
    // The written header names model 6, the locations read in, and a word count of 4096.
    EXPECT_EQ (frames.front(), presetHeader (6, 2, 17, 4096));

    PresetTranslator back;
    ASSERT_TRUE (back.loadFromSysEx (written, 6));
    // Loading the written messages as model 6 must give back the very bytes the conversion
    // produced.
    EXPECT_EQ (back.getSource(), t.getResult());
}

TEST (PresetTranslator, LoadingFailures)
{
    // 256 bytes are 128 words. The header declares 128, the two data messages carry 64 each, and
    // the footer carries the XOR of all words.
    const Bytes preset = pattern (256, 4);
    const auto words = wordsOf (preset);
    const auto header = presetHeader (3, 0, 0, 128);
    const auto d1 = presetData (3, std::vector<uint16_t> (words.begin(), words.begin() + 64));
    const auto d2 = presetData (3, std::vector<uint16_t> (words.begin() + 64, words.end()));
    const auto footer = presetFooter (3, xorOf (words));
    auto badSum = d1;
    // Flips the low bit of the byte before the closing F7, so that message's checksum no longer
    // holds.
    badSum[badSum.size() - 2] ^= 1;

    struct Case
    {
        const char* what;
        Bytes blob;
        uint8_t model;
        int code, stage;
    };
    // Each failure has its own code and stage. A second header is code 2 at stage 1, a second
    // footer code 2 at stage 3. Only 64 of the 128 declared words, or none, give code 6 at stage
    // 4. A footer value off by one gives code 3 at stage 4.
    const Case cases[] = {
        { "empty", {}, 3, 1, 0 },
        { "second header", cat ({ header, d1, header, d2, footer }), 3, 2, 1 },
        { "second footer", cat ({ header, d1, d2, footer, footer }), 3, 2, 3 },
        { "bad checksum", cat ({ header, badSum, d2, footer }), 3, 3, 0 },
        { "footer value differs", cat ({ header, d1, d2, presetFooter (3, xorOf (words) ^ 1) }), 3, 3, 4 },
        { "word count differs", cat ({ header, d1, footer }), 3, 6, 4 },
        { "other function", cat ({ header, frame (3, 0x46, { 1 }) }), 3, 2, 0 },
        { "no data", cat ({ header, footer }), 3, 6, 4 },
        { "no message of the model", frame (6, 0x78), 3, 4, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PresetTranslator t;
        EXPECT_FALSE (t.loadFromSysEx (block (c.blob), c.model));
        EXPECT_EQ (t.getErrorCode(), c.code);
        EXPECT_EQ (t.getErrorStage(), c.stage);
    }

    // Words only count inside a preset: data before any header are not kept, and a
    // preset cut before its footer is refused, so nobody writes it back with a fresh,
    // valid footer over what was lost.
    const Case incomplete[] = {
        { "no header", cat ({ d1, d2, footer }), 3, PresetTranslator::errorIncomplete, 1 },
        { "data only", cat ({ d1, d2 }), 3, PresetTranslator::errorIncomplete, 1 },
        { "cut before the footer", cat ({ header, d1, d2 }), 3, PresetTranslator::errorIncomplete, 3 },
        { "cut after the header", header, 3, PresetTranslator::errorIncomplete, 3 },
    };
    for (const auto& c : incomplete)
    {
        SCOPED_TRACE (c.what);
        PresetTranslator t;
        EXPECT_FALSE (t.loadFromSysEx (block (c.blob), c.model));
        EXPECT_EQ (t.getErrorCode(), c.code);
        EXPECT_EQ (t.getErrorStage(), c.stage);
    }
    PresetTranslator none;
    // With no header, nothing at all is kept as the source.
    EXPECT_FALSE (none.loadFromSysEx (block (cat ({ d1, d2 })), 3));
    EXPECT_TRUE (none.getSource().isEmpty());
}

TEST (PresetTranslator, NothingGrowsBeyondWhatAPresetHolds)
{
    // A data message announces its word count in 14 bits, whatever it carries: one that
    // claims more words than a message of its generation holds is refused, and so are
    // more words than the largest preset of the generation.
    const auto inflated = [] (uint8_t model) { return frame (model, 0x78, { 0x7F, 0x7F }); };
    struct Case
    {
        const char* what;
        Bytes blob;
        uint8_t model;
    };
    // 65 data messages of 64 words make 4160 words, above the 4096 words of an 8192-byte preset;
    // the header declares exactly that count.
    Bytes tooManyWords = presetHeader (3, 0, 0, 64 * 65);
    for (int i = 0; i < 65; ++i)
        append (tooManyWords, presetData (3, std::vector<uint16_t> (64, 1)));
    append (tooManyWords, presetFooter (3, 0));
    const Case cases[] = {
        { "inflated legacy data message", cat ({ presetHeader (3, 0, 0, 16383), inflated (3), presetFooter (3, 0) }), 3 },
        { "inflated newer data message", cat ({ presetHeader (16, 0, 0, 16383), inflated (16), presetFooter (16, 0) }), 16 },
        { "more words than the largest preset", tooManyWords, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PresetTranslator t;
        EXPECT_FALSE (t.loadFromSysEx (block (c.blob), c.model));
        EXPECT_EQ (t.getErrorCode(), PresetTranslator::errorTooLarge);
        EXPECT_EQ (t.getErrorStage(), 2);
        // Even on refusal, the source never grows past largeSize bytes.
        EXPECT_LE (t.getSource().getSize(), (size_t) PresetTranslator::largeSize);
    }

    // Whatever a caller puts in, no header goes out with a word count cut to 14 bits.
    PresetTranslator big;
    // 32768 bytes are 16384 words, one more than 14 bits can hold (16383), so writing must fail
    // with code 5 at stage 1 and leave the output empty.
    big.setSource (block (Bytes (2 * 16384, 1)), 8);
    ASSERT_TRUE (big.convertTo (8));
    juce::MemoryBlock out;
    EXPECT_FALSE (big.writeSysEx (out));
    EXPECT_TRUE (out.isEmpty());
    EXPECT_EQ (big.getErrorCode(), 5);
    EXPECT_EQ (big.getErrorStage(), 1);
}

TEST (PresetTranslator, Names)
{
    struct Case
    {
        const char* what;
        Bytes preset;
        int type;
        const char* name;
    };
    // A newer preset is recognised by 0x55, 0xAA at bytes 2 and 3 and takes its name from byte 8;
    // the leading blanks of the name are expected to be trimmed.
    Bytes newer (64, 0);
    newer[2] = 0x55;
    newer[3] = 0xAA;
    const std::string text = "  Ambient Wash";
    std::copy (text.begin(), text.end(), newer.begin() + 8);
    auto unnamedNewer = newer;
    unnamedNewer[3] = 0;
    const auto named = [] (const std::string& name) {
        Bytes p (64, 0);
        p[2] = 0x55;
        p[3] = 0xAA;
        std::copy (name.begin(), name.end(), p.begin() + 8);
        return p;
    };
    // 40 bytes leave a 32-byte name field from byte 8, of which only the first 31 are expected in
    // the name.
    Bytes fullNewer (40, 'x');
    fullNewer[2] = 0x55;
    fullNewer[3] = 0xAA;

    // Trailing blanks are trimmed, and blanks only give an empty name. An absent name, a source
    // too short, or a newer preset without its mark gives EMPTY. Control characters and bytes that
    // are not valid UTF-8 are dropped. A compact name's Latin-1 byte 0xE4 comes out as UTF-8.
    const Case cases[] = {
        { "compact", compactPreset ("Solo ", {}, {}), 3, "Solo" },
        { "blank only", compactPreset ("    ", {}, {}), 3, "" },
        { "absent", compactPreset ("", {}, {}), 3, "EMPTY" },
        { "source too short", Bytes (33, 'A'), 3, "EMPTY" },
        { "cut inside the name field", Bytes (35, 'A'), 6, "AAAAAAAAAAAAAAAA" },
        { "newer", newer, 16, "Ambient Wash" },
        { "newer without mark", unnamedNewer, 17, "EMPTY" },
        { "newer, the 32nd byte does not count", fullNewer, 18, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" },
        { "newer, cut short", Bytes (20, 'x'), 16, "EMPTY" },
        { "newer, control characters", named ("Lead\x01\x1b[2J\x7f\tTone"), 16, "Lead[2JTone" },
        { "newer, invalid UTF-8 dropped", named ("Caf\xc3\xa9 \xff\xc3 Noir\xed\xa0\x80"), 16, "Caf\xc3\xa9  Noir" },
        { "newer, a path stays text", named ("../../x"), 16, "../../x" },
        { "compact, control characters", compactPreset ("Clean\n\r\x07" "Amp", {}, {}), 3, "CleanAmp" },
        { "compact, Latin-1 kept", compactPreset ("Bl\xe4ser", {}, {}), 3, "Bl\xc3\xa4ser" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PresetTranslator t;
        t.setSource (block (c.preset), c.type);
        // Preset to a sentinel, so each comparison shows the name was written.
        juce::String name ("untouched");
        t.getPresetName (name);
        EXPECT_EQ (name, juce::String::fromUTF8 (c.name));
    }
}

TEST (PresetTranslator, WritingNeedsAResultAndEmptyPresets)
{
    PresetTranslator t;
    juce::MemoryBlock out;
    // With no result yet, writing fails and leaves the output empty.
    EXPECT_FALSE (t.writeSysEx (out));
    EXPECT_TRUE (out.isEmpty());

    // An empty preset for type 7 is made as a compact type 3 source of 4096 bytes, whose 32-blank
    // name trims to empty.
    ASSERT_TRUE (t.initEmpty (7));
    EXPECT_EQ (t.getSourceType(), 3);
    ASSERT_EQ (t.getSource().getSize(), 4096u);
    juce::String name;
    t.getPresetName (name);
    EXPECT_EQ (name, ""); // 32 blanks

    ASSERT_TRUE (t.initEmpty (8));
    // An empty type 8 preset is 8192 bytes of 0xFF.
    EXPECT_EQ (bytesOf (t.getSource()), Bytes (8192, 0xFF));
    ASSERT_TRUE (t.initEmpty (10));
    EXPECT_EQ (t.getSourceType(), 10);

    // Type 16 has no empty preset and is refused with code 4 at stage 0.
    EXPECT_FALSE (t.initEmpty (16));
    EXPECT_EQ (t.getErrorCode(), 4);
    EXPECT_EQ (t.getErrorStage(), 0);

    // A KT4 preset goes out as a header, 64 data messages of 64 words and a footer.
    PresetTranslator kt4;
    kt4.setSource (block (Bytes (8192, 2)), 8);
    ASSERT_TRUE (kt4.convertTo (8));
    juce::MemoryBlock written;
    ASSERT_TRUE (kt4.writeSysEx (written));
    EXPECT_EQ (framesIn (bytesOf (written)).size(), 66u);
}
} // namespace
} // namespace dexlin

namespace dexlin
{
namespace
{
using namespace fixture;

// Nothing to compare: the address sanitizer build stops at the first access outside a
// buffer. Damaged messages, damaged compressed blocks and sources of every short length.
TEST (PresetTranslatorSweep, DamagedInputStaysInsideItsBuffers)
{
    // A fixed seed makes every run of the sweep take the same inputs.
    juce::Random random (5101);
    const auto good = presetMessages (3, compactPreset ("Sweep", huffmanEncode (parameters (9)), secondHalf()));

    for (int i = 0; i < 300; ++i)
    {
        auto blob = good;
        // Each message blob is cut to a random length from 0 to its full size and then gets up to
        // three random byte changes.
        blob.resize ((size_t) random.nextInt ((int) blob.size() + 1));
        for (int flips = random.nextInt (4); flips > 0 && ! blob.empty(); --flips)
            blob[(size_t) random.nextInt ((int) blob.size())] = (uint8_t) random.nextInt (256);
        // The block holds exactly the blob's bytes, so any read past them leaves the allocation.
        const juce::MemoryBlock exact (blob.data(), blob.size());
        PresetTranslator t;
        if (t.loadFromSysEx (exact, 3))
            t.convertTo (6);
        juce::String name;
        t.getPresetName (name);
    }

    for (int i = 0; i < 200; ++i)
    {
        auto preset = pattern (4096, (uint32_t) i);
        // n runs from 0 to 4099, low byte at 2 and high byte at 3, spanning sizes below and past
        // the 4027 limit.
        const auto n = random.nextInt (4100);
        preset[2] = (uint8_t) (n & 0xFF);
        preset[3] = (uint8_t) (n >> 8);
        PresetTranslator t;
        t.setSource (block (preset), 3);
        t.convertTo (7);
    }

    // Every size from 0 to 71 is tried for a compact type, a large type and two newer types, each
    // one named and then converted.
    for (size_t size = 0; size < 72; ++size)
        for (int type : { 3, 6, 16, 18 })
        {
            const auto bytes = pattern (size, (uint32_t) size, 128);
            const juce::MemoryBlock exact (bytes.data(), bytes.size());
            PresetTranslator t;
            t.setSource (exact, type);
            juce::String name;
            t.getPresetName (name);
            // Type 3 converts to 6 and every other type to 3.
            t.convertTo ((uint8_t) (type == 3 ? 6 : 3));
        }
}
} // namespace
} // namespace dexlin
