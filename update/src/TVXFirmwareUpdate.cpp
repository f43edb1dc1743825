#include "SkinParts.h"
#include <update/HttpFetch.h>
#include <update/SiteOrigin.h>
#include <update/TVXFirmwareUpdate.h>

#include <comm/syx/ModelRules.h>
#include <skin/SkinValues.h>
#include <skin/XmlReading.h>
#include <widgets/LabelStyle.h>
#include <widgets/TVXMultiLineLabelComponent.h>

namespace dexlin
{
namespace
{
const juce::uint32 dialogBackground = 0xffd3d3d3;
constexpr int downloadStopWaitMs = 4000;

bool fetchNotesText (const juce::String& address, juce::String& text)
{
    return fetchText (address, fetchCaps::notes, text);
}
} // namespace

juce::String firmwareFeedAddress() { return siteOrigin() + "/rss/firmware/firmware.xml"; }
juce::String supportPageAddress() { return siteOrigin() + "/support"; }

bool readFirmwareFeed (const juce::String& xmlText, int modelId, FirmwareFeedInfo& info, const NotesFetcher& fetchNotes)
{
    auto root = parseXmlDocument (xmlText);
    if (root == nullptr)
        return false;

    bool found = false;
    for (auto* product : root->getChildWithTagNameIterator ("PRODUCT"))
    {
        const int id = product->getStringAttribute ("modelID").getIntValue();
        auto* version = product->getChildByName ("VERSION");
        if (id != modelId || version == nullptr)
            continue;

        info.modelId = modelId;
        info.name = product->getStringAttribute ("name");
        info.major = version->getIntAttribute ("major");
        info.revision = version->getIntAttribute ("revision");
        info.compatibility = version->getBoolAttribute ("compatibility");
        info.endOfLife = version->getBoolAttribute ("eol");
        if (auto* firmware = version->getChildByName ("FIRMWARE"))
            info.firmwareAddress = firmware->getStringAttribute ("url");
        if (auto* notes = version->getChildByName ("RELEASENOTES"))
            info.releaseNotes = readNotes (*notes, "No release notes available.", fetchNotes);
        if (info.endOfLife)
            if (auto* notes = version->getChildByName ("EOLNOTES"))
                info.endOfLifeNotes = readNotes (*notes, "No notes available.", fetchNotes);
        found = true;
    }
    return found;
}

bool isNewerFirmware (int feedMajor, int feedRevision, int installedMajor, int installedMinor, bool installedBeta)
{
    const auto fm = (juce::uint32) feedMajor, fr = (juce::uint32) feedRevision;
    const auto im = (juce::uint32) installedMajor, in = (juce::uint32) installedMinor;
    return fm > im || (fm == im && fr > in) || (fm == im && fr == in && installedBeta);
}

//==============================================================================
TVXFirmwareUpdateDownloadThread::TVXFirmwareUpdateDownloadThread (const juce::URL& a, double* p)
    : juce::Thread ("Download Thread"), address (a), progress (p)
{
}

TVXFirmwareUpdateDownloadThread::~TVXFirmwareUpdateDownloadThread() { stopThread (downloadStopWaitMs); }

void TVXFirmwareUpdateDownloadThread::run()
{
    result = 0;
    FetchOptions options;
    options.maxBytes = fetchCaps::firmware;
    options.shouldStop = [this] { return cancelFlag.load() || threadShouldExit(); };

    const auto fetched = fetchWithProgress (address.toString (true), options, data, progress);
    if (cancelFlag)
        result = 2;
    else if (! fetched.ok())
    {
        data.reset(); // nothing half-downloaded is ever handed on
        result = 3;
    }
    else
        result = 1;
}

//==============================================================================
TVXFirmwareUpdate::TVXFirmwareUpdate (SkinManager* skin, juce::uint8 model, int major, int minor,
                                      const juce::String& versionText, juce::PropertiesFile* s, const juce::String&)
    : modelId (model), installedVersionText (versionText), installedMajor (major), installedMinor (minor), settings (s)
{
    if (model >= 16 && model <= 18 && (installedMajor & 0x40) != 0)
    {
        installedMajor &= ~0x40;
        installedBeta = true;
    }
    progress = 0.0;
    loadSkin (skin);
    loadSettings();
}

TVXFirmwareUpdate::~TVXFirmwareUpdate()
{
    stopTimer (0);
    stopTimer (1);
    progressCancelButton.reset();
    progressBar.reset();
    progressDownloadLabel.reset();
    btnCancel.reset();
    btnOkay.reset();
    releaseNotesToggle.reset();
    infoNotes.reset();
    infoButtonLabel.reset();
    additionalInfoLinkLabel.reset();
    additionalInfoLabel.reset();
    infoLabel.reset();
    downloadThread.reset();
    infoView.reset();
}

void TVXFirmwareUpdate::loadSettings()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (settings == nullptr)
    {
        firmwareFolder = home;
        return;
    }
    const auto stored = settings->getValue ("FIRMWARE_UPDATE_DIR");
    if (stored.isEmpty() || ! juce::File::isAbsolutePath (stored) || ! juce::File (stored).exists())
    {
        firmwareFolder = home;
        settings->setValue ("FIRMWARE_UPDATE_DIR", home.getFullPathName());
    }
    else
        firmwareFolder = juce::File (stored);
    skipCheck = settings->getBoolValue ("FIRMWARE_UPDATE_SKIP_CHECK", false);
}

