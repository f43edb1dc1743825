/*
 * Tests the conversion of cab impulse-response words to SysEx message files and back, for each
 * model family the tests list. Local helpers build word blocks and hand-framed messages, with
 * function 7A for the header, 7B for data and 7C for the footer, and payloads packed into 7-bit
 * septets. A shape helper reduces a file to a string of function ids and run counts, checking each
 * message's model byte, closing F7 and checksum as it goes. The tests round-trip random words
 * through buildCabMessages, buildHiResCabMessages and convertCabIrForSlot, and check header
 * destinations and the cabTargetId table. They also probe parseCabIrFile with well-formed,
 * malformed and truncated files, and cover names, blank detection and classification; tests that
 * change the global currentModelId set it back to 0x03.
 */
#include "comm/syx/SyxTestUtils.h"

#include <comm/syx/CabIrFiles.h>
#include <comm/syx/SysExMessageList.h>

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace dexlin;
using namespace dexlin::test;

namespace
{
// Fills count 32-bit words from a Mersenne Twister seeded with seed, so a seed gives the same
// block on every run; each word is stored in host byte order.
juce::MemoryBlock randomWords (int count, uint32_t seed)
{
    std::mt19937 rng (seed);
    juce::MemoryBlock words ((size_t) count * 4);
    auto* w = static_cast<uint32_t*> (words.getData());
    for (int i = 0; i < count; ++i)
        w[i] = rng();
    return words;
}

// Copies the values' raw bytes into a block, so a parsed result can be compared with it using ==.
juce::MemoryBlock wordsOf (std::initializer_list<uint32_t> values)
{
    return { values.begin(), values.size() * sizeof (uint32_t) };
}

// Only the model and the major version are set; every other field keeps its default.
FirmwareVersionReply target (uint8_t model, int major)
{
    FirmwareVersionReply r;
    r.modelId = model;
    r.major = major;
    return r;
}

// Selector 255 cuts at every F0 whatever the model, as the SysExMessageList cases show, so every
// message in the file is returned in order.
std::vector<juce::MemoryBlock> messagesOf (const juce::MemoryBlock& file)
{
    SysExMessageList list;
    list.load (file.getData(), file.getSize(), 255);
    std::vector<juce::MemoryBlock> out;
    juce::MemoryBlock m;
    while (list.next (m))
        out.push_back (m);
    return out;
}

/** Model, function ids in order with repeats collapsed to counts ("7A 7B*64 7C"), every
    message checked for its checksum and model. */
std::string shapeOf (const juce::MemoryBlock& file, uint8_t model)
{
    // Run-length state: runFunction is the function byte of the current run, starting at -1 so it
    // matches no message, and run counts the messages in that run.
    std::string shape;
    int runFunction = -1, run = 0;
    // Appends the finished run as a hex id, adding '*count' when the run is longer than one, so 64
    // consecutive 7B messages become 7B*64. It does nothing before the first message.
    auto flush = [&] {
        if (run == 0)
            return;
        if (! shape.empty())
            shape += ' ';
        shape += hex (std::vector<uint8_t> { (uint8_t) runFunction }.data(), 1);
        if (run > 1)
            shape += "*" + std::to_string (run);
    };
    for (const auto& m : messagesOf (file))
    {
        const auto b = bytesOf (m);
        // Byte 4 holds the model and byte 5 the function; the checksum sits just before the
        // closing F7 and is computed over the bytes before it.
        EXPECT_EQ (b[4], model);
        EXPECT_EQ (b.back(), 0xF7);
        EXPECT_EQ (b[b.size() - 2], sysExChecksum (b.data(), (int) b.size() - 2));
        // A new function id closes the previous run. This also fires on the first message, because
        // runFunction starts at -1.
        if (b[5] != runFunction)
        {
            flush();
            runFunction = b[5];
            run = 0;
        }
        ++run;
    }
    // Closes the last run, which the loop leaves open.
    flush();
    return shape;
}

// A hand-built message: a function id and its payload, framed with the model by frameBytes when
// fileOf assembles a file.
struct Message
{
    uint8_t function;
    std::vector<uint8_t> payload;
};

// Concatenates framed messages in the order given, so tests can make files with missing, doubled
// or misordered parts that the writers would not produce.
juce::MemoryBlock fileOf (uint8_t model, const std::vector<Message>& messages)
{
    std::vector<uint8_t> all;
    for (const auto& m : messages)
        append (all, frameBytes (model, m.function, m.payload));
    return block (all);
}

/** Five septets, least significant first. */
std::vector<uint8_t> septets5 (uint32_t v)
{
    // Example: 0xFFFFFFFF gives 7F 7F 7F 7F 0F. The fifth septet holds only the top four bits, so
    // every byte stays below 0x80.
    return { (uint8_t) (v & 0x7F), (uint8_t) ((v >> 7) & 0x7F), (uint8_t) ((v >> 14) & 0x7F),
             (uint8_t) ((v >> 21) & 0x7F), (uint8_t) (v >> 28) };
}

/** A model-0x11 standard data message carrying the words (count, then five septets each). */
Message dataMessage (const std::vector<uint32_t>& words)
{
    // The word count is two septets, low first, so up to 16383 words fit; three words give 03 00.
    Message m { 0x7B, { (uint8_t) (words.size() & 0x7F), (uint8_t) (words.size() >> 7) } };
    for (auto w : words)
        append (m.payload, septets5 (w));
    return m;
}

/** A data message whose count says n while it carries the given words. */
Message announcing (uint8_t n, const std::vector<uint32_t>& words)
{
    // Only the low count septet is replaced and the high one keeps the real count, so n acts as
    // the whole count only while the real count is below 128.
    auto m = dataMessage (words);
    m.payload[0] = n;
    return m;
}

// A footer carries a check value as five septets; the parse tests pass the XOR of the words.
Message footer (uint32_t check) { return { 0x7C, septets5 (check) }; }
Message header (uint16_t cab, uint16_t size)
{
    // The cab number and the word count each split into two septets, low first; header (1, 3)
    // gives 01 00 03 00.
    return { 0x7A, { (uint8_t) (cab & 0x7F), (uint8_t) (cab >> 7), (uint8_t) (size & 0x7F), (uint8_t) (size >> 7) } };
}
} // namespace

