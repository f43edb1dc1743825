// An item of an answer is taken only by the request that asked for it: where its header
// names what it holds (a preset's bank and preset, a cab's number, a high-resolution IR's
// bank and slot), that must be the place the request asked for, or for a request of a
// range the k-th place of the range. An item naming anything else (typically the late
// answer to an earlier request) is neither counted nor stored, and its data and closing
// messages are strays. Fed message by message as the communication thread does.
#include "comm/protocol/ProtocolTestUtils.h"

#include <comm/protocol/MessageCounts.h>
#include <comm/protocol/ReplyMatching.h>

#include <gtest/gtest.h>

using namespace dexlin;
using namespace dexlin::test;

namespace
{
/** One whole item: its header, data and closing messages. */
struct Item
{
    std::vector<juce::MidiMessage> messages;
};

std::vector<uint8_t> septetBytes (uint32_t value, int count)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back ((uint8_t) ((value >> (7 * i)) & 0x7F));
    return out;
}

std::vector<uint8_t> operator+ (std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

Item preset (uint8_t model, int bank, int number)
{
    Item item;
    if (isNewGeneration (model)) // 1024 words: one data message
    {
        item.messages.push_back (frame (model, 0x77, std::vector<uint8_t> { (uint8_t) bank, (uint8_t) number } + septetBytes (1024, 3)));
        item.messages.push_back (frame (model, 0x78, "00 08"));
    }
    else // the model's fixed number of data messages
    {
        item.messages.push_back (frame (model, 0x77, std::vector<uint8_t> { (uint8_t) bank, (uint8_t) number, 0, 0 }));
        for (int i = messagesPerPreset (model) - 2; i > 0; --i)
            item.messages.push_back (frame (model, 0x78, "40 00"));
    }
    item.messages.push_back (frame (model, 0x79, "00 00 00"));
    return item;
}

Item cab (uint8_t model, int number)
{
    Item item;
    if (isNewGeneration (model)) // 256 words: one data message
    {
        item.messages.push_back (frame (model, 0x7A, septetBytes ((uint32_t) number, 2) + septetBytes (256, 2)));
        item.messages.push_back (frame (model, 0x7B, "00 02"));
    }
    else
    {
        const auto place = hasSplitCabNumber (model) ? std::vector<uint8_t> { (uint8_t) ((number >> 7) & 0x7F), (uint8_t) (number & 0x7F) }
                                                     : std::vector<uint8_t> { (uint8_t) (number & 0x7F) };
        item.messages.push_back (frame (model, 0x7A, place + std::vector<uint8_t> { 0, 0 }));
        for (int i = messagesPerCab (model) - 2; i > 0; --i)
            item.messages.push_back (frame (model, 0x7B, "20 00"));
    }
    item.messages.push_back (frame (model, 0x7C, "00 00 00 00 00"));
    return item;
}

Item hiResCab (int bank, int slot)
{
    return { { frame (0x10, 0x5A, std::vector<uint8_t> { (uint8_t) bank } + septetBytes ((uint32_t) slot, 2) + septetBytes (256, 3)),
               frame (0x10, 0x5B, "00 02"), frame (0x10, 0x5C, "00 00 00 00 00") } };
}

struct Offered
{
    Item item;
    bool taken;
};

struct Row
{
    const char* what;
    uint8_t model;
    uint8_t requestFunction;
    std::vector<uint8_t> requestPayload;
    int builtCount; // the request's expected count as its builder sets it (the newer headers raise it)
    std::vector<Offered> items;
    bool complete;
};

void feed (const Row& row)
{
    SCOPED_TRACE (row.what);
    ScopedModelId model (row.model);
    SysExRequest r (frame (row.model, row.requestFunction, row.requestPayload));
    r.setExpectedReplies (row.builtCount);
    r.markSent();
    size_t taken = 0;
    for (size_t i = 0; i < row.items.size(); ++i)
    {
        const auto& offered = row.items[i];
        size_t matched = 0;
        for (const auto& message : offered.item.messages)
            if (matchIncomingReply (&r, message))
            {
                r.addReply (message);
                ++matched;
            }
        EXPECT_EQ (offered.taken ? offered.item.messages.size() : 0u, matched) << "item " << i << ": messages taken";
        taken += matched;
    }
    EXPECT_EQ (taken, r.getReplyCount());
    EXPECT_EQ (row.complete, r.getStoredState() == SysExRequestState::complete);
}

int presetMessages (uint8_t model) { return isNewGeneration (model) ? 3 : messagesPerPreset (model); }
int cabMessages (uint8_t model) { return isNewGeneration (model) ? 3 : messagesPerCab (model); }
} // namespace