bool TVXFirmwareUpdate::parseFirmwareFeed (int model, FirmwareFeedInfo& info)
{
    juce::String text;
    if (! fetchText (firmwareFeedAddress(), fetchCaps::feed, text) || text.isEmpty())
        return false;
    return readFirmwareFeed (text, model, info, fetchNotesText);
}

UpdateCheckResult TVXFirmwareUpdate::checkFirmware (FirmwareFeedInfo* out)
{
    if (skipCheck)
        return 0;
    if (! parseFirmwareFeed (modelId, feedInfo))
        return 0;
    if (out != nullptr)
        *out = feedInfo;

    if (isNewerFirmware (feedInfo.major, feedInfo.revision, installedMajor, installedMinor, installedBeta))
        return feedInfo.compatibility ? 1 : 3;
    if (feedInfo.endOfLife)
    {
        showFirmwareInfo (feedInfo);
        return 2;
    }
    return 0;
}

void TVXFirmwareUpdate::getAvailableVersion (juce::String& versionText, int& major, int& revision) const
{
    major = feedInfo.major;
    revision = feedInfo.revision;
    FirmwareVersionReply reply;
    reply.modelId = (juce::uint8) feedInfo.modelId;
    reply.major = feedInfo.major;
    reply.minor = feedInfo.revision;
    reply.version = juce::String::formatted ("%d.%02d", feedInfo.major, feedInfo.revision).getFloatValue();
    juce::String name, text;
    if (formatFirmwareVersion (reply, name, text))
        versionText = text;
}

void TVXFirmwareUpdate::updateOkayButton()
{
    if (btnOkay == nullptr)
        return;
    const bool ticked = releaseNotesToggle != nullptr && releaseNotesToggle->getToggleState();
    btnOkay->setAlpha (ticked ? 1.0f : 0.3f);
    btnOkay->setEnabled (ticked);
}

