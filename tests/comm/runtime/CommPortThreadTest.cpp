#include <comm/runtime/CommPortThread.h>
#include <simulator/PseudoTerminal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace dexlin;
using Bytes = std::vector<juce::uint8>;

namespace
{
struct Collector : juce::MidiInputCallback
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
    {
        std::lock_guard<std::mutex> g (lock);
        messages.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
        changed.notify_all();
    }

    // Waits until a message equal to `last` has arrived (bounded only against a hang);
    // returns all so far.
    std::vector<Bytes> waitFor (const Bytes& last, int timeoutMs = 60000)
    {
        std::unique_lock<std::mutex> l (lock);
        changed.wait_for (l, std::chrono::milliseconds (timeoutMs), [&] {
            return ! messages.empty() && messages.back() == last;
        });
        return messages;
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<Bytes> messages;
};

Bytes sysex (juce::uint8 first, size_t size)
{
    Bytes b (size, 0x11);
    b.front() = first;
    b.back() = 0xF7;
    return b;
}

struct Running
{
    Running() : thread (collector, juce::String (pty.getSlavePath())) {}
    ~Running() { thread.stopThread (2000); }

    sim::PseudoTerminal pty;
    Collector collector;
    CommPortThread thread;
};
} // namespace

TEST (CommPortThread, AssemblesMessagesFromTheByteStream)
{
    const Bytes sentinel { 0xF0, 0x7E, 0x55, 0xF7 };
    Bytes long5000 = sysex (0xF0, 5000);

    struct Case
    {
        const char* what;
        std::vector<Bytes> reads; // written with a pause between, so they arrive as separate reads
        std::vector<Bytes> expected;
    } cases[] = {
        { "split over two reads",
          { { 0xF0, 0x00, 0x5E, 0x2A }, { 0x10, 0x08, 0x7F, 0xF7 } },
          { { 0xF0, 0x00, 0x5E, 0x2A, 0x10, 0x08, 0x7F, 0xF7 } } },
        { "real-time byte kept inside", { { 0xF0, 0x01, 0xF8, 0x02, 0xF7 } }, { { 0xF0, 0x01, 0xF8, 0x02, 0xF7 } } },
        { "second F0 restarts", { { 0xF0, 0x01, 0x02, 0xF0, 0x03, 0xF7 } }, { { 0xF0, 0x03, 0xF7 } } },
        { "data while idle dropped", { { 0x01, 0x02, 0xF7 } }, { { 0xF7 } } },
        { "two in one read", { { 0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7 } }, { { 0xF0, 0x01, 0xF7 }, { 0xF0, 0x02, 0xF7 } } },
        { "cut at 4096", { long5000 }, { Bytes (long5000.begin(), long5000.begin() + 4096) } },
        { "a channel message ends what came before",
          { { 0xF0, 0x00, 0x5E, 0x2A, 0x10, 0xB0, 0x07, 0x64, 0xFE, 0xF7 } },
          { { 0xF7 } } },
        { "a system common message too", { { 0xF0, 0x01, 0xF3, 0x02, 0xF7, 0xF0, 0x03, 0xF7 } }, { { 0xF7 }, { 0xF0, 0x03, 0xF7 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Running r;
        ASSERT_TRUE (r.pty.isOpen());
        r.thread.startThread();

        for (const auto& chunk : c.reads)
        {
            ASSERT_TRUE (r.pty.write (chunk));
            std::this_thread::sleep_for (std::chrono::milliseconds (60));
        }
        ASSERT_TRUE (r.pty.write (sentinel));

        auto expected = c.expected;
        expected.push_back (sentinel);
        EXPECT_EQ (r.collector.waitFor (sentinel), expected);
    }
}

// What the line carries besides the maker's SysEx (channel messages, realtime bytes, another
// maker's SysEx) is no sign of an answer on its way: it never counts as line activity.
TEST (CommPortThread, OnlyTheMakersSysExCountsAsLineActivity)
{
    Running r;
    r.thread.startThread();
    const Bytes chatter[] = { { 0xB0, 0x07, 0x64 }, { 0xFE, 0xFE, 0xF8, 0xF8, 0xFE }, { 0xC0, 0x05, 0xF8, 0xF8 },
                              { 0xF0, 0x7E, 0x01, 0xF8, 0x02, 0xF7 } };
    for (const auto& bytes : chatter)
    {
        ASSERT_TRUE (r.pty.write (bytes));
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
    }
    const Bytes otherMaker { 0xF0, 0x7E, 0x55, 0xF7 };
    ASSERT_TRUE (r.pty.write (otherMaker));
    r.collector.waitFor (otherMaker);
    EXPECT_EQ (r.thread.getLineActivity(), 0u);

    const Bytes makers { 0xF0, 0x00, 0x5E, 0x2A, 0x11, 0x08, 0x7F, 0xF7 };
    ASSERT_TRUE (r.pty.write (makers));
    r.collector.waitFor (makers);
    EXPECT_GT (r.thread.getLineActivity(), 0u);
}

TEST (CommPortThread, WritesQueuedMessagesWholeAndInOrder)
{
    Running r;
    // A message with bytes after an inner F7, and one larger than any buffer on the way.
    const Bytes a { 0xF0, 0x01, 0xF7, 0x02, 0x03, 0xF7 };
    const Bytes b { 0xF0, 0x00, 0x5E, 0x2A, 0x11, 0x08, 0x7F, 0xF7 };
    Bytes big = sysex (0xF0, 5000);

    r.thread.queueOutgoing (a.data(), a.size());
    r.thread.queueOutgoing (b.data(), b.size());
    const auto m = juce::MidiMessage::createSysExMessage (big.data() + 1, (int) big.size() - 2);
    r.thread.queueOutgoing (&m);
    r.thread.queueOutgoing (nullptr);
    r.thread.startThread();

    Bytes expected = a;
    expected.insert (expected.end(), b.begin(), b.end());
    expected.insert (expected.end(), big.begin(), big.end());

    EXPECT_EQ (r.pty.readExactly (expected.size(), 60000), expected);
    EXPECT_TRUE (r.pty.read (200).empty()); // nothing twice

    // Queued while running: goes out too.
    r.thread.queueOutgoing (b.data(), b.size());
    EXPECT_EQ (r.pty.readExactly (b.size(), 60000), b);
}

TEST (CommPortThread, AnUnopenablePortEndsTheThreadAtOnce)
{
    Collector collector;
    CommPortThread thread (collector, "/nonexistent/dexlin-tty");
    thread.startThread();
    EXPECT_TRUE (thread.waitForThreadToExit (60000));
    EXPECT_FALSE (thread.hasOpened());

    // A stop that waited out its time would take all 20 s; a loaded machine takes far less.
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (thread.stopThread (20000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 10000u);
}

TEST (CommPortThread, AHungUpLineEndsTheThread)
{
    Running r;
    r.thread.startThread();
    while (! r.thread.hasOpened() && r.thread.isThreadRunning())
        juce::Thread::sleep (5);
    r.pty.close();
    EXPECT_TRUE (r.thread.waitForThreadToExit (60000));
}

// A line as slow as 9600 baud: the far end takes 96 bytes every 100 ms. With the
// terminal's buffer full, a queue of long messages would take many seconds to drain;
// a stop must still end the thread by itself, within the owner's wait (a second; the test
// allows a loaded sanitizer build ten, far below the half minute the queue would take).
TEST (CommPortThread, StopsWithinItsWaitInTheMiddleOfASlowWrite)
{
    Running r;
    std::atomic<bool> reading { true };
    std::atomic<size_t> received { 0 };
    std::thread slowReader ([&] {
        while (reading)
        {
            received += r.pty.read (0, 96).size();
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
    });

    const auto message = sysex (0xF0, 4096);
    for (int i = 0; i < 8; ++i)
        r.thread.queueOutgoing (message.data(), message.size());
    r.thread.startThread();

    std::this_thread::sleep_for (std::chrono::milliseconds (600));
    const auto start = juce::Time::getMillisecondCounter();
    const bool ended = r.thread.stopThread (10000);
    const auto took = juce::Time::getMillisecondCounter() - start;
    reading = false;
    slowReader.join();

    EXPECT_TRUE (ended);
    EXPECT_LT (took, 10000u);
    EXPECT_LT (received.load(), 8u * 4096u); // it really was in the middle of writing
}
