#include <juce_cryptography/juce_cryptography.h>
#include "SkinParts.h"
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
const juce::uint32 dialogBackground = 0xffd3d3d3;

bool fetchNotesText (const juce::String& address, juce::String& text)
{
    return fetchText (address, fetchCaps::notes, text);
}

juce::uint32 readBigEndian32 (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

/** How long a download thread may take to notice it must stop: long enough for the
    transfer to see its stop request, so that it is never killed in mid-transfer. */
constexpr int downloadStopWaitMs = 4000;
} // namespace

//==============================================================================
bool processInstallerData (const juce::String& keyText, juce::MemoryBlock& data)
{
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

    juce::uint32 sum = 0;
    for (juce::uint64 i = 0; i + 1 < blockLength; i += 2)
        sum ^= (juce::uint32) bytes[12 + i] | ((juce::uint32) bytes[12 + i + 1] << 8);
    if (sum != check)
        return false;

    // No key is built into the program: the key text comes from the caller, and a key
    // that cannot be used fails here.
    if (! keyText.containsChar (','))
        return false;
    juce::RSAKey key (keyText);
    if (! key.isValid())
        return false;

    juce::BigInteger value;
    value.loadFromMemoryBlock (juce::MemoryBlock (bytes + 12, (size_t) blockLength));
    if (! key.applyToValue (value))
        return false;

    juce::MemoryBlock out;
    const int bits = value.getHighestBit() + 1;
    const auto resultBytes = (size_t) (bits + 7) / 8;
    if (resultBytes > 0)
    {
        auto block = value.toMemoryBlock();
        out.append (block.getData(), juce::jmin (resultBytes, block.getSize()));
        while (out.getSize() < resultBytes)
            out.append ("\0", 1);
    }
    out.append (bytes + 12 + blockLength, (size_t) (size - 12 - blockLength));
    data = std::move (out);
    return true;
}

bool processInstaller (const juce::String& keyText, juce::MemoryBlock& data)
{
    if (processInstallerData (keyText, data))
        return true;

    juce::MessageManager::callAsync ([] {
        showAlert (AlertBox::warning ({}, "An error was encountered while processing the installer.", false));
    });
    return false;
}

