#include "comm/runtime/CommRig.h"

#include <comm/protocol/SysExFrame.h>
#include <comm/protocol/SysExParsers.h>

#include <atomic>
#include <thread>

using namespace dexlin;
using namespace dexlin::test;

namespace
{
class Communication : public ::testing::TestWithParam<Transport>
{
protected:
    void SetUp() override
    {
        rig = std::make_unique<CommRig> (GetParam());
        ASSERT_TRUE (rig->connect());
    }
    void TearDown() override { rig.reset(); }

    // A test that times its rig on a held clock keeps it here: the rig's thread reads it until
    // the rig is gone, after the test's body has returned.
    HeldClock heldTime;
    std::unique_ptr<CommRig> rig;
};

std::string nameOf (const ::testing::TestParamInfo<Transport>& info)
{
    return transportName (info.param);
}

/** The device answers a preset request with a preset of two data messages, named for the
    preset asked for and tagged with it. */
void answerPresetsTagged (CommRig& rig)
{
    rig.core.setResponder (0x03, [] (sim::DeviceCore&, const sim::Frame& request) {
        const std::uint8_t tag = request[7];
        return std::vector<sim::Frame> { sim::makeFrame (0x10, 0x77, { 0, tag, 0, 0x10, 0 }), sim::makeFrame (0x10, 0x78, { tag }),
                                         sim::makeFrame (0x10, 0x78, { tag }), sim::makeFrame (0x10, 0x79, { 0, 0, 0 }) };
    });
}
} // namespace

TEST_P (Communication, WritesOneRequestAtATimeInQueueOrder)
{
    rig->core.setReplyDelayMs (100);
    std::vector<std::unique_ptr<SysExRequest>> requests;
    for (std::uint8_t f : { 0x08, 0x47, 0x7D, 0x08, 0x2C })
    {
        requests.push_back (rig->request (f, { f }));
        ASSERT_TRUE (rig->comm->enqueueRequest (requests.back().get()));
    }
    EXPECT_FALSE (rig->comm->enqueueRequest (nullptr));

    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*requests.back()); }));

    const auto received = rig->core.getReceived();
    ASSERT_EQ (received.size(), requests.size());
    for (size_t i = 0; i < requests.size(); ++i)
    {
        const auto& sent = requests[i]->message;
        EXPECT_EQ (received[i].bytes, sim::Frame (sent.getRawData(), sent.getRawData() + sent.getRawDataSize()));
        EXPECT_EQ (requests[i]->getState(), SysExRequestState::complete);
        EXPECT_EQ (requests[i]->getReplyCount(), 1u);
        // Each one went out only after the one before had its (100 ms late) answer.
        if (i > 0)
        {
            EXPECT_GE (received[i].atMs - received[i - 1].atMs, 95u);
        }
    }

    juce::MidiMessage reply;
    ASSERT_TRUE (requests[0]->getReply (reply, 0));
    EXPECT_EQ (getFunctionId (reply), 0x08);
    ASSERT_TRUE (requests[2]->getReply (reply, 0));
    EXPECT_EQ (getFunctionId (reply), 0x64);
    EXPECT_EQ (reply.getRawData()[6], 0x7D);
    EXPECT_TRUE (rig->comm->takeSentFlag());
    EXPECT_TRUE (rig->comm->takeArrivalFlag());
}

TEST_P (Communication, ARequestExpectingNoReplyCompletesOnceWritten)
{
    rig->core.setSilent (true);
    auto r = rig->request (0x7D);
    r->setExpectedReplies (0);
    rig->comm->enqueueRequest (r.get());
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*r); }, 2000));
    EXPECT_EQ (r->getState(), SysExRequestState::complete);
    EXPECT_EQ (r->getReplyCount(), 0u);
    // Written is not yet read: the device takes the frame in its own time.
    EXPECT_TRUE (pumpUntil ([&] { return rig->core.getReceivedCount() > 0; }, 2000));
    pumpFor (50);
    EXPECT_EQ (rig->core.getReceivedCount(), 1u);
}

TEST_P (Communication, TheTimeOutCountsFromTheWritingNotTheQueueing)
{
    // Timed on a held clock: two seconds pass on the line while the requests wait in the
    // queue, and the default 3000 ms time-out is then stepped through by the test.
    auto& time = heldTime;
    rig = std::make_unique<CommRig> (GetParam(), 0x11, time.clock());
    ASSERT_TRUE (rig->connect());
    rig->core.setRule ([] (size_t index, const sim::Frame&) {
        sim::DeviceCore::Action a;
        a.silent = index == 1; // the second is never answered
        return a;
    });
    rig->comm->stopProcessingThread();
    auto first = rig->request (0x08);
    auto second = rig->request (0x47);
    const auto queuedAt = time.read();
    rig->comm->enqueueRequest (first.get());
    rig->comm->enqueueRequest (second.get());
    time.advance (2000);
    ASSERT_TRUE (rig->comm->startCommunication (true, true));

    // Written, read by the device, and seen by the line as gone out: its time-out counts
    // from here.
    ASSERT_TRUE (pumpUntil ([&] { return rig->core.getReceivedCount() == 2; }));
    rig->waitOutTheWire();
    ASSERT_TRUE (time.seenByTheLine());
    EXPECT_EQ (first->getState(), SysExRequestState::complete);
    EXPECT_EQ (second->getSentAt(), queuedAt + 2000);

    time.advance (2999); // 4999 ms after its queueing, 2999 ms of quiet after its writing
    ASSERT_TRUE (time.seenByTheLine());
    EXPECT_EQ (second->getState(), SysExRequestState::pending) << "timed from its queueing";

    time.advance (2);
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*second); }));
    EXPECT_EQ (second->getState(), SysExRequestState::timedOut);
    EXPECT_EQ (rig->core.getReceivedCount(), 2u);
}

TEST_P (Communication, RequestsStayPendingWhileTheThreadIsStopped)
{
    rig->comm->stopProcessingThread();
    EXPECT_FALSE (rig->comm->isRunning());
    EXPECT_FALSE (rig->comm->isOutputPresent());

    auto r = rig->request (0x08);
    rig->comm->enqueueRequest (r.get());
    pumpFor (300);
    EXPECT_EQ (r->getState(), SysExRequestState::pending);
    EXPECT_EQ (rig->core.getReceivedCount(), 0u);

    ASSERT_TRUE (rig->comm->startCommunication (true, true));
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*r); }));
    EXPECT_EQ (r->getState(), SysExRequestState::complete);
}

TEST_P (Communication, AnUnpluggedDeviceIsNoticedAndTakenUpAgainWhenItReturns)
{
    ASSERT_TRUE (pumpUntil ([&] { return rig->comm->isOutputPresent(); }));

    rig->unplug();
    // The list refresh (every 2 s) drops it, the port check (every 1 s) notices.
    EXPECT_TRUE (pumpUntil ([&] { return ! rig->comm->isOutputPresent() && ! rig->comm->isInputPresent(); }, 8000));

    auto lost = rig->request (0x08);
    rig->comm->enqueueRequest (lost.get());
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*lost); }));
    EXPECT_EQ (lost->getState(), SysExRequestState::timedOut);
    EXPECT_FALSE (lost->wasWritten());

    rig->plugIn();
    // Listed again at the next refresh, reopened by name at the check after it, and
    // present at the check after that.
    EXPECT_TRUE (pumpUntil ([&] { return rig->comm->isOutputPresent() && rig->comm->isInputPresent(); }, 10000));

    auto back = rig->request (0x08);
    rig->comm->enqueueRequest (back.get());
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*back); }));
    EXPECT_EQ (back->getState(), SysExRequestState::complete);
}