TEST (AnswerNaming, ASingleItemIsTakenOnlyWhenItNamesThePlaceAsked)
{
    const Row rows[] = {
        // The newer presets: bank, preset and a third field; the header count raises the built one.
        { "the preset asked", 0x10, 0x03, { 0, 5, 0 }, 18, { { preset (0x10, 0, 5), true } }, true },
        { "an earlier preset of the bank first", 0x10, 0x03, { 0, 5, 0 }, 18,
          { { preset (0x10, 0, 4), false }, { preset (0x10, 0, 5), true } }, true },
        { "the same preset of another bank", 0x10, 0x03, { 1, 5, 1 }, 18, { { preset (0x10, 0, 5), false } }, false },
        { "the edit buffer holds whatever preset it holds", 0x10, 0x03, { 127, 0, 0 }, 18, { { preset (0x10, 127, 9), true } }, true },
        { "a stored preset to the edit buffer request", 0x11, 0x03, { 127, 0, 0 }, 10, { { preset (0x11, 0, 0), false } }, false },
        // The older ones answer with the model's fixed count.
        { "an XL preset", 0x06, 0x03, { 5, 127 }, 66, { { preset (0x06, 4, 127), false }, { preset (0x06, 5, 127), true } }, true },
        { "the XL edit buffer without its globals", 0x06, 0x03, { 126, 0 }, 66,
          { { preset (0x06, 127, 0), false }, { preset (0x06, 126, 0), true } }, true },
        { "a PL6 preset", 0x05, 0x03, { 0, 77 }, 34, { { preset (0x05, 0, 76), false }, { preset (0x05, 0, 77), true } }, true },
        // The KT4 asks for a preset by pages of 128 and names it by banks of 8: page 3,
        // place 30 is preset 414, bank 51 preset 6.
        { "a KT4 preset", 0x08, 0x03, { 3, 30 }, 66, { { preset (0x08, 3, 30), false }, { preset (0x08, 51, 6), true } }, true },
        // Cabs by number, high-resolution IRs by bank and slot.
        { "a newer user cab", 0x10, 0x19, septetBytes (2048 + 7, 2), 10, { { cab (0x10, 2048 + 6), false }, { cab (0x10, 2048 + 7), true } }, true },
        { "an XL cab numbered in two fields", 0x06, 0x19, { 2, 0x2C }, 66, { { cab (0x06, 299), false }, { cab (0x06, 300), true } }, true },
        { "a Halvex II cab", 0x03, 0x19, { 42 }, 66, { { cab (0x03, 41), false }, { cab (0x03, 42), true } }, true },
        { "a high-resolution IR", 0x10, 0x1A, std::vector<uint8_t> { 6 } + septetBytes (3, 2), 3,
          { { hiResCab (6, 2), false }, { hiResCab (5, 3), false }, { hiResCab (6, 3), true } }, true },
    };
    for (const auto& row : rows)
        feed (row);
}

