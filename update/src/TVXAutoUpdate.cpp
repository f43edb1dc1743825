/*
 * Runs a software update. It fetches and reads the product's feed, compares its version with the
 * installed one, and offers the update in the skinned information dialog. It then downloads the
 * installer on a thread into a folder the user picks, transforming a header block with an RSA key
 * when the feed says it is encrypted. TVXAutoUpdate belongs to the message thread:
 * startUpdateCheck runs the fetch through an UpdateTask and hands a copied record back, while
 * checkForUpdate fetches inline. While a download runs, a one-second timer watches it, stores its
 * result, broadcasts a change and closes the window. TVXAutoUpdateThread runs a start-up check
 * with no dialog and gives a result code.
 */
#include <juce_cryptography/juce_cryptography.h>
#include "SkinParts.h"
#include "UpdateParts.h"
#include <update/HttpFetch.h>
#include <update/SiteOrigin.h>
#include <update/TVXAutoUpdate.h>

#include <skin/SkinValues.h>
#include <widgets/Alerts.h>
#include <widgets/LabelStyle.h>

namespace dexlin
{
namespace
{
using updateparts::downloadStopWaitMs;

juce::uint32 readBigEndian32 (const juce::uint8* p)
{
    // Most significant byte first: bytes 00 00 01 00 give 256.
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

TVXAutoUpdate::Platform currentPlatform()
{
    const auto os = juce::SystemStats::getOperatingSystemType();
    if ((os & juce::SystemStats::Windows) != 0)
        return TVXAutoUpdate::Platform::windows;
    if ((os & juce::SystemStats::MacOSX) != 0)
        return TVXAutoUpdate::Platform::mac;
    return TVXAutoUpdate::Platform::other;
}

/** Fetches and reads the feed. The feed names installers for Windows ("win") and macOS
    ("mac") only: elsewhere, unless the caller names the attribute, there is no installer
    for this system and none is offered. */
bool fetchUpdateFeed (const juce::String& address, const juce::String& urlAttributeName,
                      TVXAutoUpdate::Platform platform, UpdateFeedInfo& info)
{
    juce::String text;
    if (! fetchText (address, fetchCaps::feed, text) || text.isEmpty())
        return false;
    if (! readUpdateFeed (text, urlAttributeName, platform == TVXAutoUpdate::Platform::windows, info,
                          updateparts::fetchNotesText))
        return false;
    // With both fields cleared, isInstallableHere answers false, so the update is offered as one
    // to install by hand (result 3).
    if (platform == TVXAutoUpdate::Platform::other && urlAttributeName.isEmpty())
    {
        info.installerAddress.clear();
        info.extension.clear();
    }
    return true;
}
} // namespace

TVXAutoUpdate::Platform TVXAutoUpdate::platform = currentPlatform();

bool TVXAutoUpdate::isInstallableHere (const UpdateFeedInfo& info)
{
    return info.compatibility && info.installerAddress.isNotEmpty();
}

//==============================================================================
bool processInstallerData (const juce::String& keyText, juce::MemoryBlock& data)
{
    // Layout: a 4-byte big-endian format number that must be 1, a 4-byte block length, a 4-byte
    // check, the block, then the rest of the installer as it is. Fewer than 12 bytes cannot hold
    // the header.
    const auto size = data.getSize();
    if (size < 12)
        return false;
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    if (readBigEndian32 (bytes) != 1)
        return false;

    const juce::uint64 blockLength = readBigEndian32 (bytes + 4);
    const juce::uint32 check = readBigEndian32 (bytes + 8);
    // The header's length must lie inside the file.
    if (blockLength > (juce::uint64) size - 12)
        return false;

    // The check XORs the block taken as little-endian byte pairs, and an odd last byte is left
    // out: block 01 02 03 gives 0x0201.
    juce::uint32 sum = 0;
    for (juce::uint64 i = 0; i + 1 < blockLength; i += 2)
        sum ^= (juce::uint32) bytes[12 + i] | ((juce::uint32) bytes[12 + i + 1] << 8);
    if (sum != check)
        return false;

    // No key is built into the program: the key text comes from the caller, and a key
    // that cannot be used fails here.
    if (! keyText.containsChar (','))
        return false;
    // The key is built from caller-given text with a comma; a text the key cannot read fails at
    // isValid.
    juce::RSAKey key (keyText);
    if (! key.isValid())
        return false;

    juce::BigInteger value;
    value.loadFromMemoryBlock (juce::MemoryBlock (bytes + 12, (size_t) blockLength));
    if (! key.applyToValue (value))
        return false;

    juce::MemoryBlock out;
    // Only the bytes up to the highest set bit are kept: a highest bit of 19 gives 20 bits, so (20
    // + 7) / 8 = 3 bytes. A zero value gives none, and zero bytes pad out a shorter block.
    const int bits = value.getHighestBit() + 1;
    const auto resultBytes = (size_t) (bits + 7) / 8;
    if (resultBytes > 0)
    {
        auto block = value.toMemoryBlock();
        out.append (block.getData(), juce::jmin (resultBytes, block.getSize()));
        while (out.getSize() < resultBytes)
            out.append ("\0", 1);
    }
    // The bytes after the block follow unchanged. data is replaced only here, so on failure it
    // keeps the downloaded bytes.
    out.append (bytes + 12 + blockLength, (size_t) (size - 12 - blockLength));
    data = std::move (out);
    return true;
}

bool processInstaller (const juce::String& keyText, juce::MemoryBlock& data)
{
    if (processInstallerData (keyText, data))
        return true;

    auto box = AlertBox::warning ({}, "An error was encountered while processing the installer.", false);
    // On the message thread the box is shown at once; off it, the box goes through callAsync and
    // this thread waits.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        showAlert (box);
        return false;
    }

