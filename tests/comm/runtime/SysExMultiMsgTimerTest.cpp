// The paced sender's state machine, driven tick by tick against a sink that the test
// answers by hand.
#include "comm/runtime/SenderTestUtils.h"

#include <comm/runtime/SysExMultiMsgTimer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace dexlin
{
namespace
{
using namespace test;

constexpr uint8_t model = 0x11;

struct SenderTest : ::testing::Test
{
    SenderTest() { sender.setOwner (&sink); }

    void load (const std::vector<uint8_t>& blob, uint8_t selector = model)
    {
        static const uint8_t none = 0;
        ASSERT_TRUE (sender.loadMessages (blob.empty() ? &none : blob.data(), blob.size(), selector));
    }

    /** Ticks, answering each new request with `reply(request)`, until the sender stops
        running; returns the messages that went out. */
    template <typename Reply>
    std::vector<std::string> runToEnd (Reply reply, int maxTicks = 10000)
    {
        std::vector<std::string> sent;
        size_t& seen = unanswered;
        for (int i = 0; i < maxTicks && sender.getState() == MultiMsgState::running; ++i)
        {
            sender.timerCallback();
            for (; seen < sink.queued.size(); ++seen)
            {
                sent.push_back (hex (sink.queued[seen]->getMessage()));
                reply (*sink.queued[seen]);
            }
        }
        return sent;
    }

    std::vector<std::string> runToEnd()
    {
        return runToEnd ([] (SysExRequest& r) { answer (r, { result (model, getFunctionId (r.getMessage()), 0) }); });
    }

    /** Starts; requests queued from here on are the ones runToEnd answers. */
    bool start (int ms)
    {
        unanswered = sink.queued.size();
        return sender.start (ms);
    }

    /** Answers the request queued last by hand; runToEnd goes on after it. */
    void answerLast (const std::vector<juce::MidiMessage>& replies)
    {
        answer (*sink.last(), replies);
        unanswered = sink.queued.size();
    }

    ManualSink sink;
    SysExMultiMsgTimer sender;
    size_t unanswered = 0; // index of the first request runToEnd has not answered
};

TEST_F (SenderTest, IntervalOutsideRangeKeepsTheStoredOne)
{
    load (makeBlob (model, 1, 4));
    ASSERT_TRUE (start (5));
    EXPECT_EQ (sender.getTimerInterval(), 5);
    EXPECT_FALSE (sender.start (7)) << "a running sender refuses a second start";

    for (int bad : { -1, 1001 })
    {
        ASSERT_TRUE (sender.cancel());
        ASSERT_TRUE (start (bad));
        EXPECT_EQ (sender.getInterval(), 5);
        EXPECT_EQ (sender.getTimerInterval(), 5);
    }

    EXPECT_FALSE (sender.setInterval (5));
    EXPECT_FALSE (sender.setInterval (1001));
    EXPECT_TRUE (sender.setInterval (20));
    EXPECT_EQ (sender.getTimerInterval(), 20) << "a running transfer continues at the new pace";
    EXPECT_EQ (sender.getState(), MultiMsgState::running);
}

TEST_F (SenderTest, BlobsEndFinishedWithTheirMessagesSentInOrder)
{
    const auto a = frameBytes (model, 0x78, { 1, 2 });
    const auto b = frameBytes (model, 0x79, { 3 });
    const auto otherModel = frameBytes (0x10, 0x78, { 9 });

    std::vector<uint8_t> junkFirst = hexBytes ("01 02 03");
    append (junkFirst, a);
    append (junkFirst, b);

    std::vector<uint8_t> withOtherModel = a;
    append (withOtherModel, otherModel);
    std::vector<uint8_t> aThenOther = withOtherModel;
    append (withOtherModel, b);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> blob;
        uint8_t selector;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "leading junk is dropped", junkFirst, model, { hex (block (a)), hex (block (b)) } },
        { "empty blob", {}, model, {} },
        { "no delimiter anywhere", hexBytes ("01 02 03 F7 F0"), model, {} },
        { "another model's frame travels with the one before", withOtherModel, model,
          { hex (block (aThenOther)), hex (block (b)) } },
        { "any maker model while no version is known", withOtherModel, 254,
          { hex (block (a)), hex (block (otherModel)), hex (block (b)) } },
        { "a file without the maker's header sends nothing", hexBytes ("F0 7E 00 06 01 F7"),
          messageSelectorFor (false, {}), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        load (c.blob, c.selector);
        ASSERT_TRUE (start (1));
        EXPECT_EQ (runToEnd(), c.expected);
        EXPECT_EQ (sender.getState(), MultiMsgState::finished);
        EXPECT_DOUBLE_EQ (sender.progress, SysExMultiMsgTimer::finishedProgress);
        EXPECT_EQ (sender.getSentCount(), (int) c.expected.size());
        EXPECT_FALSE (sender.isTimerRunning());
        sender.clearEndState();
    }
}

TEST_F (SenderTest, ModelSelectorFollowsTheVersionReply)
{
    FirmwareVersionReply reply;
    reply.modelId = 0x12;
    EXPECT_EQ (messageSelectorFor (true, reply), 0x12);
    EXPECT_EQ (messageSelectorFor (false, reply), 254);
}

TEST_F (SenderTest, OnlyAFailingResultForTheSentFunctionEndsTheTransfer)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage reply;
        MultiMsgState end;
        uint32_t errorCode;
    };
    const Case cases[] = {
        { "code 0", result (model, 0x78, 0), MultiMsgState::finished, 0 },
        { "another function's failure", result (model, 0x33, 5), MultiMsgState::finished, 0 },
        { "seven bytes", msg ("F0 00 5E 2A 11 64 78"), MultiMsgState::finished, 0 },
        { "not a result message", frameOf (model, 0x65, { 0x78, 5 }), MultiMsgState::finished, 0 },
        { "code 5 for the sent function", result (model, 0x78, 5), MultiMsgState::deviceError, 5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        load (makeBlob (model, 3, 4));
        ASSERT_TRUE (start (1));
        runToEnd ([&] (SysExRequest& r) { answer (r, { c.reply }); });
        EXPECT_EQ (sender.getState(), c.end);
        EXPECT_EQ (sender.getErrorCode(), c.errorCode);
        EXPECT_EQ (sender.getSentCount(), c.end == MultiMsgState::finished ? 3 : 1);
        EXPECT_FALSE (sender.isTimerRunning());
        sender.clearEndState();
    }
}