juce::String installerFileName (const juce::String& address, const juce::String& extension)
{
    if (! isAllowedAddress (address))
        return {};

    auto path = address.fromFirstOccurrenceOf ("://", false, false).fromFirstOccurrenceOf ("/", false, false);
    path = path.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    const auto name = path.fromLastOccurrenceOf ("/", false, false);

    const auto legalName = [] (const juce::String& n) {
        // '~' first would make the framework read the name as a path in the home folder.
        if (n.isEmpty() || n.startsWithChar ('.') || n.startsWithChar ('-') || n.startsWithChar ('~')
            || n.contains ("..") || n.length() > 200)
            return false;
        for (auto c : n)
            if (c < 0x20 || c == 0x7f || juce::String ("\\/:*?\"<>|%").containsChar (c))
                return false;
        return true;
    };
    if (! legalName (name))
        return {};

    if (extension.isNotEmpty())
    {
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
    : juce::Thread ("Download Thread"),
      address (a),
      progress (p),
      targetFile (targetPath),
      encrypted (enc),
      keyText (key)
{
}

TVXAutoUpdateDownloadThread::~TVXAutoUpdateDownloadThread() { stopThread (downloadStopWaitMs); }

void TVXAutoUpdateDownloadThread::run()
{
    result = 0;
    cancelFlag = false;

    FetchOptions options;
    options.maxBytes = fetchCaps::installer;
    options.lowSpeedSeconds = lowSpeedSeconds;
    options.shouldStop = [this] { return cancelFlag.load() || threadShouldExit(); };

    const auto fetched = fetchWithProgress (address.toString (true), options, data, progress);

    if (cancelFlag)
    {
        result = 2;
        return;
    }
    if (! fetched.ok())
    {
        result = 3;
        return;
    }
    if (encrypted == 1 && ! processInstaller (keyText, data))
    {
        result = 2;
        return;
    }
    if (cancelFlag)
    {
        result = 2;
        return;
    }
    // A file that cannot be written is a failed download, reported as one.
    result = writeInstaller() ? 1 : 3;
}

bool TVXAutoUpdateDownloadThread::writeInstaller()
{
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
    : installedMajor (major), installedMinor (minor), installedRevision (revision), settings (s), keyText (key)
{
    progress = 0.0;
    loadSkin (skin);
    loadSettings();
}

TVXAutoUpdate::TVXAutoUpdate (ProductKind k, juce::PropertiesFile* s) : kind (k), settings (s)
{
    loadSkin (nullptr);
    loadSettings();
}

TVXAutoUpdate::~TVXAutoUpdate()
{
    stopTimer();
    progressCancelButton.reset();
    progressBar.reset();
    progressDownloadLabel.reset();
    infoCancelButton.reset();
    infoOkayButton.reset();
    infoNoCheckOnStartupToggle.reset();
    infoNotes.reset();
    infoButtonLabel.reset();
    infoLabel.reset();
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
    const bool windows = (juce::SystemStats::getOperatingSystemType() & juce::SystemStats::Windows) != 0;
    juce::String address, text;
    if (! getFeedAddress (address))
        return false;
    if (! fetchText (address, fetchCaps::feed, text) || text.isEmpty())
        return false;
    return readUpdateFeed (text, urlAttributeName, windows, info, fetchNotesText);
}

UpdateCheckResult TVXAutoUpdate::checkForUpdate (const juce::String& urlAttributeName)
{
    if (progressCancelButton != nullptr)
    {
        progressCancelButton->setAlpha (1.0f);
        progressCancelButton->setEnabled (true);
    }

    if (! parseUpdateFeed (urlAttributeName, feedInfo))
        return 0;

    const auto& f = feedInfo;
    if (isNewerVersion (f.major, f.minor, f.revision, installedMajor, installedMinor, installedRevision))
    {
        if (infoNotes != nullptr)
            infoNotes->setText (f.releaseNotes, false);

        juce::String message;
        if (kind == 2 || kind == 4 || kind == 6)
            message << "IMPORTANT!\n"
                    << "Before clicking OK to install this update, please review the notes below to ensure your "
                       "hardware has the required firmware version!"
                    << "\n\n";
        message << "Version " << f.major << "." << f.minor << "." << f.revision << " is available. You have version "
                << installedMajor << "." << installedMinor << "." << installedRevision << " installed.";

        if (infoLabel != nullptr)
            infoLabel->setText (message, juce::dontSendNotification);
        if (infoButtonLabel != nullptr)
            infoButtonLabel->setText ("Click OK to download and install the update.", juce::dontSendNotification);
        if (infoOkayButton != nullptr)
            infoOkayButton->setTopLeftPosition (okayPositionX, infoOkayButton->getY());
        if (infoCancelButton != nullptr)
            infoCancelButton->setVisible (true);

        if (showDialog())
            return f.compatibility ? 1 : 3;
        return 2;
    }

    if (f.endOfLife)
    {
        if (infoNotes != nullptr)
            infoNotes->setText (f.endOfLifeNotes, false);
        if (infoLabel != nullptr)
            infoLabel->setText (juce::String (f.major) + "." + juce::String (f.minor) + "." + juce::String (f.revision)
                                    + " is the final version of " + getProductName() + ". No future updates are planned.",
                                juce::dontSendNotification);
        if (infoButtonLabel != nullptr)
            infoButtonLabel->setText ({}, juce::dontSendNotification);
        if (infoOkayButton != nullptr)
            infoOkayButton->setTopLeftPosition (okayCentrePositionX, infoOkayButton->getY());
        if (infoCancelButton != nullptr)
            infoCancelButton->setVisible (false);
        showDialog();
        return 2;
    }
    return 0;
}

bool TVXAutoUpdate::showDialog()
{
    if (infoView == nullptr)
        return false;

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Software Update";
    options.content.setNonOwned (infoView.get());
    options.componentToCentreAround = getParentComponent();
    options.dialogBackgroundColour = juce::Colour (dialogBackground);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    return options.runModal() == 1;
}

void TVXAutoUpdate::closeDialog (juce::Component* view, int result)
{
    if (view == nullptr)
        return;
    if (auto* window = view->findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}

void TVXAutoUpdate::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;
    if (button == progressCancelButton.get())
    {
        if (downloadThread != nullptr)
            downloadThread->cancel();
    }
    else if (button == infoOkayButton.get())
    {
        saveSkipCheck();
        closeDialog (infoView.get(), 1);
    }
    else if (button == infoCancelButton.get())
    {
        saveSkipCheck();
        closeDialog (infoView.get(), 0);
    }
}

//==============================================================================
bool TVXAutoUpdate::chooseInstallerFolder (juce::String& folder)
{
    juce::FileChooser chooser ("Save installer to...", installerFolder, {});
    if (! chooser.browseForDirectory())
        return false;

    const auto chosen = chooser.getResult();
    if (chosen == juce::File() || ! chosen.isDirectory())
        return false;

    folder = chosen.getFullPathName();
    installerFolder = chosen;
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
    downloadThread.reset();
    downloadThread = std::make_unique<TVXAutoUpdateDownloadThread> (juce::URL (info.installerAddress),
                                                                    target.getFullPathName(), &progress,
                                                                    info.encrypted ? 1 : 0, key);
    {
        const juce::ScopedLock l (lock);
        downloadResult = 0;
    }
    progress = 0.0;
    if (progressDownloadLabel != nullptr)
        progressDownloadLabel->setText ("Downloading update...", juce::dontSendNotification);
    downloadThread->startThread();
    startTimer (1000);
    return true;
}

DownloadResult TVXAutoUpdate::getDownloadResult() const
{
    const juce::ScopedLock l (lock);
    return downloadResult;
}

void TVXAutoUpdate::timerCallback()
{
    if (downloadThread == nullptr)
        return;

    const bool infoShowing = infoView != nullptr && infoView->isShowing();
    if (! isShowing() && ! infoShowing)
        downloadThread->cancel();

    if (progress == 1.0)
    {
        if (progressDownloadLabel != nullptr)
            progressDownloadLabel->setText ("Processing...", juce::dontSendNotification);
        if (progressCancelButton != nullptr)
        {
            progressCancelButton->setAlpha (0.3f);
            progressCancelButton->setEnabled (false);
        }
    }

    if (downloadThread->isThreadRunning())
        return;

    stopTimer();
    {
        const juce::ScopedLock l (lock);
        downloadResult = downloadThread->getResult();
    }
    sendChangeMessage();
    closeDialog (this, 0);
}

//==============================================================================
void TVXAutoUpdate::loadSkin (SkinManager* skin)
{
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
        if (updateskin::buildProgressWidget (*this, skin, *node, progress, this, progressDownloadLabel, progressBar,
                                             progressCancelButton))
            continue;

        const auto name = node->getStringAttribute ("name");
        if (name == "infoLabel")
        {
            infoLabel.reset (updateskin::makeLabel (skin, *node));
            updateskin::place (*infoView, infoLabel.get(), name);
        }
        else if (name == "infoNotes")
        {
            infoNotes = updateskin::makeNotesBox ({ node->getIntAttribute ("positionX"), node->getIntAttribute ("positionY"),
                                                    node->getIntAttribute ("width"), node->getIntAttribute ("height") });
            updateskin::place (*infoView, infoNotes.get(), name);
        }
        else if (name == "infoButtonLabel")
        {
            infoButtonLabel.reset (updateskin::makeLabel (skin, *node));
            updateskin::place (*infoView, infoButtonLabel.get(), name);
        }
        else if (name == "infoNoCheckOnStartupToggle")
        {
            infoNoCheckOnStartupToggle = updateskin::makeToggle (*node, this);
            updateskin::place (*infoView, infoNoCheckOnStartupToggle.get(), name);
        }
        else if (name == "infoOkayButton")
        {
            infoOkayButton.reset (skin->createDrawableButton (node, name, this, false));
            okayPositionX = node->getIntAttribute ("positionX");
            okayCentrePositionX = node->getIntAttribute ("centerPositionX");
            updateskin::place (*infoView, infoOkayButton.get(), name);
        }
        else if (name == "infoCancelButton")
        {
            infoCancelButton.reset (skin->createDrawableButton (node, name, this, false));
            updateskin::place (*infoView, infoCancelButton.get(), name);
        }
    }
}

void TVXAutoUpdate::loadSettings()
{
    if (settings == nullptr)
    {
        installerFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        return;
    }
    const auto stored = settings->getValue ("AUTO_UPDATE_DIR");
    if (stored.isEmpty() || ! juce::File::isAbsolutePath (stored) || ! juce::File (stored).exists())
    {
        installerFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        settings->setValue ("AUTO_UPDATE_DIR", installerFolder.getFullPathName());
    }
    else
        installerFolder = juce::File (stored);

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

TVXAutoUpdateThread::~TVXAutoUpdateThread() { stopThread (downloadStopWaitMs); }

bool TVXAutoUpdateThread::startCheck (juce::PropertiesFile* s, int ma, int mi, int re, int fma, int fmi, int fre,
                                      const juce::String& attribute)
{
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
    if (isThreadRunning())
        return false;
    out = result;
    return true;
}

TVXAutoUpdate* TVXAutoUpdateThread::createUpdater (ProductKind k, juce::PropertiesFile* s)
{
    return new TVXAutoUpdate (k, s);
}

void TVXAutoUpdateThread::run()
{
    std::unique_ptr<TVXAutoUpdate> updater (createUpdater (kind, settings));
    if (updater == nullptr)
        return;

    UpdateFeedInfo info;
    if (! updater->parseUpdateFeed (urlAttributeName, info))
        return;

    int r = 0;
    if (isNewerVersion (info.major, info.minor, info.revision, major, minor, revision))
    {
        if (! info.compatibility)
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
