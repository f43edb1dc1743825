// Over a 9600-baud line (a pseudo-terminal paced at 960 bytes per second both ways) a
// message of more than 3 KB takes longer to leave, or to arrive, than the 3000 ms a reply
// may keep the device quiet. The time-out counts from the last byte that left and from
// the last byte of a reply still arriving, so such exchanges complete; a device that
// stays silent still ends its request. Over MIDI the count starts at the writing.
#include "CommRig.h"

namespace dexlin::test
{
namespace
{
constexpr size_t longPayload = 3400; // 3408-byte frame: 3.55 s on the line

juce::uint32 lineMs (size_t bytes) { return (juce::uint32) (bytes * 10000 / 9600); }

/** Runs one request to its end; the time it took, in ms. */
juce::uint32 runToEnd (CommRig& rig, SysExRequest& request, int limitMs = 30000)
{
    const auto start = juce::Time::getMillisecondCounter();
    rig.comm->enqueueRequest (&request);
    EXPECT_TRUE (pumpUntil ([&] { return CommRig::ended (request); }, limitMs));
    return juce::Time::getMillisecondCounter() - start;
}
} // namespace

TEST (SerialLineTimeout, AMessageLongerThanTheTimeOutOnTheLineIsAnswered)
{
    CommRig rig (Transport::serialLine, 0x11, {}, true);
    ASSERT_TRUE (rig.connect());

    auto request = rig.request (0x78, sim::Frame (longPayload, 0x2A));
    const auto took = runToEnd (rig, *request);
    EXPECT_EQ (request->getState(), SysExRequestState::complete);
    EXPECT_GT (took, lineMs (longPayload) - 200); // the line really was that slow
    ASSERT_EQ (rig.core.getReceivedCount(), 1u);
    EXPECT_EQ (rig.core.getReceived()[0].bytes.size(), longPayload + 8);
}

TEST (SerialLineTimeout, AReplyLongerThanTheTimeOutOnTheLineIsTaken)
{
    CommRig rig (Transport::serialLine, 0x11, {}, true);
    rig.core.setResponder (0x47, [] (sim::DeviceCore& core, const sim::Frame&) {
        return std::vector<sim::Frame> { sim::makeFrame (core.getModelId(), 0x47, sim::Frame (longPayload, 0x15)) };
    });
    ASSERT_TRUE (rig.connect());

    auto request = rig.request (0x47);
    const auto took = runToEnd (rig, *request);
    EXPECT_EQ (request->getState(), SysExRequestState::complete);
    EXPECT_GT (took, lineMs (longPayload) - 200);
    juce::MidiMessage reply;
    ASSERT_TRUE (request->getReply (reply, 0));
    EXPECT_EQ ((size_t) reply.getRawDataSize(), longPayload + 8);
}

TEST (SerialLineTimeout, ASilentDeviceStillEndsTheRequestAfterTheLastByteLeft)
{
    struct Row
    {
        Transport transport;
        size_t payload;
        juce::uint32 earliest, latest; // ms from the queueing to the end
    };
    // The latest end allows a loaded sanitizer build 3 s past the time-out, and stays below
    // the line time counted twice.
    const Row rows[] = {
        // Over MIDI nothing changed: 3000 ms from the writing.
        { Transport::midi, longPayload, 2990, 6000 },
        // Over the line: its line time first, then 3000 ms of quiet.
        { Transport::serialLine, longPayload, lineMs (longPayload) + 2900, lineMs (longPayload) + 6000 },
        { Transport::serialLine, 1, 2990, 6000 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (transportName (r.transport) + juce::String (" ") + juce::String ((int) r.payload));
        CommRig rig (r.transport, 0x11, {}, true);
        rig.core.setSilent (true);
        ASSERT_TRUE (rig.connect());
        auto request = rig.request (0x78, sim::Frame (r.payload, 0x2A));
        const auto took = runToEnd (rig, *request);
        EXPECT_EQ (request->getState(), SysExRequestState::timedOut);
        EXPECT_GE (took, r.earliest);
        EXPECT_LE (took, r.latest);
    }
}

TEST (SerialLineTimeout, AnswersEndTheLineTimeSoACutOffExchangeEndsOneTimeOutAfterTheLastByte)
{
    // Over a terminal that takes bytes as fast as they come, a run of answered requests
    // writes far more than the line could carry in that time: each answer proves the line
    // has drained, so what follows is timed from its own bytes and the device's last one.
    constexpr int runLength = 12;
    constexpr size_t payload = 3000; // the run: some 37 s of line time, written in well under that
    const auto runLineTime = lineMs ((payload + 8) * runLength);
    // The time-out and a margin for a loaded sanitizer build, far below the run's line time
    // that the fault would add.
    constexpr juce::uint32 oneTimeOutAndAMargin = 3000 + 12000;

    CommRig rig (Transport::serialLine, 0x11, {}, false);
    ASSERT_TRUE (rig.connect());
    int answersOf47 = 1;
    rig.core.setResponder (0x47, [&] (sim::DeviceCore& core, const sim::Frame&) {
        return std::vector<sim::Frame> ((size_t) answersOf47, core.statusReply());
    });

    const auto fillLine = [&] {
        rig.core.setSilent (false);
        const auto start = juce::Time::getMillisecondCounter();
        for (int i = 0; i < runLength; ++i)
        {
            auto r = rig.request (0x78, sim::Frame (payload, 0x2A));
            runToEnd (rig, *r);
            ASSERT_EQ (r->getState(), SysExRequestState::complete);
        }
        ASSERT_LT (juce::Time::getMillisecondCounter() - start, runLineTime / 2);
    };

    {
        SCOPED_TRACE ("a request the device never answers");
        fillLine();
        rig.core.setSilent (true);
        auto request = rig.request (0x78, sim::Frame (1, 0x2A));
        const auto took = runToEnd (rig, *request, 60000);
        EXPECT_EQ (request->getState(), SysExRequestState::timedOut);
        EXPECT_LE (took, oneTimeOutAndAMargin);
    }
    {
        SCOPED_TRACE ("a request answered in part");
        fillLine();
        answersOf47 = 2;
        auto request = rig.request (0x47);
        request->setExpectedReplies (3);
        const auto took = runToEnd (rig, *request, 60000);
        EXPECT_EQ (request->getState(), SysExRequestState::timedOut);
        EXPECT_EQ (request->getReplyCount(), 2u);
        EXPECT_LE (took, oneTimeOutAndAMargin);
    }
    {
        SCOPED_TRACE ("the rest of a withdrawn answer, which never comes");
        fillLine();
        answersOf47 = 1;
        auto request = rig.request (0x47);
        request->setExpectedReplies (3);
        rig.comm->enqueueRequest (request.get());
        ASSERT_TRUE (pumpUntil ([&] { return request->getReplyCount() == 1; }));
        EXPECT_TRUE (rig.comm->withdrawRequest (request.get()));
        const auto start = juce::Time::getMillisecondCounter();
        EXPECT_TRUE (pumpUntil ([&] { return ! rig.comm->isFinishingWithdrawnAnswer(); }, 60000));
        EXPECT_LE (juce::Time::getMillisecondCounter() - start, oneTimeOutAndAMargin);
    }
}

namespace
{
/** A preset as the newer models send it in full: a header announcing 8192 words, eight data
    messages of 1024 words (3 KB each, 3.2 s on a 9600-baud line) and the closing message. */
std::vector<sim::Frame> fullPreset (std::uint8_t model, std::uint8_t bank, std::uint8_t preset)
{
    constexpr int words = 8192, perMessage = 1024;
    std::vector<sim::Frame> frames { sim::makeFrame (model, 0x77, { bank, preset, 0x00, 0x40, 0x00 }) };
    for (int m = 0; m < words / perMessage; ++m)
    {
        sim::Frame payload { 0x00, 0x08 }; // 1024 words
        for (int w = 0; w < perMessage * 3; ++w)
            payload.push_back ((std::uint8_t) ((m * 31 + w) & 0x7F));
        frames.push_back (sim::makeFrame (model, 0x78, payload));
    }
    frames.push_back (sim::makeFrame (model, 0x79, { 0, 0, 0 }));
    return frames;
}
} // namespace

// An answer that starts past the time-out is still the request's: the program waits for it
// as long as the line needs to carry what its header announces, so a whole preset that
// takes 26 s on the line completes the request asked again meanwhile, and is asked once.
TEST (SerialLineTimeout, AWholePresetAnsweredLateOnTheSlowLineCompletesWithOneRequest)
{
    CommRig rig (Transport::serialLine, 0x11, {}, true);
    const auto answer = fullPreset (0x11, 0, 1);
    rig.core.setResponder (0x03, [answer] (sim::DeviceCore&, const sim::Frame&) { return answer; });
    rig.core.setRule ([] (size_t index, const sim::Frame&) {
        sim::DeviceCore::Action a;
        a.delayMs = index == 0 ? 3600 : 0;
        return a;
    });
    ASSERT_TRUE (rig.connect());

    auto request = rig.request (0x03, { 0, 1, 0 });
    request->setExpectedReplies (10);
    rig.comm->enqueueRequest (request.get());
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*request); }, 10000));
    EXPECT_EQ (request->getState(), SysExRequestState::timedOut);

    // Asked again after the pause a backup leaves before its retry.
    pumpFor (1500);
    request->rearm (10);
    rig.comm->enqueueRequest (request.get());
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*request); }, 60000));
    EXPECT_EQ (request->getState(), SysExRequestState::complete);
    EXPECT_EQ (rig.core.getReceivedCount(), 1u) << "the answer that came completed the request: it was not asked again";
    ASSERT_EQ (request->getReplyCount(), answer.size());
    for (size_t i = 0; i < answer.size(); ++i)
    {
        juce::MidiMessage reply;
        ASSERT_TRUE (request->getReply (reply, i));
        EXPECT_EQ (sim::Frame (reply.getRawData(), reply.getRawData() + reply.getRawDataSize()), answer[i]) << i;
    }
}