// The framework's MIDI ports never report that their device has gone, and a device back at
// once keeps its names in every list; the port it returned on is a new one all the same.
TEST (CommunicationOverFrameworkPorts, ADeviceGoneAndBackAtOnceIsNoticedAndTakenUpOnItsNewPorts)
{
    CommRig rig (Transport::midi);
    rig.backend->setFailureReported (false);
    ASSERT_TRUE (rig.connect());
    ASSERT_TRUE (pumpUntil ([&] { return rig.comm->isOutputPresent() && rig.comm->isInputPresent(); }));
    const auto losses = rig.comm->getPortLossCount();

    rig.unplug();
    rig.plugIn();
    EXPECT_TRUE (pumpUntil ([&] { return rig.comm->getPortLossCount() != losses; }, 3000));
    EXPECT_EQ (rig.comm->getPortLossCount(), losses + 1) << "one loss, however many checks follow";
    EXPECT_TRUE (pumpUntil ([&] { return rig.comm->isOutputPresent() && rig.comm->isInputPresent(); }, 5000));

    auto back = rig.request (0x08);
    rig.comm->enqueueRequest (back.get());
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*back); }));
    EXPECT_EQ (back->getState(), SysExRequestState::complete);
    EXPECT_EQ (rig.comm->getPortLossCount(), losses + 1);
}

// A device cut off in the middle of an answer may send the rest of it once it is back: that
// rest, with a hole where the device was away, never joins the request, which ended with
// the loss.
TEST (CommunicationOverFrameworkPorts, ARequestInFlightEndsWhenItsPortIsFoundGone)
{
    CommRig rig (Transport::midi);
    rig.backend->setFailureReported (false);
    rig.core.setResponder (0x04, [] (sim::DeviceCore&, const sim::Frame& request) {
        return std::vector<sim::Frame> (5, sim::makeFrame (0x11, 0x04, { request[6] }));
    });
    ASSERT_TRUE (rig.connect());
    ASSERT_TRUE (pumpUntil ([&] { return rig.comm->isOutputPresent() && rig.comm->isInputPresent(); }));

    auto r = rig.request (0x04, { 1 });
    r->setExpectedReplies (10);
    r->setTimeout (60000);
    rig.comm->enqueueRequest (r.get());
    ASSERT_TRUE (pumpUntil ([&] { return r->getReplyCount() == 5; }));

    const auto losses = rig.comm->getPortLossCount();
    rig.unplug();
    rig.plugIn();
    ASSERT_TRUE (pumpUntil ([&] { return rig.comm->getPortLossCount() != losses; }, 3000));
    // The loss is counted first and the request ended right after, on the line's thread
    // (whoever sees the request ended then sees the loss too): wait for the end itself.
    EXPECT_TRUE (pumpUntil ([&] { return CommRig::ended (*r); }));
    EXPECT_EQ (r->getState(), SysExRequestState::timedOut);

    // The rest of the answer, on the ports open now.
    ASSERT_TRUE (pumpUntil ([&] { return rig.backend->getOpenCount (rig.inputText) > 0 && rig.comm->isInputPresent(); }, 5000));
    const auto rest = sim::makeFrame (0x11, 0x04, { 1 });
    for (int i = 0; i < 5; ++i)
        rig.backend->deliver (rig.inputText, juce::MidiMessage (rest.data(), (int) rest.size()));
    rig.backend->waitUntilDelivered();
    pumpFor (200);
    EXPECT_EQ (r->getReplyCount(), 5u);
    EXPECT_NE (r->getState(), SysExRequestState::complete);
}

// The rest of a withdrawn answer can only come from a device that is there: whether the
// port went before the request was withdrawn or after, the line is free again without
// waiting out the answer's time-out.
TEST_P (Communication, AWithdrawnAnswerWhosePortHasGoneLeavesNothingToWaitFor)
{
    // The request expects more than the device sends: it is still answering when the test
    // withdraws it, however fast the answer comes or however slowly the test looks.
    rig->core.setResponder (0x04, [] (sim::DeviceCore&, const sim::Frame& request) {
        std::vector<sim::Frame> answer;
        for (int i = 0; i < 50; ++i)
            answer.push_back (sim::makeFrame (0x11, 0x04, { request[6], (std::uint8_t) (i & 0x7F) }));
        return answer;
    });
    rig->core.setReplyGapUs (20000);
    for (const bool goneFirst : { true, false })
    {
        SCOPED_TRACE (goneFirst ? "gone, then withdrawn" : "withdrawn, then gone");
        ASSERT_TRUE (pumpUntil ([&] { return rig->comm->isInputPresent() && rig->comm->isOutputPresent(); }, 10000));
        auto r = rig->request (0x04, { 1 });
        r->setExpectedReplies (1000);
        r->setTimeout (60000);
        rig->comm->enqueueRequest (r.get());
        ASSERT_TRUE (pumpUntil ([&] { return r->getReplyCount() >= 5; }));
        ASSERT_EQ (r->getState(), SysExRequestState::pending) << "still answering";

        if (goneFirst)
        {
            rig->unplug();
            ASSERT_TRUE (pumpUntil ([&] { return ! rig->comm->isInputPresent(); }, 8000));
            EXPECT_TRUE (rig->comm->withdrawRequest (r.get()));
            EXPECT_FALSE (rig->comm->isFinishingWithdrawnAnswer());
        }
        else
        {
            EXPECT_TRUE (rig->comm->withdrawRequest (r.get()));
            EXPECT_TRUE (rig->comm->isFinishingWithdrawnAnswer());
            rig->unplug();
            EXPECT_TRUE (pumpUntil ([&] { return ! rig->comm->isFinishingWithdrawnAnswer(); }, 8000));
        }
        // Stays so while the port is away, also once a stale list shows its name again.
        pumpFor (2500);
        EXPECT_FALSE (rig->comm->isFinishingWithdrawnAnswer());
        rig->plugIn();
    }
}

INSTANTIATE_TEST_SUITE_P (BothTransports, Communication, ::testing::Values (Transport::midi, Transport::serialLine), nameOf);

