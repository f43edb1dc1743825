#include <devices/ModalHost.h>

namespace dexlin
{
int FrameworkModalHost::run (juce::Component& content, const juce::String& title,
                             juce::DialogWindow::LaunchOptions& options)
{
    options.dialogTitle = title;
    options.content.setNonOwned (&content);
    const auto result = options.runModal();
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
