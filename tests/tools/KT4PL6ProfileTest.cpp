// The simulated KT4 and PL6 families, answering frames the way the transports hand them
// over: the KT4's transfer mode and addressing, whole-device answers of exact size, and
// the PL6's banks, firmware per model and slow system restores.
#include <simulator/KT4Profile.h>
#include <simulator/PL6Profile.h>

#include <gtest/gtest.h>

namespace dexlin::sim
{
namespace
{
Frame result (std::uint8_t model, std::uint8_t function, std::uint8_t code) { return makeFrame (model, 0x64, { function, code }); }

/** A preset of `count` messages whose header names (bank, preset). */
std::vector<Frame> presetFrames (std::uint8_t model, int bank, int preset, int count, std::uint8_t marker)
{
    std::vector<Frame> frames { makeFrame (model, 0x77, { (std::uint8_t) bank, (std::uint8_t) preset, 0, 1 }) };
    for (int i = 0; i < count - 2; ++i)
        frames.push_back (makeFrame (model, 0x78, { 64, 0, marker, (std::uint8_t) i }));
    frames.push_back (makeFrame (model, 0x79, { marker, 0, 0 }));
    return frames;
}
} // namespace

TEST (KT4Profile, DataPassesOnlyInTransferMode)
{
    DeviceCore core;
    KT4Profile kt4;
    kt4.attach (core);
    const auto preset = presetFrames (0x08, 3, 6, 66, 9); // preset 4-7

    EXPECT_EQ (core.receive (preset[0]).frames, (std::vector<Frame> { result (0x08, 0x77, KT4Profile::notInTransferModeCode) }));
    EXPECT_EQ (core.receive (makeFrame (0x08, 0x25, {})).frames,
               (std::vector<Frame> { result (0x08, 0x25, KT4Profile::notInTransferModeCode) }));
    EXPECT_TRUE (kt4.store().presets().empty());
    EXPECT_EQ (kt4.refusedFrames(), 2);

    EXPECT_EQ (core.receive (makeFrame (0x08, 0x3E, { 0 })).frames, (std::vector<Frame> { result (0x08, 0x3E, 0) }));
    EXPECT_TRUE (kt4.inTransferMode());
    for (const auto& f : preset)
        EXPECT_EQ (core.receive (f).frames, (std::vector<Frame> { result (0x08, f[5], 0) }));
    EXPECT_EQ (core.receive (makeFrame (0x08, 0x3E, { 1 })).frames, (std::vector<Frame> { result (0x08, 0x3E, 0) }));
    EXPECT_FALSE (kt4.inTransferMode());
    EXPECT_EQ (kt4.timesEntered(), 1);
    EXPECT_EQ (kt4.timesLeft(), 1);

    // Sent as bank 3 preset 6 of banks of eight; asked for as page 0 place 30.
    const auto single = core.receive (makeFrame (0x08, 0x03, { 0, 30 })).frames;
    EXPECT_EQ (single, preset);
    const auto bank = core.receive (makeFrame (0x08, 0x1C, { 3 })).frames;
    ASSERT_EQ (bank.size(), 8u * 66u);
    EXPECT_EQ (std::vector<Frame> (bank.begin() + 6 * 66, bank.begin() + 7 * 66), preset);
}

// What the unit answers for an empty place names it as what it takes in does, by banks of
// eight: sent back, a blank lands in the place it came from.
TEST (KT4Profile, EmptyPlacesAreNamedByBanksOfEight)
{
    DeviceCore core;
    KT4Profile kt4;
    kt4.attach (core);
    const auto single = core.receive (makeFrame (0x08, 0x03, { 3, 30 })).frames; // preset 414
    ASSERT_EQ (single.size(), 66u);
    EXPECT_EQ (single[0][6], 51);
    EXPECT_EQ (single[0][7], 6);
    const auto bank = core.receive (makeFrame (0x08, 0x1C, { 5 })).frames;
    ASSERT_EQ (bank.size(), 8u * 66u);
    for (size_t p = 0; p < 8; ++p)
    {
        EXPECT_EQ (bank[p * 66][6], 5) << p;
        EXPECT_EQ (bank[p * 66][7], p) << p;
    }
    const auto all = core.receive (makeFrame (0x08, 0x1C, { 127 })).frames;
    ASSERT_EQ (all.size(), 512u * 66u);
    EXPECT_EQ (all[511 * 66][6], 63);
    EXPECT_EQ (all[511 * 66][7], 7);
    // The edit buffer stays itself.
    EXPECT_EQ (core.receive (makeFrame (0x08, 0x03, { 127, 0 })).frames[0][6], 127);
}

TEST (KT4Profile, WholeDeviceAnswersHaveExactCounts)
{
    DeviceCore core;
    KT4Profile kt4;
    kt4.attach (core);
    const auto countOf = [&] (const Frame& request) { return core.receive (request).frames.size(); };
    EXPECT_EQ (countOf (makeFrame (0x08, 0x1C, { 127 })), 33792u);
    EXPECT_EQ (countOf (makeFrame (0x08, 0x44, { 127 })), 33792u);
    EXPECT_EQ (countOf (makeFrame (0x08, 0x44, { 3 })), 128u * 66u);
    EXPECT_EQ (countOf (makeFrame (0x08, 0x1C, { 63 })), 8u * 66u);
    EXPECT_EQ (countOf (makeFrame (0x08, 0x1C, { 64 })), 0u);
    // An empty system: a header announcing no data and its footer.
    EXPECT_EQ (core.receive (makeFrame (0x08, 0x43, {})).frames,
               (std::vector<Frame> { makeFrame (0x08, 0x61, { 0, 0, 0 }), makeFrame (0x08, 0x63, { 0, 0, 0 }) }));
}

TEST (PL6Profile, FirmwarePerModelBanksOfEightAndSlowSystemRestores)
{
    for (bool markII : { false, true })
    {
        SCOPED_TRACE (markII);
        DeviceCore core;
        PL6Profile pl6 ({ markII, 2500 });
        pl6.attach (core);
        const std::uint8_t model = markII ? 0x0A : 0x05;
        int major = 0, minor = 0;
        PL6Profile::versionOf (markII, major, minor);
        EXPECT_EQ (core.getModelId(), model);
        const auto version = core.receive (makeFrame (model, 0x08, {})).frames;
        ASSERT_EQ (version.size(), 1u);
        EXPECT_EQ (version[0], core.firmwareVersionReply());
        EXPECT_EQ (version[0][6], major);

        // Preset 18 (C3) sent as bank 0; bank C reads it back in its third place.
        const auto preset = presetFrames (model, 0, 18, 34, 5);
        for (const auto& f : preset)
            core.receive (f);
        const auto bank = core.receive (makeFrame (model, 0x1C, { 2 })).frames;
        ASSERT_EQ (bank.size(), 8u * 34u);
        EXPECT_EQ (std::vector<Frame> (bank.begin() + 2 * 34, bank.begin() + 3 * 34), preset);
        EXPECT_EQ (core.receive (makeFrame (model, 0x1C, { 127 })).frames.size(), 128u * 34u);
        EXPECT_EQ (core.receive (makeFrame (model, 0x03, { 0, 18 })).frames, preset);

        const auto system = core.receive (makeFrame (model, 0x62, { 1, 2 }));
        EXPECT_EQ (system.delayMs, 2500);
        EXPECT_EQ (system.frames, (std::vector<Frame> { result (model, 0x62, 0) }));
        EXPECT_EQ (core.receive (preset[1]).delayMs, 0);
    }
}
} // namespace dexlin::sim
