// The send path end to end: the paced sender and the request queue on the message
// thread, the real communication thread, and the simulated device behind virtual MIDI
// or a pseudo-terminal.
#include "comm/runtime/CommRig.h"
#include "comm/transfer/RecordingDialog.h"

#include <comm/transfer/ComponentComm.h>
#include <comm/runtime/SysExMultiMsgTimer.h>

#include <gtest/gtest.h>

namespace dexlin
{
namespace
{
using namespace dexlin::test;

constexpr uint8_t model = 0x11;
constexpr int messageCount = 200;
constexpr int generous = 60000; // CI machines may be slow and busy; nothing below waits this long when it works

/** A generated .syx file: `count` data frames with the given function ids, written to and
    read back from a file as the program would. */
juce::MemoryBlock generatedFile (const juce::File& folder, int count, std::function<uint8_t (int)> functionOf)
{
    std::vector<uint8_t> blob;
    for (int i = 0; i < count; ++i)
        append (blob, frameBytes (model, functionOf (i), { (uint8_t) (i & 0x7F), (uint8_t) (i >> 7), 0x55, 0x2A }));
    const auto file = folder.getChildFile ("generated.syx");
    EXPECT_TRUE (file.replaceWithData (blob.data(), blob.size()));
    juce::MemoryBlock read;
    EXPECT_TRUE (file.loadFileAsData (read));
    return read;
}

/** The frames a blob holds, cut at the model's header, for comparison with what the device saw. */
std::vector<sim::Frame> framesOf (const juce::MemoryBlock& blob)
{
    SysExMessageList list;
    list.load (blob.getData(), blob.getSize(), model);
    std::vector<sim::Frame> frames;
    for (juce::MemoryBlock m; list.next (m);)
        frames.push_back (bytesOf (m));
    return frames;
}

std::vector<sim::Frame> bytesReceived (const sim::DeviceCore& core)
{
    std::vector<sim::Frame> frames;
    for (const auto& f : core.getReceived())
        frames.push_back (f.bytes);
    return frames;
}

struct SendPathTest : ::testing::TestWithParam<Transport>
{
    SendPathTest() : rig (GetParam(), model), sender (rig.comm->sender) {}

    void SetUp() override
    {
        ASSERT_TRUE (rig.connect());
    }

    void TearDown() override
    {
        // The request in flight stays with the stopped thread; the sender, which goes with
        // the communication object, frees it.
        sender.cancel();
        rig.comm->stopProcessingThread();
    }

    bool start (const juce::MemoryBlock& blob, int intervalMs)
    {
        return sender.loadMessages (blob.getData(), blob.getSize(), model) && sender.start (intervalMs);
    }

    bool waitForEnd()
    {
        return pumpUntil ([this] { return sender.getState() != MultiMsgState::running; }, generous);
    }

