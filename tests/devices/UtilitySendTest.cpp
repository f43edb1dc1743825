// A utility-device send end to end: the device's plan through the real paced sender and
// communication thread, over a pseudo-terminal opened as a serial port, into the
// simulated device in sink mode.
#include "comm/runtime/CommRig.h"
#include "support/PlanSending.h"
#include "support/SyxFixtures.h"

#include <devices/UtilityDevice.h>
#include <simulator/DeviceProfile.h>

#include <gtest/gtest.h>

namespace dexlin::test
{
namespace
{
using namespace fixture;

/** A serial line to the simulated utility device, which answers nothing. */
struct UtilityLine
{
    UtilityLine() { profile.attach (rig.core, *sim::findFamily ("utility")); }

    CommRig rig { Transport::serialLine, 0xFF };
    sim::DeviceProfile profile;
};

TEST (UtilitySend, FileGoesOutUnchangedSpacedByTheBufferDelay)
{
    UtilityLine line;
    auto& rig = line.rig;

    // Bytes ahead of the first maker header (a foreign SysEx message among them), then
    // messages of three models with bytes between them that travel with the one before.
    const Bytes prefix { 0x12, 0x34, 0xF0, 0x41, 0x10, 0x42, 0xF7, 0x55 };
    const Bytes messages = cat ({ frame (0x10, 0x77, { 1, 2, 3, 4, 5 }), { 0x01, 0x02, 0xF7 }, frame (0x03, 0x46, { 9 }),
                                  frame (0x08, 0x7F, pattern (300, 3, 128)), frame (0x11, 0x78, { 7 }) });
    const auto file = cat ({ prefix, messages });

    UtilityDevice device;
    juce::String error;
    ASSERT_EQ (device.identifyFile (block (file), error), (int) FileKind::None);
    TransmitPlan plan;
    ASSERT_TRUE (device.prepareTransmit ("any.syx", block (file), plan));

    // What the main dialog does on Begin for a device without an input port.
    ASSERT_TRUE (pumpUntil ([&] { return rig.isListed(); }));
    ASSERT_TRUE (rig.comm->openOutputByName (rig.outputText));
    ASSERT_TRUE (rig.comm->startCommunication (device.needsInputPort(), device.needsOutputPort()));
    auto& sender = rig.comm->sender;
    ASSERT_TRUE (loadPlanAsOnBegin (sender, device, plan, 254));

    constexpr int delayMs = 120;
    const auto startedAt = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (sender.start (delayMs));
    ASSERT_TRUE (pumpUntil ([&] { return sender.getState() == MultiMsgState::finished; }, 30000));
    ASSERT_TRUE (rig.core.waitForReceived (4, 60000));
    ASSERT_TRUE (pumpUntil ([&] { return rig.serialDevice->getRawBytes().size() >= messages.size(); }, 5000));
    rig.comm->stopProcessingThread();

    // On the line: everything after the prefix, byte for byte, nothing more.
    EXPECT_EQ (rig.serialDevice->getRawBytes(), messages);

    // At the device: the four frames, unchanged, none of them answered (stray bytes
    // between frames are the line's business, checked above).
    auto received = rig.core.getReceived();
    received.erase (std::remove_if (received.begin(), received.end(), [] (auto& r) { return r.bytes.front() != 0xF0; }),
                    received.end());
    ASSERT_EQ (received.size(), 4u);
    const auto expected = framesIn (messages); // the first one with the bytes after it
    EXPECT_EQ (received[0].bytes, frame (0x10, 0x77, { 1, 2, 3, 4, 5 }));
    EXPECT_EQ (received[1].bytes, expected[1]);
    EXPECT_EQ (received[2].bytes, expected[2]);
    EXPECT_EQ (received[3].bytes, expected[3]);

    // One message per tick of the buffer delay. A busy device end may read two frames
    // at once, so arrivals are held against the start, not against each other: a
    // message can arrive late, never before its tick.
    for (size_t i = 1; i < received.size(); ++i)
        EXPECT_GE (received[i].atMs - startedAt, (juce::uint32) (i * delayMs * 9 / 10)) << i;

    juce::String text;
    EXPECT_FALSE (device.getTransferCompleteText (text));
}

TEST (UtilitySend, FileWithoutTheMakersHeaderSendsNothing)
{
    UtilityLine line;
    auto& rig = line.rig;

    const Bytes file = cat ({ { 0x01, 0x02 }, { 0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7 }, { 0xF0, 0x00, 0x5E, 0x2B, 0x10, 0x77, 0xF7 } });
    UtilityDevice device;
    TransmitPlan plan;
    ASSERT_TRUE (device.prepareTransmit ("foreign.syx", block (file), plan));

    ASSERT_TRUE (pumpUntil ([&] { return rig.isListed(); }));
    ASSERT_TRUE (rig.comm->openOutputByName (rig.outputText));
    ASSERT_TRUE (rig.comm->startCommunication (false, true));
    auto& sender = rig.comm->sender;
    sender.setNoReplyMode (true);
    ASSERT_TRUE (sender.loadMessages (plan.data.getData(), plan.data.getSize(), 254));
    ASSERT_TRUE (sender.start (50));
    ASSERT_TRUE (pumpUntil ([&] { return sender.getState() == MultiMsgState::finished; }, 10000));
    pumpFor (300);
    rig.comm->stopProcessingThread();

    EXPECT_TRUE (rig.serialDevice->getRawBytes().empty());
    EXPECT_EQ (rig.core.getReceivedCount(), 0u);
}
} // namespace
} // namespace dexlin::test
