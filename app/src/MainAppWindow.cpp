/*
 * Builds the main window. makeDeviceFamilies makes one device object per family, handing all but
 * the utility device a factory for its backup dialog. The window lets each device create its
 * dialogs with the skin, then gives every device to a DexlinDialog that becomes the window's owned
 * content. Placement comes from the dialog's stored state, or centring when none is stored. On
 * destruction the content is cleared before the devices are destroyed, newest first.
 */
#include <app/MainAppWindow.h>

#include <app/AppInfo.h>
#include <devices/HalvexIIDevice.h>
#include <devices/HalvexIIIDevice.h>
#include <devices/KT4Device.h>
#include <devices/PL6Device.h>
#include <devices/RVDevice.h>
#include <devices/UtilityDevice.h>
#include <devices/WFK202Device.h>
#include <panels/HalvexIIBackupDialog.h>
#include <panels/HalvexIIIBackupDialog.h>
#include <panels/KT4BackupDialog.h>
#include <panels/PL6BackupDialog.h>
#include <panels/RVBackupDialog.h>
#include <panels/WFK202BackupDialog.h>
#include <widgets/Alerts.h>

namespace dexlin
{
namespace
{
/** A family whose backup dialog comes from the panels layer, handed in here. */
template <typename Device, typename Factory>
std::unique_ptr<dxDevice> withBackupDialog (Factory factory)
{
    auto device = std::make_unique<Device>();
    device->setBackupDialogFactory (std::move (factory));
    return device;
}
} // namespace

std::vector<std::unique_ptr<dxDevice>> makeDeviceFamilies (MidiProcessing* communication)
{
    std::vector<std::unique_ptr<dxDevice>> families;
    families.push_back (withBackupDialog<HalvexIIDevice> (createHalvexIIBackupDialog));
    families.push_back (withBackupDialog<HalvexIIIDevice> (createHalvexIIIBackupDialog));
    families.push_back (withBackupDialog<RV2Device> (createRV2BackupDialog));
    families.push_back (withBackupDialog<RV7Device> (createRV7BackupDialog));
    families.push_back (withBackupDialog<PL6Device> (createPL6BackupDialog));
    families.push_back (withBackupDialog<KT4Device> (createKT4BackupDialog));
    // This factory alone captures the MIDI processing pointer, passing it on to the dialog it
    // makes.
    families.push_back (withBackupDialog<WFK202Device> (
        [communication] (SkinManager& skin) { return createWFK202BackupDialog (skin, communication); }));
    families.push_back (std::make_unique<UtilityDevice>());
    return families;
}

MainAppWindow::MainAppWindow (MidiProcessing* midiProcessing, SkinManager* skin)
    : juce::DocumentWindow (AppInfo::applicationName, juce::Colour (AppInfo::windowBackground),
                            juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (false);
    setTitleBarHeight (AppInfo::titleBarHeight);
    resized();

    devices = makeDeviceFamilies (midiProcessing);
    // Without a skin no device dialogs are made, yet every device is still added to the main
    // dialog.
    if (skin != nullptr)
        for (auto& d : devices)
            d->createDialogs (*skin);

    dialog = new DexlinDialog (midiProcessing, skin);
    for (auto& d : devices)
        dialog->addDevice (d.get());

    const auto& state = dialog->getStoredWindowState();
    if (state.isNotEmpty())
        restoreWindowStateFromString (state);
    // Passing true makes the window resize to fit its content whenever the content changes size.
    setContentOwned (dialog, true);
    // An empty stored state means no earlier placement, so the window is centred at its current
    // size instead.
    if (state.isEmpty())
        centreWithSize (getWidth(), getHeight());

    if (auto* box = dialog->getHideLegacyBox())
        box->setVisible (true);

    setBackgroundColour (juce::Colour (AppInfo::windowBackground));
    setVisible (true);
    // Where it was last, or centred: also when the window manager maps it elsewhere first.
    keepPlaced (*this);
}

MainAppWindow::~MainAppWindow()
{
    // The dialog goes first: it closes its panels and saves the settings; then the
    // devices it borrowed, last made first.
    clearContentComponent();
    // clearContentComponent deleted the dialog the window owned, so the pointer is cleared rather
    // than left dangling.
    dialog = nullptr;
    // Popping from the back destroys the devices in reverse order of creation, the utility device
    // first.
    while (! devices.empty())
        devices.pop_back();
}

void MainAppWindow::closeButtonPressed()
{
    // Quitting goes through the application's systemRequestedQuit rather than closing the window
    // here; with no application instance nothing happens.
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}
} // namespace dexlin
