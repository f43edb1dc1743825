#include "comm/protocol/ProtocolTestUtils.h"

#include <comm/protocol/ReplyMatching.h>
#include <comm/protocol/SysExBlockTransfer.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace dexlin;
using namespace dexlin::test;

namespace
{
struct Case
{
    const char* what;
    uint8_t requestFunction;   // 0: no request in flight
    juce::MidiMessage incoming;
    bool matched;
    int expectedAfter;         // the request's expected count afterwards (starts at 1)
};

void run (bool (*matcher) (SysExRequest*, const juce::MidiMessage&), const std::vector<Case>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.requestFunction == 0)
        {
            EXPECT_EQ (c.matched, matcher (nullptr, c.incoming));
            continue;
        }
        SysExRequest r (frame (0x10, c.requestFunction, ""));
        EXPECT_EQ (c.matched, matcher (&r, c.incoming));
        EXPECT_EQ (c.expectedAfter, r.getExpectedReplies());
    }
}

juce::MidiMessage blockReply (int block)
{
    SysExBlockTransfer t;
    BlockTransferRecord r;
    r.block = block;
    juce::MidiMessage m;
    t.buildMessage (m, r);
    return m;
}

juce::MidiMessage withBadChecksum (juce::MidiMessage m)
{
    std::vector<uint8_t> b (m.getRawData(), m.getRawData() + m.getRawDataSize());
    b[b.size() - 2] ^= 0x01;
    return msg (b);
}
} // namespace

