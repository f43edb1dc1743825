// The main dialog's side of the software update: the start-up check, the check by hand
// with its dialog, and the end of the installer download.
#include <app/AppInfo.h>
#include <app/DexlinDialog.h>
#include <app/Launcher.h>
#include <DexlinResources.h>
#include <comm/syx/CommonUtils.h>
#include <comm/syx/ModelRules.h>
#include <panels/dxFirmwarePanel.h>
#include <update/SiteOrigin.h>
#include <update/UpdateWindow.h>
#include <widgets/Alerts.h>
#include "DexlinDialogShared.h"

namespace dexlin
{
namespace
{
constexpr int versionMajor = 3, versionMinor = 0, versionRevision = 16;

/** Shows an update window without blocking. */
void launchUpdateWindow (const juce::String& title, juce::Component& content, juce::Component* centreAround)
{
    juce::DialogWindow::LaunchOptions options;
    setUpdateWindowOptions (options, title, content, centreAround);
    options.launchAsync();
}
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
    // Its news waits, as the check by hand does, until the box that ends a firmware's wait
    // or a quit's has been shown.
    if (updateCheckThread == nullptr || isStandingBy() || ! updateCheckThread->getResult (result))
        return;

    // Done before any dialog: the tick keeps firing inside the dialog's modal loop.
    updateCheckThread.reset();
    if (result == 1)
        runSoftwareUpdateCheck (false);
}

void DexlinDialog::runSoftwareUpdateCheck (bool byHand)
{
    // A check still waiting for the site is not started twice. Nor is the updater replaced
    // while its check's offer, folder choice or boxes are open in a modal loop further down
    // this call stack (the tick keeps firing there): it would be deleted under them.
    if (softwareUpdater != nullptr && (softwareUpdater->isCheckPending() || softwareCheckUnderWay))
        return;

    // Nor while its installer downloads: its window shows the download, and the updater
    // runs it. That window, brought to the front, is the answer to the check.
    if (softwareUpdater != nullptr && softwareUpdater->isInstallerDownloadUnderWay())
    {
        if (auto* window = softwareUpdater->findParentComponentOfClass<juce::DialogWindow>())
            window->toFront (true);
        return;
    }

    // The last check's window, if still open, goes before its content does.
    if (softwareUpdater != nullptr)
        closeWindowShowing (softwareUpdater.get());

    softwareUpdater = std::make_unique<TVXAutoUpdate> (skin, versionMajor, versionMinor, versionRevision,
                                                       getUserSettings(), juce::String());
    softwareUpdater->addChangeListener (this);

    // The window stays responsive while the site is asked; the updater is the dialog's, so
    // its answer never reaches a dialog that is gone.
    softwareCheckUnderWay = true;
    softwareUpdater->startUpdateCheck ({}, [self = juce::Component::SafePointer<DexlinDialog> (this), byHand] (UpdateCheckResult result) {
        // The offer's modal loop has run by now; the window may have closed meanwhile.
        if (self == nullptr)
            return;
        self->showSoftwareUpdateResult (result, byHand);
        if (self != nullptr)
            self->softwareCheckUnderWay = false;
    });
}

void DexlinDialog::showSoftwareUpdateResult (UpdateCheckResult result, bool byHand)
{
    if (result == 1)
    {
        launchUpdateWindow ("Dexlin Update", *softwareUpdater, this);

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
    else if (result == 0 && byHand)
    {
        // "No update available." only for a feed that was read: a failure is not news.
        if (softwareUpdater->wasFeedRead())
            showAlert (AlertBox::information ("Software Update", "No update available.", true));
        else
            showAlert (AlertBox::warning ("Software Update", "Could not check for updates. Please check your "
                                                             "internet connection and try again."));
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
                // The program quits for the installer only once the installer was opened.
                const auto installer = thread->getTargetFile();
                if (installer.existsAsFile() && launch (installer.getFullPathName()))
                {
                    if (auto* app = juce::JUCEApplicationBase::getInstance())
                        app->systemRequestedQuit();
                }
                else
                {
                    showAlert (AlertBox::warning (AppInfo::productName,
                                                  "The update was saved as\n" + installer.getFullPathName()
                                                      + "\nbut could not be opened. Please open it from there to "
                                                        "install the update."));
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

//==============================================================================
// Firmware notices.
void DexlinDialog::checkFirmwareUpdate()
{
    // The last check's final-version dialog may still be open in a modal loop further
    // down this call stack: its updater is not replaced under it. The tick tries again.
    if (firmwareUpdater != nullptr && firmwareUpdater->getInfoView() != nullptr
        && firmwareUpdater->getInfoView()->isShowing())
        return;
    // Nor while it downloads a firmware (its window shows the download): the check of a
    // connection made meanwhile waits for the download's end.
    if (firmwareUpdater != nullptr && firmwareDownloading)
        return;

    // Marked before anything is fetched or shown: the tick keeps firing meanwhile.
    firmwareCheckDone = true;

    auto installedText = versionText;
    if (installedText.isEmpty())
    {
        juce::String modelName;
        formatFirmwareVersion (firmwareReply, modelName, installedText);
    }

    if (firmwareUpdater != nullptr)
        closeWindowShowing (firmwareUpdater.get());
    firmwareUpdater = std::make_unique<TVXFirmwareUpdate> (skin, firmwareReply.modelId, firmwareReply.major,
                                                           firmwareReply.minor, installedText, getUserSettings(),
                                                           juce::String());
    firmwareUpdater->addChangeListener (this);

    // The site is asked off the message thread; a connection that ends first drops the
    // check (resetConnectionState), and the updater is the dialog's, so the result never
    // reaches a dialog that is gone.
    firmwareUpdater->startFirmwareCheck (&feedEntry, [this] (UpdateCheckResult result) {
        applyFirmwareCheckResult (result);
    });
}

void DexlinDialog::applyFirmwareCheckResult (UpdateCheckResult result)
{
    firmwareUpdater->getAvailableVersion (feedVersionText, feedMajor, feedMinor);
    if (firmwareOfferForced && result == 0 && feedEntry.modelId != 0)
        result = 1;

    juce::String availableText, readyText;
    if (result == 1)
    {
        const auto index = findSkipFirmwareEntry (firmwareReply.modelId);
        const bool skipped = index >= 0
                             && (skipList[index].major > feedMajor
                                 || (skipList[index].major == feedMajor && skipList[index].minor >= feedMinor));
        if (! skipped)
        {
            availableText = "A new firmware update is available.\nClick here for more on " + feedVersionText;
            readyText = "Firmware update " + feedVersionText + " is now ready to install. Click Begin to continue.";
            firmwareAvailable = true;
        }
    }
    else if (result == 3)
    {
        availableText = "Firmware " + feedVersionText + " is available.";
        firmwareAvailable = true;
    }
    else if (result == 0)
        firmwareAvailable = false;

    if (btnFirmwareAvailable != nullptr)
        btnFirmwareAvailable->setLabelText (availableText);
    if (btnFirmwareReady != nullptr)
        btnFirmwareReady->setLabelText (readyText);
    firmwareCheckDone = true;
    onlineCheckMark.flag = false;
    updateStepLabels();
}

int DexlinDialog::findSkipFirmwareEntry (int modelId) const
{
    for (int i = 0; i < skipList.size(); ++i)
        if ((skipList[i].modelId & 0xff) == (modelId & 0xff))
            return i;
    return -1;
}

void DexlinDialog::removeSkipFirmwareEntry (int modelId)
{
    const auto index = findSkipFirmwareEntry (modelId);
    if (index >= 0)
        skipList.remove (index);
}

void DexlinDialog::setSkipFirmwareEntry (int modelId, int major, int minor)
{
    const auto index = findSkipFirmwareEntry (modelId);
    if (index >= 0)
        skipList.getReference (index) = { modelId, major, minor };
    else
        skipList.add ({ modelId, major, minor });
}

void DexlinDialog::loadSkipFirmwareList()
{
    skipList.clear();
    auto* settings = getUserSettings();
    if (settings == nullptr)
        return;
    const auto groups = juce::StringArray::fromTokens (settings->getValue ("SKIP_FW"), ";", {});
    for (auto group : groups)
    {
        group = group.removeCharacters ("[]");
        auto parts = juce::StringArray::fromTokens (group, ",", {});
        if (group.isEmpty() || parts.size() != 3)
            continue;
        const auto model = parts[0].getIntValue();
        if ((model & 0xff) == 0)
            continue;
        skipList.add ({ model & 0xff, parts[1].getIntValue(), parts[2].getIntValue() });
    }
}

void DexlinDialog::saveSkipFirmwareList()
{
    auto* settings = getUserSettings();
    if (settings == nullptr)
        return;
    juce::String text;
    for (const auto& e : skipList)
        text << juce::String::formatted ("[%d,%d,%d];", e.modelId & 0xff, e.major, e.minor);
    settings->setValue ("SKIP_FW", text);
}

void DexlinDialog::showFirmwarePanel()
{
    // The panel would cover a running transfer's progress and Cancel: the offer waits.
    if (! firmwareAvailable || firmwareDownloading || firmwareUpdater == nullptr || ! canLoadForSending())
        return;

    auto panel = std::make_unique<dxFirmwarePanel> (skin);
    panel->setVersionInfo (firmwareReply, feedEntry);
    panel->setListener (this);
    firmwarePanel = std::move (panel);
    addAndMakeVisible (firmwarePanel.get());
    firmwarePanel->toFront (true);
    firmwarePanel->ignorePressesOfOpeningClick();
    firmwarePanel->grabKeyboardFocus();
    setMainControlsVisible (false);
    repaint();
}

bool DexlinDialog::handleFirmwarePanelOkay()
{
    if (shownBackupPanel != nullptr || firmwarePanel == nullptr || firmwareUpdater == nullptr)
        return false;

    launchUpdateWindow ("Firmware Update", *firmwareUpdater, this);

    firmwareDownloading = true;
    firmwareUpdater->startFirmwareDownload (firmwareUpdater->getFeedInfo());
    closePanels();
    return true;
}

bool DexlinDialog::handleFirmwarePanelCancel()
{
    auto* panel = dynamic_cast<dxFirmwarePanel*> (firmwarePanel.get());
    if (panel == nullptr || firmwareUpdater == nullptr)
        return false;
    if (panel->isSkipTicked())
        setSkipFirmwareEntry (firmwareReply.modelId, feedMajor, feedMinor);
    else
        removeSkipFirmwareEntry (firmwareReply.modelId);
    closePanels();
    return true;
}

void DexlinDialog::onFirmwareDownloadFinished()
{
    if (firmwareUpdater == nullptr)
        return;
    firmwareDownloading = false;
    // A connection's check that waited for the download runs on the next tick.
    if (! firmwareCheckDone)
        onlineCheckMark.flag = false;

    switch (firmwareUpdater->getDownloadResult())
    {
        case 1:
            if (auto* thread = firmwareUpdater->getDownloadThread(); thread != nullptr && thread->getData().getSize() > 0)
            {
                // The firmware was for the connection that offered it: one that has ended
                // since would load it for whatever device comes next, or drop it unseen.
                if (! connected)
                {
                    juce::String version;
                    int major = 0, minor = 0;
                    firmwareUpdater->getAvailableVersion (version, major, minor);
                    showInfo (dialog::droppedFirmwareText (version, currentEntry.name));
                    break;
                }
                // A connection made during the download has not asked the site yet: the
                // firmware is named for the version that was downloaded.
                if (feedVersionText.isEmpty())
                    firmwareUpdater->getAvailableVersion (feedVersionText, feedMajor, feedMinor);
                loadDownloadedFirmware (juce::MemoryBlock (thread->getData()));
            }
            break;
        case 2:
            showAlert (AlertBox::information (AppInfo::productName, "Update canceled.", true));
            break;
        case 3:
            showAlert (AlertBox::warning (AppInfo::productName, "Download error."));
            break;
        default:
            break;
    }
}

void DexlinDialog::loadDownloadedFirmware (const juce::MemoryBlock& data)
{
    // Loaded into the send slot during a transfer it would replace what is being sent and
    // the end of the transfer would be told for the firmware: it waits for the end.
    if (! canLoadForSending())
    {
        heldFirmware = data;
        firmwareHeld = true;
        return;
    }
    firmwareHeld = false;
    heldFirmware.reset();
    // Held in memory only, identified and named like a firmware file for the model.
    loadFileForSending (data, {}, true);
    updateStepLabels();
}

void DexlinDialog::saveDownloadedFirmware()
{
    if (! juce::ModifierKeys::getCurrentModifiersRealtime().isCtrlDown() || ! downloadedFirmwareLoaded)
        return;

    auto* settings = getUserSettings();
    const auto receiveFolder = settings != nullptr ? settings->getValue ("RCV_DIR") : juce::String();
    const auto address = feedEntry.firmwareAddress;
    const auto lastPart = address.containsChar ('/') ? address.fromLastOccurrenceOf ("/", false, false) : address;
    // The proposed name comes from the site: only its plain file-name characters are kept.
    // A leading "~" would make the framework read the name as a path in the home folder.
    const auto proposed = juce::File::createLegalFileName (lastPart).trimCharactersAtStart (".~");
    juce::FileChooser chooser ("Save Firmware",
                               juce::File (receiveFolder.isNotEmpty() ? receiveFolder : juce::String()).getChildFile (proposed),
                               "*.syx");
    if (! chooser.browseForFileToSave (true))
        return;

    auto file = chooser.getResult();
    if (! file.hasFileExtension (".syx"))
        file = file.getSiblingFile (file.getFileName() + ".syx");
    const auto error = writeBlockToFile (file.getFullPathName(), loadedData);
    if (error.isNotEmpty())
        showAlert (AlertBox::warning (AppInfo::productName, error, false));
    else if (settings != nullptr)
        settings->setValue ("RCV_DIR", file.getParentDirectory().getFullPathName());
}

//==============================================================================
void DexlinDialog::showReleaseNotes()
{
    if (releaseNotesComponent == nullptr)
    {
        juce::String text;
        juce::ZipFile archive (new juce::MemoryInputStream (DexlinResources::resources_zip,
                                                           (size_t) DexlinResources::resources_zipSize, false),
                               true);
        if (auto* entry = archive.getEntry ("Dexlin-Release-Notes.txt", true))
            if (std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (*entry)); in != nullptr)
                text = in->readEntireStreamAsString();

        releaseNotesComponent = std::make_unique<juce::Component> ("Release Notes");
        releaseNotesComponent->setSize (800, 500);
        releaseNotesEditor = std::make_unique<juce::TextEditor>();
        releaseNotesEditor->setSize (800, 500);
        releaseNotesEditor->setReadOnly (true);
        releaseNotesEditor->setMultiLine (true, true);
        releaseNotesEditor->setScrollbarsShown (true);
        releaseNotesEditor->setText (text, false);
        releaseNotesComponent->addAndMakeVisible (releaseNotesEditor.get());
    }
    if (releaseNotesComponent->isShowing())
        return;

    launchUpdateWindow ("Release Notes", *releaseNotesComponent, nullptr);
}
} // namespace dexlin