// A request taken back by its owner: a queued one is never written; the one in flight
// ends at once, and the answers the device still sends for it reach no later request.
TEST (CommunicationWithdrawal, LateAnswersOfAWithdrawnRequestReachNoLaterRequest)
{
    CommRig rig (Transport::midi);
    ASSERT_TRUE (rig.connect());
    rig.core.setResponder (0x04, [] (sim::DeviceCore&, const sim::Frame& request) {
        std::vector<sim::Frame> answer;
        for (int i = 0; i < 200; ++i)
            answer.push_back (sim::makeFrame (0x11, 0x04, { request[6], (std::uint8_t) (i & 0x7F) }));
        return answer;
    });
    int ends = 0;
    rig.comm->onRequestEnded = [&ends] { ++ends; };
    const auto requestFor = [&rig] (std::uint8_t tag) {
        auto r = rig.request (0x04, { tag });
        r->setExpectedReplies (200);
        return r;
    };

    rig.core.setReplyGapUs (1000);
    auto first = requestFor (1), queued = requestFor (2);
    rig.comm->enqueueRequest (first.get());
    rig.comm->enqueueRequest (queued.get());
    ASSERT_TRUE (pumpUntil ([&] { return first->getReplyCount() >= 20; }));

    EXPECT_TRUE (rig.comm->withdrawRequest (queued.get()));
    EXPECT_EQ (queued->getState(), SysExRequestState::cancelled);
    EXPECT_FALSE (rig.comm->isFinishingWithdrawnAnswer()) << "a queued one leaves nothing to wait for";
    EXPECT_TRUE (rig.comm->withdrawRequest (first.get()));
    EXPECT_EQ (first->getState(), SysExRequestState::cancelled);
    const auto kept = first->getReplyCount();
    EXPECT_LT (kept, 200u);
    // The rest of its answer is still coming: the line is not free for the next request.
    EXPECT_TRUE (rig.comm->isFinishingWithdrawnAnswer());

    auto second = requestFor (3);
    rig.comm->enqueueRequest (second.get());
    rig.core.setReplyGapUs (0);
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*second); }, 20000));
    EXPECT_EQ (second->getState(), SysExRequestState::complete);
    ASSERT_EQ (second->getReplyCount(), 200u);
    for (size_t i = 0; i < 200; ++i)
    {
        juce::MidiMessage reply;
        ASSERT_TRUE (second->getReply (reply, i));
        EXPECT_EQ (reply.getRawData()[6], 3) << i;
        EXPECT_EQ (reply.getRawData()[7], (int) (i & 0x7F)) << i;
    }
    EXPECT_EQ (first->getReplyCount(), kept);
    EXPECT_FALSE (rig.comm->isFinishingWithdrawnAnswer());
    // What came meanwhile is counted, for the screen to show that the wait moves: the rest
    // of the withdrawn answer, and nothing of the next.
    EXPECT_EQ (rig.comm->getWithdrawnAnswerMessageCount(), 200 - (int) kept);
    const auto received = rig.core.getReceived();
    ASSERT_EQ (received.size(), 2u); // the queued one never went out
    EXPECT_EQ (received[1].bytes[6], 3);
    EXPECT_TRUE (pumpUntil ([&] { return ends > 0; }, 2000)) << "the owner hears of the end";

    // A request that has ended keeps its state.
    EXPECT_TRUE (rig.comm->withdrawRequest (second.get()));
    EXPECT_EQ (second->getState(), SysExRequestState::complete);
    rig.comm->onRequestEnded = nullptr;
}

// A request answered in items that times out before its answer comes: the late answer goes
// to no later request, and the next request is written only once the line is quiet again.
TEST (CommunicationTimeOut, ALateAnswerOfATimedOutRequestReachesNoLaterRequest)
{
    CommRig rig (Transport::midi, 0x10);
    ASSERT_TRUE (rig.connect());
    answerPresetsTagged (rig);
    // The first is answered 1.3 s late, past its 1 s time-out, and its answer lasts 0.6 s.
    rig.core.setRule ([] (size_t index, const sim::Frame&) {
        sim::DeviceCore::Action a;
        a.delayMs = index == 0 ? 1300 : 0;
        return a;
    });
    rig.core.setReplyGapUs (200000);
    auto first = rig.request (0x03, { 0, 1, 0 });
    auto second = rig.request (0x03, { 0, 2, 0 });
    for (auto* r : { first.get(), second.get() })
    {
        r->setTimeout (1000);
        r->setExpectedReplies (18);
    }
    rig.comm->enqueueRequest (first.get());
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*first); }, 5000));
    EXPECT_EQ (first->getState(), SysExRequestState::timedOut);
    EXPECT_TRUE (rig.comm->isFinishingWithdrawnAnswer()) << "its answer may still come";
    rig.comm->enqueueRequest (second.get());

    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*second); }, 10000));
    EXPECT_EQ (second->getState(), SysExRequestState::complete);
    ASSERT_EQ (second->getReplyCount(), 4u);
    for (size_t i = 0; i < 3; ++i)
    {
        juce::MidiMessage reply;
        ASSERT_TRUE (second->getReply (reply, i));
        EXPECT_EQ (reply.getRawData()[i == 0 ? 7 : 6], 2) << "message " << i << " is the second's own";
    }
    EXPECT_EQ (first->getReplyCount(), 0u);
    const auto received = rig.core.getReceived();
    ASSERT_EQ (received.size(), 2u);
    // The late answer's last message left 1.9 s after the first was written: the second went
    // out after it, not while it was arriving.
    EXPECT_GE (received[1].atMs - received[0].atMs, 1850u);
    EXPECT_FALSE (rig.comm->isFinishingWithdrawnAnswer());
}

// A request that completes leaves nothing to wait for.
TEST (CommunicationTimeOut, ACompletedRequestLeavesTheLineFreeAtOnce)
{
    CommRig rig (Transport::midi, 0x10);
    ASSERT_TRUE (rig.connect());
    auto r = rig.request (0x43, {});
    rig.core.setResponder (0x43, [] (sim::DeviceCore&, const sim::Frame&) {
        return std::vector<sim::Frame> { sim::makeFrame (0x10, 0x51, { 0, 0, 0 }), sim::makeFrame (0x10, 0x53, { 0, 0, 0 }) };
    });
    rig.comm->enqueueRequest (r.get());
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*r); }, 5000));
    EXPECT_EQ (r->getState(), SysExRequestState::complete);
    EXPECT_FALSE (rig.comm->isFinishingWithdrawnAnswer());
}