TEST (ReplyMatching, NewerGeneration)
{
    run (matchReply, {
        { "preset header 2048 words", 0x03, frame (0x10, 0x77, "01 02 00 10 00"), true, 4 },
        { "preset header 16384 words, all 21 bits counted", 0x03, frame (0x10, 0x77, "01 02 00 00 01"), true, 18 },
        { "preset header 16385 words: more than a preset holds", 0x03, frame (0x10, 0x77, "01 02 01 00 01"), false, 1 },
        { "preset header 2097151 words", 0x03, frame (0x10, 0x77, "01 02 7F 7F 7F"), false, 1 },
        { "preset header too short for its count", 0x03, frame (0x10, 0x77, "01 02 00"), false, 1 },
        { "RV2 preset header 8192 words, its most", 0x03, frame (0x11, 0x77, "01 02 00 40 00"), true, 10 },
        { "RV2 preset header 8193 words", 0x03, frame (0x11, 0x77, "01 02 01 40 00"), false, 1 },
        { "preset data with no header before it", 0x03, frame (0x10, 0x78, "00"), false, 1 },
        { "preset header to a version query: refused, sets nothing", 0x08, frame (0x10, 0x77, "01 02 00 10 00"), false, 1 },
        { "system dump header to a preset request", 0x03, frame (0x10, 0x51, "01 08 00"), false, 1 },
        { "hi-res header to a preset request", 0x03, frame (0x10, 0x5A, "00 00 00 01 02 00"), false, 1 },
        { "0x67 header to a cab request", 0x19, frame (0x10, 0x67, "00 00 04"), false, 1 },
        { "0x74 header to a system request", 0x43, frame (0x10, 0x74, "00 00 00 04"), false, 1 },
        { "cab header to a 0x1F request", 0x1F, frame (0x10, 0x7A, "2C 02 00 10"), false, 1 },
        { "preset header, nothing in flight", 0, frame (0x10, 0x77, "01 02 00 10 00"), false, 1 },
        { "cab header 2048", 0x19, frame (0x10, 0x7A, "2C 02 00 10"), true, 10 },
        { "cab header 1", 0x44, frame (0x10, 0x7A, "2C 02 01 00"), true, 3 },
        { "cab header 0", 0x40, frame (0x10, 0x7A, "2C 02 00 00"), true, 2 },
        { "cab footer with no header before it", 0x19, frame (0x10, 0x7C, "00 00 00 00 00"), false, 1 },
        { "cab data to a preset request", 0x03, frame (0x10, 0x7B, "00"), false, 1 },
        { "result echoing 0x7D", 0x7D, frame (0x11, 0x64, "7D 05"), true, 1 },
        { "result echoing another", 0x7D, frame (0x11, 0x64, "7C 00"), false, 1 },
        { "result of 7 bytes", 0x7D, msg ("F0 00 5E 2A 11 64 7D"), false, 1 },
        { "version", 0x08, frame (0x12, 0x08, "05 00 00 00 00 00"), true, 1 },
        { "status to a version query", 0x08, frame (0x12, 0x47, ""), false, 1 },
        { "block reply to a 0x01 request without a block", 0x01, blockReply (27), false, 1 },
        { "system dump 1025", 0x43, frame (0x10, 0x51, "01 08 00"), true, 4 },
        { "system dump closing with no header before it", 0x43, frame (0x10, 0x53, ""), false, 1 },
        { "hi-res header 257 words", 0x1A, frame (0x10, 0x5A, "00 00 00 01 02 00"), true, 4 },
        { "hi-res header of 9 bytes: too short for its count", 0x40, frame (0x10, 0x5A, "00"), false, 1 },
        { "hi-res header cut inside its count", 0x1A, frame (0x10, 0x5A, "00 00 00 00 02"), false, 1 },
        { "cab header too short for its count", 0x19, frame (0x10, 0x7A, "2C 02 00"), false, 1 },
        { "system dump header too short for its count", 0x43, frame (0x10, 0x51, "01 08"), false, 1 },
        { "0x67 header 512", 0x40, frame (0x10, 0x67, "00 00 04"), true, 4 },
        { "0x74 header 512", 0x1F, frame (0x10, 0x74, "00 00 00 04"), true, 4 },
        { "0x74 closing with no header before it", 0x1F, frame (0x10, 0x76, ""), false, 1 },
        { "bad checksum", 0x08, withBadChecksum (frame (0x10, 0x08, "05 00")), false, 1 },
        { "unknown function", 0x0D, frame (0x10, 0x0D, ""), false, 1 },
        { "too short", 0x08, msg ("F0 00 5E 2A 10"), false, 1 },
    });

    // The block numbers must agree.
    SysExBlockTransfer t;
    juce::MidiMessage query;
    t.buildQuery (query, 72);
    SysExRequest r (query);
    EXPECT_TRUE (matchReply (&r, blockReply (27)));
    EXPECT_FALSE (matchReply (&r, blockReply (0)));
}