// A unit on the line sends what no one asked for: a control change when a knob turns, then
// active sensing or clock on its own. None of it is an answer, and none of it keeps a
// request the device leaves unanswered from ending at its time-out.
TEST (SerialLineNoise, AChannelMessageThenRealtimeBytesHoldNoRequestPastItsTimeOut)
{
    struct Row
    {
        const char* what;
        std::uint8_t realtime;
        int periodMs;
    };
    const Row rows[] = { { "active sensing every 300 ms", 0xFE, 300 }, { "clock every 20 ms", 0xF8, 20 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        CommRig rig (Transport::serialLine, 0x11, {}, true);
        // The knob turns as the request arrives; the request itself is never answered.
        rig.core.setResponder (0x47, [] (sim::DeviceCore&, const sim::Frame&) {
            return std::vector<sim::Frame> { { 0xB0, 0x07, 0x64 } };
        });
        ASSERT_TRUE (rig.connect());
        rig.core.setRealtime (row.realtime, row.periodMs);

        auto request = rig.request (0x47);
        const auto took = runToEnd (rig, *request, 20000);
        rig.core.setRealtime (row.realtime, 0);
        EXPECT_EQ (request->getState(), SysExRequestState::timedOut);
        EXPECT_GE (took, 2990u);
    }
}

TEST (SerialLineNoise, StrayBytesAreDroppedAndRealtimeBytesInsideAReplyKeptAsData)
{
    CommRig rig (Transport::serialLine, 0x11, {}, true);
    ASSERT_TRUE (rig.connect());
    rig.serialDevice->setLineNoise ({ false, true });

    // Stray data bytes between messages never reach the matcher: the answer is whole.
    auto status = rig.request (0x47);
    runToEnd (rig, *status);
    EXPECT_EQ (status->getState(), SysExRequestState::complete);
    juce::MidiMessage reply;
    ASSERT_TRUE (status->getReply (reply, 0));
    const auto expected = rig.core.statusReply();
    EXPECT_EQ (sim::Frame (reply.getRawData(), reply.getRawData() + reply.getRawDataSize()), expected);

    // A realtime byte inside an answer stays where it was, as a data byte of the message.
    rig.serialDevice->setLineNoise ({ true, true });
    rig.comm->setSniffing (true);
    auto again = rig.request (0x47);
    again->setTimeout (500);
    runToEnd (rig, *again);
    ASSERT_TRUE (pumpUntil ([&] { return rig.comm->getSniffByteCount() >= (int) expected.size() + 1; }));
    juce::MidiBuffer captured;
    rig.comm->takeSniffBuffer (captured);
    std::vector<sim::Frame> messages;
    for (const auto m : captured)
        messages.emplace_back (m.data, m.data + m.numBytes);
    ASSERT_EQ (messages.size(), 1u);
    auto withClock = expected;
    withClock.insert (withClock.end() - (std::ptrdiff_t) (expected.size() / 2), 0xF8);
    EXPECT_EQ (messages[0], withClock);
}
} // namespace dexlin::test
