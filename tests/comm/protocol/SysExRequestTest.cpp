/*
 * Drives SysExRequest through construction, sending, replies, time-out, reset and rearm, with a
 * FakeClock whose reading each test sets by hand. The time-out is measured from the last activity,
 * meaning sending or a reply. It needs elapsed time strictly greater than the time-out, computed
 * by elapsedMs as the smaller wrapping difference. A request completes only when its reply count
 * equals the expected count, and one never marked sent never times out.
 */
#include "comm/protocol/ProtocolTestUtils.h"

#include <comm/protocol/SysExRequest.h>

#include <gtest/gtest.h>

using namespace dexlin;
using namespace dexlin::test;

namespace
{
struct FakeClock
{
    uint32_t now = 0;
    // The lambda captures the FakeClock by pointer, so the clock must outlive every request it is
    // given to.
    SysExRequest::Clock clock() { return [this] { return now; }; }
};

const juce::MidiMessage reply = msg ("F0 00 5E 2A 10 64 08 00 1A F7");
} // namespace

TEST (SysExRequest, Construction)
{
    // Built from a time-out alone, the request holds an empty F0 F7 message and expects one reply.
    SysExRequest byTimeout (0u);
    EXPECT_EQ ("F0 F7", hex (byTimeout.message));
    EXPECT_EQ (0u, byTimeout.getTimeout());
    EXPECT_EQ (1, byTimeout.getExpectedReplies());
    EXPECT_EQ (SysExRequestState::pending, byTimeout.getState());
    EXPECT_FALSE (byTimeout.isInFlight());
    EXPECT_FALSE (byTimeout.wasWritten());

    SysExRequest byMessage (msg ("F0 00 5E 2A 10 08 1C F7"));
    EXPECT_EQ ("F0 00 5E 2A 10 08 1C F7", hex (byMessage.message));
    // A request built from a message gets a 3000 ms time-out.
    EXPECT_EQ (3000u, byMessage.getTimeout());
}

TEST (SysExRequest, TimeoutBoundaryIsStrictlyGreater)
{
    // 0xFFFFFF00 + 3001 wraps to 0xAB9, yet the unsigned difference is still 3001; start 0 shows
    // that being written is tracked apart from the sent time.
    for (uint32_t start : { 1000u, 0xFFFFFF00u /* wraps during the wait */, 0u /* written at counter 0 */ })
    {
        FakeClock t;
        SysExRequest r (3000u);
        r.setClock (t.clock());
        t.now = start;
        EXPECT_FALSE (r.hasTimedOut()) << "never written";
        r.markSent();
        EXPECT_TRUE (r.wasWritten());
        t.now = start + 3000;
        EXPECT_FALSE (r.hasTimedOut()) << start;
        EXPECT_EQ (SysExRequestState::pending, r.getState());
        t.now = start + 3001;
        EXPECT_TRUE (r.hasTimedOut()) << start;
        EXPECT_EQ (SysExRequestState::timedOut, r.getState());
    }
}

TEST (SysExRequest, NeverWrittenNeverTimesOutAndZeroTimeoutEndsOneMsAfterWriting)
{
    FakeClock t;
    SysExRequest r (0u);
    r.setClock (t.clock());
    t.now = 50000;
    EXPECT_FALSE (r.hasTimedOut());
    r.markSent();
    EXPECT_FALSE (r.hasTimedOut());
    // With a zero time-out, one millisecond after sending is already greater than zero.
    t.now += 1;
    EXPECT_TRUE (r.hasTimedOut());
}

