/*
 * Tests the byte-blob helpers against hand-built blobs. findPattern is checked on edge cases and
 * refusals, then against std::search as a reference on random data. splitMessages must cut a blob
 * into pieces before each header of a given model and function. retargetModel must rewrite the
 * model byte and renew the checksum of each whole frame while dropping cut frames and passing
 * foreign bytes through. The local wrappers turn vectors into the pointer, length and MemoryBlock
 * forms the helpers take, so each assertion compares plain offsets or hex strings.
 */
#include "comm/syx/SyxTestUtils.h"

#include <comm/syx/BlobUtils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace dexlin;
using namespace dexlin::test;

namespace
{
// Lengths are cast to int, so data and pattern must stay under INT_MAX bytes; the result is
// findPattern's offset of the first match or -1.
int find (const std::vector<uint8_t>& data, const std::vector<uint8_t>& pattern)
{
    return findPattern (data.data(), (int) data.size(), pattern.data(), (int) pattern.size());
}

// The reference maps std::search's data.end() to -1; callers here never pass an empty pattern, for
// which std::search gives 0 while findPattern gives -1.
int searchReference (const std::vector<uint8_t>& data, const std::vector<uint8_t>& pattern)
{
    const auto it = std::search (data.begin(), data.end(), pattern.begin(), pattern.end());
    return it == data.end() ? -1 : (int) (it - data.begin());
}

// Rendering each piece as hex lets a whole split be compared as one list of strings, in the order
// the pieces were added.
std::vector<std::string> piecesOf (const std::vector<uint8_t>& blob, uint8_t function, uint8_t model)
{
    juce::OwnedArray<juce::MemoryBlock> pieces;
    splitMessages (block (blob), function, model, pieces);
    std::vector<std::string> out;
    for (auto* p : pieces)
        out.push_back (hex (*p));
    return out;
}
} // namespace

TEST (FindPattern, EdgeCasesAndRefusals)
{
    const auto header = hexBytes ("F0 00 5E 2A");
    EXPECT_EQ (find (hexBytes ("F0 00 5E 2A 10 01"), header), 0);
    EXPECT_EQ (find (hexBytes ("F0 00 5E"), header), -1) << "pattern longer than the data";
    // The candidate at offset 0 fails only at its third byte, so the search must fall back to
    // offset 1 instead of skipping past it.
    EXPECT_EQ (find (hexBytes ("00 00 00 01"), hexBytes ("00 00 01")), 1) << "overlapping candidates";
    EXPECT_EQ (find (hexBytes ("01 02 03 01 02 04"), hexBytes ("01 02 04")), 3);
    EXPECT_EQ (find (hexBytes ("01 02 03"), hexBytes ("03")), 2);

    const auto data = hexBytes ("01 02 03");
    // Null pointers and zero or negative lengths are refused with -1 rather than read.
    EXPECT_EQ (findPattern (nullptr, 3, data.data(), 1), -1);
    EXPECT_EQ (findPattern (data.data(), 3, nullptr, 1), -1);
    EXPECT_EQ (findPattern (data.data(), 3, data.data(), 0), -1) << "empty pattern";
    EXPECT_EQ (findPattern (data.data(), 3, data.data(), -2), -1) << "negative pattern length";
    EXPECT_EQ (findPattern (data.data(), -1, data.data(), 1), -1) << "negative data length";

    int table[7] {};
    // Each entry is the length of the longest proper prefix that is also a suffix of the pattern
    // up to that index: at 4, "ababa" ends in "aba", giving 3; at 5, "ababac" gives 0; at 6,
    // "ababaca" ends in "a", giving 1.
    buildPrefixTable ("ababaca", table, 7);
    EXPECT_EQ (std::vector<int> (table, table + 7), (std::vector<int> { 0, 0, 1, 2, 3, 0, 1 }));
    // Only the absence of a crash is checked here; the table's contents are not.
    buildPrefixTable (nullptr, table, 7); // refused, no crash
    buildPrefixTable ("a", nullptr, 1);
}

// Against std::search on random data and on highly repetitive data, where the prefix
// table's fall-backs are exercised most.
TEST (FindPattern, AgreesWithStdSearch)
{
    // A fixed seed makes any failing round repeat on every run.
    std::mt19937 rng (42);
    for (int round = 0; round < 5000; ++round)
    {
        // With two symbols the data is full of near matches that drive the fall-backs; with 256,
        // most comparisons fail at once.
        const int alphabet = round % 2 == 0 ? 2 : 256;
        // Data lengths run from 0 to 63, so empty data is covered.
        std::vector<uint8_t> data (rng() % 64);
        for (auto& b : data)
            b = (uint8_t) (rng() % alphabet);

        std::vector<uint8_t> pattern;
        if (! data.empty() && rng() % 2 == 0)
        {
            // Taking a slice of the data guarantees a match exists; the length is capped by the
            // bytes left, e.g. for size 10 and start 7 it is 1 to 3, ending no later than index 9.
            const auto start = rng() % data.size();
            const auto length = 1 + rng() % std::min<size_t> (8, data.size() - start);
            pattern.assign (data.begin() + (std::ptrdiff_t) start, data.begin() + (std::ptrdiff_t) (start + length));
        }
        else
        {
            // Otherwise the pattern is random, 1 to 6 bytes long, so it may or may not occur and
            // is never empty.
            pattern.resize (1 + rng() % 6);
            for (auto& b : pattern)
                b = (uint8_t) (rng() % alphabet);
        }
        // ASSERT ends the test at the first disagreement and prints both inputs as hex.
        ASSERT_EQ (find (data, pattern), searchReference (data, pattern))
            << "data " << hex (data.data(), (int) data.size()) << " pattern " << hex (pattern.data(), (int) pattern.size());
    }
}

