#include <app/HoverTooltips.h>

namespace dexlin
{
HoverTooltips::~HoverTooltips()
{
    stopTimer();
    cancelPendingUpdate();
    for (auto& w : watched)
        if (w != nullptr)
            w->removeMouseListener (this);
    if (listening)
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void HoverTooltips::watch (juce::Component& topLevelWindow)
{
    watched.emplace_back (&topLevelWindow);
    topLevelWindow.addMouseListener (this, true);
}

// Listening to the whole desktop while the pointer is over the program sees it move in and
// leave any window of the program, dialogs and message boxes included. (The framework's
// text editors keep the desktop's own mouse watch running anyway, so this costs nothing.)
void HoverTooltips::pointerActive()
{
    if (! listening)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (this);
        listening = true;
    }
    if (window == nullptr)
        window = std::make_unique<juce::TooltipWindow>();
    startTimer (settleMs);
}

void HoverTooltips::mouseEnter (const juce::MouseEvent&) { pointerActive(); }
void HoverTooltips::mouseMove (const juce::MouseEvent&) { pointerActive(); }
void HoverTooltips::mouseDown (const juce::MouseEvent&) { pointerActive(); }
void HoverTooltips::mouseUp (const juce::MouseEvent&) { pointerActive(); }
void HoverTooltips::mouseDrag (const juce::MouseEvent&) { pointerActive(); }
void HoverTooltips::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) { pointerActive(); }

// Leaving one component is entering the next, or leaving the program; which of them it was
// is known only once the exit has been handled.
void HoverTooltips::mouseExit (const juce::MouseEvent&)
{
    if (listening)
        triggerAsyncUpdate();
}

void HoverTooltips::handleAsyncUpdate()
{
    if (! listening || juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() != nullptr)
        return;
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    listening = false;
    stopTimer();
    window.reset();
}

// The pointer has rested: where no tip is, none will come until it moves again (or
// something under it changes, which the framework tells as a move), so the window's looks
// are needless until then. A tip that shows stays, and so does the window that hides it;
// so does one for a tip still to come (on a busy machine the window may show it late).
void HoverTooltips::timerCallback()
{
    stopTimer();
    if (window == nullptr || window->isVisible())
        return;
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    if (under == nullptr || window->getTipFor (*under).isEmpty())
        window.reset();
}
} // namespace dexlin