TEST (ReplyMatching, LegacyGeneration)
{
    ScopedModelId model (0x06);
    run (matchLegacyReply, {
        { "system dump 100", 0x43, frame (0x06, 0x61, "64 00 00"), true, 3 },
        { "system dump, other request", 0x08, frame (0x06, 0x61, "64 00 00"), false, 1 },
        { "0x74 header 128", 0x1F, frame (0x03, 0x74, "00 00 00 01 00"), true, 5 },
        { "0x46 flags 05", 0x46, frame (0x06, 0x46, "05 00"), true, 66 + 1 + 66 + 66 },
        { "0x32 header", 0x2B, frame (0x06, 0x32, "00 0A 00"), true, 12 },
        { "0x32 header of 16383 entries: no longer than the longest item", 0x2B, frame (0x06, 0x32, "00 7F 7F"), true, 66 + 2 },
        { "0x32 header too short for its count", 0x2B, frame (0x06, 0x32, "00 0A"), true, 1 },
        { "system dump too short for its count", 0x43, frame (0x06, 0x61, "64 00"), false, 1 },
        { "0x74 header too short for its count", 0x1F, frame (0x03, 0x74, "00 00 00"), true, 1 },
        { "0x32 to another", 0x08, frame (0x06, 0x32, "00 0A 00"), false, 1 },
        { "result 0x1F", 0x1F, frame (0x06, 0x64, "1F 00"), true, 1 },
        { "failed result echoes", 0x25, frame (0x06, 0x64, "25 07"), true, 1 },
        { "result of 7 bytes", 0x25, msg ("F0 00 5E 2A 06 64 25"), false, 1 },
        { "0x0E bad checksum", 0x0E, withBadChecksum (frame (0x06, 0x0E, "01")), true, 1 },
        { "0x29 to 0x0E", 0x0E, frame (0x06, 0x29, ""), true, 1 },
        { "0x08 bad checksum", 0x08, withBadChecksum (frame (0x06, 0x08, "01")), false, 1 },
        { "0x77 to preset", 0x03, frame (0x06, 0x77, "00 00 40 00"), true, 1 },
        { "0x77 to bank", 0x1C, frame (0x06, 0x77, "00 00 40 00"), true, 1 },
        { "0x77 to 0x46", 0x46, frame (0x06, 0x77, "00 00 40 00"), true, 1 },
        { "0x77 to cab", 0x19, frame (0x06, 0x77, "00 00 40 00"), false, 1 },
        { "0x7B to 0x46 with no header before it", 0x46, frame (0x06, 0x7B, ""), false, 1 },
        { "0x0D never", 0x0D, frame (0x06, 0x0D, ""), false, 1 },
        { "0x10 never", 0x10, frame (0x06, 0x10, ""), false, 1 },
        { "0x21 never", 0x21, frame (0x06, 0x21, ""), false, 1 },
        { "0x02 to 0x2E", 0x2E, frame (0x06, 0x02, ""), true, 1 },
        { "0x07 to 0x3B", 0x3B, frame (0x06, 0x07, ""), true, 1 },
        { "0x2C to 0x2B", 0x2B, frame (0x06, 0x2C, ""), true, 1 },
        { "0x67 to 0x40", 0x40, frame (0x06, 0x67, "00 00 01"), true, 1 },
        { "nothing in flight", 0, frame (0x06, 0x08, ""), false, 1 },
        { "too short", 0x08, msg ("F0 00 5E 2A 06"), false, 1 },
    });

    // Another maker's message whose checksum happens to fit answers a legacy 0x08 request.
    auto foreign = hexBytes ("F0 41 10 42 12 08 00 00");
    foreign[foreign.size() - 1] = 0xF7;
    foreign[foreign.size() - 2] = sysExChecksum (foreign.data(), (int) foreign.size() - 2);
    SysExRequest version (frame (0x06, 0x08, ""));
    EXPECT_TRUE (matchIncomingReply (&version, msg (foreign)));
}

TEST (ReplyMatching, HeaderCountIsSetBeforeTheHeaderIsAdded)
{
    // A whole newer preset answer: header (2048 words), two data messages, footer.
    ScopedModelId model (0x10);
    SysExRequest r (frame (0x10, 0x03, "00 00 00"));
    r.markSent();
    const juce::MidiMessage answer[] = { frame (0x10, 0x77, "00 00 00 10 00"), frame (0x10, 0x78, "00"),
                                         frame (0x10, 0x78, "00"), frame (0x10, 0x79, "00 00 00") };
    for (size_t i = 0; i < 4; ++i)
    {
        ASSERT_TRUE (matchIncomingReply (&r, answer[i]));
        EXPECT_EQ (i == 3, r.addReply (answer[i])) << i;
    }
    EXPECT_EQ (SysExRequestState::complete, r.getState());
    EXPECT_FALSE (matchIncomingReply (&r, msg ("90 40 40")));
}