TEST (SplitMessages, CutsBeforeEveryHeaderOfModelAndFunction)
{
    const auto cab1 = hexBytes ("F0 00 5E 2A 10 7A 01 F7");
    // cab2 holds two frames, but only the first carries function 7A, so the 7B frame stays inside
    // cab2's piece.
    const auto cab2 = hexBytes ("F0 00 5E 2A 10 7A 02 F7 F0 00 5E 2A 10 7B 03 F7");
    const auto cab3 = hexBytes ("F0 00 5E 2A 10 7A 04 F7");
    // The two leading junk bytes become a piece of their own, ahead of the first header.
    std::vector<uint8_t> blob = hexBytes ("11 22");
    append (blob, cab1);
    append (blob, cab2);
    append (blob, cab3);

    EXPECT_EQ (piecesOf (blob, 0x7A, 0x10),
               (std::vector<std::string> { "11 22", hex (block (cab1)), hex (block (cab2)), hex (block (cab3)) }));
    // With model 0x11 nowhere in the blob, no cut happens and the whole blob is one piece.
    EXPECT_EQ (piecesOf (blob, 0x7A, 0x11), (std::vector<std::string> { hex (block (blob)) })) << "model never occurs";
    // A header at offset 0 must not yield an empty leading piece.
    EXPECT_EQ (piecesOf (cab1, 0x7A, 0x10), (std::vector<std::string> { hex (block (cab1)) })) << "header at offset 0";
    EXPECT_TRUE (piecesOf ({}, 0x7A, 0x10).empty());

    // A header that ends the blob still starts a piece of its own.
    EXPECT_EQ (piecesOf (hexBytes ("01 F0 00 5E 2A 10 7A"), 0x7A, 0x10),
               (std::vector<std::string> { "01", "F0 00 5E 2A 10 7A" }));

    // The caller's array is appended to.
    juce::OwnedArray<juce::MemoryBlock> pieces;
    // The empty block added beforehand stays, so the count is 1 plus the 4 pieces of the blob.
    pieces.add (new juce::MemoryBlock());
    splitMessages (block (blob), 0x7A, 0x10, pieces);
    EXPECT_EQ (pieces.size(), 5);
}

TEST (RetargetModel, RenewsModelAndChecksum)
{
    // The documented vector: 06 -> 07 with the checksum renewed over the new bytes.
    juce::MemoryBlock out;
    const auto original = frameBytes (0x06, 0x01, { 0x02 });
    // The return value is the model the frame had, and matching frameBytes for 0x07 shows that the
    // checksum was recomputed.
    EXPECT_EQ (retargetModel (block (original), 0x07, out), 0x06);
    EXPECT_EQ (bytesOf (out), frameBytes (0x07, 0x01, { 0x02 }));

    // Same model: copied unchanged, junk before the first header dropped.
    std::vector<uint8_t> blob = hexBytes ("01 02");
    append (blob, frameBytes (0x10, 0x77, { 1, 2, 3 }));
    append (blob, frameBytes (0x10, 0x78, { 4 }));
    // Reset first, because retargetModel appends to out.
    out.reset();
    EXPECT_EQ (retargetModel (block (blob), 0x10, out), 0x10);
    // The expected bytes start at offset 2, past the junk before the first header.
    EXPECT_EQ (bytesOf (out), std::vector<uint8_t> (blob.begin() + 2, blob.end()));

    // The result is the model byte of the last message; out is appended to.
    blob = frameBytes (0x03, 0x7A, { 5 });
    append (blob, frameBytes (0x06, 0x7B, { 6 }));
    // The AA byte already in out must stay in front, and the result is the last frame's model,
    // 0x06, not the first one's, 0x03.
    out = block ("AA");
    EXPECT_EQ (retargetModel (block (blob), 0x07, out), 0x06);
    std::vector<uint8_t> expected { 0xAA };
    append (expected, frameBytes (0x07, 0x7A, { 5 }));
    append (expected, frameBytes (0x07, 0x7B, { 6 }));
    EXPECT_EQ (bytesOf (out), expected);

    out.reset();
    // An empty blob writes nothing and returns 0.
    EXPECT_EQ (retargetModel ({}, 0x07, out), 0);
    EXPECT_EQ (out.getSize(), 0u);
}

