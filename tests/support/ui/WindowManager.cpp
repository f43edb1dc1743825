#include "WindowManager.h"

#include "support/Waits.h"

#include <xwindows/FindWindow.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace dexlin::test
{
namespace
{
// Windows of other clients come and go while the tests walk the window tree; a request
// about one that just went is answered with an error, which must not end the test.
int ignoreErrors (Display*, XErrorEvent*) { return 0; }

struct Connection
{
    Display* d = (XSetErrorHandler (ignoreErrors), XOpenDisplay (nullptr));
    ~Connection()
    {
        if (d != nullptr)
            XCloseDisplay (d);
    }
};

bool windowManagerPresent (Display* d)
{
    const Atom check = XInternAtom (d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;

    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const bool present = XGetWindowProperty (d, DefaultRootWindow (d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                             &count, &after, &data)
                             == Success
                         && count == 1;
    if (data != nullptr)
        XFree (data);
    return present;
}
} // namespace

WindowManager::WindowManager()
{
    Connection c;
    if (c.d == nullptr)
        return;
    if (windowManagerPresent (c.d))
    {
        running = true;
        return;
    }

    char program[] = "openbox";
    char option[] = "--sm-disable";
    char* argv[] = { program, option, nullptr };
    if (posix_spawnp (&pid, program, nullptr, nullptr, argv, environ) != 0)
    {
        pid = -1;
        return;
    }

    for (int i = 0; i < 500 && ! running; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        running = windowManagerPresent (c.d);
    }
}

WindowManager::~WindowManager()
{
    if (pid > 0)
    {
        ::kill (pid, SIGTERM);
        int status = 0;
        waitpid (pid, &status, 0);
    }
}

unsigned long findWindow (const juce::String& title)
{
    Connection c;
    return c.d != nullptr ? xwindows::findByTitle (c.d, DefaultRootWindow (c.d), title.toRawUTF8()) : 0;
}

unsigned long waitForWindow (const juce::String& title, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) generousLimitMs (timeoutMs);
    for (;;)
    {
        if (auto w = findWindow (title))
            return w;
        if (juce::Time::getMillisecondCounter() > end)
            return 0;
        juce::Thread::sleep (20);
    }
}

juce::Rectangle<int> windowArea (unsigned long window)
{
    Connection c;
    if (c.d == nullptr)
        return {};
    XWindowAttributes a;
    if (! XGetWindowAttributes (c.d, window, &a))
        return {};
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates (c.d, window, DefaultRootWindow (c.d), 0, 0, &x, &y, &child);
    return { x, y, a.width, a.height };
}

void requestClose (unsigned long window)
{
    Connection c;
    if (c.d == nullptr)
        return;
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom (c.d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long) XInternAtom (c.d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent (c.d, window, False, NoEventMask, &e);
    XFlush (c.d);
}

void sendKey (unsigned long window, unsigned long keySymbol, bool down)
{
    Connection c;
    if (c.d == nullptr)
        return;
    XEvent e {};
    e.xkey.type = down ? KeyPress : KeyRelease;
    e.xkey.display = c.d;
    e.xkey.window = window;
    e.xkey.root = DefaultRootWindow (c.d);
    e.xkey.time = CurrentTime;
    e.xkey.keycode = XKeysymToKeycode (c.d, (KeySym) keySymbol);
    e.xkey.same_screen = True;
    // No event mask: the event goes to the client that made the window, whatever it selected.
    XSendEvent (c.d, window, False, NoEventMask, &e);
    XFlush (c.d);
}
} // namespace dexlin::test
