/*
 * Walks the window tree depth first, testing each window's raw WM_NAME bytes before its children,
 * which are visited in XQueryTree's bottom-to-top order, so a matching window wins over its
 * descendants.
 */
#include <xwindows/FindWindow.h>

#include <X11/Xatom.h>

#include <cstring>

namespace dexlin::xwindows
{
Window findByTitle (Display* d, Window w, const char* title)
{
    // The title as the window carries it (WM_NAME may be a UTF-8 string, which
    // XFetchName does not read).
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so at most 1024 bytes are read.
    if (XGetWindowProperty (d, w, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &count, &after, &data)
            == Success
        && data != nullptr)
    {
        // Checking the length first keeps memcmp within the bytes returned.
        const bool same = format == 8 && std::strlen (title) == count && std::memcmp (data, title, count) == 0;
        XFree (data);
        XWindowAttributes a;
        // A matching window that is not viewable still has its children searched.
        if (same && XGetWindowAttributes (d, w, &a) && a.map_state == IsViewable)
            return w;
    }

    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree (d, w, &root, &parent, &children, &n))
    {
        for (unsigned int i = 0; i < n && found == 0; ++i)
            found = findByTitle (d, children[i], title);
        if (children != nullptr)
            XFree (children);
    }
    return found;
}
} // namespace dexlin::xwindows