// A request that only listens is never written. Queued behind a request that ends unanswered,
// it takes the answer the device still owes to that function, however late, and nothing
// queued after it is written meanwhile; taken back while it listens, it leaves nothing to
// wait for.
TEST (CommunicationListening, ALateAnswerGoesToTheListenerAndNothingIsWrittenMeanwhile)
{
    HeldClock clock;
    CommRig rig (Transport::midi, 0x10, clock.clock());
    ASSERT_TRUE (rig.connect());
    rig.core.setRule ([] (size_t, const sim::Frame& f) {
        sim::DeviceCore::Action a;
        a.silent = f.size() > 5 && f[5] == 0x7F; // it answers once it has programmed: when the test says
        return a;
    });
    const auto listenerFor = [&] (std::uint8_t function) {
        auto r = rig.request (function);
        r->setListenOnly (true);
        r->setTimeout (60000);
        return r;
    };
    auto closing = rig.request (0x7F, { 0x21 });
    closing->setTimeout (1000);
    auto listener = listenerFor (0x7F);
    auto question = rig.request (0x08);
    for (auto* r : { closing.get(), listener.get(), question.get() })
        rig.comm->enqueueRequest (r);
    ASSERT_TRUE (rig.core.waitForReceived (1, 5000));
    clock.advance (1500);
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*closing); }));
    EXPECT_EQ (closing->getState(), SysExRequestState::timedOut);
    ASSERT_TRUE (clock.seenByTheLine());
    EXPECT_EQ (rig.core.getReceivedCount(), 1u) << "written while the listener waits";
    EXPECT_FALSE (CommRig::ended (*listener));

    rig.midiDevice->sendUnasked (rig.core.resultReply (0x7F, 0));
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*listener); }));
    EXPECT_EQ (listener->getState(), SysExRequestState::complete);
    EXPECT_EQ (listener->getReplyCount(), 1u);
    EXPECT_FALSE (listener->wasWritten());
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*question); }));
    EXPECT_EQ (question->getState(), SysExRequestState::complete);
    EXPECT_EQ (rig.core.getReceivedCount(), 2u);

    auto again = listenerFor (0x7F);
    auto next = rig.request (0x08);
    rig.comm->enqueueRequest (again.get());
    ASSERT_TRUE (clock.seenByTheLine()); // it listens now
    EXPECT_TRUE (rig.comm->withdrawRequest (again.get()));
    EXPECT_FALSE (rig.comm->isFinishingWithdrawnAnswer());
    rig.comm->enqueueRequest (next.get());
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*next); }));
    EXPECT_EQ (next->getState(), SysExRequestState::complete);
    EXPECT_EQ (rig.core.getReceivedCount(), 3u);
}

/** The device answers no closing message (0x7F) itself: the test gives those answers. */
static void keepClosingAnswers (CommRig& rig)
{
    rig.core.setRule ([] (size_t, const sim::Frame& f) {
        sim::DeviceCore::Action a;
        a.silent = f.size() > 5 && f[5] == 0x7F;
        return a;
    });
}

// A listener queued right behind the closing message, marked to listen only if that message
// goes unanswered: answered in time, the listener ends at its turn and nothing waits behind it;
// unanswered, it is in place the moment the request stops waiting, and takes an answer that
// comes at once after.
TEST (CommunicationListening, AListenerQueuedBehindTheMessageListensOnlyWhenItWentUnanswered)
{
    for (const bool answeredInTime : { true, false })
    {
        SCOPED_TRACE (answeredInTime ? "answered in time" : "answered just after its time-out");
        HeldClock clock;
        CommRig rig (Transport::midi, 0x10, clock.clock());
        ASSERT_TRUE (rig.connect());
        keepClosingAnswers (rig);
        auto closing = rig.request (0x7F, { 0x21 });
        closing->setTimeout (1000);
        auto listener = rig.request (0x7F);
        listener->setListenOnly (true);
        listener->setOnlyIfUnanswered (true);
        listener->setTimeout (60000);
        auto question = rig.request (0x08);
        for (auto* r : { closing.get(), listener.get(), question.get() })
            rig.comm->enqueueRequest (r);
        ASSERT_TRUE (rig.core.waitForReceived (1, 5000));
        if (answeredInTime)
        {
            rig.midiDevice->sendUnasked (rig.core.resultReply (0x7F, 0));
            ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*question); }));
            EXPECT_EQ (closing->getState(), SysExRequestState::complete);
            EXPECT_EQ (listener->getState(), SysExRequestState::cancelled);
            EXPECT_EQ (question->getState(), SysExRequestState::complete);
            continue;
        }
        clock.advance (1500);
        ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*closing); }));
        EXPECT_EQ (closing->getState(), SysExRequestState::timedOut);
        // The answer comes at once: nobody but the line is there to take it.
        rig.midiDevice->sendUnasked (rig.core.resultReply (0x7F, 3));
        ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*listener); }));
        EXPECT_EQ (listener->getState(), SysExRequestState::complete);
        FunctionResult result;
        juce::MidiMessage reply;
        ASSERT_TRUE (listener->getReply (reply, 0));
        ASSERT_TRUE (parseFunctionResult (reply, result));
        EXPECT_EQ (result.result, 3);
        ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*question); }));
        EXPECT_EQ (question->getState(), SysExRequestState::complete);
    }
}

// An answer the device still owes to a closing message nobody waits for any more is the first
// result of that function to come: it goes to no request, not even one of the same function
// written since (which the device answers afterwards), and is kept for the owner. A port that
// goes ends what is owed.
TEST (CommunicationListening, AnOwedAnswerGoesToNoLaterRequest)
{
    HeldClock clock;
    CommRig rig (Transport::midi, 0x10, clock.clock());
    ASSERT_TRUE (rig.connect());
    keepClosingAnswers (rig);
    const auto ticket = rig.comm->oweResultOf (0x7F);
    EXPECT_TRUE (rig.comm->isResultOwed (0x7F));
    auto later = rig.request (0x7F, { 0x21 });
    later->setTimeout (60000);
    rig.comm->enqueueRequest (later.get());
    ASSERT_TRUE (rig.core.waitForReceived (1, 5000));

    rig.midiDevice->sendUnasked (rig.core.resultReply (0x7F, 2));
    MidiProcessing::OwedResult owed;
    ASSERT_TRUE (pumpUntil ([&] { return rig.comm->takeOwedResult (owed); }));
    EXPECT_EQ (owed.ticket, ticket);
    EXPECT_EQ (owed.function, 0x7F);
    EXPECT_TRUE (owed.answered);
    EXPECT_EQ (owed.resultCode, 2u);
    EXPECT_FALSE (rig.comm->isResultOwed (0x7F));
    EXPECT_FALSE (CommRig::ended (*later)) << "the owed answer completed a later request";

    // Its own answer comes next.
    rig.midiDevice->sendUnasked (rig.core.resultReply (0x7F, 0));
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*later); }));
    EXPECT_EQ (later->getState(), SysExRequestState::complete);
    EXPECT_FALSE (rig.comm->takeOwedResult (owed));

    rig.comm->oweResultOf (0x6F);
    rig.comm->forgetOwedResults();
    EXPECT_FALSE (rig.comm->isResultOwed (0x6F));
}

