#include <devices/ModalHost.h>

#include <widgets/Alerts.h>

namespace dexlin
{
int FrameworkModalHost::run (juce::Component& content, const juce::String& title,
                             juce::DialogWindow::LaunchOptions& options)
{
    options.dialogTitle = title;
    options.content.setNonOwned (&content);
    // Without a component of its own the dialog opens centred on the main window, not on
    // whatever window the framework finds active (or the screen) at that moment.
    auto* const centreAround = options.componentToCentreAround;
    if (centreAround == nullptr)
        options.componentToCentreAround = findMainWindow();
    auto* window = options.launchAsync();
    options.componentToCentreAround = centreAround;
    keepPlaced (*window);
    const auto result = window->runModalLoop();
    // The window is gone; the content stays the device's.
    options.content.setNonOwned (nullptr);
    return result;
}

void FrameworkModalHost::close (juce::Component& content, int result)
{
    if (auto* window = content.findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}
} // namespace dexlin