TEST_F (SenderTest, TimeOutOrLostOutputEndsTheTransfer)
{
    load (makeBlob (model, 3, 4));
    ASSERT_TRUE (start (1));
    sender.timerCallback();
    ASSERT_EQ (sink.queued.size(), 1u);
    sender.timerCallback(); // still pending: nothing happens
    EXPECT_EQ (sender.getState(), MultiMsgState::running);
    EXPECT_EQ (sink.queued.size(), 1u);
    timeOut (*sink.last());
    sender.timerCallback();
    EXPECT_EQ (sender.getState(), MultiMsgState::timedOut);
    EXPECT_EQ (sink.queued.size(), 1u);

    sender.clearEndState();
    ASSERT_TRUE (start (1));
    sender.timerCallback();
    ASSERT_EQ (sink.queued.size(), 2u);
    sink.outputPresent = false;
    sender.timerCallback();
    EXPECT_EQ (sender.getState(), MultiMsgState::running) << "the loss counts only when a message is due";
    answer (*sink.last(), { result (model, 0x78, 0) });
    sender.timerCallback();
    EXPECT_EQ (sender.getState(), MultiMsgState::outputLost);
    EXPECT_EQ (sink.queued.size(), 2u);
    EXPECT_GT (sender.progress, 0.0);
    EXPECT_LT (sender.progress, 1.0);

    // A port found gone and back while a message waited: its time-out is the lost
    // connection's. One lost before the message was queued leaves a plain time-out.
    sink.outputPresent = true;
    for (const bool lostWhileWaiting : { true, false })
    {
        SCOPED_TRACE (lostWhileWaiting ? "lost while the message waited" : "lost before it was queued");
        sender.clearEndState();
        ASSERT_TRUE (start (1));
        if (! lostWhileWaiting)
            ++sink.portLosses;
        sender.timerCallback();
        if (lostWhileWaiting)
            ++sink.portLosses;
        timeOut (*sink.last());
        sender.timerCallback();
        EXPECT_EQ (sender.getState(), lostWhileWaiting ? MultiMsgState::outputLost : MultiMsgState::timedOut);
    }
}