// The device answers in order: once it has answered a message written after the one whose
// answer it owed (a unit rebooted with its ports kept), it owes nothing, and the result of a
// later message of that function is that message's own, never the old one's. Two debts of one
// function each end. An answer taken by a listener, which wrote nothing, proves nothing.
TEST (CommunicationListening, AnAnswerToALaterMessageEndsWhatWasOwed)
{
    HeldClock clock;
    CommRig rig (Transport::midi, 0x10, clock.clock());
    ASSERT_TRUE (rig.connect());
    keepClosingAnswers (rig);
    const auto first = rig.comm->oweResultOf (0x7F);
    const auto second = rig.comm->oweResultOf (0x7F);
    EXPECT_NE (first, second);

    // A listener takes nothing of what is owed, and its end drops no debt.
    auto listener = rig.request (0x6F, {});
    listener->setListenOnly (true);
    listener->setTimeout (60000);
    rig.comm->enqueueRequest (listener.get());
    // (Sent only once it listens, from the held clock's time on: an answer before that would
    // go to no one.)
    ASSERT_TRUE (pumpUntil ([&] { return listener->getSentAt() != 0; }));
    rig.midiDevice->sendUnasked (rig.core.resultReply (0x6F, 0));
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*listener); }));
    EXPECT_TRUE (rig.comm->isResultOwed (0x7F));

    // The next send's first message, answered at once by a unit that has restarted.
    auto start = rig.request (0x7D, { 0x01 });
    rig.comm->enqueueRequest (start.get());
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*start); }));
    EXPECT_EQ (start->getState(), SysExRequestState::complete);

    std::vector<MidiProcessing::OwedResult> ended;
    MidiProcessing::OwedResult owed;
    ASSERT_TRUE (pumpUntil ([&] {
        while (rig.comm->takeOwedResult (owed))
            ended.push_back (owed);
        return ended.size() >= 2;
    }));
    ASSERT_EQ (ended.size(), 2u);
    EXPECT_EQ (ended[0].ticket, first);
    EXPECT_EQ (ended[1].ticket, second);
    EXPECT_FALSE (ended[0].answered);
    EXPECT_FALSE (ended[1].answered);
    EXPECT_FALSE (rig.comm->isResultOwed (0x7F));

    // The new closing message's answer is its own.
    auto closing = rig.request (0x7F, { 0x21 });
    closing->setTimeout (60000);
    rig.comm->enqueueRequest (closing.get());
    ASSERT_TRUE (rig.core.waitForReceived (2, 5000));
    rig.midiDevice->sendUnasked (rig.core.resultReply (0x7F, 0));
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*closing); }));
    EXPECT_EQ (closing->getState(), SysExRequestState::complete);
    EXPECT_FALSE (rig.comm->takeOwedResult (owed));
}

TEST (CommunicationWithoutOutput, ARequestWhoseTurnComesWithoutOutputEndsUnwritten)
{
    CommRig rig (Transport::midi);
    ASSERT_TRUE (rig.connect());
    rig.comm->stopProcessingThread();
    rig.comm->closeOutput();
    ASSERT_TRUE (rig.comm->startCommunication (true, true)); // the input alone is open
    EXPECT_FALSE (rig.comm->isOutputPresent());

    auto r = rig.request (0x08);
    rig.comm->enqueueRequest (r.get());
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*r); }));
    EXPECT_EQ (r->getState(), SysExRequestState::timedOut);
    EXPECT_FALSE (r->wasWritten());
    pumpFor (1500); // past a port check: the output stays absent, nothing goes out
    EXPECT_FALSE (rig.comm->isOutputPresent());
    EXPECT_EQ (rig.core.getReceivedCount(), 0u);

    rig.comm->stopCommunication();
    EXPECT_FALSE (rig.comm->startCommunication (true, true)); // nothing open: nothing starts
    EXPECT_FALSE (rig.comm->isRunning());
}

//==============================================================================
// Which matcher sees a reply depends on its model byte: from 0x10 up the newer
// generation's rules, below that (and for anything not of the maker) the older ones.
// The older rules take a 0x0E answer even with a wrong checksum; the newer know no 0x0E.
TEST (CommunicationRouting, RepliesGoToTheMatcherOfTheirGeneration)
{
    struct Case
    {
        std::uint8_t model;
        bool completes;
    } cases[] = { { 0x07, true }, { 0x0F, true }, { 0x10, false }, { 0x11, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (int (c.model));
        // On a held clock: the answer is matched or passed over before the 300 ms run out,
        // however slowly a loaded machine carries it.
        HeldClock time;
        CommRig rig (Transport::midi, c.model, time.clock());
        ASSERT_TRUE (rig.connect());
        rig.core.setResponder (0x0E, [] (sim::DeviceCore& d, const sim::Frame&) {
            auto f = sim::makeFrame (d.getModelId(), 0x0E, { 0x01, 0x02 });
            f[f.size() - 2] ^= 0x01; // wrong checksum
            return std::vector<sim::Frame> { f };
        });

        auto r = rig.request (0x0E);
        r->setTimeout (300);
        rig.comm->enqueueRequest (r.get());
        ASSERT_TRUE (pumpUntil ([&] { return rig.comm->takeArrivalFlag(); }));
        ASSERT_TRUE (time.seenByTheLine());
        time.advance (301);
        ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*r); }));
        EXPECT_EQ (r->getState(), c.completes ? SysExRequestState::complete : SysExRequestState::timedOut);
    }
}

TEST (CommunicationCapture, CapturesEveryIncomingMessageWhileOn)
{
    CommRig rig (Transport::midi);
    ASSERT_TRUE (rig.connect());

    auto deliver = [&] (std::vector<juce::uint8> bytes) {
        rig.backend->deliver (rig.inputText, juce::MidiMessage (bytes.data(), (int) bytes.size()));
    };

    rig.comm->setSniffing (true);
    EXPECT_EQ (rig.comm->getSniffByteCount(), 0);
    deliver ({ 0xF0, 0x00, 0x5E, 0x2A, 0x11, 0x20, 0x01, 0xF7 });
    deliver ({ 0x90, 0x40, 0x7F }); // not SysEx: no matcher, but captured and counted
    ASSERT_TRUE (pumpUntil ([&] { return rig.comm->getSniffByteCount() == 11; }));

    rig.comm->setSniffing (false);
    deliver ({ 0xF0, 0x01, 0xF7 });
    pumpFor (200);
    EXPECT_EQ (rig.comm->getSniffByteCount(), 11); // kept when switched off

    rig.comm->setSniffing (true); // count starts again, the buffer is kept
    EXPECT_EQ (rig.comm->getSniffByteCount(), 0);

    juce::MidiBuffer captured;
    EXPECT_TRUE (rig.comm->takeSniffBuffer (captured));
    std::vector<int> sizes;
    for (const auto m : captured)
        sizes.push_back (m.numBytes);
    EXPECT_EQ (sizes, (std::vector<int> { 8, 3 }));

    juce::MidiBuffer again;
    rig.comm->takeSniffBuffer (again);
    EXPECT_TRUE (again.isEmpty());
}

TEST (CommunicationLists, SerialListingSwitchRebuildsTheListsAtTheNextTick)
{
    CommRig rig (Transport::serialLine);
    ASSERT_TRUE (pumpUntil ([&] { return rig.isListed(); }));
    rig.comm->setIncludeSerialPorts (false);
    EXPECT_TRUE (pumpUntil ([&] { return ! rig.isListed(); }, 1000));
    rig.comm->setIncludeSerialPorts (true);
    EXPECT_TRUE (pumpUntil ([&] { return rig.isListed(); }, 1000));
}

