#pragma once
// Writes a top-level window, title bar and content, to a PNG file.
#include <juce_gui_basics/juce_gui_basics.h>

namespace dexlin::test
{
inline juce::Image snapshotOf (juce::Component& window)
{
    return window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
}

inline bool writeSnapshot (juce::Component& window, const juce::File& png)
{
    const auto image = snapshotOf (window);
    png.getParentDirectory().createDirectory();
    png.deleteFile();
    juce::FileOutputStream out (png);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace dexlin::test