// Every model family and both sets: words -> messages for the target -> words again.
TEST (CabIrFiles, RoundTripsForEveryFamilyAndBothSets)
{
    // Depending on the target, 2048 words come out as 64 or 8 data messages (see the shapes
    // below), that is 32 or 256 words per message.
    const auto words = randomWords (2048, 7);
    StatusQueryReply status;
    // value1 and userCabCount feed the cab numbering on targets that use status; for model 0x11
    // the header test below gives 9 + 100 + 1024.
    status.value1 = 100;
    status.userCabCount = 1024;

    // A standard source file, as made for a KT4.
    juce::MemoryBlock standardFile;
    // Both sources hold the same words, so every case must parse back to them whichever source it
    // started from.
    ASSERT_TRUE (buildCabMessages (words, 1, 3, target (0x08, 10), &status, standardFile));
    // A high-resolution source file, as made for an RV2.
    juce::MemoryBlock hiResFile;
    ASSERT_TRUE (buildHiResCabMessages (words, 0x11, 1, 5, hiResFile));
    // Checks that the high-resolution writer uses functions 5A, 5B and 5C before its output serves
    // as a source.
    EXPECT_EQ (shapeOf (hiResFile, 0x11), "5A 5B*8 5C");

    struct Case
    {
        const char* source;
        uint8_t model;
        int major;
        std::string shape;
    };
    // A high-resolution source stays high resolution for every listed target. A standard source
    // becomes high resolution only for model 0x10 from firmware 22, and otherwise keeps 7A/7B/7C,
    // with 64 data messages for models 0x03 to 0x08 and 8 for the newer models.
    const Case cases[] {
        { "standard", 0x03, 19, "7A 7B*64 7C" },
        { "standard", 0x05, 3, "7A 7B*64 7C" },
        { "standard", 0x06, 25, "7A 7B*64 7C" },
        { "standard", 0x07, 25, "7A 7B*64 7C" },
        { "standard", 0x08, 10, "7A 7B*64 7C" },
        { "standard", 0x10, 21, "7A 7B*8 7C" },
        { "standard", 0x10, 22, "5A 5B*8 5C" },
        { "standard", 0x10, 0x40 + 1, "5A 5B*8 5C" }, // beta flag counts as received
        { "standard", 0x11, 30, "7A 7B*8 7C" },
        { "standard", 0x12, 30, "7A 7B*8 7C" },
        { "high resolution", 0x12, 30, "5A 5B*8 5C" },
        { "high resolution", 0x10, 10, "5A 5B*8 5C" },
        { "high resolution", 0x08, 10, "5A 5B*8 5C" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.source) + " to model " + std::to_string (c.model) + " fw " + std::to_string (c.major));
        // A sentinel value, so the check below shows that convertCabIrForSlot leaves the global as
        // it found it.
        currentModelId = 0x55;
        juce::MemoryBlock out, back;
        // Kind 1 and number 7 give the destination; the case's model and firmware choose the
        // output set and the message size.
        ASSERT_TRUE (convertCabIrForSlot (std::string (c.source) == "standard" ? standardFile : hiResFile, 1, 7,
                                          target (c.model, c.major), &status, out));
        EXPECT_EQ (currentModelId.load(), 0x55) << "the selected model is restored";
        EXPECT_EQ (shapeOf (out, c.model), c.shape);
        ASSERT_TRUE (parseCabIrFile (out, back));
        // Whatever the source set and the target, the parsed words must equal the originals byte
        // for byte.
        EXPECT_TRUE (back == words);
    }
    // Resets the shared global for the tests that follow.
    currentModelId = 0x03;
}

