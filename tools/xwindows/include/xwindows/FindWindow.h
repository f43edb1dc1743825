#pragma once
// Finding a window on an X display by its title, for the tools and tests that look at
// the real program's windows.
#include <X11/Xlib.h>

namespace dexlin::xwindows
{
/** The first mapped window at or below `from` whose title (WM_NAME, read as it is
    stored, UTF-8 included) is exactly `title`; 0 when there is none. Windows that go
    while the tree is walked give X errors: the caller's error handler must not end the
    program on them. */
Window findByTitle (Display* display, Window from, const char* title);
} // namespace dexlin::xwindows