//==============================================================================
// The same traffic across the wrap of the 32-bit millisecond counter: a clock that is
// the real one moved to wrap about two seconds into the test.
TEST_P (Communication, WorksAcrossTheWrapOfTheClock)
{
    const juce::uint32 offset = 0xFFFFFFFFu - juce::Time::getMillisecondCounter() - 2000u;
    auto wrapping = [offset] { return juce::Time::getMillisecondCounter() + offset; };
    rig = std::make_unique<CommRig> (GetParam(), 0x11, wrapping);
    ASSERT_TRUE (rig->connect());

    // A silent request with a 3000 ms time-out written before the wrap times out after it,
    // neither at once nor never.
    rig->core.setRule ([] (size_t index, const sim::Frame&) {
        sim::DeviceCore::Action a;
        a.silent = index == 0;
        return a;
    });
    auto silent = rig->request (0x08);
    const auto start = juce::Time::getMillisecondCounter();
    rig->comm->enqueueRequest (silent.get());
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*silent); }, 15000));
    const auto took = juce::Time::getMillisecondCounter() - start;
    EXPECT_EQ (silent->getState(), SysExRequestState::timedOut);
    // A time wrongly read across the wrap ends the request at once or never; the upper bound
    // leaves a loaded sanitizer build room.
    EXPECT_GT (took, 2990u);
    EXPECT_LT (took, 15000u);
    EXPECT_LT (wrapping(), 0x80000000u) << "the clock should have wrapped by now";

    // Traffic and the port watch go on after the wrap.
    auto after = rig->request (0x47);
    rig->comm->enqueueRequest (after.get());
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*after); }));
    EXPECT_EQ (after->getState(), SysExRequestState::complete);

    rig->unplug();
    EXPECT_TRUE (pumpUntil ([&] { return ! rig->comm->isOutputPresent(); }, 8000));
    rig->plugIn();
    EXPECT_TRUE (pumpUntil ([&] { return rig->comm->isOutputPresent(); }, 10000));
}

//==============================================================================
// Ports opened and closed on the message thread while the communication thread works.
TEST_P (Communication, PortsChangeUnderTheWorkingThread)
{
    std::vector<std::unique_ptr<SysExRequest>> requests;
    for (int round = 0; round < 20; ++round)
    {
        auto r = rig->request (0x7D, { (std::uint8_t) round });
        r->setTimeout (200);
        rig->comm->enqueueRequest (r.get());
        requests.push_back (std::move (r));

        juce::String name;
        rig->comm->getInputName (true, name);
        if (round % 3 == 0)
        {
            rig->comm->closeOutput();
            rig->comm->openOutputByName (rig->outputText);
        }
        if (round % 4 == 0)
        {
            rig->comm->closeInput();
            rig->comm->openInputByName (rig->inputText);
        }
        pumpFor (10);
    }

    for (auto& r : requests)
        EXPECT_TRUE (pumpUntil ([&] { return CommRig::ended (*r); }));
}

//==============================================================================
TEST (CommunicationInstance, IsCreatedOnceAndNeverAgainAfterDeletion)
{
    auto* first = MidiProcessing::getInstance();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (MidiProcessing::getInstance(), first);
    EXPECT_FALSE (first->isRunning());

    MidiProcessing::deleteInstance();
    EXPECT_EQ (MidiProcessing::getInstance(), nullptr);
}

namespace
{
// Sends one message into the program's input every `periodMs`, on a thread of its own, as
// a unit or an interface that talks whatever the program asks.
class Chatter
{
public:
    Chatter (CommRig& rig, juce::MidiMessage message, int periodMs)
        : thread ([&rig, message, periodMs, this] {
              while (! quit)
              {
                  rig.backend->deliver (rig.inputText, message);
                  std::this_thread::sleep_for (std::chrono::milliseconds (periodMs));
              }
          })
    {
    }
    ~Chatter()
    {
        quit = true;
        thread.join();
    }

private:
    std::atomic<bool> quit { false };
    std::thread thread;
};

struct LineTraffic
{
    const char* name;
    Transport transport;
    std::uint8_t realtimeByte; // sent by the device itself; 0: the message below instead
    std::vector<std::uint8_t> message;
};

std::ostream& operator<< (std::ostream& o, const LineTraffic& t) { return o << t.name; }

/** Writes the request, which the device leaves unanswered, and moves the line's held clock
    past its time-out once the line has seen it written: the request ends timed out. */
void timeOutUnanswered (CommRig& rig, HeldClock& time, SysExRequest& request)
{
    const auto written = rig.core.getReceivedCount() + 1;
    rig.comm->enqueueRequest (&request);
    ASSERT_TRUE (pumpUntil ([&] { return rig.core.getReceivedCount() == written; }));
    rig.waitOutTheWire();
    ASSERT_TRUE (time.seenByTheLine());
    time.advance (request.getTimeout() + 1);
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (request); }));
}

/** Moves the line's held clock, then waits until more has come in on the line and the
    line's thread has looked since: the traffic is seen at the new time. A serial line's
    realtime bytes reach the program as no message to wait for: they are given a few of
    their periods instead (a slow machine sending fewer can only let a fault pass). */
void stepWithTraffic (CommRig& rig, HeldClock& time, juce::uint32 ms)
{
    time.advance (ms);
    rig.comm->takeArrivalFlag();
    if (rig.transport == Transport::midi)
        ASSERT_TRUE (pumpUntil ([&] { return rig.comm->takeArrivalFlag(); }));
    else
        pumpFor (200);
    ASSERT_TRUE (time.seenByTheLine());
}

const LineTraffic trafficRows[] = {
    { "ActiveSensingMidi", Transport::midi, 0xFE, {} },
    { "ClockMidi", Transport::midi, 0xF8, {} },
    { "ActiveSensingSerial", Transport::serialLine, 0xFE, {} },
    { "ControllerMidi", Transport::midi, 0, { 0xB0, 0x07, 0x64 } },
    { "OtherMakersSysExMidi", Transport::midi, 0, { 0xF0, 0x00, 0x01, 0x02, 0x10, 0x77, 0x00, 0x00, 0xF7 } },
};

class TrafficAfterATimeOut : public ::testing::TestWithParam<LineTraffic>
{
};
} // namespace

// Traffic that is no answer, every 50 ms from before the request goes out: the wait for a
// late answer of the request that timed out ends once the line has been quiet of the
// maker's SysEx for the time-out, and the next request goes out.
TEST_P (TrafficAfterATimeOut, DoesNotHoldTheLine)
{
    const auto& row = GetParam();
    // On a held clock: the traffic comes in real time, the time-out and the quiet after it
    // pass when the test moves the line's time.
    HeldClock time;
    CommRig rig (row.transport, 0x10, time.clock());
    ASSERT_TRUE (rig.connect());
    std::unique_ptr<Chatter> chatter;
    if (row.realtimeByte != 0)
        rig.core.setRealtime (row.realtimeByte, 50);
    else
        chatter = std::make_unique<Chatter> (rig, juce::MidiMessage (row.message.data(), (int) row.message.size()), 50);

    rig.core.setRule ([] (size_t index, const sim::Frame&) {
        sim::DeviceCore::Action a;
        a.silent = index == 0;
        return a;
    });
    auto first = rig.request (0x03, { 0, 1, 0 });
    auto second = rig.request (0x08, {});
    first->setTimeout (1000);
    ASSERT_NO_FATAL_FAILURE (timeOutUnanswered (rig, time, *first));
    EXPECT_EQ (first->getState(), SysExRequestState::timedOut);
    rig.comm->enqueueRequest (second.get());
    ASSERT_TRUE (time.seenByTheLine());

    // The time-out once more, in steps with the traffic coming in between, and no answer:
    // traffic that counted would hold the line past it, up to its bound (1 s and one
    // message at the least pace).
    ASSERT_NO_FATAL_FAILURE (stepWithTraffic (rig, time, 600));
    time.advance (401);
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*second); })) << "the line is held";
    EXPECT_EQ (second->getState(), SysExRequestState::complete);
    EXPECT_FALSE (rig.comm->isFinishingWithdrawnAnswer());
    rig.core.setRealtime (row.realtimeByte, 0);
}

