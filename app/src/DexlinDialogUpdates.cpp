// The main dialog's side of the software update: the start-up check, the check by hand
// with its dialog, and the end of the installer download.
#include <app/AppInfo.h>
#include <app/DexlinDialog.h>
#include <app/Launcher.h>
#include <update/SiteOrigin.h>
#include <widgets/Alerts.h>

namespace dexlin
{
namespace
{
constexpr int versionMajor = 3, versionMinor = 0, versionRevision = 16;
constexpr juce::uint32 updateWindowBackground = 0xffd3d3d3;
} // namespace

void DexlinDialog::closeWindowShowing (juce::Component* content)
{
    if (content == nullptr)
        return;
    if (auto* window = content->findParentComponentOfClass<juce::DialogWindow>())
    {
        // The window does not own the updater: take it out before the window goes.
        window->setContentNonOwned (nullptr, false);
        window->exitModalState (0);
        window->setVisible (false);
    }
}

void DexlinDialog::startUpdateCheckThread()
{
    if (updateCheckThread != nullptr)
        return;
    updateCheckThread = std::make_unique<TVXAutoUpdateThread>();
    updateCheckThread->startCheck (getUserSettings(), versionMajor, versionMinor, versionRevision, 0, 0, 0, {});
}

void DexlinDialog::pollUpdateCheckThread()
{
    int result = 0;
    if (updateCheckThread == nullptr || ! updateCheckThread->getResult (result))
        return;

    // Done before any dialog: the tick keeps firing inside the dialog's modal loop.
    updateCheckThread.reset();
    if (result == 1)
        runSoftwareUpdateCheck();
}

void DexlinDialog::runSoftwareUpdateCheck()
{
    // The last check's window, if still open, goes before its content does.
    if (softwareUpdater != nullptr)
        closeWindowShowing (softwareUpdater.get());

    softwareUpdater = std::make_unique<TVXAutoUpdate> (skin, versionMajor, versionMinor, versionRevision,
                                                       getUserSettings(), juce::String());
    softwareUpdater->addChangeListener (this);

    const auto result = softwareUpdater->checkForUpdate ({});
    if (result == 1)
    {
        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = "Dexlin Update";
        options.content.setNonOwned (softwareUpdater.get());
        options.componentToCentreAround = this;
        options.dialogBackgroundColour = juce::Colour (updateWindowBackground);
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = false;
        options.launchAsync();

        if (! softwareUpdater->startInstallerDownload (softwareUpdater->getFeedInfo(), softwareUpdater->getKeyText()))
            closeWindowShowing (softwareUpdater.get());
    }
    else if (result == 3)
    {
        showAlert (AlertBox::information (AppInfo::productName,
                                          juce::String ("The available update must be installed manually.\n\n"
                                                        "Please contact the support team at ")
                                              + supportAddress + " to download the latest version.",
                                          true));
    }
    else if (result == 0)
    {
        showAlert (AlertBox::information ("Software Update", "No update available.", true));
    }
}

void DexlinDialog::onInstallerDownloadFinished()
{
    if (softwareUpdater == nullptr)
        return;

    switch (softwareUpdater->getDownloadResult())
    {
        case 1:
            if (auto* thread = softwareUpdater->getDownloadThread())
            {
                // Started only after a complete download, written whole under its own name.
                const auto installer = thread->getTargetFile();
                if (installer.existsAsFile())
                {
                    launch (installer.getFullPathName());
                    if (auto* app = juce::JUCEApplicationBase::getInstance())
                        app->systemRequestedQuit();
                }
            }
            break;
        case 2:
            showAlert (AlertBox::warning (AppInfo::productName, "Update canceled."));
            break;
        case 3:
            showAlert (AlertBox::warning (AppInfo::productName, "Download error."));
            break;
        default:
            break;
    }
}
} // namespace dexlin
