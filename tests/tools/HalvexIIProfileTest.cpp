// The simulated Halvex II over a virtual MIDI cable, driven by the real communication
// object and read with the program's builders, parsers and legacy reply matching.
#include "ProfileRig.h"

#include <simulator/HalvexIIProfile.h>

#include <comm/protocol/SysExBuilders.h>
#include <comm/protocol/SysExParsers.h>

namespace dexlin::sim
{
namespace
{
using test::CommRig;
using test::pumpUntil;
using test::Transport;

// Keeps the model id the profile was set up with, so a test can name the same unit in the frames
// it builds.
struct Rig : ProfileRig<HalvexIIProfile>
{
    explicit Rig (HalvexIIProfile::Settings s = {}) : ProfileRig (s, Transport::midi, s.model, 20000), model (s.model) {}

    std::uint8_t model;
};

// Recomputes the checksum after a frame is edited: XORs every byte except the last two and writes
// the low seven bits into the byte before the last. For example, bytes that XOR to 0x95 give 0x15.
// Expects at least two bytes.
void reseal (Frame& f)
{
    std::uint8_t x = 0;
    for (size_t i = 0; i + 2 < f.size(); ++i)
        x ^= f[i];
    f[f.size() - 2] = (std::uint8_t) (x & 0x7F);
}

// The display offset of 1 is what the parameter 766 answer must carry, and the 700 user cabs
// appear in the status reply only on firmware that reports them.
HalvexIIProfile::Settings settingsFor (std::uint8_t model, HalvexIIProfile::Firmware firmware)
{
    HalvexIIProfile::Settings s;
    s.model = model;
    s.firmware = firmware;
    s.displayOffset = 1;
    s.userCabCount = 700;
    return s;
}
} // namespace

TEST (HalvexIIProfile, FirmwareThresholds)
{
    using F = HalvexIIProfile::Firmware;
    struct Row
    {
        F firmware;
        int major, minor;
        bool offset, fpga;
        std::uint16_t userCabs;
    };
    const Row rows[] = {
        { F::v8_50, 8, 50, false, false, 0 },   { F::v10_08, 10, 8, false, false, 0 },
        { F::v10_09, 10, 9, true, false, 0 },   { F::v14_02, 14, 2, true, false, 0 },
        { F::v14_03, 14, 3, true, true, 0 },    { F::v15_04, 15, 4, true, true, 0 },
        { F::v19_00, 19, 0, true, true, 0 },    { F::v20_00, 20, 0, true, true, 700 },
        { F::zephran, 21, 0, true, true, 700 }, { F::nimbo, 31, 2, true, true, 700 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.major) + "." + juce::String (r.minor));
        Rig rig (settingsFor (0x06, r.firmware));
        ASSERT_TRUE (rig.connected);
        const ScopedModelId scoped (0x06);

        StatusQueryReply st;
        ASSERT_NO_FATAL_FAILURE (rig.expectIdentity (0x06, r.major, r.minor, st));
        EXPECT_EQ (st.userCabCount, r.userCabs);

        // The display offset, from 10.09 on; before that the unit stays silent.
        juce::MidiMessage query;
        ASSERT_TRUE (buildParameter766Query (query));
        // A 300 ms time-out is enough to tell a prompt answer from silence; an older unit leaves
        // the request timed out.
        const auto offset = rig.exchange (Frame (query.getRawData(), query.getRawData() + query.getRawDataSize()), 300);
        EXPECT_EQ (offset->getState(), r.offset ? SysExRequestState::complete : SysExRequestState::timedOut);
        if (r.offset)
        {
            LegacyParameterReply p;
            ASSERT_TRUE (parseLegacyParameterReply (rig.reply (*offset), p));
            EXPECT_EQ (p.parameter, 766);
            EXPECT_EQ (p.value, 1);
        }

        // The start messages of firmware and FPGA firmware are acknowledged; FPGA needs 14.03.
        for (std::uint8_t f : { 0x25, 0x26 })
        {
            const auto begin = rig.exchange (makeFrame (0x06, f, {}));
            FunctionResult result;
            ASSERT_TRUE (parseFunctionResult (rig.reply (*begin), result)) << (int) f;
            EXPECT_EQ (result.functionId, f);
            // 0x25 is acknowledged with result 0 on every firmware, while 0x26 gets result 0 only
            // where the row allows FPGA updates and a nonzero result otherwise.
            EXPECT_EQ (result.result == 0, f == 0x25 || r.fpga) << (int) f;
        }
    }
}