    CommRig rig;
    SysExMultiMsgTimer& sender; // the one the communication object holds
};

TEST_P (SendPathTest, WholeFileArrivesOnceInOrder)
{
    const auto file = generatedFile (rig.folder, messageCount, [] (int) { return (uint8_t) 0x78; });
    ASSERT_TRUE (start (file, 1));
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (sender.getState(), MultiMsgState::finished);
    EXPECT_DOUBLE_EQ (sender.progress, SysExMultiMsgTimer::finishedProgress);
    EXPECT_EQ (sender.getSentCount(), messageCount);
    pumpFor (50);
    EXPECT_EQ (bytesReceived (rig.core), framesOf (file));
}

TEST_P (SendPathTest, DeviceErrorEndsTheTransferAtThatMessage)
{
    constexpr size_t k = 40;
    rig.core.setRule ([] (size_t index, const sim::Frame&) {
        sim::DeviceCore::Action a;
        if (index == k - 1)
            a.resultCode = 5;
        return a;
    });
    ASSERT_TRUE (start (generatedFile (rig.folder, messageCount, [] (int) { return (uint8_t) 0x78; }), 1));
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (sender.getState(), MultiMsgState::deviceError);
    EXPECT_EQ (sender.getErrorCode(), 5u);
    pumpFor (100);
    EXPECT_EQ (rig.core.getReceivedCount(), k);
}

TEST_P (SendPathTest, SilenceTimesOutAfterThatFunctionsTimeout)
{
    // Timed on a held clock: the function's 200 ms pass when the test moves the line's time,
    // however late a loaded machine lets the device read or the test look.
    HeldClock time;
    CommRig timed (GetParam(), model, time.clock());
    ASSERT_TRUE (timed.connect());
    auto& timedSender = timed.comm->sender;
    constexpr size_t k = 30;
    timed.core.setRule ([] (size_t index, const sim::Frame&) {
        sim::DeviceCore::Action a;
        a.silent = index == k - 1;
        return a;
    });
    timedSender.setDefaultTimeout (20000);
    timedSender.addTimeout (0x79, 200);
    // Message k carries function 0x79, the others 0x78.
    const auto file = generatedFile (timed.folder, messageCount, [] (int i) { return (uint8_t) (i == (int) k - 1 ? 0x79 : 0x78); });
    ASSERT_TRUE (timedSender.loadMessages (file.getData(), file.getSize(), model) && timedSender.start (1));
    ASSERT_TRUE (pumpUntil ([&] { return timed.core.getReceivedCount() >= k; }));
    timed.waitOutTheWire();
    ASSERT_TRUE (time.seenByTheLine()); // its writing is stamped

    time.advance (199);
    ASSERT_TRUE (time.seenByTheLine());
    EXPECT_EQ (timedSender.getState(), MultiMsgState::running) << "ended before the function's time-out";
    time.advance (2);
    ASSERT_TRUE (pumpUntil ([&] { return timedSender.getState() != MultiMsgState::running; }))
        << "the function's own time-out, not the default";
    EXPECT_EQ (timedSender.getState(), MultiMsgState::timedOut);
    EXPECT_EQ (timed.core.getReceivedCount(), k);
    timedSender.cancel();
    timed.comm->stopProcessingThread();
}

TEST_P (SendPathTest, DeviceVanishingMidTransferStopsIt)
{
    constexpr size_t k = 25;
    rig.core.setRule ([] (size_t index, const sim::Frame&) {
        sim::DeviceCore::Action a;
        a.silent = index >= k - 1; // the device is gone from here on
        return a;
    });
    ASSERT_TRUE (start (generatedFile (rig.folder, messageCount, [] (int) { return (uint8_t) 0x78; }), 1));
    ASSERT_TRUE (pumpUntil ([&] { return rig.core.getReceivedCount() >= k; }, generous));
    rig.unplug();
    ASSERT_TRUE (waitForEnd());
    const auto end = sender.getState();
    EXPECT_TRUE (end == MultiMsgState::timedOut || end == MultiMsgState::outputLost) << (int) end;
    EXPECT_EQ (rig.core.getReceivedCount(), k);
}

TEST_P (SendPathTest, CancelStopsAfterTheMessageInFlight)
{
    constexpr size_t k = 20;
    ASSERT_TRUE (start (generatedFile (rig.folder, messageCount, [] (int) { return (uint8_t) 0x78; }), 1));
    ASSERT_TRUE (pumpUntil ([&] { return rig.core.getReceivedCount() >= k; }, generous));
    ASSERT_TRUE (sender.cancel());
    const auto atCancel = rig.core.getReceivedCount();
    EXPECT_EQ (sender.getState(), MultiMsgState::cancelled);
    pumpFor (300);
    EXPECT_LE (rig.core.getReceivedCount(), atCancel + 1) << "at most the request already queued goes out";
    EXPECT_LT (rig.core.getReceivedCount(), (size_t) messageCount);
    EXPECT_EQ (sender.getState(), MultiMsgState::cancelled);

    // The same file can be sent again at once; the leftover is freed once it is finished.
    sender.clearEndState();
    rig.core.clearReceived();
    const auto file = generatedFile (rig.folder, 10, [] (int) { return (uint8_t) 0x78; });
    ASSERT_TRUE (start (file, 1));
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (sender.getState(), MultiMsgState::finished);
    EXPECT_EQ (sender.getRetiredCount(), 0u);
    pumpFor (50);
    EXPECT_EQ (bytesReceived (rig.core), framesOf (file));
}

TEST_P (SendPathTest, NoReplyModeKeepsTheInterval)
{
    constexpr int count = 25;
    rig.core.setSilent (true); // nothing is waited for
    sender.setNoReplyMode (true);
    const auto file = generatedFile (rig.folder, count, [] (int) { return (uint8_t) 0x78; });
    ASSERT_TRUE (start (file, 20));
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (sender.getState(), MultiMsgState::finished);
    ASSERT_TRUE (rig.core.waitForReceived ((size_t) count, generous));
    const auto received = rig.core.getReceived();
    EXPECT_EQ (bytesReceived (rig.core), framesOf (file));
    // One message per tick of 20 ms. Arrival times are the device's reading, which may
    // lag and then take two messages at once; a lag only makes an arrival later, so
    // message i must arrive no earlier than i ticks after the first (less the first
    // one's own lag), whatever the pairs in between look like.
    const auto span = received.back().atMs - received.front().atMs;
    EXPECT_GE (span, (juce::uint32) (20 * (count - 1) - 20));
    constexpr int firstLagMs = 60;
    for (size_t i = 1; i < received.size(); ++i)
        EXPECT_GE ((int) (received[i].atMs - received.front().atMs), 20 * (int) i - firstLagMs) << "message " << i;
}

TEST_P (SendPathTest, FirstMessageDelaysTheFile)
{
    constexpr int count = 10;
    const auto first = frameOf (model, 0x3E, { 0x01 });
    sender.setFirstMessage (&first, true, 500);
    const auto file = generatedFile (rig.folder, count, [] (int) { return (uint8_t) 0x78; });
    ASSERT_TRUE (start (file, 1));
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (sender.getState(), MultiMsgState::finished);
    EXPECT_EQ (sender.getSentCount(), count + 1);
    pumpFor (50);

    const auto received = rig.core.getReceived();
    ASSERT_EQ (received.size(), (size_t) count + 1);
    EXPECT_EQ (received.front().bytes, bytesOf (block (std::vector<uint8_t> (first.getRawData(), first.getRawData() + first.getRawDataSize()))));
    // Without the delay the file follows at the next 1 ms tick; the stamps are the device's
    // reading, and a loaded machine may let it read the first message late.
    EXPECT_GE (received[1].atMs - received[0].atMs, 250u) << "the file waits for the first tick of the delay";
    auto rest = bytesReceived (rig.core);
    rest.erase (rest.begin());
    EXPECT_EQ (rest, framesOf (file));
}

TEST_P (SendPathTest, RequestQueueRoundTrip)
{
    rig.core.setFirmwareVersion (2, 7);
    rig.core.setStatus ({ 1, 0, 12, 0, 0 });
    rig.core.setRule ([] (size_t, const sim::Frame& f) {
        sim::DeviceCore::Action a;
        a.silent = f.size() > 5 && f[5] == 0x3F; // this one never gets an answer
        return a;
    });
    const ScopedModelId selected (model);
    RecordingDialog dialog (rig.comm.get());
    dialog.onOther = [&] (SysExRequest* r) { dialog.calls.push_back (ComponentComm::isSuccessResult (r) ? "success" : "failure"); };
    dialog.sendFirmwareVersionQuery();
    dialog.sendRequest (frameOf (model, 0x3F, { 1 }));
    dialog.sendStatusQuery();
    dialog.sendRequest (msg ("F0 00 5E 2A F7"));
    dialog.sendRequest (frameOf (model, 0x3E, { 1 }));

    ASSERT_TRUE (pumpUntil ([&] {
        dialog.processQueue();
        return dialog.getQueuedCount() == 0;
    }, generous));
    const std::vector<juce::String> expected { "version 2.07 model 11 ok 1", "status cabs 12 ok 1", "other 3E", "success" };
    EXPECT_EQ (dialog.calls, expected);
}

INSTANTIATE_TEST_SUITE_P (Transports, SendPathTest, ::testing::Values (Transport::midi, Transport::serialLine),
                          [] (const auto& info) { return std::string (transportName (info.param)); });
} // namespace
} // namespace dexlin