TEST_F (SenderTest, RequestTimeoutsAsQueued)
{
        const auto first = frameOf (model, 0x3E, { 1 });
    sender.setFirstMessage (&first, true, 0);
    sender.setDefaultTimeout (500);
    sender.addTimeout (0x79, 200);
    sender.addTimeout (0x79, 900); // the first entry for an id wins
    sender.addTimeout (0x7A, -5);  // never a huge unsigned time-out
    EXPECT_EQ (sender.findTimeout (0x79), 0);
    EXPECT_EQ (sender.findTimeout (0x01), -1);
    sender.setNoReplyMode (true);

    auto blob = frameBytes (model, 0x78, { 1 });
    append (blob, frameBytes (model, 0x79, { 2 }));
    append (blob, frameBytes (model, 0x7A, { 3 }));
    load (blob);
    ASSERT_TRUE (start (1));

    std::vector<std::tuple<int, uint32_t, int>> seen; // function, time-out, expected replies
    runToEnd ([&] (SysExRequest& r) {
        seen.emplace_back (getFunctionId (r.getMessage()), r.getTimeout(), r.getExpectedReplies());
        answer (r, { result (model, getFunctionId (r.getMessage()), 0) });
    });
    const std::vector<std::tuple<int, uint32_t, int>> expected {
        { 0x3E, 3000, 1 }, // the first message: fixed time-out, waits for its reply in no-reply mode
        { 0x78, 500, 0 }, { 0x79, 200, 0 }, { 0x7A, 0, 0 },
    };
    EXPECT_EQ (seen, expected);
    EXPECT_EQ (sender.getState(), MultiMsgState::finished);

    sender.setDefaultTimeout (-1);
    EXPECT_EQ (sender.getDefaultTimeout(), 0);
}

TEST_F (SenderTest, NoReplyModeAdvancesOneMessagePerTick)
{
    sender.setNoReplyMode (true);
    load (makeBlob (model, 4, 2));
    ASSERT_TRUE (start (20));
    for (int tick = 1; tick <= 4; ++tick)
    {
        sender.timerCallback();
        ASSERT_EQ (sink.queued.size(), (size_t) tick);
        answer (*sink.last(), {}); // written: complete without a reply
    }
    sender.timerCallback();
    EXPECT_EQ (sender.getState(), MultiMsgState::finished);
}

// Unanswered messages are paced for the device alone: one written late (a busy line) is
// followed by the next a whole interval after its writing, never at the next tick.
TEST_F (SenderTest, NoReplyModeCountsTheIntervalFromTheWritingOfTheMessageBefore)
{
    sender.setNoReplyMode (true);
    load (makeBlob (model, 3, 2));
    ASSERT_TRUE (start (1000));
    sender.timerCallback();
    ASSERT_EQ (sink.queued.size(), 1u);
    sink.last()->markSent(); // written only now, late
    answer (*sink.last(), {});
    sender.timerCallback(); // the tick is on time, but the message before has just left
    EXPECT_EQ (sink.queued.size(), 1u) << "the next went out less than an interval after it";
    EXPECT_EQ (sender.getState(), MultiMsgState::running);
    juce::Thread::sleep (1010);
    sender.timerCallback();
    EXPECT_EQ (sink.queued.size(), 2u);
}

TEST_F (SenderTest, FirstMessageDelayIsThePeriodUntilItsAnswer)
{
    const auto first = frameOf (model, 0x3E, { 1 });
    sender.setFirstMessage (&first, false, 500);
    load (makeBlob (model, 2, 2));
    ASSERT_TRUE (start (10));

    ASSERT_EQ (sink.queued.size(), 1u) << "the first message leaves at the start";
    EXPECT_EQ (sink.last()->getExpectedReplies(), 0);
    EXPECT_EQ (sender.getTimerInterval(), 500);
    EXPECT_EQ (sender.getSentCount(), 1);
    EXPECT_DOUBLE_EQ (sender.progress, 0.0);

    sender.timerCallback(); // still in flight
    EXPECT_EQ (sender.getTimerInterval(), 500);
    EXPECT_FALSE (std::isnan (sender.progress));
    answerLast ({});
    sender.timerCallback();
    EXPECT_EQ (sender.getTimerInterval(), 10);
    EXPECT_EQ (sink.queued.size(), 2u);
    runToEnd();
    EXPECT_EQ (sender.getState(), MultiMsgState::finished);
    EXPECT_EQ (sender.getSentCount(), 3);
}

