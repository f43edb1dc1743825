#include <app/HoverTooltips.h>

namespace dexlin
{
HoverTooltips::~HoverTooltips()
{
    cancelPendingUpdate();
    for (auto& w : watched)
        if (w != nullptr)
            w->removeMouseListener (this);
    if (window != nullptr)
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void HoverTooltips::watch (juce::Component& topLevelWindow)
{
    watched.emplace_back (&topLevelWindow);
    topLevelWindow.addMouseListener (this, true);
}

// While the tips are up, the desktop's mouse watch runs for the tooltip window anyway, so
// listening there too costs nothing and sees the pointer leave any window of the program,
// dialogs and message boxes included.
void HoverTooltips::mouseEnter (const juce::MouseEvent&)
{
    if (window != nullptr)
        return;
    window = std::make_unique<juce::TooltipWindow>();
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

void HoverTooltips::mouseMove (const juce::MouseEvent& e)
{
    mouseEnter (e);
}

// Leaving one component is entering the next, or leaving the program; which of them it was
// is known only once the exit has been handled.
void HoverTooltips::mouseExit (const juce::MouseEvent&)
{
    if (window != nullptr)
        triggerAsyncUpdate();
}

void HoverTooltips::handleAsyncUpdate()
{
    if (window == nullptr || juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() != nullptr)
        return;
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    window.reset();
}
} // namespace dexlin
