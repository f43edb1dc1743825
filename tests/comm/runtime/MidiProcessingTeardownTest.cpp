#include "comm/runtime/CommRig.h"

using namespace dexlin;
using namespace dexlin::test;

// Deleting the communication object while a request is in flight and the serial port is
// still writing a long message into a slow line: the threads end within their waits,
// nothing is force-killed, and the requests (which the object never owns) stay usable.
TEST (CommunicationTeardown, DeletingWithARequestInFlightAndTheSerialPortWriting)
{
    CommRig rig (Transport::serialLine, 0x11, {}, true);
    ASSERT_TRUE (rig.connect());
    rig.serialDevice->setReading (false); // the line backs up

    std::vector<std::unique_ptr<SysExRequest>> requests;
    for (int i = 0; i < 8; ++i)
    {
        requests.push_back (rig.request (0x7A, sim::Frame (4000, (std::uint8_t) i)));
        rig.comm->enqueueRequest (requests.back().get());
    }
    pumpFor (300);
    rig.serialDevice->setReading (true); // now it drains at 960 bytes/s
    pumpFor (300);

    const auto start = juce::Time::getMillisecondCounter();
    rig.comm.reset();
    // Far below the half minute the backed-up line would take to drain, with room for a
    // loaded sanitizer build.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 15000u);

    // The one in flight was never released; the rest were never taken.
    EXPECT_EQ (requests[0]->getStoredState(), SysExRequestState::pending);
    for (auto& r : requests)
        EXPECT_TRUE (r->isInFlight());
    requests.clear();
}
