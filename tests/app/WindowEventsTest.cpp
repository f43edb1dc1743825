// A close request that the display connection read while waiting for a reply reaches the
// window: the event loop wakes only when the connection's socket has data, and such an
// event has already left the socket.
#include <app/WindowEvents.h>

#include "AppTestSupport.h"
#include "ConnectionQueue.h"
#include "support/ui/WindowManager.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
class CountingWindow : public juce::DocumentWindow
{
public:
    CountingWindow() : juce::DocumentWindow ("queued-events-probe", juce::Colours::darkgrey, allButtons, true)
    {
        setUsingNativeTitleBar (true);
        centreWithSize (300, 200);
        setVisible (true);
    }
    void closeButtonPressed() override { ++closeRequests; }
    int closeRequests = 0;
};
} // namespace

TEST (WindowEvents, ACloseRequestReadWhileWaitingForAReplyStillReachesTheWindow)
{
    CountingWindow window;
    const auto id = waitForWindow ("queued-events-probe");
    ASSERT_NE (id, 0u);

    requestClose (id); // from another connection, as the window manager sends it
    readIntoTheConnectionsQueue();
    ASSERT_GT (queuedWindowEvents(), 0) << "the close request should wait in the connection's queue";

    EXPECT_TRUE (dispatchQueuedWindowEvents());
    EXPECT_TRUE (pumpUntil ([&] { return window.closeRequests > 0; }, 5000));
    EXPECT_EQ (window.closeRequests, 1);
    // What came in meanwhile (the window manager's own events, read into the queue by the
    // handlers' round trips on a loaded machine) waits there too, and goes the same way.
    EXPECT_TRUE (pumpUntil ([] { return queuedWindowEvents() == 0 || ! dispatchQueuedWindowEvents(); }, 5000));
    EXPECT_EQ (queuedWindowEvents(), 0);
}
