#include "WindowManager.h"

#include "support/Waits.h"

#include <xwindows/FindWindow.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

    // An openbox that still finds another manager's selection on the display gives up at
    // once; it is started again until it stays (given up only against a hang).
    char program[] = "openbox";
    char option[] = "--sm-disable";
    char* argv[] = { program, option, nullptr };
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) untilHangMs (5000);
    while (! running && juce::Time::getMillisecondCounter() < end)
    {
        if (pid <= 0 && posix_spawnp (&pid, program, nullptr, nullptr, argv, environ) != 0)
        {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        running = windowManagerPresent (c.d);
        int status = 0;
        if (! running && waitpid (pid, &status, WNOHANG) == pid)
            pid = -1;
    }
}

WindowManager::~WindowManager()
{
    if (pid <= 0)
        return;
    ::kill (pid, SIGTERM);
    int status = 0;
    waitpid (pid, &status, 0);

    // The server forgets the manager only once it has read the closed connection, which
    // on a busy machine can come after the next test process has looked. That process
    // would then take the stale manager for a running one and start none: its windows
    // get no frames and no close requests, and the server, reset when the last client
    // leaves, starts it without the window-manager atoms the framework looks up once.
    // So this process ends only once the server has let the manager go.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) untilHangMs (2000);
    for (;;)
    {
        {
            Connection c;
            if (c.d == nullptr || ! windowManagerPresent (c.d))
                return;
        }
        if (juce::Time::getMillisecondCounter() > end)
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

unsigned long findWindow (const juce::String& title)
{
    Connection c;
    return c.d != nullptr ? xwindows::findByTitle (c.d, DefaultRootWindow (c.d), title.toRawUTF8()) : 0;
}

unsigned long waitForWindow (const juce::String& title, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) untilHangMs (timeoutMs);
    for (;;)
    {
        if (auto w = findWindow (title))
            return w;
        if (juce::Time::getMillisecondCounter() > end)
            return 0;
        juce::Thread::sleep (20);
    }
}

bool isStackedAbove (unsigned long upper, unsigned long lower)
{
    Connection c;
    if (c.d == nullptr)
        return false;
    const Atom stacking = XInternAtom (c.d, "_NET_CLIENT_LIST_STACKING", True);
    if (stacking == None)
        return false;
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (c.d, DefaultRootWindow (c.d), stacking, 0, 4096, False, XA_WINDOW, &type, &format, &count,
                            &after, &data)
            != Success
        || data == nullptr)
        return false;
    // Bottom to top.
    int upperAt = -1, lowerAt = -1;
    const auto* windows = reinterpret_cast<const Window*> (data);
    for (unsigned long i = 0; i < count; ++i)
    {
        if (windows[i] == upper)
            upperAt = (int) i;
        if (windows[i] == lower)
            lowerAt = (int) i;
    }
    XFree (data);
    return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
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

juce::uint32 screenPixel (int x, int y)
{
    Connection c;
    if (c.d == nullptr)
        return 0xffffffff;
    XImage* image = XGetImage (c.d, DefaultRootWindow (c.d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0xffffffff;
    const auto pixel = (juce::uint32) XGetPixel (image, 0, 0) & 0xffffff;
    XDestroyImage (image);
    return pixel;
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
