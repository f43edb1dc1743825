// The simulated device's store, sink mode, reply counts and faults, driven frame by
// frame through the device core (the transports are tested on their own).
#include <simulator/DeviceProfile.h>

#include <gtest/gtest.h>

namespace dexlin::sim
{
namespace
{
// Concatenates frames into one byte run, so that answers compare byte for byte however the device
// splits them into frames.
Frame join (const std::vector<Frame>& frames)
{
    Frame out;
    for (const auto& f : frames)
        out.insert (out.end(), f.begin(), f.end());
    return out;
}

// Feeds the frames to the core in order and gathers every reply frame in arrival order; any reply
// delay the core asks for is ignored, so the tests run at once.
std::vector<Frame> send (DeviceCore& core, const std::vector<Frame>& frames)
{
    std::vector<Frame> replies;
    for (const auto& f : frames)
        for (auto& r : core.receive (f).frames)
            replies.push_back (std::move (r));
    return replies;
}

/** A preset of the newer generation: header, two data messages, footer. */
std::vector<Frame> presetFrames (std::uint8_t model, int bank, int preset, std::uint8_t fill)
{
    // The header carries bank and preset; the fill byte goes into both data messages and the
    // footer, so that two presets built here differ in their bytes.
    return { makeFrame (model, 0x77, { (std::uint8_t) bank, (std::uint8_t) preset, 4, 0, 0 }),
             makeFrame (model, 0x78, { 2, 0, fill, 1, 0, fill, 2, 0 }), makeFrame (model, 0x78, { 2, 0, 5, 6, 0, 7, 8, 0 }),
             makeFrame (model, 0x79, { fill, 0, 0 }) };
}

struct ProfileTest : ::testing::Test
{
    // Dereferences the family found by name, so each test needs the halvex3 family to exist.
    ProfileTest() { profile.attach (core, *findFamily ("halvex3")); }
    DeviceCore core;
    DeviceProfile profile;
};

TEST_F (ProfileTest, RestoreThenBackupComesBackByteForByte)
{
    // Stored at bank 1, preset 5; the edit at bank 127, preset 0 is expected back from the edit
    // buffer too.
    const auto first = presetFrames (0x10, 1, 5, 0x11);
    const auto edit = presetFrames (0x10, 127, 0, 0x22);
    const std::vector<Frame> cab { makeFrame (0x10, 0x7A, { 0x03, 0x01, 0, 0 }), makeFrame (0x10, 0x7B, { 1, 0, 9, 9, 9, 9, 9 }),
                                   makeFrame (0x10, 0x7C, { 1, 2, 3, 4, 5 }) };
    const std::vector<Frame> hiRes { makeFrame (0x10, 0x5A, { 2, 0x05, 0x01, 1, 0, 0 }), makeFrame (0x10, 0x5B, { 4, 4, 4, 4, 4 }),
                                     makeFrame (0x10, 0x5C, { 1, 1, 1, 1, 1 }) };
    const std::vector<Frame> system { makeFrame (0x10, 0x51, { 3, 0, 0 }), makeFrame (0x10, 0x52, { 1, 2, 3 }) };

    for (const auto* object : { &first, &edit, &cab, &hiRes, &system })
    {
        const auto acks = send (core, *object);
        // Every frame is answered with a result of code 0 for its own function byte, which sits at
        // index 5 after F0 00 5E 2A and the model.
        ASSERT_EQ (acks.size(), object->size()); // one result per frame sent
        for (size_t i = 0; i < acks.size(); ++i)
            EXPECT_EQ (acks[i], core.resultReply ((*object)[i][5], 0));
    }

    // The third byte picks the stored preset (1) or the edit buffer (0), as the two requests show.
    EXPECT_EQ (join (send (core, { makeFrame (0x10, 0x03, { 1, 5, 1 }) })), join (first));
    EXPECT_EQ (join (send (core, { makeFrame (0x10, 0x03, { 127, 0, 0 }) })), join (edit));
    EXPECT_EQ (join (send (core, { makeFrame (0x10, 0x19, { 0x03, 0x01 }) })), join (cab));
    EXPECT_EQ (join (send (core, { makeFrame (0x10, 0x1A, { 2, 0x05, 0x01 }) })), join (hiRes));
    EXPECT_EQ (join (send (core, { makeFrame (0x10, 0x43, {}) })), join (system));
    EXPECT_EQ (profile.editBuffer(), join (edit));

    // An empty place answers a blank preset of exactly the model's message count, and a
    // bank request a whole bank.
    EXPECT_EQ (send (core, { makeFrame (0x10, 0x03, { 3, 3, 1 }) }).size(), 18u);
    const auto bank = send (core, { makeFrame (0x10, 0x1C, { 1 }) });
    // Bank 1 holds 128 places of 18 messages each, one of them the stored four-message preset: 128
    // × 18 − 18 + 4 = 2290 frames.
    EXPECT_EQ (bank.size(), 128u * 18u - 18u + first.size());
}

TEST_F (ProfileTest, SinkRecordsAndNeverAnswers)
{
    profile.setSink (true);
    // Both frames are still counted as received although neither is answered.
    EXPECT_TRUE (send (core, { makeFrame (0x10, 0x08, {}), makeFrame (0x10, 0x77, { 0, 0, 0, 0, 0 }) }).empty());
    EXPECT_EQ (core.getReceivedCount(), 2u);
}

TEST_F (ProfileTest, RepliesCountsAndFaults)
{
    const auto request = makeFrame (0x10, 0x47, {});
    const auto status = core.statusReply();
    struct Case
    {
        const char* what;
        Fault fault;
        std::vector<Frame> first, later; // answers to the first and the second request
    };
    // Flips the low bit of the checksum, the byte just before F7.
    auto badSum = status;
    badSum[badSum.size() - 2] ^= 1;
    auto otherModel = status;
    // The checksum is an XOR over the bytes, so changing the model from 0x10 to 0x11 changes it by
    // 0x10 ^ 0x11 = 0x01; the frame stays well formed, only the model is wrong.
    otherModel[4] = 0x11;
    otherModel[otherModel.size() - 2] ^= 0x10 ^ 0x11;

    // The third fault field is -1 for every request, and 1 for the first request only.
    const Case cases[] = {
        { "silence", { Fault::Kind::silence, 0, -1 }, {}, {} },
        { "error code", { Fault::Kind::errorCode, 5, -1 }, { core.resultReply (0x47, 5) }, { core.resultReply (0x47, 5) } },
        { "one too many", { Fault::Kind::wrongCount, 1, -1 }, { status, status }, { status, status } },
        { "bad checksum", { Fault::Kind::badChecksum, 0, -1 }, { badSum }, { badSum } },
        { "wrong model", { Fault::Kind::wrongModel, 0x11, -1 }, { otherModel }, { otherModel } },
        { "only the first", { Fault::Kind::silence, 0, 1 }, {}, { status } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The cases run in turn on the same function 0x47, so each expects its own fault alone to
        // be in force.
        profile.setFault (0x47, c.fault);
        EXPECT_EQ (send (core, std::vector<Frame> { request }), c.first);
        EXPECT_EQ (send (core, std::vector<Frame> { request }), c.later);
    }
    profile.clearFaults();

    profile.setReplyCount (0x03, 3);
    EXPECT_EQ (send (core, { makeFrame (0x10, 0x03, { 0, 0, 1 }) }).size(), 3u);
    // -1 returns to the model's own count of 18 messages for a preset.
    profile.setReplyCount (0x03, -1);
    EXPECT_EQ (send (core, { makeFrame (0x10, 0x03, { 0, 0, 1 }) }).size(), 18u);
}
} // namespace
} // namespace dexlin::sim

namespace dexlin::sim
{
namespace
{
/** A preset of the older generation: header (announcing `announced` words), data messages
    of 64 words, and a footer carrying the XOR of the words sent. */
std::vector<Frame> legacyPreset (int dataMessages, std::uint32_t announced, int slot)
{
    // The announced word count goes as two 7-bit groups: 192 words are 0x40, then 1.
    std::vector<Frame> out { makeFrame (0x08, 0x77, { 0, (std::uint8_t) slot, (std::uint8_t) (announced & 0x7F),
                                                      (std::uint8_t) (announced >> 7) }) };
    std::uint32_t check = 0;
    for (int m = 0; m < dataMessages; ++m)
    {
        // Each data message starts with its word count, 64, as two 7-bit groups.
        Frame payload { 64, 0 };
        for (int w = 0; w < 64; ++w)
        {
            // Masked to 16 bits, so the third group (word >> 14) is at most 3; slot 1, message 0,
            // word 0 gives 977, sent as 0x51, 0x07, 0x00.
            const auto word = (std::uint32_t) (slot * 977 + m * 64 + w) & 0xFFFF;
            check ^= word;
            payload.insert (payload.end(), { (std::uint8_t) (word & 0x7F), (std::uint8_t) ((word >> 7) & 0x7F), (std::uint8_t) (word >> 14) });
        }
        out.push_back (makeFrame (0x08, 0x78, payload));
    }
    out.push_back (makeFrame (0x08, 0x79, { (std::uint8_t) (check & 0x7F), (std::uint8_t) ((check >> 7) & 0x7F), (std::uint8_t) (check >> 14) }));
    return out;
}
} // namespace

TEST (PresetIntake, CountsOnlyPresetsWithEveryAnnouncedDataMessageAndAMatchingFooterAsWhole)
{
    DeviceCore core;
    DeviceProfile profile;
    profile.attach (core, *findFamily ("pl6"));
    const auto whole = legacyPreset (3, 3 * 64, 1);
    auto missingData = whole;
    // Drops the second frame, the first data message after the header.
    missingData.erase (missingData.begin() + 2);
    auto badFooter = whole;
    badFooter.back() = makeFrame (0x08, 0x79, { 1, 2, 3 });
    auto noFooter = whole;
    noFooter.pop_back();

    struct Row
    {
        const char* what;
        std::vector<std::vector<Frame>> presets;
        int whole, broken;
    };
    const Row rows[] = {
        { "whole presets", { whole, legacyPreset (2, 128, 2) }, 2, 0 },
        { "a renumbered header that announces no words", { legacyPreset (3, 0, 4) }, 1, 0 },
        { "one data message short", { missingData }, 0, 1 },
        { "a footer whose check does not match", { badFooter }, 0, 1 },
        { "cut off by the next header", { noFooter, whole }, 1, 1 },
        { "still waiting for its footer", { whole, noFooter }, 1, 1 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // Counts start again for each row, so a preset left open by one row does not carry into
        // the next.
        profile.resetPresetIntake();
        for (const auto& p : r.presets)
            for (const auto& f : p)
                core.receive (f);
        // In the last row the preset still waiting for its footer is expected among the broken.
        EXPECT_EQ (profile.presetIntake().whole, r.whole);
        EXPECT_EQ (profile.presetIntake().broken, r.broken);
    }
}
} // namespace dexlin::sim
