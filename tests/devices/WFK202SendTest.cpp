// The WFK-202 end to end below the window: a dump file through the real paced sender and
// communication thread to the simulated controller, which answers nothing, at the model's
// buffer delay; and a dump the controller sends of its own accord, with other MIDI events
// mixed in, captured whole and in order by the communication object.
#include "comm/runtime/CommRig.h"
#include "support/DeviceTestSupport.h"
#include "support/PlanSending.h"
#include "support/SyxFixtures.h"

#include <devices/WFK202Device.h>
#include <simulator/WFK202Profile.h>

#include <gtest/gtest.h>

namespace dexlin::test
{
namespace
{
using namespace fixture;

TEST (WFK202Send, ADumpGoesOutUnansweredOneMessagePerBufferDelay)
{
    CommRig rig (Transport::midi, WFK202Device::originalModelId);
    sim::WFK202Profile controller (WFK202Device::originalModelId);
    controller.attach (rig.core);

    WFK202Device device;
    device.createDialogs (fragmentSkin());
    auto host = std::make_shared<ScriptedHost>();
    host->script = [&] (juce::Component& content, ScriptedHost&) {
        device.buttonClicked (dynamic_cast<juce::Button*> (childNamed (content, "btnSend")));
    };
    device.setModalHost (host);
    device.setDeviceInfo (WFK202Device::originalModelId, FirmwareVersionReply(), StatusQueryReply());

    Bytes file;
    for (int i = 0; i < 5; ++i)
        append (file, frame (WFK202Device::originalModelId, 0x75, pattern ((size_t) (30 + 11 * i), (uint32_t) i, 128)));
    juce::String error;
    ASSERT_EQ (device.identifyFile (block (file), error), (int) FileKind::SystemBackup);
    TransmitPlan plan;
    ASSERT_TRUE (device.prepareTransmit ("dump.syx", block (file), plan));

    // What the main dialog does on Begin: a device with an input port, a plan that waits
    // for nothing, the interval of the model's buffer delay.
    ASSERT_TRUE (rig.connect());
    auto& sender = rig.comm->sender;
    ASSERT_TRUE (loadPlanAsOnBegin (sender, device, plan, WFK202Device::originalModelId));
    rig.comm->setSniffing (true);
    const auto startedAt = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (sender.start (WFK202Device::originalBufferDelayMs));
    ASSERT_TRUE (pumpUntil ([&] { return sender.getState() == MultiMsgState::finished; }, 20000));
    ASSERT_TRUE (rig.core.waitForReceived (5, 60000));
    pumpFor (100);

    const auto received = rig.core.getReceived();
    const auto expected = framesIn (file);
    ASSERT_EQ (received.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (received[i].bytes, expected[i]) << i;
    // One message per tick of the buffer delay, held against the start: on a loaded
    // machine the first message may arrive late and the next on its own tick, closer to
    // the first than a whole delay, but none arrives before its tick.
    const auto delay = (juce::uint32) WFK202Device::originalBufferDelayMs;
    for (size_t i = 1; i < received.size(); ++i)
        EXPECT_GE (received[i].atMs - startedAt, (juce::uint32) i * delay * 9 / 10) << i;
    EXPECT_EQ (rig.comm->getSniffByteCount(), 0); // nothing came back
    rig.comm->setSniffing (false);
}

TEST (WFK202Send, ADumpFromTheControllerIsCapturedWholeAndInOrder)
{
    CommRig rig (Transport::midi, WFK202Device::mk3ModelId);
    sim::WFK202Profile controller (WFK202Device::mk3ModelId, [&rig] (const sim::Frame& f) {
        rig.backend->deliver (rig.inputText, juce::MidiMessage (f.data(), (int) f.size()));
    });
    controller.attach (rig.core);
    ASSERT_TRUE (rig.connect());

    const auto dump = sim::WFK202Profile::makeDump (WFK202Device::mk3ModelId, 20, 3, true);
    const auto bytes = sim::WFK202Profile::joined (dump);
    rig.comm->setSniffing (true);
    controller.startDump (dump);
    // The count grows while the dump plays, read from this thread as the panel reads it.
    int lastSeen = 0;
    ASSERT_TRUE (pumpUntil ([&] {
        const auto count = rig.comm->getSniffByteCount();
        EXPECT_GE (count, lastSeen);
        lastSeen = count;
        return count == (int) bytes.size();
    }, 10000));
    ASSERT_TRUE (controller.waitUntilDumpSent (60000));
    rig.comm->setSniffing (false);

    juce::MidiBuffer captured;
    ASSERT_TRUE (rig.comm->takeSniffBuffer (captured));
    EXPECT_EQ (captured.getNumEvents(), (int) dump.size());
    Bytes joined;
    for (const auto m : captured)
        joined.insert (joined.end(), m.data, m.data + m.numBytes);
    EXPECT_EQ (joined, bytes);
    EXPECT_EQ (controller.sentBytes(), bytes);
    EXPECT_EQ (controller.sentCount(), dump.size());
    EXPECT_EQ (rig.core.getReceivedCount(), 0u); // the program sent nothing meanwhile

    // Taken means emptied.
    juce::MidiBuffer again;
    rig.comm->takeSniffBuffer (again);
    EXPECT_EQ (again.getNumEvents(), 0);
}
} // namespace
} // namespace dexlin::test
