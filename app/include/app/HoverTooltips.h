#pragma once
// Tooltips for the program's windows, with the framework's tooltip window alive only while
// it has something to do: from the pointer moving over one of them until the pointer has
// rested long enough for a tip to come, and for as long as a tip shows. For as long as
// that window exists it asks the display server where the pointer is about eight times a
// second: most of what the program cost idle with the pointer elsewhere, and with the
// pointer resting over it where no tip is to show.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace dexlin
{
class HoverTooltips : private juce::MouseListener, private juce::AsyncUpdater, private juce::Timer
{
public:
    HoverTooltips() = default;
    ~HoverTooltips() override;

    /** The pointer entering this window or anything in it brings the tooltips up. */
    void watch (juce::Component& topLevelWindow);

    /** True while the framework's tooltip window exists: from the pointer moving over a
        watched window until it has rested there without a tip showing for `settleMs`, or
        has left every window of the program. */
    bool isShowingTips() const noexcept { return window != nullptr; }

    /** True from the pointer entering a watched window until it has left every window of
        the program. */
    bool isPointerOverTheProgram() const noexcept { return listening; }

    /** How long the pointer rests before a tooltip window that shows no tip goes: past the
        framework's delay before a tip appears (700 ms) and two of its looks (123 ms each). */
    static constexpr int settleMs = 1500;

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    /** Something happened under the pointer: the tooltip window looks again until it settles. */
    void pointerActive();

    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    std::unique_ptr<juce::TooltipWindow> window;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE (HoverTooltips)
};
} // namespace dexlin
