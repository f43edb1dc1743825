#pragma once
// A small real window manager on the test display, as a user's desktop has one: started
// before the framework first talks to the X server, ended by the destructor. Also the
// few X requests the tests need to treat the real program as a user would: find its
// windows by title, read where they are, and ask them to close.
#include <juce_graphics/juce_graphics.h>

#include <sys/types.h>

namespace dexlin::test
{
class WindowManager
{
public:
    /** Starts the window manager unless one already runs on the display. */
    WindowManager();
    ~WindowManager();

    bool isRunning() const noexcept { return running; }

private:
    pid_t pid = -1;
    bool running = false;
};

/** The X window of a mapped top-level window with this title; 0 when there is none. */
unsigned long findWindow (const juce::String& title);
/** Where the window's contents are on the screen (x, y, width, height). */
juce::Rectangle<int> windowArea (unsigned long window);
/** The colour on the screen at that point, as 0xRRGGBB on a 24-bit display (what a user sees
    there); all ones when it cannot be read. */
juce::uint32 screenPixel (int x, int y);
/** Sends the window the window manager's close request (what its close button does). */
void requestClose (unsigned long window);
/** Sends the window a key going down or up (an X key symbol, such as a Ctrl key), as the
    keyboard would while the window has the focus. */
void sendKey (unsigned long window, unsigned long keySymbol, bool down);
/** Whether the window manager stacks `upper` above `lower` (both top-level windows it
    manages, as findWindow gives them); false when either is not managed. */
bool isStackedAbove (unsigned long upper, unsigned long lower);
/** Waits up to the time-out for a mapped window of that title. */
unsigned long waitForWindow (const juce::String& title, int timeoutMs = 10000);
} // namespace dexlin::test
