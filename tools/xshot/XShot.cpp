// dexlin_xshot <out.png> [window title]
// Writes the whole X screen, or the frame of the first mapped window whose title is the
// given one (window-manager decorations included), to a PNG file. Exit code 2 when no
// such window is mapped. Reads the display from DISPLAY, as every X client does.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <juce_graphics/juce_graphics.h>
#include <xwindows/FindWindow.h>

#include <cstdio>

namespace
{
/** The window-manager frame around a client: its ancestor just below the root. */
Window frameOf (Display* d, Window w)
{
    for (;;)
    {
        Window root, parent, *children = nullptr;
        unsigned int n = 0;
        if (! XQueryTree (d, w, &root, &parent, &children, &n))
            return w;
        if (children != nullptr)
            XFree (children);
        if (parent == root || parent == 0)
            return w;
        w = parent;
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: dexlin_xshot out.png [window title]\n");
        return 1;
    }

    // A window may go while the tree is walked: its errors are not fatal here.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    Display* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return 1;

    const Window rootWindow = DefaultRootWindow (d);
    Window target = rootWindow;
    if (argc > 2)
    {
        target = dexlin::xwindows::findByTitle (d, rootWindow, argv[2]);
        if (target == 0)
            return 2;
        target = frameOf (d, target);
    }

    XWindowAttributes a;
    XGetWindowAttributes (d, target, &a);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates (d, target, rootWindow, 0, 0, &x, &y, &child);

    XImage* img = XGetImage (d, rootWindow, x, y, (unsigned) a.width, (unsigned) a.height, AllPlanes, ZPixmap);
    if (img == nullptr)
        return 1;

    juce::Image out (juce::Image::RGB, a.width, a.height, false);
    for (int py = 0; py < a.height; ++py)
        for (int px = 0; px < a.width; ++px)
        {
            const auto p = XGetPixel (img, px, py);
            out.setPixelAt (px, py, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                  (juce::uint8) (p & 0xff)));
        }
    XDestroyImage (img);
    XCloseDisplay (d);

    juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (out, stream) ? 0 : 1;
}