namespace
{
// One answer fed message by message as the communication thread does: match, then add.
// The messages are written as tokens: H header, D data, C closing, a number after D for
// that many data messages; upper case for a message that is taken, lower case for one that
// is refused.
struct AnswerCase
{
    const char* what;
    uint8_t model;
    uint8_t requestFunction;
    int builtCount; // the request's expected count as built
    const char* messages;
    bool complete;  // the request completes, with its last message
};

struct Kind
{
    juce::MidiMessage header, data, closing;
};

/** The messages of item `item` of the answer, its header naming the place asked for there
    (preset `item` of bank 0). */
Kind kindFor (uint8_t model, uint8_t requestFunction, int item)
{
    if (requestFunction == 0x43) // a system dump announcing 64 words: one data message
        return { frame (model, 0x61, "40 00 00"), frame (model, 0x62, "40 00"), frame (model, 0x63, "00 00 00") };
    if (model >= 0x10) // a preset of 2048 words: two data messages
        return { frame (model, 0x77, std::vector<uint8_t> { 0, (uint8_t) item, 0x00, 0x10, 0x00 }), frame (model, 0x78, "00"),
                 frame (model, 0x79, "00 00 00") };
    // An older preset: as many data messages as the model always sends, whatever its header says.
    return { frame (model, 0x77, std::vector<uint8_t> { 0, (uint8_t) item, 0, 0 }), frame (model, 0x78, "40 00"),
             frame (model, 0x79, "00 00 00") };
}

void feed (const AnswerCase& c)
{
    SCOPED_TRACE (c.what);
    ScopedModelId model (c.model);
    SysExRequest r (frame (c.model, c.requestFunction, "00 00"));
    r.setExpectedReplies (c.builtCount);
    r.markSent();
    int items = 0; // the headers taken so far
    std::vector<std::pair<juce::MidiMessage, bool>> messages;
    for (const auto& token : juce::StringArray::fromTokens (c.messages, false))
    {
        const auto letter = token[0];
        const auto kind = kindFor (c.model, c.requestFunction, items);
        if (letter == 'H')
            ++items;
        const auto& m = juce::CharacterFunctions::toUpperCase (letter) == 'H' ? kind.header
                        : juce::CharacterFunctions::toUpperCase (letter) == 'D' ? kind.data : kind.closing;
        for (int i = juce::jmax (1, token.substring (1).getIntValue()); i > 0; --i)
            messages.emplace_back (m, juce::CharacterFunctions::isUpperCase (letter));
    }
    size_t taken = 0;
    for (size_t i = 0; i < messages.size(); ++i)
    {
        const auto& [m, expected] = messages[i];
        const bool matched = matchIncomingReply (&r, m);
        EXPECT_EQ (expected, matched) << "message " << i;
        if (matched && r.addReply (m))
        {
            EXPECT_EQ (i + 1, messages.size()) << "completed before the end, at message " << i;
        }
        taken += matched ? 1 : 0;
    }
    EXPECT_EQ (taken, r.getReplyCount());
    EXPECT_EQ (c.complete, r.getStoredState() == SysExRequestState::complete);
}
} // namespace

// Completion is judged by the answer's build, never by the count alone: a data or closing
// message with no header before it is nobody's, and an item out of order breaks the answer.
TEST (ReplyMatching, AnAnswerIsTakenAndCompletedOnlyAsItsBuildSays)
{
    const AnswerCase cases[] = {
        { "an older bank of two presets", 0x05, 0x1C, 68, "H D32 C H D32 C", true },
        { "the tail of an earlier answer before the answer", 0x05, 0x1C, 34, "d5 c H D32 C", true },
        { "an older preset one data message short", 0x05, 0x03, 34, "H D31 c", false },
        { "an older preset one data message long", 0x06, 0x03, 66, "H D64 d c", false },
        { "a header inside an open item", 0x05, 0x1C, 68, "H D10 h d c", false },
        { "a system dump with the built count of 1: a lone data or closing message is refused", 0x06, 0x43, 1, "d c H D C", true },
        { "the count reached with the item still open", 0x05, 0x03, 2, "H D32 C", false },
        { "a newer preset", 0x10, 0x03, 18, "H D2 C", true },
        { "a newer preset's data before its header", 0x10, 0x03, 18, "d H D2 C", true },
        { "a newer preset one data message short", 0x10, 0x03, 18, "H D c", false },
    };
    for (const auto& c : cases)
        feed (c);

    // An empty system dump is a header and its closing; a result outside items counts as before.
    ScopedModelId model (0x06);
    SysExRequest system (frame (0x06, 0x43, ""));
    for (const auto& m : { frame (0x06, 0x61, "00 00 00"), frame (0x06, 0x63, "00 00 00") })
    {
        ASSERT_TRUE (matchIncomingReply (&system, m));
        system.addReply (m);
    }
    EXPECT_EQ (SysExRequestState::complete, system.getStoredState());
    SysExRequest result (frame (0x06, 0x1F, ""));
    ASSERT_TRUE (matchIncomingReply (&result, frame (0x06, 0x64, "1F 00")));
    EXPECT_TRUE (result.addReply (frame (0x06, 0x64, "1F 00")));
}