    // The download's end is told only once this box has closed, so that the user reads
    // the cause before "Update canceled.", however late the message thread comes to it:
    // the box does not block, and the download window's tick would otherwise put that
    // box over this one.
    auto closed = std::make_shared<juce::WaitableEvent> (true);
    // The shared event outlives this call if the box closes after a thread that was asked to exit
    // has stopped waiting.
    box.closed = [closed] { closed->signal(); };
    if (! juce::MessageManager::callAsync ([box] { showAlert (box); }))
        return false;
    // Polls every 20 ms instead of waiting for good, so a download thread asked to stop does not
    // hang on an unread box.
    while (! closed->wait (20))
        if (juce::Thread::currentThreadShouldExit())
            break;
    return false;
}

juce::String installerFileName (const juce::String& address, const juce::String& extension)
{
    if (! isAllowedAddress (address))
        return {};

    // Drops scheme and host; an address with no path gives an empty name, which is refused.
    auto path = address.fromFirstOccurrenceOf ("://", false, false).fromFirstOccurrenceOf ("/", false, false);
    path = path.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    const auto name = path.fromLastOccurrenceOf ("/", false, false);

    const auto legalName = [] (const juce::String& n) {
        // '~' first would make the framework read the name as a path in the home folder.
        if (n.isEmpty() || n.startsWithChar ('.') || n.startsWithChar ('-') || n.startsWithChar ('~')
            || n.contains ("..") || n.length() > 200)
            return false;
        // Control and reserved characters are refused, so the name stays one entry inside the
        // chosen folder.
        for (auto c : n)
            if (c < 0x20 || c == 0x7f || juce::String ("\\/:*?\"<>|%").containsChar (c))
                return false;
        return true;
    };
    if (! legalName (name))
        return {};

    if (extension.isNotEmpty())
    {
        // The extension must be a dot followed by 1 to 15 ASCII letters or digits.
        if (! extension.startsWithChar ('.') || extension.length() < 2 || extension.length() > 16
            || ! extension.substring (1).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
            return {};
    }
    return name + extension;
}

//==============================================================================
int TVXAutoUpdateDownloadThread::lowSpeedSeconds = 20;

TVXAutoUpdateDownloadThread::TVXAutoUpdateDownloadThread (const juce::URL& a, const juce::String& targetPath,
                                                          double* p, int enc, const juce::String& key)
    : UpdateDownloadThread (a, p), targetFile (targetPath), encrypted (enc), keyText (key)
{
}

// Result codes: 1 written, 2 cancelled or processing failed, 3 fetch or write failed. The resets
// let a restarted thread report fresh.
void TVXAutoUpdateDownloadThread::run()
{
    result = 0;
    cancelFlag = false;

    const bool fetched = fetchInto (fetchCaps::installer, lowSpeedSeconds);

    // Cancel is checked before the fetch outcome, so a cancel that made the fetch fail counts as
    // cancelled, not incomplete.
    if (cancelFlag)
    {
        result = 2;
        return;
    }
    if (! fetched)
    {
        result = 3;
        return;
    }
    // With encrypted 1 the data is transformed; this may wait for the error box to close.
    if (encrypted == 1 && ! processInstaller (keyText, data))
    {
        result = 2;
        return;
    }
    // A cancel during processing still stops the file from being written.
    if (cancelFlag)
    {
        result = 2;
        return;
    }
    // A file that cannot be written is a failed download, reported as one.
    result = writeInstaller() ? 1 : 3;
}

// Writes to a hidden temporary file beside the target and then replaces the target, so a failed
// write leaves an existing file as it was.
bool TVXAutoUpdateDownloadThread::writeInstaller()
{
    // A folder of the installer's name is not overwritten.
    if (targetFile.isDirectory())
        return false;

    juce::TemporaryFile temp (targetFile, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (! out.openedOk())
            return false;
        // An empty installer has no data pointer; there is nothing to write then.
        if (data.getSize() > 0 && ! out.write (data.getData(), data.getSize()))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

//==============================================================================
TVXAutoUpdate::TVXAutoUpdate (SkinManager* skin, int major, int minor, int revision, juce::PropertiesFile* s,
                              const juce::String& key)
    : UpdateDialogBase (s), installedMajor (major), installedMinor (minor), installedRevision (revision), keyText (key)
{
    // The skin comes first, so the toggle exists when loadSettings sets its state.
    loadSkin (skin);
    loadSettings();
}

TVXAutoUpdate::TVXAutoUpdate (ProductKind k, juce::PropertiesFile* s) : UpdateDialogBase (s), kind (k)
{
    // No skin means no info view, so showDialog answers false for this updater.
    loadSkin (nullptr);
    loadSettings();
}

TVXAutoUpdate::~TVXAutoUpdate()
{
    // The timer stops first, so no tick sees released members; deleting the download thread stops
    // it.
    stopTimer();
    progressView = {};
    infoNoCheckOnStartupToggle.reset();
    infoWidgets = {};
    downloadThread.reset();
    infoView.reset();
}

juce::String TVXAutoUpdate::getProductName() const
{
    juce::String folder, file;
    productFeedNames (kind, folder, file);
    return folder;
}

bool TVXAutoUpdate::getFeedAddress (juce::String& out) const
{
    juce::String folder, file;
    // A kind without feed names (anything but 1 to 6) has no address.
    if (! productFeedNames (kind, folder, file))
        return false;
    out = siteOrigin() + "/rss/" + feedPathSegment + "/" + folder + "/" + file;
    return true;
}

bool TVXAutoUpdate::getFeedUrl (juce::URL& out)
{
    juce::String address;
    if (! getFeedAddress (address))
        return false;
    out = juce::URL (address);
    return true;
}

bool TVXAutoUpdate::parseUpdateFeed (const juce::String& urlAttributeName, UpdateFeedInfo& info)
{
    juce::String address;
    if (! getFeedAddress (address))
        return false;
    return fetchUpdateFeed (address, urlAttributeName, platform, info);
}

UpdateCheckResult TVXAutoUpdate::checkForUpdate (const juce::String& urlAttributeName)
{
    // The check blocks the caller on the fetch; Cancel is made usable again for a later download.
    updateparts::setCancelUsable (progressView.cancel.get(), true);
    feedRead = parseUpdateFeed (urlAttributeName, feedInfo);
    return feedRead ? offerUpdate() : 0;
}

void TVXAutoUpdate::startUpdateCheck (const juce::String& urlAttributeName, std::function<void (UpdateCheckResult)> done)
{
    updateparts::setCancelUsable (progressView.cancel.get(), true);
    feedRead = false;

    // The work gets copies only: the object itself stays the message thread's.
    juce::String address;
    const bool known = getFeedAddress (address);
    struct Outcome
    {
        bool read = false;
        UpdateFeedInfo info;
    };
    auto outcome = std::make_shared<Outcome>();
    // The worker starts from the current record, because reading keeps the fields of missing
    // elements; the copy goes back only when the read succeeded.
    outcome->info = feedInfo;
    check.start (
        [known, address, urlAttributeName, outcome, p = platform] {
            outcome->read = known && fetchUpdateFeed (address, urlAttributeName, p, outcome->info);
        },
        [this, outcome, done] {
            feedRead = outcome->read;
            if (feedRead)
                feedInfo = outcome->info;
            done (feedRead ? offerUpdate() : 0);
        });
}

UpdateCheckResult TVXAutoUpdate::offerUpdate()
{
    const auto& f = feedInfo;
    // Result 1 means installable, 3 means to be installed by hand, 2 means declined; with no newer
    // version, an end-of-life feed gives 2 and anything else 0.
    if (isNewerVersion (f.major, f.minor, f.revision, installedMajor, installedMinor, installedRevision))
    {
        juce::String message;
        // Kinds 2, 4 and 6 get the firmware warning first.
        if (kind == 2 || kind == 4 || kind == 6)
            message << "IMPORTANT!\n"
                    << "Before clicking OK to install this update, please review the notes below to ensure your "
                       "hardware has the required firmware version!"
                    << "\n\n";
        message << "Version " << f.major << "." << f.minor << "." << f.revision << " is available. You have version "
                << installedMajor << "." << installedMinor << "." << installedRevision << " installed.";

        // Only an update that is downloaded here says so; one to be installed by hand
        // says what OK leads to.
        const bool installable = isInstallableHere (f);
        infoWidgets.show (f.releaseNotes, message,
                          installable ? "Click OK to download and install the update."
                                      : "Click OK to see how to install the update.",
                          true);

        // Only OK, which closes with 1, counts as accepted; a missing view counts as declined.
        if (showDialog())
            return installable ? 1 : 3;
        return 2;
    }

    // No newer version but a final one: a notice with OK centred and no Cancel, whose answer is
    // ignored.
    if (f.endOfLife)
    {
        infoWidgets.show (f.endOfLifeNotes,
                          juce::String (f.major) + "." + juce::String (f.minor) + "." + juce::String (f.revision)
                              + " is the final version of " + getProductName() + ". No future updates are planned.",
                          {}, false);
        showDialog();
        return 2;
    }
    return 0;
}

bool TVXAutoUpdate::showDialog()
{
    if (infoView == nullptr)
        return false;
    // Centred around the parent, if there is one.
    return updateparts::runInfoDialog ("Software Update", *infoView, getParentComponent()) == 1;
}

void TVXAutoUpdate::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;
    if (button == progressView.cancel.get())
        updateparts::cancelDownload (downloadThread.get(), this);
    else if (button == infoWidgets.okay.get())
    {
        // OK and Cancel both save the toggle, so the start-up choice is kept whichever is pressed.
        saveSkipCheck();
        closeDialog (infoView.get(), 1);
    }
    else if (button == infoWidgets.cancel.get())
    {
        saveSkipCheck();
        closeDialog (infoView.get(), 0);
    }
}

//==============================================================================
bool TVXAutoUpdate::chooseInstallerFolder (juce::String& folder)
{
    juce::File chosen;
   #if JUCE_LINUX || JUCE_BSD
    // The framework's own chooser (the system's is a helper program that may be missing),
    // kept above every window of the program: it opens while the download window is still
    // coming forward, and a chooser beneath that window would block the program unseen.
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode
                                            | juce::FileBrowserComponent::canSelectDirectories,
                                        installerFolder, nullptr, nullptr);
    juce::FileChooserDialogBox box ("Save installer to...", {}, browser, false,
                                    browser.findColour (juce::AlertWindow::backgroundColourId));
    box.setAlwaysOnTop (true);
    if (! box.show())
        return false;
    chosen = browser.getSelectedFile (0);
   #else
    juce::FileChooser chooser ("Save installer to...", installerFolder, {});
    if (! chooser.browseForDirectory())
        return false;
    chosen = chooser.getResult();
   #endif
    // A cancelled choice, or a path that is not a folder, keeps the earlier folder.
    if (chosen == juce::File() || ! chosen.isDirectory())
        return false;

    folder = chosen.getFullPathName();
    installerFolder = chosen;
    // Remembered as the next starting folder.
    if (settings != nullptr)
        settings->setValue ("AUTO_UPDATE_DIR", folder);
    return true;
}

bool TVXAutoUpdate::startInstallerDownload (const UpdateFeedInfo& info, const juce::String& key)
{
    // Only an allowed address with one legal file name is downloaded; anything else is
    // a download error before the user is asked for a folder.
    const auto fileName = installerFileName (info.installerAddress, info.extension);
    if (fileName.isEmpty())
    {
        showAlert (AlertBox::warning ("Dexlin", "Download error."));
        return false;
    }

    juce::String folder;
    if (! chooseInstallerFolder (folder))
        return false;

    const auto target = juce::File (folder).getChildFile (fileName);
    // The previous thread is deleted, which stops it, before a new one writes to progress.
    downloadThread.reset();
    downloadThread = std::make_unique<TVXAutoUpdateDownloadThread> (juce::URL (info.installerAddress),
                                                                    target.getFullPathName(), &progress,
                                                                    info.encrypted ? 1 : 0, key);
    // Reset before the start, so the first tick does not see the last download's values.
    setDownloadResult (0);
    progress = 0.0;
    if (progressView.label != nullptr)
        progressView.label->setText ("Downloading update...", juce::dontSendNotification);
    downloadThread->startThread();
    startTimer (1000);
    return true;
}

void TVXAutoUpdate::timerCallback()
{
    if (downloadThread == nullptr)
        return;

    // When the user has closed both windows, the download is cancelled.
    const bool infoShowing = infoView != nullptr && infoView->isShowing();
    if (! isShowing() && ! infoShowing)
        downloadThread->cancel();

    // Progress reaches 1.0 once every announced byte is in, or at once when the length is unknown;
    // the view then shows processing.
    if (progress == 1.0)
        updateparts::showProcessing (progressView.label.get(), progressView.cancel.get());

    if (downloadThread->isThreadRunning())
        return;

    // The result is stored before the change message, so listeners read the final code; then the
    // window closes with 0.
    stopTimer();
    setDownloadResult (downloadThread->getResult());
    sendChangeMessage();
    closeDialog (this, 0);
}

//==============================================================================
void TVXAutoUpdate::loadSkin (SkinManager* skin)
{
    // Without a skin or its section, no view is built.
    if (skin == nullptr || ! skin->isLoaded() || skin->getSkinXml() == nullptr)
        return;
    auto* section = skin->getSkinXml()->getChildByName ("AutoUpdateSkin");
    if (section == nullptr)
        return;

    infoView = std::make_unique<juce::Component> ("Update Info");
    progressWidth = section->getIntAttribute ("progressWidth");
    progressHeight = section->getIntAttribute ("progressHeight");
    infoWidth = section->getIntAttribute ("infoWidth");
    infoHeight = section->getIntAttribute ("infoHeight");
    setSize (progressWidth, progressHeight);
    infoView->setSize (infoWidth, infoHeight);


    for (auto* node : section->getChildWithTagNameIterator ("Widget"))
    {
        // This section places the notes box by its corner and size.
        const juce::Rectangle<int> notesBounds { node->getIntAttribute ("positionX"), node->getIntAttribute ("positionY"),
                                                 node->getIntAttribute ("width"), node->getIntAttribute ("height") };
        // The shared progress and info builders take their nodes first; only the toggle is this
        // section's own.
        if (updateskin::buildProgressWidget (*this, skin, *node, progress, this, progressView)
            || updateskin::buildInfoWidget (*infoView, skin, *node, notesBounds, this, "infoOkayButton",
                                            "infoCancelButton", infoWidgets))
            continue;

        const auto name = node->getStringAttribute ("name");
        if (name == "infoNoCheckOnStartupToggle")
        {
            infoNoCheckOnStartupToggle = updateskin::makeToggle (*node, this);
            updateskin::place (*infoView, infoNoCheckOnStartupToggle.get(), name);
        }
    }
}

void TVXAutoUpdate::loadSettings()
{
    installerFolder = updateparts::readFolderSetting (settings, "AUTO_UPDATE_DIR");
    if (settings == nullptr)
        return;
    // Defaults to false, and the toggle mirrors it when one was built.
    skipCheck = settings->getBoolValue ("AUTO_UPDATE_SKIP_CHECK", false);
    if (infoNoCheckOnStartupToggle != nullptr)
        infoNoCheckOnStartupToggle->setToggleState (skipCheck, juce::dontSendNotification);
}

void TVXAutoUpdate::saveSkipCheck()
{
    if (infoNoCheckOnStartupToggle != nullptr && settings != nullptr)
        settings->setValue ("AUTO_UPDATE_SKIP_CHECK", infoNoCheckOnStartupToggle->getToggleState() ? 1 : 0);
}

//==============================================================================
TVXAutoUpdateThread::TVXAutoUpdateThread() : juce::Thread ("TVXAutoUpdateThread") {}

// Deleting the thread waits up to downloadStopWaitMs for run to end.
TVXAutoUpdateThread::~TVXAutoUpdateThread() { stopThread (downloadStopWaitMs); }

bool TVXAutoUpdateThread::startCheck (juce::PropertiesFile* s, int ma, int mi, int re, int fma, int fmi, int fre,
                                      const juce::String& attribute)
{
    // Refused while running, so run's inputs never change under it. Kind is always 1 here, and a
    // firmwareMajor of -1 skips the firmware comparison.
    if (isThreadRunning())
        return false;
    kind = 1;
    settings = s;
    major = ma;
    minor = mi;
    revision = re;
    firmwareMajor = fma;
    firmwareMinor = fmi;
    firmwareRevision = fre;
    urlAttributeName = attribute;
    result = 0;
    startThread();
    return true;
}

bool TVXAutoUpdateThread::getResult (int& out) const
{
    // While running there is no result yet; the caller polls until this answers true.
    if (isThreadRunning())
        return false;
    out = result;
    return true;
}

TVXAutoUpdate* TVXAutoUpdateThread::createUpdater (ProductKind k, juce::PropertiesFile* s)
{
    // A skinless updater, used only to fetch and read the feed.
    return new TVXAutoUpdate (k, s);
}

void TVXAutoUpdateThread::run()
{
    std::unique_ptr<TVXAutoUpdate> updater (createUpdater (kind, settings));
    if (updater == nullptr)
        return;

    UpdateFeedInfo info;
    // A failed fetch or read leaves the result at 0.
    if (! updater->parseUpdateFeed (urlAttributeName, info))
        return;

    int r = 0;
    if (isNewerVersion (info.major, info.minor, info.revision, major, minor, revision))
    {
        // Installability is checked before firmware: installed firmware 1.2.0 against a feed
        // minimum of 1.3.0 gives 4 only when the update is installable.
        if (! TVXAutoUpdate::isInstallableHere (info))
            r = 3;
        else if (firmwareMajor != -1
                 && isNewerVersion (info.firmwareMajor, info.firmwareMinor, info.firmwareRevision, firmwareMajor,
                                    firmwareMinor, firmwareRevision))
            r = 4;
        else
            r = 1;
    }
    result = r;
}
} // namespace dexlin