TEST (CabIrFiles, HeadersCarryTheDestination)
{
    // 300 words give the count septets 2C 02 (44 + 2 × 128) in every header below; high-resolution
    // headers add a third septet, 00.
    const auto words = randomWords (300, 1);
    StatusQueryReply status;
    status.value1 = 100;
    status.userCabCount = 1024;

    // Halvex III from firmware 22: bank and slot by kind.
    struct HiRes
    {
        int kind;
        uint16_t number;
        std::string header; // bank, slot (2), word count (3)
    };
    // Kind 0 fills bank and slot with 7F. Kinds 1 and 7 give bank 5 with the number as slot. Kind
    // 2 gives bank 2 with 300 split low first as 2C 02. Kind 3 gives bank 2 and keeps only 5 of
    // 2053.
    const HiRes hiRes[] {
        { 0, 9, "7F 7F 7F 2C 02 00" },
        { 1, 9, "05 09 00 2C 02 00" },
        { 2, 300, "02 2C 02 2C 02 00" },
        { 3, 2048 + 5, "02 05 00 2C 02 00" },
        { 7, 9, "05 09 00 2C 02 00" },
    };
    for (const auto& c : hiRes)
    {
        juce::MemoryBlock source, out;
        // A standard source made for model 0x11; converted for model 0x10 firmware 22, it becomes
        // a high-resolution file whose first message is the header checked below.
        ASSERT_TRUE (buildCabMessages (words, 1, 0, target (0x11, 1), nullptr, source));
        ASSERT_TRUE (convertCabIrForSlot (source, c.kind, c.number, target (0x10, 22), &status, out));
        EXPECT_EQ (payloadHex (msg (bytesOf (messagesOf (out).front()))), c.header) << "kind " << c.kind;
    }

    // Other targets of a high-resolution file: bank = number >> 10, slot = the low 10 bits.
    juce::MemoryBlock source, out;
    ASSERT_TRUE (buildHiResCabMessages (words, 0x12, 0, 0, source));
    // 3 × 1024 + 17 = 3089 splits into bank 3 and slot 17 (0x11), giving 03 11 00.
    ASSERT_TRUE (convertCabIrForSlot (source, 1, 3 * 1024 + 17, target (0x11, 1), &status, out));
    EXPECT_EQ (payloadHex (msg (bytesOf (messagesOf (out).front()))), "03 11 00 2C 02 00");

    // Standard set: the header's cab number comes from cabTargetId (model 0x11: 9 + 100 + 1024).
    ASSERT_TRUE (buildCabMessages (words, 1, 9, target (0x11, 1), &status, out));
    // 1133 = 0x6D + 0x08 × 128, so the cab number septets are 6D 08, low first, before the count
    // 2C 02.
    EXPECT_EQ (payloadHex (msg (bytesOf (messagesOf (out).front()))), "6D 08 2C 02");
    // Model 0x08 splits the number high part first.
    ASSERT_TRUE (buildCabMessages (words, 2, 300, target (0x08, 1), &status, out));
    // Kind 2 keeps 300 as it is (see the table test). Model 0x08 writes it high septet first, 02
    // then 2C, while the count stays low first as 2C 02.
    EXPECT_EQ (payloadHex (msg (bytesOf (messagesOf (out).front()))), "02 2C 2C 02");
}