TEST (SysExRequest, ElapsedTimeIsTheSmallDifferenceEitherWayAcrossTheWrap)
{
    // Forward from 0xFFFFFFF8 to 8 is 16; the reverse forward difference is 0xFFFFFFF0, so the
    // smaller, 16, is taken.
    EXPECT_EQ (16u, elapsedMs (0xFFFFFFF8u, 8u));
    EXPECT_EQ (16u, elapsedMs (8u, 0xFFFFFFF8u)); // a stamp taken after "now" was read
    // Exactly half the range is the same either way.
    EXPECT_EQ (0x80000000u, elapsedMs (0u, 0x80000000u));
    EXPECT_EQ (0x80000000u, elapsedMs (0x80000000u, 0u));
    EXPECT_EQ (0u, elapsedMs (123u, 123u));

    // A reply stamped after the checker read the clock does not look like a huge wait.
    FakeClock t;
    SysExRequest r (3000u);
    r.setClock (t.clock());
    t.now = 10;
    r.markSent();
    t.now = 5; // the checker's earlier reading
    EXPECT_FALSE (r.hasTimedOut());
}

TEST (SysExRequest, RepliesKeepItAliveAndEqualityCompletes)
{
    FakeClock t;
    SysExRequest r (3000u);
    r.setClock (t.clock());
    r.setExpectedReplies (3);
    // Sent just below the wrap. The three 2000 ms steps total 6000, past the 3000 ms time-out, but
    // each reply moves the last activity, so no gap exceeds 3000.
    t.now = 0xFFFFF000u;
    r.markSent();
    for (int i = 0; i < 2; ++i)
    {
        t.now += 2000;
        EXPECT_FALSE (r.hasTimedOut());
        EXPECT_FALSE (r.addReply (reply));
        EXPECT_EQ (t.now, r.getLastActivity());
    }
    t.now += 2000;
    EXPECT_FALSE (r.hasTimedOut());
    // The third reply matches the expected count of 3, completing the request and stamping
    // completedAt.
    EXPECT_TRUE (r.addReply (reply));
    EXPECT_EQ (SysExRequestState::complete, r.getState());
    EXPECT_EQ (t.now, r.getCompletedAt());
    EXPECT_EQ (0xFFFFF000u, r.getSentAt());
    t.now += 100000;
    EXPECT_FALSE (r.hasTimedOut()) << "a complete request never times out";
    EXPECT_FALSE (r.addReply (reply)) << "a complete request refuses replies";
    EXPECT_EQ (3u, r.getReplyCount());
}

TEST (SysExRequest, CountPastTheExpectationNeverCompletes)
{
    FakeClock t;
    SysExRequest r (100u);
    r.setClock (t.clock());
    r.setExpectedReplies (5);
    r.markSent();
    for (int i = 0; i < 3; ++i)
        r.addReply (reply);
    // Completion needs equality, so a fourth reply against an expectation of 2 leaves the request
    // pending.
    r.setExpectedReplies (2); // below what is already stored
    EXPECT_FALSE (r.addReply (reply));
    EXPECT_EQ (SysExRequestState::pending, r.getStoredState());
    // Sending and every reply happened at time 0, so 101 > 100 times it out.
    t.now = 101;
    EXPECT_TRUE (r.hasTimedOut());
}

TEST (SysExRequest, InFlightReadsPendingAndRepliesAreCopiedOut)
{
    SysExRequest r (msg ("F0 00 5E 2A 10 08 1C F7"));
    // While in flight, getState reports pending whatever is stored; getStoredState shows the
    // stored value.
    r.setState (SysExRequestState::complete);
    r.setInFlight (true);
    EXPECT_EQ (SysExRequestState::pending, r.getState());
    EXPECT_EQ (SysExRequestState::complete, r.getStoredState());
    r.setInFlight (false);
    EXPECT_EQ (SysExRequestState::complete, r.getState());

    // Never sent and without a clock, the request still completes on its first reply and refuses
    // the second.
    SysExRequest two (3000u);
    two.setExpectedReplies (1);
    EXPECT_TRUE (two.addReply (msg ("F0 01 F7")));
    EXPECT_FALSE (two.addReply (msg ("F0 02 F7")));
    juce::MidiMessage out = msg ("F0 7E F7");
    // An index past the stored replies fails and leaves out as it was.
    EXPECT_FALSE (two.getReply (out, 1));
    EXPECT_EQ ("F0 7E F7", hex (out));
    EXPECT_TRUE (two.getReply (out, 0));
    EXPECT_EQ ("F0 01 F7", hex (out));
    juce::MidiMessage byIndex;
    EXPECT_FALSE (two.getReply (1, byIndex)); // index first: the same look-up
    EXPECT_TRUE (two.getReply (0, byIndex));
    EXPECT_EQ ("F0 01 F7", hex (byIndex));

    juce::MemoryBlock block ("\x55", 1);
    SysExRequest none (3000u);
    // A request with no replies appends nothing; otherwise each reply's raw bytes follow the
    // block's existing content.
    none.appendRepliesTo (block);
    EXPECT_EQ (1u, block.getSize());
    two.appendRepliesTo (block);
    EXPECT_EQ ("55 F0 01 F7", hex (static_cast<const uint8_t*> (block.getData()), (int) block.getSize()));
    two.clearReplies();
    EXPECT_EQ (0u, two.getReplyCount());
}

