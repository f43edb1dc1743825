// A warp of the pointer is not enough: the framework does not turn it into mouse events.
#include "PointerMotion.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace dexlin::test
{
bool movePointerTo (int x, int y)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    const bool ok = XTestQueryExtension (display, &event, &error, &major, &minor)
                    && XTestFakeMotionEvent (display, -1, x, y, 0) != 0;
    XSync (display, False);
    XCloseDisplay (display);
    return ok;
}

bool clickAt (int x, int y)
{
    if (! movePointerTo (x, y))
        return false;
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    const bool ok = XTestFakeButtonEvent (display, 1, True, CurrentTime) != 0
                    && XTestFakeButtonEvent (display, 1, False, CurrentTime) != 0;
    XSync (display, False);
    XCloseDisplay (display);
    return ok;
}
} // namespace dexlin::test