TEST (CabIrFiles, CabTargetIdTable)
{
    // A default status reply; with it, model 0x03 firmware 20 leaves number 5 unchanged.
    StatusQueryReply noCabs;
    StatusQueryReply s;
    s.value1 = 100;
    s.userCabCount = 1024;

    struct Case
    {
        uint8_t model;
        int major;
        const StatusQueryReply* status;
        int kind;
        uint16_t number;
        uint16_t expected;
    };
    // Worked rows: on model 0x03 firmware 19, kind 1 adds 100 (5 → 105), and on 0x06 it adds 512
    // (517). Model 0x08 with status adds 1024 (1029). Model 0x10 firmware 22 adds 4096 without
    // status and 100 + 1024 with it (3 → 1127). Model 0x11 kind 2 adds 2048 (2055). Kind 2 on 0x03
    // keeps the low 8 bits (0x1FF → 0xFF). Unhandled kinds give 127 on 0x03 and 0x3FFF on later
    // models; models 0x05 and 0x02 give 0.
    const Case cases[] {
        { 0x03, 19, nullptr, 1, 5, 105 },
        { 0x03, 20, &noCabs, 1, 5, 5 },
        { 0x03, 19, nullptr, 0, 5, 127 },
        { 0x03, 19, nullptr, 2, 0x1FF, 0xFF },
        { 0x03, 19, nullptr, 3, 5, 127 },
        { 0x03, 19, nullptr, 9, 5, 127 },
        { 0x06, 19, nullptr, 1, 5, 517 },
        { 0x07, 19, nullptr, 0, 5, 0x3FFF },
        { 0x08, 19, nullptr, 2, 300, 300 },
        { 0x08, 19, &s, 1, 5, 1029 },
        { 0x08, 19, nullptr, 3, 5, 0x3FFF },
        { 0x10, 22, nullptr, 1, 0, 4096 },
        { 0x10, 22, &s, 1, 3, 1127 },
        { 0x11, 1, nullptr, 2, 7, 2055 },
        { 0x12, 1, nullptr, 3, 7, 7 },
        { 0x12, 1, nullptr, 0, 7, 0x3FFF },
        { 0x12, 1, nullptr, 4, 7, 0x3FFF },
        { 0x10, 1, nullptr, 1, 0xF000, 0x0000 }, // 0xF000 + 4096 wraps
        { 0x05, 1, nullptr, 1, 5, 0 },
        { 0x02, 1, nullptr, 2, 5, 0 },
    };
    // Status may be null, and the table covers rows both with and without it.
    for (const auto& c : cases)
        EXPECT_EQ (cabTargetId (target (c.model, c.major), c.status, c.kind, c.number), c.expected)
            << "model " << (int) c.model << " kind " << c.kind << " number " << c.number;
}