bool TVXFirmwareUpdate::showFirmwareInfo (const FirmwareFeedInfo& info)
{
    juce::String versionText;
    {
        const auto saved = feedInfo;
        feedInfo = info;
        int major = 0, revision = 0;
        getAvailableVersion (versionText, major, revision);
        feedInfo = saved;
    }
    if (progressCancelButton != nullptr)
    {
        progressCancelButton->setAlpha (1.0f);
        progressCancelButton->setEnabled (true);
    }

    if (info.endOfLife)
    {
        if (infoNotes != nullptr)
            infoNotes->setText (info.endOfLifeNotes, false);
        if (infoLabel != nullptr)
            infoLabel->setText (versionText + " is the final firmware version. No future updates are planned.",
                                juce::dontSendNotification);
        if (infoButtonLabel != nullptr)
            infoButtonLabel->setText ({}, juce::dontSendNotification);
        if (btnOkay != nullptr)
            btnOkay->setTopLeftPosition (okayCentrePositionX, btnOkay->getY());
        if (btnCancel != nullptr)
            btnCancel->setVisible (false);
    }
    else
    {
        if (infoNotes != nullptr)
            infoNotes->setText (info.releaseNotes, false);
        if (infoLabel != nullptr)
            infoLabel->setText (versionText + " is available. You have " + installedVersionText + " installed.",
                                juce::dontSendNotification);
        if (infoButtonLabel != nullptr)
            infoButtonLabel->setText ("Read the Release Notes before downloading and installing the update.",
                                      juce::dontSendNotification);
        if (btnOkay != nullptr)
            btnOkay->setTopLeftPosition (okayPositionX, btnOkay->getY());
        if (btnCancel != nullptr)
            btnCancel->setVisible (true);
    }

    if (infoView == nullptr)
        return false;
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Firmware Update";
    options.content.setNonOwned (infoView.get());
    options.componentToCentreAround = getParentComponent();
    options.dialogBackgroundColour = juce::Colour (dialogBackground);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    return options.runModal() == 1;
}

bool TVXFirmwareUpdate::startFirmwareDownload (const FirmwareFeedInfo& info)
{
    downloadThread.reset();
    {
        const juce::ScopedLock l (lock);
        downloadResult = 0;
    }
    progress = 0.0;
    if (progressDownloadLabel != nullptr)
        progressDownloadLabel->setText ("Downloading update...", juce::dontSendNotification);
    downloadThread = std::make_unique<TVXFirmwareUpdateDownloadThread> (juce::URL (info.firmwareAddress), &progress);
    downloadThread->startThread();
    startTimer (0, 1000);
    return true;
}

void TVXFirmwareUpdate::closeDialog (juce::Component* view, int result)
{
    if (view == nullptr)
        return;
    if (auto* window = view->findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}

DownloadResult TVXFirmwareUpdate::getDownloadResult() const
{
    const juce::ScopedLock l (lock);
    return downloadResult;
}

void TVXFirmwareUpdate::timerCallback (int timerId)
{
    if (downloadThread == nullptr)
        return;
    if (! isShowing())
        downloadThread->cancel();
    if (timerId != 0)
        return;

    if (! downloadThread->isThreadRunning())
    {
        stopTimer (0);
        closeDialog (this, 0);
        {
            const juce::ScopedLock l (lock);
            downloadResult = downloadThread->getResult();
        }
        sendChangeMessage();
        return;
    }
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
}

void TVXFirmwareUpdate::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;
    if (button == progressCancelButton.get())
    {
        if (downloadThread != nullptr)
            downloadThread->cancel();
    }
    else if (button == btnOkay.get())
        closeDialog (infoView.get(), 1);
    else if (button == btnCancel.get())
        closeDialog (infoView.get(), 0);
    else if (button == releaseNotesToggle.get())
        updateOkayButton();
}

void TVXFirmwareUpdate::mouseDown (const juce::MouseEvent& e)
{
    if (additionalInfoLinkLabel != nullptr && e.eventComponent == additionalInfoLinkLabel.get())
        juce::URL (supportPageAddress()).launchInDefaultBrowser();
}