// A header of a kind the request does not take (the tail of an earlier answer, say) is
// refused and leaves the request as it was, in the middle of an item too: the answer around
// it completes with its own closing message. One row per header kind of the newer models.
TEST (ReplyMatching, AStrayHeaderOfAnotherKindChangesNothingOfTheAnswer)
{
    struct Answer
    {
        uint8_t request;
        std::vector<uint8_t> takes; // the header kinds the request takes
        juce::MidiMessage header, data, closing; // each header announces one data message
    };
    const Answer answers[] = {
        { 0x43, { 0x51 }, frame (0x10, 0x51, "00 08 00"), frame (0x10, 0x52, "00"), frame (0x10, 0x53, "") },
        { 0x1A, { 0x5A }, frame (0x10, 0x5A, "00 00 00 00 02 00"), frame (0x10, 0x5B, "00"), frame (0x10, 0x5C, "") },
        { 0x40, { 0x5A, 0x67, 0x7A }, frame (0x10, 0x67, "00 00 02"), frame (0x10, 0x68, "00"), frame (0x10, 0x69, "") },
        { 0x1F, { 0x74 }, frame (0x10, 0x74, "00 00 00 02"), frame (0x10, 0x75, "00"), frame (0x10, 0x76, "") },
        { 0x03, { 0x77 }, frame (0x10, 0x77, "00 00 00 08 00"), frame (0x10, 0x78, "00"), frame (0x10, 0x79, "00 00 00") },
        { 0x19, { 0x7A }, frame (0x10, 0x7A, "00 00 00 02"), frame (0x10, 0x7B, "00"), frame (0x10, 0x7C, "") },
    };
    // Empty headers, and one that announces much.
    const juce::MidiMessage strays[] = {
        frame (0x10, 0x51, "00 00 00"), frame (0x10, 0x5A, "00 00 00 00 00 00"), frame (0x10, 0x67, "00 00 00"),
        frame (0x10, 0x74, "00 00 00 00"), frame (0x10, 0x77, "00 00 00 00 00"), frame (0x10, 0x7A, "00 00 00 00"),
        frame (0x10, 0x77, "00 00 00 40 00"),
    };

    for (const auto& a : answers)
        for (const auto& stray : strays)
        {
            const auto strayKind = stray.getRawData()[5];
            if (std::find (a.takes.begin(), a.takes.end(), strayKind) != a.takes.end())
                continue;
            SCOPED_TRACE (juce::String::toHexString (a.request) + " answered, stray " + juce::String (hex (stray)));
            SysExRequest r (frame (0x10, a.request, "00 00 00"));
            r.markSent();
            for (const auto& m : { a.header, a.data })
            {
                ASSERT_TRUE (matchReply (&r, m));
                EXPECT_FALSE (r.addReply (m));
            }
            ASSERT_EQ (3, r.getExpectedReplies());

            EXPECT_FALSE (matchReply (&r, stray));
            EXPECT_EQ (3, r.getExpectedReplies());
            EXPECT_EQ (2u, r.getReplyCount());
            EXPECT_TRUE (r.getAnswerStructure().isInsideItem());
            EXPECT_FALSE (r.getAnswerStructure().isBroken());

            ASSERT_TRUE (matchReply (&r, a.closing));
            EXPECT_TRUE (r.addReply (a.closing));
            EXPECT_EQ (SysExRequestState::complete, r.getStoredState());
        }
}