TEST (CabIrFiles, ParseAcceptsAndRefuses)
{
    const std::vector<uint32_t> w { 0x12345678, 0xFFFFFFFF, 7 };
    // The footer check is the XOR of the words; the cases accept it and refuse check ^ 1.
    const uint32_t check = 0x12345678 ^ 0xFFFFFFFF ^ 7;

    struct Case
    {
        const char* what;
        juce::MemoryBlock file;
        bool ok;
        bool empty = false; // whole, but announcing and holding no word: an unused place
    };
    // Flips one bit of a data byte, so the message checksum stops matching while the framing stays
    // intact.
    auto withBadChecksum = [&] {
        auto f = fileOf (0x11, { header (1, 3), dataMessage (w), footer (check) });
        static_cast<uint8_t*> (f.getData())[20] ^= 1; // a data byte of the second message
        return f;
    };
    // Accepted: a full file, a file with no footer once the header count is met, data alone, and
    // data spread over messages. Refused: unmet counts, a footer that differs or has no header,
    // doubled headers or footers, a foreign function, a raw image, empty input, and a footer of
    // the other set. The zero-word files are refused by the parser but count as empty, unless the
    // footer checks a nonzero value.
    const std::vector<Case> cases {
        { "header, data, footer", fileOf (0x11, { header (1, 3), dataMessage (w), footer (check) }), true },
        { "header and data, no footer", fileOf (0x11, { header (1, 3), dataMessage (w) }), true },
        { "header, then fewer words and no footer", fileOf (0x11, { header (1, 4), dataMessage (w) }), false },
        { "data message announcing more words than it holds", fileOf (0x11, { header (1, 4), announcing (4, w) }), false },
        { "data only", fileOf (0x11, { dataMessage (w) }), true },
        { "data in two messages", fileOf (0x11, { header (1, 3), dataMessage ({ w[0] }), dataMessage ({ w[1], w[2] }), footer (check) }), true },
        { "footer check differs", fileOf (0x11, { header (1, 3), dataMessage (w), footer (check ^ 1) }), false },
        { "fewer words than announced", fileOf (0x11, { header (1, 4), dataMessage (w), footer (check) }), false },
        { "footer without header", fileOf (0x11, { dataMessage (w), footer (check) }), false },
        { "two headers", fileOf (0x11, { header (1, 3), header (1, 3), dataMessage (w), footer (check) }), false },
        { "two footers", fileOf (0x11, { header (1, 3), dataMessage (w), footer (check), footer (check) }), false },
        { "header and footer, no data", fileOf (0x11, { header (1, 0), footer (0) }), false, true },
        { "no word announced, empty data messages", fileOf (0x11, { header (1, 0), dataMessage ({}), dataMessage ({}), footer (0) }),
          false, true },
        { "no word announced, no footer", fileOf (0x11, { header (1, 0) }), false, true },
        { "no word announced, a footer that checks words", fileOf (0x11, { header (1, 0), footer (5) }), false },
        { "no word announced, but words", fileOf (0x11, { header (1, 0), dataMessage (w), footer (check) }), false },
        { "empty data messages alone", fileOf (0x11, { dataMessage ({}) }), false },
        { "bad checksum", withBadChecksum(), false },
        { "another function", fileOf (0x11, { dataMessage (w), { 0x77, { 1, 2 } } }), false },
        { "raw image", block (std::vector<uint8_t> (256, 0x11)), false },
        { "empty", {}, false },
        { "a standard footer after a high-resolution header", fileOf (0x11, { { 0x5A, { 0, 0, 0, 3, 0, 0 } }, dataMessage (w), footer (check) }), false },
    };

    for (const auto& c : cases)
    {
        // words starts non-empty, so in the accepted cases the result shows that parsing replaces
        // its content.
        juce::MemoryBlock words = block ("01 02 03 04");
        EXPECT_EQ (parseCabIrFile (c.file, words), c.ok) << c.what;
        EXPECT_EQ (isEmptyCabIr (c.file), c.empty) << c.what;
        if (c.ok)
        {
            EXPECT_TRUE (words == wordsOf ({ w[0], w[1], w[2] })) << c.what;
        }
    }

    // Every truncation of a valid file is refused, also one cut just before its footer,
    // and nothing is read out of bounds.
    juce::MemoryBlock file;
    // A standard file for model 0x08 and a high-resolution file for 0x10 are each cut every 7
    // bytes, starting at 0, which gives an empty block.
    ASSERT_TRUE (buildCabMessages (randomWords (100, 3), 1, 0, target (0x08, 1), nullptr, file));
    juce::MemoryBlock hiRes;
    ASSERT_TRUE (buildHiResCabMessages (randomWords (300, 4), 0x10, 1, 1, hiRes));
    for (const auto* f : { &file, &hiRes })
        for (size_t cut = 0; cut < f->getSize(); cut += 7)
        {
            juce::MemoryBlock words;
            // The MemoryBlock constructor copies only the first cut bytes into a new block, so the
            // parser sees data that really ends at the cut.
            EXPECT_FALSE (parseCabIrFile (juce::MemoryBlock (f->getData(), cut), words)) << "cut at " << cut;
        }
}