INSTANTIATE_TEST_SUITE_P (Kinds, TrafficAfterATimeOut, ::testing::ValuesIn (trafficRows),
                          [] (const ::testing::TestParamInfo<LineTraffic>& info) { return std::string (info.param.name); });

// The maker's SysEx that never ends (a unit that keeps sending what no one asked for) keeps
// the line from counting as quiet, but the wait has its bound: the time-out plus the
// answer's expected length at the line's pace.
TEST (CommunicationTimeOut, TheWaitForALateAnswerHasABound)
{
    // On a held clock, moved in steps shorter than the time-out with the stray messages
    // coming in between, so that the line is never quiet for as long as the time-out.
    HeldClock time;
    CommRig rig (Transport::midi, 0x10, time.clock());
    ASSERT_TRUE (rig.connect());
    rig.core.setRule ([] (size_t index, const sim::Frame&) {
        sim::DeviceCore::Action a;
        a.silent = index == 0;
        return a;
    });
    const auto stray = sim::makeFrame (0x10, 0x64, { 0x7D, 0 }); // a result of nothing asked
    Chatter chatter (rig, juce::MidiMessage (stray.data(), (int) stray.size()), 50);

    auto first = rig.request (0x03, { 0, 1, 0 });
    auto second = rig.request (0x08, {});
    first->setTimeout (1000);
    first->setExpectedReplies (10);
    ASSERT_NO_FATAL_FAILURE (timeOutUnanswered (rig, time, *first));
    EXPECT_TRUE (rig.comm->isFinishingWithdrawnAnswer());
    rig.comm->enqueueRequest (second.get());

    // 1 s and ten messages at the least pace: 1.2 s.
    ASSERT_NO_FATAL_FAILURE (stepWithTraffic (rig, time, 600));
    ASSERT_NO_FATAL_FAILURE (stepWithTraffic (rig, time, 599));
    EXPECT_FALSE (second->wasWritten()) << "the stray messages count as the answer still coming";
    EXPECT_TRUE (rig.comm->isFinishingWithdrawnAnswer());
    time.advance (2);
    ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*second); })) << "the line is held for ever";
    EXPECT_EQ (second->getState(), SysExRequestState::complete);
}

// A late answer whose header announces the most its 21-bit count can (2,097,151 words), with
// the maker's SysEx coming without end behind it: the wait for the rest allows for no more
// than an item of its kind holds on its model (a preset: the header is taken by no answer),
// or for a kind of no known size the largest item of its model (a high-resolution cab: a
// preset's 16384 words, about 27 s of MIDI). The request queued behind it is written within
// a minute of the line's time; the header's own count would hold it for an hour. The wait
// still allows for an item of the size it vouches for.
TEST (CommunicationTimeOut, AHeaderAnnouncingMillionsOfWordsHoldsTheLineNoLongerThanAnItemTakes)
{
    struct Row
    {
        const char* what;
        std::uint8_t request;
        sim::Frame header;
        bool allowedFor; // the wait allows for the header's item: still held 27 s on
    };
    const Row rows[] = {
        { "preset", 0x03, sim::makeFrame (0x10, 0x77, { 5, 1, 0x7F, 0x7F, 0x7F }), false },
        { "high-resolution cab", 0x1A, sim::makeFrame (0x10, 0x5A, { 5, 1, 0, 0x7F, 0x7F, 0x7F }), true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        HeldClock time;
        CommRig rig (Transport::midi, 0x10, time.clock());
        ASSERT_TRUE (rig.connect());
        rig.core.setRule ([] (size_t index, const sim::Frame&) {
            sim::DeviceCore::Action a;
            a.silent = index == 0;
            return a;
        });
        auto first = rig.request (row.request, { 5, 1, 0 });
        auto second = rig.request (0x08, {});
        first->setTimeout (10000);
        // Once written, the second is answered whenever a loaded machine lets the unit's
        // answer through: the test's later steps of the line's clock must not time it out.
        second->setTimeout (10 * 60 * 1000);
        rig.comm->enqueueRequest (first.get());
        ASSERT_TRUE (pumpUntil ([&] { return rig.core.getReceivedCount() == 1; }));
        ASSERT_TRUE (time.seenByTheLine());
        time.advance (10001);
        ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*first); }));
        ASSERT_TRUE (rig.comm->isFinishingWithdrawnAnswer());
        rig.comm->enqueueRequest (second.get());

        // The late header, then a stray result every 50 ms that keeps the line from going quiet.
        rig.backend->deliver (rig.inputText, juce::MidiMessage (row.header.data(), (int) row.header.size()));
        const auto stray = sim::makeFrame (0x10, 0x64, { 0x7D, 0 });
        Chatter chatter (rig, juce::MidiMessage (stray.data(), (int) stray.size()), 50);
        for (int step = 0; step < 3; ++step)
            ASSERT_NO_FATAL_FAILURE (stepWithTraffic (rig, time, 9000));
        EXPECT_EQ (row.allowedFor, ! second->wasWritten());
        for (int step = 0; step < 4; ++step)
            ASSERT_NO_FATAL_FAILURE (stepWithTraffic (rig, time, 9000));
        EXPECT_TRUE (pumpUntil ([&] { return CommRig::ended (*second); })) << "the line is held past a minute";
        EXPECT_EQ (second->getState(), SysExRequestState::complete);
    }
}