TEST (SysExRequest, ResetKeepsMessageAndReplies)
{
    FakeClock t;
    SysExRequest r (msg ("F0 00 5E 2A 10 08 1C F7"));
    r.setClock (t.clock());
    t.now = 77;
    r.markSent();
    r.setExpectedReplies (0);
    r.setUserFlags (true);
    r.handlingFlags = 9;
    r.addReply (reply);
    r.setState (SysExRequestState::timedOut);
    // reset restores one expected reply, not written, cleared flags, the given time-out and
    // pending, but keeps the message and the stored replies.
    r.reset (500);
    EXPECT_EQ (1, r.getExpectedReplies());
    EXPECT_EQ (0u, r.getSentAt());
    EXPECT_FALSE (r.wasWritten());
    EXPECT_FALSE (r.getUserFlag());
    EXPECT_EQ (0u, r.handlingFlags);
    EXPECT_EQ (500u, r.getTimeout());
    EXPECT_EQ (SysExRequestState::pending, r.getState());
    EXPECT_EQ (1u, r.getReplyCount());
    EXPECT_EQ ("F0 00 5E 2A 10 08 1C F7", hex (r.message));
}

TEST (SysExRequest, RearmedForAnotherAttemptExpectsTheAnswerItWasBuiltFor)
{
    FakeClock t;
    SysExRequest r (msg ("F0 00 5E 2A 05 1C 02 39 F7"));
    r.setClock (t.clock());
    r.setTimeout (500);
    r.setExpectedReplies (3);
    r.setUserFlags (true);
    r.handlingFlags = 9;

    // A first attempt that brought one message, the count changed meanwhile, then quiet.
    t.now = 10;
    r.markSent();
    r.addReply (reply);
    r.setExpectedReplies (40);
    // 600 - 10 = 590 ms with no further reply exceeds the 500 ms time-out.
    t.now = 600;
    ASSERT_TRUE (r.hasTimedOut());

    // rearm clears the replies, the written mark and the last activity, and sets the expected
    // count. It keeps the time-out, user flag, handling flags and message.
    r.rearm (3);
    EXPECT_EQ (3, r.getExpectedReplies());
    EXPECT_EQ (0u, r.getReplyCount());
    EXPECT_FALSE (r.wasWritten());
    EXPECT_EQ (0u, r.getLastActivity());
    EXPECT_EQ (SysExRequestState::pending, r.getState());
    EXPECT_EQ (500u, r.getTimeout());
    EXPECT_TRUE (r.getUserFlag());
    EXPECT_EQ (9u, r.handlingFlags);
    EXPECT_EQ ("F0 00 5E 2A 05 1C 02 39 F7", hex (r.message));

    // The second attempt completes with the whole answer, not with its first message.
    r.markSent();
    // With the count back at 3 and the replies cleared, only the third reply completes the
    // request.
    EXPECT_FALSE (r.addReply (reply));
    EXPECT_FALSE (r.addReply (reply));
    EXPECT_TRUE (r.addReply (reply));
    EXPECT_EQ (SysExRequestState::complete, r.getState());
}