TEST (CabIrFiles, WritersRefuseEmptyWordsAndRestoreTheModel)
{
    // A sentinel model id and a non-empty out block show that each refused call leaves both as
    // they were.
    currentModelId = 0x44;
    juce::MemoryBlock out = block ("AA");
    EXPECT_FALSE (buildCabMessages ({}, 1, 0, target (0x11, 1), nullptr, out));
    // Three bytes fall short of one 32-bit word.
    EXPECT_FALSE (buildCabMessages (block ("01 02 03"), 1, 0, target (0x11, 1), nullptr, out)) << "no whole word";
    EXPECT_FALSE (buildHiResCabMessages ({}, 0x10, 0, 0, out));
    // A file holding only a single function-7C message has no words, so conversion is refused.
    EXPECT_FALSE (convertCabIrForSlot (block ("F0 00 5E 2A 11 7C 00 F7"), 1, 0, target (0x11, 1), nullptr, out));
    EXPECT_EQ (hex (out), "AA") << "out untouched";
    EXPECT_EQ (currentModelId.load(), 0x44);
    currentModelId = 0x03;
}

// A unit that has not answered names no model (254): nothing is built for it, in either set,
// rather than messages whose model byte is a status byte.
TEST (CabIrFiles, NothingIsBuiltForAUnitThatNamesNoModel)
{
    const FirmwareVersionReply none;
    // A default reply carries model 254.
    ASSERT_EQ (none.modelId, 254);
    juce::MemoryBlock standard, hiRes, out;
    // Valid sources are built first, so the refusals below come from the target alone.
    ASSERT_TRUE (buildCabMessages (randomWords (300, 5), 2, 3, target (0x11, 20), nullptr, standard));
    ASSERT_TRUE (buildHiResCabMessages (randomWords (300, 6), 0x10, 5, 0, hiRes));
    EXPECT_FALSE (buildCabMessages (randomWords (300, 5), 1, 0, none, nullptr, out));
    EXPECT_FALSE (buildHiResCabMessages (randomWords (300, 5), none.modelId, 0, 0, out));
    for (const auto* file : { &standard, &hiRes })
    {
        out.reset();
        EXPECT_FALSE (convertCabIrForSlot (*file, 1, 0, none, nullptr, out));
        const auto* b = static_cast<const uint8_t*> (out.getData());
        // Looks for an F0 whose model position, four bytes on, holds 0x80 or more; the i + 4 bound
        // keeps the read inside out.
        for (size_t i = 0; i + 4 < out.getSize(); ++i)
            EXPECT_FALSE (b[i] == 0xF0 && b[i + 4] >= 0x80) << "a message for no model at byte " << i;
    }
}