// A late answer that comes whole while the request waits to be asked again completes it
// without a second asking; one cut off is kept for its owner, who keeps its whole items.
TEST (CommunicationTimeOut, ALateAnswerIsKeptForTheRequestItAnswers)
{
    CommRig rig (Transport::midi, 0x10);
    ASSERT_TRUE (rig.connect());
    answerPresetsTagged (rig);

    for (const bool cutOff : { false, true })
    {
        SCOPED_TRACE (cutOff ? "cut off inside its item" : "whole");
        rig.core.clearReceived();
        // 1.3 s late, past the 1 s time-out; cut off: a pause after its second message longer
        // than any wait.
        rig.core.setRule ([cutOff] (size_t index, const sim::Frame&) {
            sim::DeviceCore::Action a;
            a.delayMs = index == 0 ? 1300 : 0;
            if (cutOff && index == 0)
            {
                a.pauseAfterFrame = 1;
                a.pauseMs = 6000;
            }
            return a;
        });
        rig.core.setReplyGapUs (100000);
        auto r = rig.request (0x03, { 0, 1, 0 });
        r->setTimeout (1000);
        r->setExpectedReplies (1);
        rig.comm->enqueueRequest (r.get());
        ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*r); }, 5000));
        ASSERT_EQ (r->getState(), SysExRequestState::timedOut);
        EXPECT_TRUE (rig.comm->getLateAnswerProgress (r.get()).waiting);

        // Asked again, as the owner does after a failure: it waits behind the late answer.
        pumpFor (500);
        r->rearm (1);
        rig.comm->enqueueRequest (r.get());
        ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*r); }, 10000));
        if (! cutOff)
        {
            EXPECT_EQ (r->getState(), SysExRequestState::complete);
            EXPECT_EQ (r->getReplyCount(), 4u);
            EXPECT_FALSE (r->wasWritten()) << "answered without being asked again";
            EXPECT_EQ (rig.core.getReceivedCount(), 1u);
            continue;
        }
        // The retry went out once the line was quiet, and met the device still paused.
        EXPECT_EQ (r->getState(), SysExRequestState::timedOut);
        EXPECT_EQ (rig.core.getReceivedCount(), 2u);
        const auto late = rig.comm->takeLateAnswer (r.get());
        ASSERT_EQ (late.size(), 2u) << "the header and the data message that came before the pause";
        EXPECT_EQ (late[0].getRawData()[5], 0x77);
        EXPECT_TRUE (MidiProcessing::wholeItemsOf (late).empty()) << "a header without its end is no whole item";
        const auto closing = sim::makeFrame (0x10, 0x79, { 0, 0, 0 });
        const std::vector<juce::MidiMessage> twoItems { late[0], late[1], late[1], juce::MidiMessage (closing.data(), (int) closing.size()), late[0] };
        EXPECT_EQ (MidiProcessing::wholeItemsOf (twoItems).size(), 4u) << "up to the end of the last whole item";
        EXPECT_TRUE (rig.comm->takeLateAnswer (r.get()).empty()) << "taken once";
        rig.comm->withdrawRequest (r.get());
        pumpUntil ([&] { return ! rig.comm->isFinishingWithdrawnAnswer(); }, 15000);
    }
}

// The device answers an attempt only after its retry was answered: the line had stopped
// waiting for that answer (nothing of it came before the line went quiet), and it comes
// right behind the retry's answer, with the line free, or right behind the writing of the
// next request, before that request's own answer. It goes to no one: on a free line the next
// request is written only once it is over; a request already written waits behind it, its
// time-out held, and takes its own answer after it.
TEST (CommunicationTimeOut, AnAnswerStartingAfterItsRetryWasAnsweredGoesToNoOne)
{
    struct Row
    {
        const char* name;
        bool behindTheNextRequest;
    };
    for (const auto& row : { Row { "on a free line", false }, Row { "behind the next request", true } })
    {
        SCOPED_TRACE (row.name);
        HeldClock time;
        CommRig rig (Transport::midi, 0x10, time.clock());
        ASSERT_TRUE (rig.connect());
        // Preset `tag` of bank 0: its header, two data messages and its closing message.
        const auto answerFor = [] (std::uint8_t tag) {
            return std::vector<sim::Frame> { sim::makeFrame (0x10, 0x77, { 0, tag, 0, 0x10, 0 }), sim::makeFrame (0x10, 0x78, { tag }),
                                             sim::makeFrame (0x10, 0x78, { tag }), sim::makeFrame (0x10, 0x79, { 0, 0, 0 }) };
        };
        const auto late = answerFor (1);
        size_t answerBytes = 0;
        for (auto& f : late)
            answerBytes += f.size();

        // The first asking (frame 0) goes unanswered. Its answer comes behind the retry's
        // (frame 1) or before the next request's own (frame 2), and pauses after its header.
        const size_t lateGoesTo = row.behindTheNextRequest ? 2 : 1;
        rig.core.setRule ([lateGoesTo, lateHeaderAt = row.behindTheNextRequest ? 0 : (int) late.size()] (size_t index, const sim::Frame&) {
            sim::DeviceCore::Action a;
            a.silent = index == 0;
            if (index == lateGoesTo)
            {
                a.pauseAfterFrame = lateHeaderAt;
                a.pauseMs = 300;
            }
            return a;
        });
        std::atomic<int> lateSeenWhenNextWritten { -1 };
        auto askings = std::make_shared<size_t> (1); // the first, unanswered, is not handed here
        rig.core.setResponder (0x03, [&, askings] (sim::DeviceCore&, const sim::Frame& request) {
            auto answer = answerFor (request[7]);
            if (request[7] == 2)
                lateSeenWhenNextWritten = rig.comm->getWithdrawnAnswerMessageCount();
            if ((*askings)++ == lateGoesTo)
                answer.insert (row.behindTheNextRequest ? answer.begin() : answer.end(), late.begin(), late.end());
            return answer;
        });

        auto first = rig.request (0x03, { 0, 1, 0 });
        auto next = rig.request (0x03, { 0, 2, 0 });
        first->setTimeout (1000);
        next->setTimeout (500);
        first->setExpectedReplies (4);
        next->setExpectedReplies (4);

        // The first asking times out, and the line stops waiting for its answer once quiet.
        ASSERT_NO_FATAL_FAILURE (timeOutUnanswered (rig, time, *first));
        ASSERT_EQ (first->getState(), SysExRequestState::timedOut);
        ASSERT_TRUE (time.seenByTheLine());
        time.advance (1001);
        ASSERT_TRUE (pumpUntil ([&] { return ! rig.comm->isFinishingWithdrawnAnswer(); }));

        // Asked again: answered at once.
        rig.comm->setSniffing (true);
        first->rearm (4);
        rig.comm->enqueueRequest (first.get());
        ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*first); }));
        EXPECT_EQ (first->getState(), SysExRequestState::complete);

        // What the line has taken in: the retry's answer and the late answer's header.
        const auto lateHeaderIn = [&] { return rig.comm->getSniffByteCount() >= (int) (answerBytes + late[0].size()); };
        if (row.behindTheNextRequest)
        {
            rig.comm->enqueueRequest (next.get());
            // More than the next request's time-out passes while the late answer goes on: it
            // is no answer of the next request's, and its own has not begun.
            ASSERT_TRUE (pumpUntil (lateHeaderIn));
            time.advance (600);
        }
        else
        {
            ASSERT_TRUE (pumpUntil (lateHeaderIn));
            rig.comm->enqueueRequest (next.get());
        }
        ASSERT_TRUE (pumpUntil ([&] { return CommRig::ended (*next); }));
        rig.comm->setSniffing (false);

        // Each request has its own answer, once.
        for (auto* r : { first.get(), next.get() })
        {
            const int tag = r == first.get() ? 1 : 2;
            EXPECT_EQ (r->getState(), SysExRequestState::complete) << tag;
            ASSERT_EQ (r->getReplyCount(), 4u) << tag;
            juce::MidiMessage header;
            ASSERT_TRUE (r->getReply (header, 0));
            EXPECT_EQ (header.getRawData()[7], tag);
        }
        EXPECT_EQ (rig.core.getReceivedCount(), 3u) << "the next request is asked once";
        EXPECT_EQ (rig.comm->getWithdrawnAnswerMessageCount(), 4) << "the late answer went to no one, whole";
        if (! row.behindTheNextRequest)
        {
            EXPECT_EQ (lateSeenWhenNextWritten.load(), 4) << "the next request was written once the late answer was over";
        }
        EXPECT_FALSE (rig.comm->isFinishingWithdrawnAnswer());
    }
}