void TVXFirmwareUpdate::loadSkin (SkinManager* skin)
{
    if (skin == nullptr || ! skin->isLoaded() || skin->getSkinXml() == nullptr)
        return;
    auto* section = skin->getSkinXml()->getChildByName ("FirmwareUpdateSkin");
    if (section == nullptr)
        return;


    if (auto* info = section->getChildByName ("InfoDlg"))
    {
        infoView = std::make_unique<juce::Component> ("Update Info");
        infoView->setSize (info->getIntAttribute ("width"), info->getIntAttribute ("height"));
        for (auto* node : info->getChildWithTagNameIterator ("Widget"))
        {
            const auto name = node->getStringAttribute ("name");
            const auto bounds = parseSkinRectangle (node->getStringAttribute ("bounds"));
            if (name == "infoLabel")
            {
                infoLabel.reset (updateskin::makeLabel (skin, *node));
                updateskin::place (*infoView, infoLabel.get(), name);
            }
            else if (name == "additionalInfoLabel")
            {
                additionalInfoLabel = std::make_unique<TVXMultiLineLabelComponent> (
                    skin, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), "Component Text Label",
                    "To view release note history and special firmware attachments\ndownload firmware from", dialogBackground,
                    0xff000000, "_lug.stf");
                // Both lines of the fixed text must fit the skin's box: the framework's
                // default font is too wide for it and would wrap under the link.
                additionalInfoLabel->setScrollbarsShown (false);
                auto font = additionalInfoLabel->getFont();
                const auto room = (float) bounds.getWidth() - 12.0f;
                while (font.getHeight() > 9.0f
                       && font.getStringWidthFloat ("To view release note history and special firmware attachments") > room)
                    font.setHeight (font.getHeight() - 0.5f);
                additionalInfoLabel->applyFontToAllText (font);
                infoView->addAndMakeVisible (additionalInfoLabel.get());
            }
            else if (name == "additionalInfoLinkLabel")
            {
                additionalInfoLinkLabel.reset (updateskin::makeLabel (skin, *node));
                additionalInfoLinkLabel->setColour (juce::Label::textColourId, juce::Colour (0xff0000ff));
                additionalInfoLinkLabel->setText (supportPageAddress().fromFirstOccurrenceOf ("://", false, false),
                                                  juce::dontSendNotification);
                additionalInfoLinkLabel->addMouseListener (this, false);
                additionalInfoLinkLabel->setMouseCursor (juce::MouseCursor::PointingHandCursor);
                updateskin::place (*infoView, additionalInfoLinkLabel.get(), name);
            }
            else if (name == "infoNotes")
            {
                infoNotes = updateskin::makeNotesBox (bounds);
                updateskin::place (*infoView, infoNotes.get(), name);
            }
            else if (name == "infoButtonLabel")
            {
                infoButtonLabel.reset (updateskin::makeLabel (skin, *node));
                updateskin::place (*infoView, infoButtonLabel.get(), name);
            }
            else if (name == "releaseNotesToggle")
            {
                releaseNotesToggle = updateskin::makeToggle (*node, this);
                updateskin::place (*infoView, releaseNotesToggle.get(), name);
            }
            else if (name == "btnOkay")
            {
                btnOkay.reset (skin->createDrawableButton (node, name, this, false));
                okayPositionX = node->getIntAttribute ("positionX");
                okayCentrePositionX = node->getIntAttribute ("centerPositionX");
                updateskin::place (*infoView, btnOkay.get(), name);
                updateOkayButton();
            }
            else if (name == "btnCancel")
            {
                btnCancel.reset (skin->createDrawableButton (node, name, this, false));
                updateskin::place (*infoView, btnCancel.get(), name);
            }
        }
    }

    if (auto* progressSection = section->getChildByName ("DownloadProgressDlg"))
    {
        setSize (progressSection->getIntAttribute ("width"), progressSection->getIntAttribute ("height"));
        for (auto* node : progressSection->getChildWithTagNameIterator ("Widget"))
        {
            updateskin::buildProgressWidget (*this, skin, *node, progress, this, progressDownloadLabel, progressBar,
                                             progressCancelButton);
        }
    }
}
} // namespace dexlin