TEST_F (SenderTest, FirstMessageWithAnEmptyBlobReportsNoProgressUntilDone)
{
    const auto first = frameOf (model, 0x3E, { 1 });
    sender.setFirstMessage (&first, true, 0);
    ASSERT_TRUE (start (1));
    sender.timerCallback();
    EXPECT_EQ (sender.progress, 0.0) << "0 of 0 bytes reads as nothing done";
    answer (*sink.last(), { result (model, 0x3E, 0) });
    sender.timerCallback();
    EXPECT_EQ (sender.getState(), MultiMsgState::finished);

    // A failing answer to the first message ends the transfer like any other.
    sender.clearEndState();
    ASSERT_TRUE (start (1));
    answer (*sink.last(), { result (model, 0x3E, 7) });
    sender.timerCallback();
    EXPECT_EQ (sender.getState(), MultiMsgState::deviceError);
    EXPECT_EQ (sender.getErrorCode(), 7u);

    sender.setFirstMessage (nullptr, false, 0);
    sender.clearEndState();
    const auto queuedBefore = sink.queued.size();
    ASSERT_TRUE (start (1));
    EXPECT_EQ (sink.queued.size(), queuedBefore) << "a null first message leaves none";
}

TEST_F (SenderTest, CancelledLeftoverIsKeptUntilTheThreadLetsGo)
{
    const auto first = frameOf (model, 0x3E, { 1 });
    sender.setFirstMessage (&first, true, 0);
    load (makeBlob (model, 2, 2));
    ASSERT_TRUE (start (1));
    auto* leftover = sink.last();

    ASSERT_TRUE (sender.cancel());
    EXPECT_EQ (sender.getState(), MultiMsgState::cancelled);
    EXPECT_FALSE (sender.isTimerRunning());
    EXPECT_FALSE (sender.cancel());

    ASSERT_TRUE (start (1)); // the leftover is still in flight
    EXPECT_EQ (sender.getRetiredCount(), 1u);
    EXPECT_EQ (leftover->getState(), SysExRequestState::pending) << "still alive";

    answer (*leftover, { result (model, 0x3E, 0) });
    sender.timerCallback();
    EXPECT_EQ (sender.getRetiredCount(), 0u);

    // Pending at destruction: the destructor frees it (the sanitizer build sees leaks).
    ASSERT_TRUE (sender.cancel());
    sender.clearEndState();
    ASSERT_TRUE (start (1));
    EXPECT_EQ (sender.getRetiredCount(), 1u);
    sender.deleteCurrentRequest();
    EXPECT_EQ (sender.getRetiredCount(), 2u);
}

TEST_F (SenderTest, ACancelTakesBackOnlyARequestNotYetWrittenAndTellsWhetherAnyWas)
{
    int takenBack = 0;
    const auto takeBack = [&] (SysExRequest& r) {
        ++takenBack;
        r.setState (SysExRequestState::cancelled);
        r.setInFlight (false);
        return true;
    };

    // Queued behind other requests, never written: taken back, and nothing went out.
    load (makeBlob (model, 3, 2));
    ASSERT_TRUE (start (1));
    sender.timerCallback();
    auto* waiting = sink.last();
    ASSERT_NE (waiting, nullptr);
    sender.withdrawUnwritten (takeBack);
    EXPECT_EQ (takenBack, 0) << "only after a cancel";
    ASSERT_TRUE (sender.cancel());
    sender.withdrawUnwritten (takeBack);
    EXPECT_EQ (takenBack, 1);
    EXPECT_EQ (waiting->getState(), SysExRequestState::cancelled);
    EXPECT_FALSE (sender.wasAnyWritten());

    // The first message written and answered, the second written and awaiting its answer:
    // nothing is taken back, and the device has had part of the blob.
    sender.clearEndState();
    ASSERT_TRUE (start (1));
    sender.timerCallback();
    sink.last()->markSent();
    answer (*sink.last(), { result (model, 0x78, 0) });
    sender.timerCallback();
    auto* inFlight = sink.last();
    inFlight->markSent();
    ASSERT_TRUE (sender.cancel());
    sender.withdrawUnwritten (takeBack);
    EXPECT_EQ (takenBack, 1);
    EXPECT_EQ (inFlight->getState(), SysExRequestState::pending);
    EXPECT_TRUE (sender.wasAnyWritten());
    answer (*inFlight, { result (model, 0x78, 0) });
}

