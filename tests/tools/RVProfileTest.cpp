// The simulated RV2 and RV7, driven by the real communication object over a virtual MIDI
// cable and over a pseudo-terminal, and read with the program's parsers and matchers.
#include "ProfileRig.h"

#include <simulator/RVProfile.h>

#include <comm/protocol/SysExBlockTransfer.h>
#include <comm/protocol/SysExBuilders.h>
#include <comm/protocol/SysExParsers.h>

namespace dexlin::sim
{
namespace
{
using test::CommRig;
using test::pumpUntil;
using test::Transport;

// The rig is built with the settings' model, so the communication object and the simulated device
// share one model.
struct Rig : ProfileRig<RVProfile>
{
    explicit Rig (RVProfile::Settings s, Transport t = Transport::midi) : ProfileRig (s, t, s.model) {}
};

// Settings for the given model, with a display offset of 0 unless the test gives one.
RVProfile::Settings settingsFor (std::uint8_t model, int offset = 0)
{
    RVProfile::Settings s;
    s.model = model;
    s.displayOffset = offset;
    return s;
}
} // namespace

TEST (RVProfile, OnlyTheRV7AnswersItsDisplayOffsetQueryFramedWithModel0x10)
{
    for (const auto model : { (std::uint8_t) 0x11, (std::uint8_t) 0x12 })
    {
        SCOPED_TRACE ((int) model);
        Rig r (settingsFor (model, 1));
        ASSERT_TRUE (r.connected);

        // The query is built by a codec that is not told the device's model, so both devices
        // receive a frame framed with 0x10.
        SysExBlockTransfer codec; // its model stays 0x10
        juce::MidiMessage query;
        ASSERT_TRUE (codec.buildQuery (query, RVProfile::displayOffsetParameter));
        auto request = r.exchange (query);
        if (model == 0x12)
        {
            ASSERT_EQ (request->getState(), SysExRequestState::complete);
            juce::MidiMessage reply;
            ASSERT_TRUE (request->getReply (reply, 0));
            // The fifth byte is where the frame carries its model, so the answer comes back framed
            // with 0x10 rather than with the device's 0x12.
            EXPECT_EQ (reply.getRawData()[4], 0x10);
            int mode = 0, parameter = 0;
            // The value starts at 99 so that a readReply that leaves it unwritten cannot pass the
            // check for 1.
            uint32_t value = 99;
            EXPECT_EQ (codec.readReply (reply, mode, parameter, value), 0);
            EXPECT_EQ (parameter, RVProfile::displayOffsetParameter);
            EXPECT_EQ (value, 1u);
        }
        else
            EXPECT_EQ (request->getState(), SysExRequestState::timedOut);
        // Both models count the query once, so the time-out on 0x11 is the device staying silent,
        // not a frame lost on the way.
        EXPECT_EQ (RVProfile::offsetQueriesReceived (r.rig.core), 1);
    }
}

TEST (RVProfile, APresetSentIsReadBackWithTheDevicesOwnHeaderAndTheStatusCounts)
{
    Rig r (settingsFor (0x11));
    ASSERT_TRUE (r.connected);

    // Status query (function 0x47); its reply is read with the program's own parser.
    auto status = r.exchange (makeFrame (0x11, 0x47, { 0 }));
    juce::MidiMessage reply;
    ASSERT_TRUE (status->getReply (reply, 0));
    StatusQueryReply counts;
    FunctionResult result;
    ASSERT_TRUE (parseStatusQueryReply (reply, counts, result));
    EXPECT_EQ (counts.presetCount, 512);
    EXPECT_EQ (counts.userCabCount, 1024);

    // A preset of 64 words sent with 0 in its header's word field (as a renumbered bank is).
    const ScopedModelId model (0x11);
    // The header, data and closing frames are kept so that the read-back can be compared byte for
    // byte.
    std::vector<Frame> sent;
    juce::MidiMessage m;
    buildPresetHeader (m, { 2, 5, 0 });
    sent.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
    // Two leading bytes, then 64 three-byte words: 2 + 64 * 3 = 194 bytes, all filled with 0x11
    // after the lead.
    Frame data { 64, 0 };
    data.resize (2 + 64 * 3, 0x11);
    sent.push_back (makeFrame (0x11, 0x78, data));
    sent.push_back (makeFrame (0x11, 0x79, { 0, 0, 0 }));
    for (const auto& f : sent)
        EXPECT_EQ (r.exchange (f)->getState(), SysExRequestState::complete);

    // Built by the program's request builder rather than through exchange; it has a 3000 ms
    // time-out and is pumped for up to 8000 ms.
    SysExRequest request (3000);
    ASSERT_TRUE (buildPresetRequest (request, { 2, 5, 1 }));
    r.rig.comm->enqueueRequest (&request);
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (request); }, 8000));
    ASSERT_EQ (request.getState(), SysExRequestState::complete);
    // Three replies are expected: the header, the data frame and the closing frame.
    ASSERT_EQ (request.getReplyCount(), 3u);
    juce::MidiMessage header;
    request.getReply (header, 0);
    PresetHeader h;
    ASSERT_TRUE (parsePresetHeader (header, h));
    EXPECT_EQ (h.bank, 2);
    EXPECT_EQ (h.preset, 5);
    EXPECT_EQ (h.wordCount, 64); // the device's own count
    // The header (reply 0) is skipped here, since its word field went out as 0 and came back as
    // 64; the other two replies must equal what was sent.
    for (size_t i = 1; i < 3; ++i)
    {
        juce::MidiMessage got;
        request.getReply (got, i);
        EXPECT_EQ (Frame (got.getRawData(), got.getRawData() + got.getRawDataSize()), sent[i]) << i;
    }
}

TEST (RVProfile, SlowFinalsAreAnsweredAfterTheirDelay)
{
    struct Row
    {
        std::uint8_t function;
        bool footer;
    };
    // Functions 0x79 and 0x7C wait for the footer delay, 0x7F and 0x6F for the final delay, and
    // 0x78 gets no delay.
    for (const auto& row : { Row { 0x79, true }, Row { 0x7C, true }, Row { 0x7F, false }, Row { 0x6F, false }, Row { 0x78, false } })
    {
        SCOPED_TRACE ((int) row.function);
        auto s = settingsFor (0x12);
        // Delays a second and more apart, told apart on the line's own stamps (from the
        // writing to the answer), which the test's lag cannot lengthen.
        s.footerDelayMs = 1200;
        s.finalDelayMs = 2400;
        Rig r (s);
        ASSERT_TRUE (r.connected);
        // The 5000 ms time-out leaves room for the longest delay of 2400 ms.
        auto request = r.exchange (makeFrame (0x12, row.function, { 0, 0, 0 }), 5000);
        const auto took = request->getCompletedAt() - request->getSentAt();
        EXPECT_EQ (request->getState(), SysExRequestState::complete);
        // For example, 0x7C expects 1200 ms, so its answer must take from 1200 up to but not
        // including 2200 ms.
        const juce::uint32 expected = row.function == 0x78 ? 0 : row.footer ? 1200 : 2400;
        EXPECT_GE (took, expected);
        // The window of 1000 ms is narrower than the 1200 ms between the two delays, so an answer
        // given at the wrong delay falls outside it.
        EXPECT_LT (took, expected + 1000);
    }
}
} // namespace dexlin::sim