TEST (CabIrFiles, Names)
{
    // Copies text over the start of a zero-filled block of size bytes, so short text is followed
    // by zeros. cabNameFromWords must succeed, and the lambda returns the name it gives.
    auto name = [] (const std::string& text, size_t size = 32) {
        juce::MemoryBlock words (size, true);
        std::memcpy (words.getData(), text.data(), std::min (text.size(), size));
        juce::String n ("unset");
        EXPECT_TRUE (cabNameFromWords (words, n));
        return n.toStdString();
    };
    // Spaces are trimmed at both ends.
    EXPECT_EQ (name ("  Greenback 4x12  "), "Greenback 4x12");
    EXPECT_EQ (name ("\xFFName"), "") << "first character not printable";
    EXPECT_EQ (name ("\x01Name"), "");
    EXPECT_EQ (name (std::string (40, 'x')), std::string (31, 'x')) << "the top byte of word 7 is not part of the name";
    EXPECT_EQ (name ("AB", 2), "AB") << "bytes beyond the words read as zero";
    // A zero byte ends the name.
    EXPECT_EQ (name ("Open\0Back", 32), "Open");
    // Names end up in backup file names: control characters never reach them.
    EXPECT_EQ (name ("Mesa\x01\x1b[0m\x7f\t2x12\n"), "Mesa[0m2x12");

    juce::String n ("unset");
    // An empty block fails and leaves n as it was.
    EXPECT_FALSE (cabNameFromWords ({}, n));
    EXPECT_EQ (n, "unset");

    // From a whole file, and the blank mark of an empty slot.
    const std::string text = "Room Mic";
    // 64 zeroed words with the name at the start; readCabIrName reads the name back from the built
    // file.
    juce::MemoryBlock words (64 * 4, true);
    std::memcpy (words.getData(), text.data(), text.size());
    juce::MemoryBlock file;
    ASSERT_TRUE (buildCabMessages (words, 1, 0, target (0x11, 1), nullptr, file));
    EXPECT_TRUE (readCabIrName (file, n));
    EXPECT_EQ (n, "Room Mic");

    bool blank = false;
    EXPECT_TRUE (isBlankCabIr (file, blank));
    EXPECT_FALSE (blank);
    // FF in the first two bytes makes isBlankCabIr report blank, and the call still succeeds.
    static_cast<uint8_t*> (words.getData())[0] = 0xFF;
    static_cast<uint8_t*> (words.getData())[1] = 0xFF;
    ASSERT_TRUE (buildCabMessages (words, 1, 0, target (0x11, 1), nullptr, file));
    EXPECT_TRUE (isBlankCabIr (file, blank));
    EXPECT_TRUE (blank);
    // Bytes that are not a cab file make both readers fail.
    EXPECT_FALSE (isBlankCabIr (block ("01 02"), blank));
    EXPECT_FALSE (readCabIrName (block ("01 02"), n));
}

TEST (CabIrFiles, Classify)
{
    // Builds a zero-filled image of size bytes; with marker set, the 32-bit word at offset 64
    // (bytes 64 to 67) gets its byte 66 set.
    auto raw = [] (size_t size, bool marker) {
        juce::MemoryBlock image (size, true);
        if (marker)
            static_cast<uint8_t*> (image.getData())[66] = 0x01; // 0x00010000 little-endian at 64
        return image;
    };
    struct Case
    {
        const char* what;
        juce::MemoryBlock file;
        bool ok;
        bool highResolution; // starting from true
    };
    // SysEx is judged by function byte 5: 7A clears the flag, 5A sets it, and any other function
    // leaves it alone. Raw images of 17 bytes or more succeed and take the flag from the marker,
    // and 67 bytes is one short of holding it. Images of 16 bytes or fewer fail and leave the flag
    // untouched.
    const Case cases[] {
        { "standard SysEx", block ("F0 00 5E 2A 11 7A 00"), true, false },
        { "high-resolution SysEx", block ("F0 00 5E 2A 11 5A 00"), true, true },
        { "another function leaves the flag", block ("F0 00 5E 2A 11 7B 00"), true, true },
        { "raw image with the marker", raw (68, true), true, true },
        { "raw image without it", raw (200, false), true, false },
        { "raw image too short for the marker", raw (67, false), true, false },
        { "raw image of 17 bytes", raw (17, false), true, false },
        { "16 bytes", raw (16, false), false, true },
        { "empty", {}, false, true },
    };
    for (const auto& c : cases)
    {
        // The flag starts true, so a case that leaves it alone can be told apart from one that
        // clears it.
        bool highResolution = true;
        EXPECT_EQ (classifyCabIrFile (c.file, highResolution), c.ok) << c.what;
        EXPECT_EQ (highResolution, c.highResolution) << c.what;
    }
}