// The matcher's count and the answer's build come from one reading of a header: a header
// and its closing message complete the answer when the header announces no data, and a
// header too short for its count (which would read its checksum and end byte) is taken by
// neither, as a file check refuses it.
TEST (ReplyMatching, TheMatcherAndTheAnswersBuildReadAHeaderOneWay)
{
    struct Row
    {
        const char* what;
        uint8_t request;
        juce::MidiMessage header, closing;
        bool complete;
    };
    const Row rows[] = {
        { "empty preset", 0x03, frame (0x10, 0x77, "00 00 00 00 00"), frame (0x10, 0x79, "00 00 00"), true },
        { "preset too short for its count", 0x03, frame (0x10, 0x77, "00 00 00"), frame (0x10, 0x79, "00 00 00"), false },
        { "empty cab", 0x19, frame (0x11, 0x7A, "00 00 00 00"), frame (0x11, 0x7C, "00 00 00 00 00"), true },
        { "cab too short for its count", 0x19, frame (0x11, 0x7A, "00 00 00"), frame (0x11, 0x7C, "00 00 00 00 00"), false },
        { "empty hi-res cab", 0x1A, frame (0x10, 0x5A, "00 00 00 00 00 00"), frame (0x10, 0x5C, "00 00 00 00 00"), true },
        { "hi-res cab too short for its count", 0x1A, frame (0x10, 0x5A, "00 00 00 00 00"), frame (0x10, 0x5C, "00 00 00 00 00"),
          false },
        { "empty system dump", 0x43, frame (0x12, 0x51, "00 00 00"), frame (0x12, 0x53, ""), true },
        { "system dump too short for its count", 0x43, frame (0x12, 0x51, "00 00"), frame (0x12, 0x53, ""), false },
        { "empty older system dump", 0x43, frame (0x06, 0x61, "00 00 00"), frame (0x06, 0x63, "00 00 00"), true },
        { "older system dump too short for its count", 0x43, frame (0x06, 0x61, "00 00"), frame (0x06, 0x63, "00 00 00"), false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto model = row.header.getRawData()[4];
        ScopedModelId selected (model);
        SysExRequest r (frame (model, row.request, "00 00"));
        r.markSent();
        const bool taken = matchIncomingReply (&r, row.header);
        EXPECT_EQ (taken, AnswerStructure().check (row.header) == AnswerStructure::Fit::fits);
        if (taken)
        {
            EXPECT_EQ (announcedDataMessages (row.header) + 2, r.getExpectedReplies());
            r.addReply (row.header);
        }
        if (matchIncomingReply (&r, row.closing))
            r.addReply (row.closing);
        EXPECT_EQ (row.complete, r.getStoredState() == SysExRequestState::complete);
    }

    // A kind of no known size is taken as it announces itself, but what a wait may allow for
    // stays within the largest item of its model: a preset of 16384 words on a Halvex III.
    const auto huge = frame (0x10, 0x5A, "00 00 00 7F 7F 7F");
    const auto reading = readItemHeader (huge);
    EXPECT_FALSE (reading.refused);
    EXPECT_EQ (8192, reading.data);
    EXPECT_EQ (64, reading.vouchedData);
    AnswerStructure build;
    build.take (huge);
    EXPECT_EQ (8192 - 64, build.getUnvouchedDataLeft());
    EXPECT_EQ (64 * (10 + 256 * 5) + 13, build.getItemBytesLeft());
}

// A retry starts its answer afresh: what the failed attempt took leaves no open item behind,
// and the tail of the failed attempt's answer is refused.
TEST (ReplyMatching, ARearmedRequestStartsItsAnswerAfresh)
{
    ScopedModelId model (0x06);
    SysExRequest r (frame (0x06, 0x43, ""));
    r.markSent();
    const auto header = frame (0x06, 0x61, "00 05 00"); // 640 words: ten data messages
    ASSERT_TRUE (matchIncomingReply (&r, header));
    r.addReply (header);
    EXPECT_EQ (12, r.getExpectedReplies());
    EXPECT_TRUE (r.getAnswerStructure().isInsideItem());

    r.rearm (1);
    r.markSent();
    EXPECT_FALSE (r.getAnswerStructure().isInsideItem());
    EXPECT_FALSE (matchIncomingReply (&r, frame (0x06, 0x62, "40 00")));
    EXPECT_FALSE (matchIncomingReply (&r, frame (0x06, 0x63, "00 00 00")));
    EXPECT_EQ (0u, r.getReplyCount());
    EXPECT_EQ (SysExRequestState::pending, r.getStoredState());
}

// The per-item table, for any code that judges answers or files by their build.
TEST (AnswerStructure, KnowsEachItemMessageAndWhatItsHeaderAnnounces)
{
    struct Row
    {
        juce::MidiMessage message;
        ItemPart part;
        uint8_t header;
        int announced;
    };
    const Row rows[] = {
        { frame (0x06, 0x77, "00 00 00 00"), ItemPart::header, 0x77, 64 },    // by the model, not the word count
        { frame (0x05, 0x77, "00 00 00 01"), ItemPart::header, 0x77, 32 },
        { frame (0x06, 0x78, "40 00"), ItemPart::data, 0x77, -1 },
        { frame (0x06, 0x79, "00 00 00"), ItemPart::closing, 0x77, -1 },
        { frame (0x06, 0x61, "00 05 00"), ItemPart::header, 0x61, 10 },       // 640 words
        { frame (0x06, 0x61, "3F 00 00"), ItemPart::header, 0x61, 0 },        // 63 words: rounded down
        { frame (0x06, 0x63, "00 00 00"), ItemPart::closing, 0x61, -1 },
        { frame (0x06, 0x7A, "00 00 00 00"), ItemPart::header, 0x7A, 64 },    // by the model
        { frame (0x10, 0x77, "01 02 00 10 00"), ItemPart::header, 0x77, 2 },  // 2048 words, 1024 a message
        { frame (0x10, 0x51, "01 08 00"), ItemPart::header, 0x51, 2 },        // 1025 words
        { frame (0x10, 0x7A, "2C 02 01 00"), ItemPart::header, 0x7A, 1 },
        { frame (0x10, 0x5A, "00 00 00 01 02 00"), ItemPart::header, 0x5A, 2 },
        { frame (0x10, 0x5C, ""), ItemPart::closing, 0x5A, -1 },
        { frame (0x10, 0x74, "00 00 00 04"), ItemPart::header, 0x74, 2 },
        { frame (0x06, 0x74, "00 00 00 01 00"), ItemPart::none, 0, -1 },      // not an item of the older families
        { frame (0x10, 0x64, "03 00"), ItemPart::none, 0, -1 },
        { msg ("F0 41 10 42 12 78 00 F7"), ItemPart::none, 0, -1 },           // another maker's message
    };
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        SCOPED_TRACE (i);
        const auto role = itemRoleOf (rows[i].message);
        EXPECT_EQ (rows[i].part, role.part);
        EXPECT_EQ (rows[i].header, role.headerFunction);
        EXPECT_EQ (rows[i].announced, announcedDataMessages (rows[i].message));
    }
    EXPECT_TRUE (isAnsweredInItems (frame (0x06, 0x1C, "00")));
    EXPECT_TRUE (isAnsweredInItems (frame (0x10, 0x43, "")));
    EXPECT_FALSE (isAnsweredInItems (frame (0x06, 0x08, "")));
    EXPECT_FALSE (isAnsweredInItems (frame (0x10, 0x7D, "00")));
}
