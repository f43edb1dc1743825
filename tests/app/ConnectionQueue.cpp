// Reaches the program's X11 display through JUCE's window system, under its lock, to sync with the
// server or count queued events.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ConnectionQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace dexlin::test
{
void readIntoTheConnectionsQueue()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // False keeps every event read during the sync in the queue.
    juce::X11Symbols::getInstance()->xSync (display, False);
}

int queuedWindowEvents()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // QueuedAlready counts without reading or flushing.
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
}
} // namespace dexlin::test