// From the writing of the blob's last message on, the device holds the whole blob, whether
// its answer comes, is still awaited when a cancel comes, or never comes; not before.
TEST_F (SenderTest, TellsOnceTheLastMessageOfTheBlobIsWritten)
{
    load (makeBlob (model, 3, 2));
    ASSERT_TRUE (start (1));
    for (int i = 0; i < 2; ++i)
    {
        sender.timerCallback();
        sink.last()->markSent();
        EXPECT_FALSE (sender.isLastMessageWritten()) << "message " << i;
        answer (*sink.last(), { result (model, 0x78, 0) });
    }
    sender.timerCallback();
    auto* last = sink.last();
    EXPECT_FALSE (sender.isLastMessageWritten()) << "queued, not yet written";
    last->markSent();
    EXPECT_TRUE (sender.isLastMessageWritten());
    ASSERT_TRUE (sender.cancel());
    EXPECT_TRUE (sender.isLastMessageWritten()) << "a cancel takes nothing back from the device";
    answer (*last, { result (model, 0x78, 0) });

    // Answered: the transfer finishes, and still the device holds the whole blob.
    sender.clearEndState();
    ASSERT_TRUE (start (1));
    EXPECT_FALSE (sender.isLastMessageWritten()) << "a new transfer starts afresh";
    for (int i = 0; i < 3; ++i)
    {
        sender.timerCallback();
        sink.last()->markSent();
        answer (*sink.last(), { result (model, 0x78, 0) });
    }
    sender.timerCallback();
    EXPECT_EQ (sender.getState(), MultiMsgState::finished);
    EXPECT_TRUE (sender.isLastMessageWritten());
}

// What the device was last sent, as its owner reads it to tell what the device is doing: a
// message written and not answered yet (its function, when it went out, how long its answer
// may take) stays readable after a cancel, until it is answered or ends unanswered, and until
// the next transfer starts.
TEST_F (SenderTest, TellsWhatTheDeviceWasLastSentUntilTheNextStart)
{
    auto blob = makeBlob (model, 1, 2, 0x7E);
    append (blob, makeBlob (model, 1, 2, 0x7F));
    append (blob, makeBlob (model, 1, 2, 0x6D));
    load (blob);
    sender.addTimeout (0x7F, 60000);
    EXPECT_FALSE (sender.getCurrentMessage().queued);
    ASSERT_TRUE (start (1));
    sender.timerCallback();
    sink.last()->markSent();
    answer (*sink.last(), { result (model, 0x7E, 0) });
    sender.timerCallback();
    auto* closing = sink.last();
    auto current = sender.getCurrentMessage();
    EXPECT_TRUE (current.queued);
    EXPECT_FALSE (current.written) << "queued, not yet written";
    EXPECT_EQ (current.functionId, 0x7F);

    closing->markSent();
    ASSERT_TRUE (sender.cancel());
    sender.clearEndState();
    current = sender.getCurrentMessage();
    EXPECT_TRUE (current.written);
    EXPECT_FALSE (current.answered);
    EXPECT_FALSE (current.ended);
    EXPECT_FALSE (current.lastOfList);
    EXPECT_EQ (current.timeoutMs, 60000u);
    EXPECT_EQ (current.sentAt, closing->getSentAt());

    answer (*closing, { result (model, 0x7F, 0) });
    current = sender.getCurrentMessage();
    EXPECT_TRUE (current.answered);
    EXPECT_TRUE (current.ended);

    // Ended unanswered (a time-out, a port found gone): ended, never answered.
    ASSERT_TRUE (start (1));
    EXPECT_FALSE (sender.getCurrentMessage().queued) << "a new transfer starts afresh";
    for (int i = 0; i < 2; ++i)
    {
        sender.timerCallback();
        sink.last()->markSent();
        if (i == 0)
            answer (*sink.last(), { result (model, 0x7E, 0) });
    }
    timeOut (*sink.last());
    current = sender.getCurrentMessage();
    EXPECT_TRUE (current.ended);
    EXPECT_FALSE (current.answered);
    sender.timerCallback();
    EXPECT_EQ (sender.getState(), MultiMsgState::timedOut);
    EXPECT_EQ (sender.getCurrentMessage().functionId, 0x7F) << "kept once the transfer has ended";
}

