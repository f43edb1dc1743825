#pragma once
// Tooltips for the program's windows, with the framework's tooltip window alive only while
// the pointer is over one of them. For as long as that window exists, it and the desktop's
// global mouse watch each ask the display server where the pointer is about ten times a
// second: most of what the program cost idle with the pointer elsewhere.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace dexlin
{
class HoverTooltips : private juce::MouseListener, private juce::AsyncUpdater
{
public:
    HoverTooltips() = default;
    ~HoverTooltips() override;

    /** The pointer entering this window or anything in it brings the tooltips up. */
    void watch (juce::Component& topLevelWindow);

    /** True while the framework's tooltip window exists: from the pointer entering a
        watched window until it has left every window of the program. */
    bool isShowingTips() const noexcept { return window != nullptr; }

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void handleAsyncUpdate() override;

    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    std::unique_ptr<juce::TooltipWindow> window;

    JUCE_DECLARE_NON_COPYABLE (HoverTooltips)
};
} // namespace dexlin
