// A bare X server without a window manager lacks the window-manager atoms that the
// framework looks up only if they exist; a window property set with such a missing atom
// fails with BadAtom. Creating them before the framework connects lets windows open.
#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
// Kept for the whole run (see below); held here so that it stays reachable.
Display* atomConnection = nullptr;

const bool atomsReady = [] {
    const char* names[] = { "KWM_WIN_DECORATION", "WM_CHANGE_STATE", "WM_DELETE_WINDOW", "WM_PROTOCOLS", "WM_STATE",
                            "WM_TAKE_FOCUS", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_MOTIF_WM_HINTS",
                            "_NET_FRAME_EXTENTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_PING", "_NET_WM_STATE",
                            "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE",
                            "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WORKAREA", "_WIN_HINTS" };

    auto* display = XOpenDisplay (std::getenv ("DISPLAY"));
    if (display == nullptr)
        return false;

    atomConnection = display;
    for (auto* name : names)
        XInternAtom (display, name, False);

    // The connection stays open: a server that resets when its last client leaves would
    // drop the atoms with it.
    XFlush (display);
    return true;
}();
} // namespace