TEST_F (SenderTest, PauseResumeAndEndStates)
{
    load (makeBlob (model, 3, 2));
    EXPECT_FALSE (sender.setPaused (true)) << "idle cannot pause";
    ASSERT_TRUE (start (15));
    ASSERT_TRUE (sender.setPaused (true));
    EXPECT_EQ (sender.getState(), MultiMsgState::paused);
    EXPECT_FALSE (sender.isTimerRunning());
    sender.timerCallback();
    EXPECT_TRUE (sink.queued.empty()) << "a paused sender does not tick";

    EXPECT_FALSE (sender.loadMessages ("x", 1, model));
    sender.setNoReplyMode (true);
    EXPECT_FALSE (sender.getNoReplyMode());
    EXPECT_FALSE (sender.start (1));

    ASSERT_TRUE (sender.setPaused (false));
    EXPECT_EQ (sender.getTimerInterval(), 15);
    sender.clearEndState();
    EXPECT_EQ (sender.getState(), MultiMsgState::running) << "running is no end state";

    ASSERT_TRUE (sender.setPaused (true));
    sender.resetState();
    EXPECT_EQ (sender.getState(), MultiMsgState::idle);
    EXPECT_FALSE (sender.loadMessages (nullptr, 0, model));
}

// The owner has the sender stop where an image of the file ends, once the message that ends it
// is answered: nothing after it is queued until the owner lets it go on; the end of the blob
// finishes as ever; a point already passed, or set before a new start, stops nothing.
TEST_F (SenderTest, StopsAtAPointOnceItsMessageIsAnswered)
{
    const auto a = frameBytes (model, 0x7F, { 1 });
    const auto b = frameBytes (model, 0x6D, { 2 });
    const auto c = frameBytes (model, 0x6F, { 3 });
    std::vector<uint8_t> blob = a;
    append (blob, b);
    append (blob, c);
    load (blob);
    sender.setStopPoints ({ a.size() });
    ASSERT_TRUE (start (1));
    EXPECT_EQ (sender.stoppedAtPoint(), 0u) << "a new start forgets the points set before it";
    EXPECT_EQ (runToEnd().size(), 3u);
    sender.clearEndState();

    ASSERT_TRUE (start (1));
    sender.setStopPoints ({ blob.size(), a.size() });
    EXPECT_EQ (runToEnd(), (std::vector<std::string> { hex (block (a)) }));
    EXPECT_EQ (sender.getState(), MultiMsgState::paused);
    EXPECT_EQ (sender.stoppedAtPoint(), a.size());
    EXPECT_FALSE (sender.isTimerRunning());
    const auto queued = sink.queued.size();
    sender.timerCallback();
    EXPECT_EQ (sink.queued.size(), queued) << "nothing goes on by itself";

    ASSERT_TRUE (sender.setPaused (false));
    EXPECT_EQ (sender.stoppedAtPoint(), 0u);
    EXPECT_EQ (runToEnd(), (std::vector<std::string> { hex (block (b)), hex (block (c)) }))
        << "the end of the blob is no point to stop at";
    EXPECT_EQ (sender.getState(), MultiMsgState::finished);
    sender.clearEndState();

    // Set once the sender has passed it, a point stops nothing.
    ASSERT_TRUE (start (1));
    sender.timerCallback();
    answerLast ({ result (model, 0x7F, 0) });
    sender.timerCallback();
    sender.setStopPoints ({ a.size() });
    EXPECT_EQ (runToEnd().size(), 2u);
    EXPECT_EQ (sender.getState(), MultiMsgState::finished);
}

TEST_F (SenderTest, WithoutOwnerNothingIsSent)
{
    SysExMultiMsgTimer lonely;
    const auto first = frameOf (model, 0x3E, { 1 });
    lonely.setFirstMessage (&first, true, 0);
    const auto blob = makeBlob (model, 2, 2);
    ASSERT_TRUE (lonely.loadMessages (blob.data(), blob.size(), model));
    ASSERT_TRUE (lonely.start (1));
    lonely.timerCallback();
    EXPECT_EQ (lonely.getState(), MultiMsgState::running);
    EXPECT_EQ (lonely.getSentCount(), 0);
}
} // namespace
} // namespace dexlin
