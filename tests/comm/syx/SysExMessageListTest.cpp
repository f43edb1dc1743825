/*
 * Tests how SysExMessageList cuts a loaded block into messages at a delimiter chosen by the
 * selector. Selector 255 cuts at any F0, 254 at the four-byte header F0 00 5E 2A, and any other
 * value at that header followed by the selector as model byte. Bytes before the first delimiter
 * are dropped, and each later byte stays with a message up to the next delimiter. next advances a
 * position that rewind resets. A case table, API basics, a MidiMessage variant and a randomized
 * property test cover this.
 */
#include "comm/syx/SyxTestUtils.h"

#include <comm/syx/SysExMessageList.h>

#include <gtest/gtest.h>

#include <random>

using namespace dexlin;
using namespace dexlin::test;

namespace
{
// The 10000 cap turns a list that never ends into a failed comparison.
std::vector<std::string> allMessages (SysExMessageList& list)
{
    std::vector<std::string> out;
    juce::MemoryBlock m;
    while (list.next (m))
    {
        out.push_back (hex (m));
        if (out.size() > 10000)
            break; // a list that never ends would otherwise hang the test
    }
    return out;
}

struct ListCase
{
    const char* what;
    int selector;
    std::string data;
    std::vector<std::string> messages;
    // The message count that getCount reports right after load.
    int count;
    bool endsAtSize; // position equals the data size after the last message
};
} // namespace