// The expected counts differ by model: a preset or cab is 34 messages on model 0x03 and 66 on 0x06
// and 0x07, and a bank is 128 of them, so 128 × 66 = 8448 replies.
TEST (HalvexIIProfile, RepliesAreCountedAsTheLegacyBuildersExpect)
{
    struct Row
    {
        std::uint8_t model;
        std::function<bool (SysExRequest&)> build;
        size_t replies;
    };
    const Row rows[] = {
        { 0x03, [] (SysExRequest& r) { return buildPresetBankRequest (r, 1); }, 128u * 34u },
        { 0x03, [] (SysExRequest& r) { return buildPresetRequest (r, { 127, 0, 0 }); }, 34u },
        { 0x06, [] (SysExRequest& r) { return buildPresetBankRequest (r, 5); }, 128u * 66u },
        { 0x07, [] (SysExRequest& r) { return buildPresetRequest (r, { 3, 9, 0 }); }, 66u },
        { 0x06, [] (SysExRequest& r) { return buildCabBankRequest (r, 2); }, 128u * 66u },
        { 0x03, [] (SysExRequest& r) { return buildCabRequest (r, 99); }, 66u },
        { 0x07, [] (SysExRequest& r) { return buildCabRequest (r, 511); }, 66u },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE ((int) r.model);
        Rig rig (settingsFor (r.model, HalvexIIProfile::Firmware::v19_00));
        ASSERT_TRUE (rig.connected);
        const ScopedModelId scoped (r.model);
        auto request = std::make_unique<SysExRequest> (3000u);
        ASSERT_TRUE (r.build (*request));
        EXPECT_EQ ((size_t) request->getExpectedReplies(), r.replies);
        const auto done = rig.exchange (std::move (request), 3000);
        EXPECT_EQ (done->getState(), SysExRequestState::complete);
        EXPECT_EQ (done->getReplyCount(), r.replies);
        // Sampling every 97th reply keeps the loop short while still spreading across the whole
        // answer. Byte 4 of each sampled reply must name the requesting model.
        for (size_t i = 0; i < done->getReplyCount(); i += 97)
            EXPECT_EQ (rig.reply (*done, i).getRawData()[4], r.model) << i;
    }
}

TEST (HalvexIIProfile, SystemDumpAndASlowRestore)
{
    auto settings = settingsFor (0x07, HalvexIIProfile::Firmware::nimbo);
    // 700 ms is longer than the 300 ms short time-out below and well inside the 3000 ms long one.
    settings.slowSystemAnswerMs = 700;
    Rig rig (settings);
    ASSERT_TRUE (rig.connected);
    const ScopedModelId scoped (0x07);

    // An empty store: the header announces 640 words, so header, 10 data messages, footer.
    const auto empty = rig.exchange (makeFrame (0x07, 0x43, {}));
    EXPECT_EQ (empty->getState(), SysExRequestState::complete);
    // The header, 10 data messages and the footer make 12; 640 words over 10 messages is 64 words
    // each.
    ASSERT_EQ (empty->getReplyCount(), 12u);
    std::uint32_t words = 0;
    EXPECT_TRUE (parseSystemDumpHeader (rig.reply (*empty), words));
    EXPECT_EQ (words, 640u);
    // The twelfth reply, at index 11, has function byte 0x63, which marks it as the footer.
    EXPECT_EQ (rig.reply (*empty, 11).getRawData()[5], 0x63);

    // A restore: every message is acknowledged, the last one only after the unit's delay,
    // longer than a short time-out and well inside a long one.
    const auto restore = HalvexIIProfile::blankSystemDump (0x07, 128);
    auto changed = restore;
    // Altering one data byte of the second frame, then resealing it, makes the read-back prove the
    // stored content rather than a freshly generated blank dump.
    changed[1][10] = 0x33;
    reseal (changed[1]);
    for (size_t i = 0; i + 1 < changed.size(); ++i)
        EXPECT_EQ (rig.exchange (changed[i])->getState(), SysExRequestState::complete) << i;
    // Its late answer arrives and is matched to nothing.
    EXPECT_EQ (rig.exchangeAndOutwait (changed.back(), 300)->getState(), SysExRequestState::timedOut);
    const auto start = juce::Time::getMillisecondCounter();
    const auto slow = rig.exchange (changed.back(), 3000);
    EXPECT_EQ (slow->getState(), SysExRequestState::complete);
    // 650 rather than 700 leaves room for the millisecond counter's coarseness.
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 650u);

    // The backup reads back what was restored, byte for byte.
    const auto back = rig.exchange (makeFrame (0x07, 0x43, {}));
    // The backup must return exactly as many messages as the restore sent, each identical to its
    // counterpart.
    ASSERT_EQ (back->getReplyCount(), changed.size());
    for (size_t i = 0; i < changed.size(); ++i)
    {
        const auto m = rig.reply (*back, i);
        EXPECT_EQ (Frame (m.getRawData(), m.getRawData() + m.getRawDataSize()), changed[i]) << i;
    }
}
} // namespace dexlin::sim
