#if defined(__linux__) || defined(__FreeBSD__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include <app/WindowEvents.h>

#include <juce_gui_basics/juce_gui_basics.h>
#if JUCE_LINUX || JUCE_BSD
 // The loop's handler for a descriptor, as hosts that drive the loop themselves call it.
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace dexlin
{
#if JUCE_LINUX || JUCE_BSD
bool dispatchQueuedWindowEvents()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    auto* x = juce::X11Symbols::getInstance();

    int fd = -1;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (x->xEventsQueued (display, QueuedAlready) <= 0)
            return false;
        fd = x->xConnectionNumber (display);
    }

    // The loop's own handler for the connection, run as the loop runs it when the socket
    // has data: it takes every queued event. Posted rather than called, so that what the
    // events start (a close question, say) runs from the loop and not inside the caller.
    juce::MessageManager::callAsync ([fd] { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd); });
    return true;
}
#else
bool dispatchQueuedWindowEvents()
{
    return false;
}
#endif
} // namespace dexlin