TEST (AnswerNaming, TheKthItemOfARangeIsTheKthPlaceOfTheRange)
{
    const auto kt4 = presetMessages (0x08);
    const Row rows[] = {
        { "an XL bank, the tail of bank A's late answer first", 0x06, 0x1C, { 1 }, 2 * presetMessages (0x06),
          { { preset (0x06, 0, 127), false }, { preset (0x06, 1, 0), true }, { preset (0x06, 1, 1), true } }, true },
        { "an XL bank given its first preset again", 0x06, 0x1C, { 1 }, 2 * presetMessages (0x06),
          { { preset (0x06, 1, 0), true }, { preset (0x06, 1, 0), false }, { preset (0x06, 1, 1), true } }, true },
        { "a KT4 bank of eight", 0x08, 0x1C, { 5 }, 2 * kt4,
          { { preset (0x08, 4, 0), false }, { preset (0x08, 5, 0), true }, { preset (0x08, 5, 2), false }, { preset (0x08, 5, 1), true } }, true },
        { "all KT4 banks run on from bank to bank", 0x08, 0x1C, { 127 }, 10 * kt4,
          { { preset (0x08, 0, 0), true }, { preset (0x08, 0, 1), true }, { preset (0x08, 0, 2), true }, { preset (0x08, 0, 3), true },
            { preset (0x08, 0, 4), true }, { preset (0x08, 0, 5), true }, { preset (0x08, 0, 6), true }, { preset (0x08, 0, 7), true },
            { preset (0x08, 0, 8), false }, { preset (0x08, 1, 0), true }, { preset (0x08, 1, 1), true } }, true },
        { "a PL6 bank names its presets through the unit", 0x05, 0x1C, { 2 }, 2 * presetMessages (0x05),
          { { preset (0x05, 0, 0), false }, { preset (0x05, 2, 0), false }, { preset (0x05, 0, 16), true }, { preset (0x05, 0, 17), true } }, true },
        { "a KT4 cab bank", 0x08, 0x44, { 1 }, 2 * cabMessages (0x08),
          { { cab (0x08, 0), false }, { cab (0x08, 128), true }, { cab (0x08, 130), false }, { cab (0x08, 129), true } }, true },
        { "all KT4 cab banks", 0x08, 0x44, { 127 }, 2 * cabMessages (0x08), { { cab (0x08, 0), true }, { cab (0x08, 1), true } }, true },
        { "an XL cab bank", 0x06, 0x44, { 2 }, cabMessages (0x06), { { cab (0x06, 255), false }, { cab (0x06, 256), true } }, true },
    };
    for (const auto& row : rows)
        feed (row);
}

// Where an answer names nothing, its build alone decides: a system dump, and a request whose
// message carries no place to compare with.
TEST (AnswerNaming, AnAnswerThatNamesNothingIsJudgedByItsBuildAlone)
{
    ScopedModelId model (0x10);
    SysExRequest system (frame (0x10, 0x43, ""));
    system.markSent();
    for (const auto& m : { frame (0x10, 0x51, "00 08 00"), frame (0x10, 0x52, "00 08"), frame (0x10, 0x53, "00 00 00") })
    {
        ASSERT_TRUE (matchIncomingReply (&system, m));
        system.addReply (m);
    }
    EXPECT_EQ (SysExRequestState::complete, system.getStoredState());

    SysExRequest bare (frame (0x10, 0x03, ""));
    bare.markSent();
    for (const auto& m : preset (0x10, 3, 4).messages)
    {
        ASSERT_TRUE (matchIncomingReply (&bare, m));
        bare.addReply (m);
    }
    EXPECT_EQ (SysExRequestState::complete, bare.getStoredState());
}

// A refused header raises no count: the request still waits for the item it asked for.
TEST (AnswerNaming, ARefusedHeaderSetsNoCount)
{
    ScopedModelId model (0x10);
    SysExRequest r (frame (0x10, 0x19, septetBytes (2050, 2)));
    r.setExpectedReplies (10);
    r.markSent();
    EXPECT_FALSE (matchIncomingReply (&r, frame (0x10, 0x7A, septetBytes (2049, 2) + septetBytes (0, 2))));
    EXPECT_EQ (10, r.getExpectedReplies());
    EXPECT_FALSE (matchIncomingReply (&r, frame (0x10, 0x7C, "00 00 00 00 00")));
    EXPECT_EQ (0u, r.getReplyCount());
}
