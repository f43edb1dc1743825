#include <app/MainAppWindow.h>

#include <app/AppInfo.h>

namespace dexlin
{
MainAppWindow::MainAppWindow (MidiProcessing* midiProcessing, SkinManager* skin)
    : juce::DocumentWindow (AppInfo::applicationName, juce::Colour (AppInfo::windowBackground),
                            juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (false);
    setTitleBarHeight (AppInfo::titleBarHeight);
    resized();

    dialog = new DexlinDialog (midiProcessing, skin);

    const auto& state = dialog->getStoredWindowState();
    if (state.isNotEmpty())
        restoreWindowStateFromString (state);

    setContentOwned (dialog, true);
    if (state.isEmpty())
        centreWithSize (getWidth(), getHeight());

    if (auto* box = dialog->getHideLegacyBox())
        box->setVisible (true);

    setBackgroundColour (juce::Colour (AppInfo::windowBackground));
    setVisible (true);
}

MainAppWindow::~MainAppWindow()
{
    // The dialog goes first: it closes its panels and saves the settings.
    clearContentComponent();
}

void MainAppWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}
} // namespace dexlin