TEST (SysExMessageList, CutsAtTheDelimiterOfTheSelector)
{
    // With selector 0x10, a model 0x11 header is not a delimiter, so that message stays inside the
    // preceding one. A delimiter at the very end of the data joins the previous message, while one
    // followed by any byte starts a message. With no delimiter at all, nothing is returned.
    const std::vector<ListCase> cases {
        { "any SysEx", 255, "F0 01 F7 F0 02 F7", { "F0 01 F7", "F0 02 F7" }, 2, true },
        { "two models, one selected", 0x10,
          "F0 00 5E 2A 10 01 00 55 F7 F0 00 5E 2A 11 01 00 54 F7 F0 00 5E 2A 10 02 57 F7",
          { "F0 00 5E 2A 10 01 00 55 F7 F0 00 5E 2A 11 01 00 54 F7", "F0 00 5E 2A 10 02 57 F7" }, 2, true },
        { "any maker model", 254,
          "F0 00 5E 2A 10 01 55 F7 F0 00 5E 2A 11 01 54 F7",
          { "F0 00 5E 2A 10 01 55 F7", "F0 00 5E 2A 11 01 54 F7" }, 2, true },
        { "junk prefix dropped", 0x10, "01 02 F7 F0 00 5E 2A 10 01 55 F7", { "F0 00 5E 2A 10 01 55 F7" }, 1, true },
        { "trailing bytes after the last F7 travel along", 255, "F0 01 F7 05 06", { "F0 01 F7 05 06" }, 1, true },
        { "bytes after an F7 stay with its message up to the next delimiter", 255, "F0 01 F7 05 F0 02 F7",
          { "F0 01 F7 05", "F0 02 F7" }, 2, true },
        { "bytes between two messages, an F0 among them: the second still starts at its header", 0x10,
          "F0 00 5E 2A 10 01 55 F7 00 F0 01 F0 00 5E 2A 10 02 57 F7",
          { "F0 00 5E 2A 10 01 55 F7 00 F0 01", "F0 00 5E 2A 10 02 57 F7" }, 2, true },
        { "a message cut by the next ends before its header", 254, "F0 00 5E 2A 10 01 02 F0 00 5E 2A 10 02 57 F7",
          { "F0 00 5E 2A 10 01 02", "F0 00 5E 2A 10 02 57 F7" }, 2, true },
        // A header cut right after its delimiter is a message of its own: the whole message
        // after it still starts at its header, never hidden inside the cut one.
        { "a delimiter right after another ends the first message", 0x10, "F0 00 5E 2A 10 F0 00 5E 2A 10 02 57 F7",
          { "F0 00 5E 2A 10", "F0 00 5E 2A 10 02 57 F7" }, 2, true },
        { "the maker's header of no model before a message", 254, "F0 00 5E 2A F0 00 5E 2A 10 01 55 F7",
          { "F0 00 5E 2A", "F0 00 5E 2A 10 01 55 F7" }, 2, true },
        { "no delimiter", 0x10, "01 02 03 F0 00 5E 2A 11 01 F7", {}, 0, false },
        { "bare delimiter at the end", 254, "F0 00 5E 2A 10 01 55 F7 F0 00 5E 2A",
          { "F0 00 5E 2A 10 01 55 F7 F0 00 5E 2A" }, 1, true },
        { "only a bare delimiter", 255, "F0", {}, 0, false },
        { "data exactly the delimiter", 254, "F0 00 5E 2A", {}, 0, false },
        { "partial delimiter at the end", 0x10, "F0 00 5E 2A 10 01 F7 F0 00 5E",
          { "F0 00 5E 2A 10 01 F7 F0 00 5E" }, 1, true },
        { "message without F7 runs to the end", 0x10, "F0 00 5E 2A 10 01 02", { "F0 00 5E 2A 10 01 02" }, 1, true },
        { "empty data", 255, "", {}, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto bytes = hexBytes (c.data);
        SysExMessageList list;
        const uint8_t none = 0;
        // load refuses a null source, as the next test shows, so empty data passes the address of
        // a dummy byte.
        ASSERT_TRUE (list.load (bytes.empty() ? &none : bytes.data(), bytes.size(), (uint8_t) c.selector));
        EXPECT_EQ (list.getCount(), c.count);
        EXPECT_EQ (list.getSize(), bytes.size());
        EXPECT_EQ (allMessages (list), c.messages);
        // With no message the position stays 0; otherwise the last message runs to the end of the
        // data.
        EXPECT_EQ (list.getPosition(), c.endsAtSize ? (uint32_t) bytes.size() : 0u);

        juce::MemoryBlock m;
        EXPECT_FALSE (list.next (m)) << "an exhausted list stays exhausted";
        list.rewind();
        EXPECT_EQ (list.getPosition(), 0u);
        EXPECT_EQ (allMessages (list), c.messages) << "a rewound list yields the same messages";
    }
}

TEST (SysExMessageList, DelimiterAndLoadBasics)
{
    SysExMessageList list;
    juce::MemoryBlock m;
    EXPECT_FALSE (list.next (m)) << "a default list holds nothing";
    // On an empty list, setDelimiter with a function and a model reports 6, one byte more than the
    // five-byte model delimiter used by load.
    EXPECT_EQ (list.setDelimiter (0x7A, 0x10), 6);
    // A null source is refused even with a nonzero size.
    EXPECT_FALSE (list.load (nullptr, 10, 255));

    const auto bytes = hexBytes ("F0 01 F7 F0 02 F7");
    ASSERT_TRUE (list.load (bytes.data(), bytes.size(), 255));
    ASSERT_TRUE (list.next (m));
    // After the first message the position is just past it, at 3; countDelimiters still reports
    // both F0s.
    EXPECT_EQ (list.getPosition(), 3u);
    EXPECT_EQ (list.countDelimiters(), 2);

    // The list owns a copy: changing the source later changes nothing.
    auto source = hexBytes ("F0 01 F7");
    ASSERT_TRUE (list.load (source.data(), source.size(), 255));
    // The source changes after load, yet the message still shows 01, so load copied the bytes.
    source[1] = 0x55;
    ASSERT_TRUE (list.next (m));
    EXPECT_EQ (hex (m), "F0 01 F7");
}

TEST (SysExMessageList, NextAsAMidiMessageKeepsEveryByteOfTheMessage)
{
    SysExMessageList list;
    const auto bytes = hexBytes ("F0 01 F7 55 F7 F0 02 F7");
    ASSERT_TRUE (list.load (bytes.data(), bytes.size(), 255));

    juce::MidiMessage m;
    ASSERT_TRUE (list.next (m));
    EXPECT_EQ (hex (m), "F0 01 F7 55 F7") << "bytes after an inner F7 stay in the message";
    ASSERT_TRUE (list.next (m));
    EXPECT_EQ (hex (m), "F0 02 F7");
    EXPECT_FALSE (list.next (m));
    EXPECT_EQ (hex (m), "F0 02 F7") << "untouched at the end of the list";
}

// Random blobs built from delimiters, F7s and noise: whatever the bytes, the dropped
// prefix followed by the messages is the data, every message starts with the delimiter,
// and the list ends.
TEST (SysExMessageList, PrefixAndMessagesRebuildTheDataAndTheListEnds)
{
    // A fixed seed keeps the 3000 rounds repeatable.
    std::mt19937 rng (1234);
    const int selectors[] = { 255, 254, 0x10, 0x11 };
    // Whole and partial delimiters, F7s and header pieces are mixed with random bytes, so
    // delimiters land in many positions and next to each other.
    const std::vector<std::vector<uint8_t>> fragments {
        { 0xF0 }, { 0xF7 }, { 0xF0, 0x00, 0x5E, 0x2A }, { 0xF0, 0x00, 0x5E, 0x2A, 0x10 },
        { 0xF0, 0x00, 0x5E, 0x2A, 0x11 }, { 0xF7, 0xF0, 0x00, 0x5E, 0x2A, 0x10 }, { 0x00 }, { 0x5E, 0x2A }
    };

    for (int round = 0; round < 3000; ++round)
    {
        std::vector<uint8_t> data;
        const auto pieces = (int) (rng() % 20);
        for (int i = 0; i < pieces; ++i)
        {
            if (rng() % 3 == 0)
                data.push_back ((uint8_t) rng());
            else
                append (data, fragments[rng() % fragments.size()]);
        }

        const auto selector = (uint8_t) selectors[rng() % 4];
        std::vector<uint8_t> delimiter { 0xF0, 0x00, 0x5E, 0x2A, selector };
        // The delimiter is 1 byte for 255, 4 for 254, and 5 including the model byte otherwise.
        delimiter.resize (selector == 255 ? 1 : selector == 254 ? 4 : 5);

        SysExMessageList list;
        const uint8_t none = 0;
        ASSERT_TRUE (list.load (data.empty() ? &none : data.data(), data.size(), selector));

        std::vector<uint8_t> rebuilt;
        juce::MemoryBlock m;
        size_t messages = 0;
        while (list.next (m))
        {
            // Every message holds at least one byte, so more messages than data bytes means the
            // list is looping.
            ASSERT_LE (++messages, data.size()) << "the list must end";
            const auto bytes = bytesOf (m);
            ASSERT_GE (bytes.size(), delimiter.size());
            ASSERT_TRUE (std::equal (delimiter.begin(), delimiter.end(), bytes.begin()));
            if (messages == 1) // the dropped prefix
                rebuilt.assign (data.begin(), data.begin() + (std::ptrdiff_t) (list.getPosition() - bytes.size()));
            append (rebuilt, bytes);
        }
        if (messages == 0)
        {
            EXPECT_EQ (list.getPosition(), 0u);
            continue;
        }
        EXPECT_EQ (rebuilt, data) << hex (data.data(), (int) data.size());
        EXPECT_EQ (list.getPosition(), (uint32_t) data.size());
        // getCount is only required to be at least the number of messages read.
        EXPECT_LE ((int) messages, list.getCount());
    }
}