// Broken and foreign input: runs under the address sanitizer, so any read or write past
// a piece shows up here.
TEST (RetargetModel, TruncatedAndJunkSeparatedBlobs)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> blob;
        std::vector<uint8_t> expected;
        uint8_t result;
    };

    auto joined = [] (std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (auto& p : parts)
            append (all, p);
        return all;
    };
    const auto a = frameBytes (0x06, 0x7B, { 1, 2, 3 });
    // A SysEx message without the maker's header, which must pass through unchanged between
    // frames.
    const auto foreign = hexBytes ("F0 01 02 F7");

    const std::vector<Case> cases {
        { "truncated last message is dropped", joined ({ a, hexBytes ("F0 00 5E 2A 06 7B 01") }),
          frameBytes (0x07, 0x7B, { 1, 2, 3 }), 0x06 },
        { "bare header at the end travels with the frame before", joined ({ a, hexBytes ("F0 00 5E 2A") }),
          joined ({ frameBytes (0x07, 0x7B, { 1, 2, 3 }), hexBytes ("F0 00 5E 2A") }), 0x06 },
        { "foreign bytes after F7 pass unchanged, the frame is sealed right", joined ({ a, foreign, a }),
          joined ({ frameBytes (0x07, 0x7B, { 1, 2, 3 }), foreign, frameBytes (0x07, 0x7B, { 1, 2, 3 }) }), 0x06 },
        { "trailing junk passes unchanged", joined ({ a, hexBytes ("11 22") }),
          joined ({ frameBytes (0x07, 0x7B, { 1, 2, 3 }), hexBytes ("11 22") }), 0x06 },
        { "six-byte piece is dropped", hexBytes ("F0 00 5E 2A 06 7B"), {}, 0 },
        { "F7 too early to be a frame is dropped", hexBytes ("F0 00 5E 2A 06 7B F7"), {}, 0 },
        { "smallest frame", frameBytes (0x06, 0x08, {}), frameBytes (0x07, 0x08, {}), 0x06 },
        { "no maker header", hexBytes ("F0 01 02 F7"), {}, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock out;
        EXPECT_EQ (retargetModel (block (c.blob), 0x07, out), c.result);
        EXPECT_EQ (hex (out), hex (block (c.expected)));
    }

    // Random truncations of a valid file never read or write outside the blob.
    // Whole frames come out retargeted, a cut frame is dropped, and bytes of a header
    // too short to count stay with the frame before.
    std::vector<uint8_t> file, retargeted;
    for (int i = 0; i < 5; ++i)
    {
        append (file, frameBytes (0x10, 0x7B, { (uint8_t) i, 0x7F, 0x00 }));
        append (retargeted, frameBytes (0x11, 0x7B, { (uint8_t) i, 0x7F, 0x00 }));
    }
    // Each frame here carries three payload bytes and takes 11 bytes, so the smallest frame, with
    // no payload, takes eight; this is why the six- and seven-byte pieces above are dropped.
    const size_t frameSize = 11;
    for (size_t cut = 0; cut <= file.size(); ++cut)
    {
        SCOPED_TRACE ("cut at " + std::to_string (cut));
        juce::MemoryBlock out;
        // The cut copy is a fresh vector of exactly cut bytes, so the sanitizer flags any read
        // past its end.
        retargetModel (block (std::vector<uint8_t> (file.begin(), file.begin() + (std::ptrdiff_t) cut)), 0x11, out);
        const auto got = bytesOf (out);
        // Every whole frame before the cut must come out, and nothing may be added: for a cut at
        // 25, two frames give at least 22 bytes and at most 25.
        EXPECT_GE (got.size(), cut / frameSize * frameSize);
        EXPECT_LE (got.size(), cut);
        // The output must be a prefix of the fully retargeted file.
        EXPECT_TRUE (std::equal (got.begin(), got.end(), retargeted.begin()));
    }
}

TEST (BlobUtils, ModelAndFunctionReaders)
{
    // 0x55 is a sentinel, so that the last check can show the refused calls left it untouched.
    uint8_t value = 0x55;
    // Six bytes are enough: after the four header bytes come the model and then the function.
    EXPECT_TRUE (getBlobModel (block ("F0 00 5E 2A 10 7A"), value));
    EXPECT_EQ (value, 0x10);
    EXPECT_TRUE (getBlobFunction (block ("F0 00 5E 2A 10 7A"), value));
    EXPECT_EQ (value, 0x7A);
    EXPECT_TRUE (getMessageModel (msg ("F0 00 5E 2A 11 7A 00 F7"), value));
    EXPECT_EQ (value, 0x11);

    value = 0x55;
    EXPECT_FALSE (getBlobModel (block ("F0 00 5E 2A 10"), value)) << "shorter than 6 bytes";
    // A single header byte changed from 2A to 2B is enough for the reader to refuse the blob.
    EXPECT_FALSE (getBlobFunction (block ("F0 00 5E 2B 10 7A"), value)) << "another maker";
    EXPECT_FALSE (getBlobModel ({}, value));
    EXPECT_FALSE (getMessageModel (msg ("F0 01 02 03 04 F7"), value));
    EXPECT_EQ (value, 0x55) << "a refused blob leaves the output alone";
}
