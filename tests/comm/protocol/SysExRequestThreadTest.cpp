// The owner's thread and the communication thread on one request at the same time.
#include <comm/protocol/SysExRequest.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace dexlin;

TEST (SysExRequestThreads, RepliesTimeOutsAndPollingRace)
{
    for (int round = 0; round < 50; ++round)
    {
        SysExRequest r (1u); // so short that the time-out and the last reply race
        const uint8_t bytes[] = { 0xF0, 0x00, 0x5E, 0x2A, 0x10, 0x64, 0x08, 0x00, 0x1A, 0xF7 };
        const juce::MidiMessage reply (bytes, (int) sizeof (bytes), 0.0);
        r.setExpectedReplies (20);
        r.setInFlight (true);
        r.markSent();

        std::atomic<bool> completed { false };
        std::thread comm ([&] {
            for (int i = 0; i < 20; ++i)
                if (r.addReply (reply))
                    completed = true;
            r.setInFlight (false);
        });
        std::thread checker ([&] {
            for (int i = 0; i < 200; ++i)
                r.hasTimedOut();
        });
        // The owner polls as the main dialog does.
        juce::MemoryBlock block;
        while (r.getState() == SysExRequestState::pending)
        {
            (void) r.getReplyCount();
            (void) r.getExpectedReplies();
        }
        comm.join();
        checker.join();
        r.appendRepliesTo (block);
        EXPECT_EQ (20u * sizeof (bytes), block.getSize());
        // Whatever won the race, the stored outcome agrees with what addReply answered.
        const auto state = r.getState();
        if (completed)
            EXPECT_EQ (SysExRequestState::complete, state);
        else
            EXPECT_EQ (SysExRequestState::timedOut, state);
    }
}
