/*
 * Checks a model's firmware against an online XML feed and runs the firmware info and download
 * dialogs built from the skin. The feed text is parsed into a FirmwareFeedInfo for the matching
 * model id and compared with the installed version. offerFirmware turns that comparison into a
 * result code, and for an end-of-life release with nothing newer it shows the info dialog itself.
 * The check can run synchronously or off the message thread through check, with only copies
 * crossing threads. A download runs in TVXFirmwareUpdateDownloadThread while timer 0 polls it
 * every second; when it ends, the result is stored and a change message is sent.
 */
#include "SkinParts.h"
#include "UpdateParts.h"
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
using updateparts::dialogBackground;

// Reports false on a failed fetch and on an empty body, so the parser never sees an empty
// document.
bool fetchFirmwareFeed (int model, FirmwareFeedInfo& info)
{
    juce::String text;
    if (! fetchText (firmwareFeedAddress(), fetchCaps::feed, text) || text.isEmpty())
        return false;
    return readFirmwareFeed (text, model, info, updateparts::fetchNotesText);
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
    // Every PRODUCT whose modelID matches and that has a VERSION child is read, and the loop does
    // not stop at the first one. A later match therefore overwrites an earlier one, while fields
    // it lacks, such as FIRMWARE or the notes, keep the earlier values.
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
        // End-of-life notes are read only when the eol flag is set.
        if (info.endOfLife)
            if (auto* notes = version->getChildByName ("EOLNOTES"))
                info.endOfLifeNotes = readNotes (*notes, "No notes available.", fetchNotes);
        found = true;
    }
    // True if at least one product matched; otherwise info is left untouched.
    return found;
}

bool isNewerFirmware (int feedMajor, int feedRevision, int installedMajor, int installedMinor, bool installedBeta)
{
    // The casts to unsigned make a negative number rank above every positive one. Example: feed
    // 2.05 against an installed 2.05 beta is newer, since the release beats the beta of the same
    // number; feed 2.04 against 2.05 is not newer.
    const auto fm = (juce::uint32) feedMajor, fr = (juce::uint32) feedRevision;
    const auto im = (juce::uint32) installedMajor, in = (juce::uint32) installedMinor;
    return fm > im || (fm == im && fr > in) || (fm == im && fr == in && installedBeta);
}

//==============================================================================
void TVXFirmwareUpdateDownloadThread::run()
{
    result = 0;
    const bool fetched = fetchInto (fetchCaps::firmware, FetchOptions().lowSpeedSeconds);
    // Cancellation is tested before the fetch outcome, so a cancelled download reports 2 even if
    // the transfer also failed. The other codes are 3 for failure, 1 for success and 0 while the
    // thread is still running.
    if (cancelFlag)
        result = 2;
    else if (! fetched)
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
    : UpdateDialogBase (s), modelId (model), installedVersionText (versionText), installedMajor (major),
      installedMinor (minor)
{
    // For model ids 16 to 18, bit 0x40 of the major number marks a beta. The bit is cleared, so
    // 0x42 becomes 2, and installedBeta is set, which makes an equal feed version count as newer.
    if (model >= 16 && model <= 18 && (installedMajor & 0x40) != 0)
    {
        installedMajor &= ~0x40;
        installedBeta = true;
    }
    loadSkin (skin);
    loadSettings();
}

TVXFirmwareUpdate::~TVXFirmwareUpdate()
{
    // The timers stop first so that timerCallback cannot run against members being released. The
    // child widgets go before infoView, which holds them.
    stopTimer (0);
    stopTimer (1);
    progressView = {};
    releaseNotesToggle.reset();
    additionalInfoLinkLabel.reset();
    additionalInfoLabel.reset();
    infoWidgets = {};
    downloadThread.reset();
    infoView.reset();
}

void TVXFirmwareUpdate::loadSettings()
{
    // This comes before the null check because readFolderSetting itself falls back to the home
    // folder when there are no settings.
    firmwareFolder = updateparts::readFolderSetting (settings, "FIRMWARE_UPDATE_DIR");
    if (settings == nullptr)
        return;
    // skipCheck makes both the synchronous and the asynchronous check return 0 without fetching
    // anything.
    skipCheck = settings->getBoolValue ("FIRMWARE_UPDATE_SKIP_CHECK", false);
}

bool TVXFirmwareUpdate::parseFirmwareFeed (int model, FirmwareFeedInfo& info) { return fetchFirmwareFeed (model, info); }

UpdateCheckResult TVXFirmwareUpdate::checkFirmware (FirmwareFeedInfo* out)
{
    if (skipCheck)
        return 0;
    // A failed fetch or a feed with no matching product gives 0, the same code as "up to date",
    // and leaves feedInfo as it was.
    if (! parseFirmwareFeed (modelId, feedInfo))
        return 0;
    return offerFirmware (out);
}

void TVXFirmwareUpdate::startFirmwareCheck (FirmwareFeedInfo* out, std::function<void (UpdateCheckResult)> done)
{
    // Cleared here so that a drop from an earlier check does not silence this one.
    checkDropped = false;
    if (skipCheck)
    {
        done (0);
        return;
    }

    // The work gets copies only: the object itself stays the message thread's.
    struct Outcome
    {
        bool read = false;
        FirmwareFeedInfo info;
    };
    // The fetch writes into this shared Outcome, seeded with the current feedInfo, and captures
    // the model id by value. A failed read therefore never touches the member.
    auto outcome = std::make_shared<Outcome>();
    outcome->info = feedInfo;
    check.start ([outcome, model = (int) modelId] { outcome->read = fetchFirmwareFeed (model, outcome->info); },
                 [this, outcome, out, done] {
                     if (! outcome->read)
                     {
                         done (0);
                         return;
                     }
                     // Only a successful read replaces feedInfo.
                     feedInfo = outcome->info;
                     const auto result = offerFirmware (out);
                     // The final-version dialog may have been open while the user moved on.
                     if (! checkDropped)
                         done (result);
                 });
}

void TVXFirmwareUpdate::dropFirmwareCheck()
{
    // The flag covers a completion that has already begun: offerFirmware may be inside a modal
    // dialog when the drop arrives, and done is then skipped.
    checkDropped = true;
    check.drop();
}

// The codes are 1 for newer and compatible, 3 for newer but not marked compatible, 2 for nothing
// newer on an end-of-life release (with the info dialog shown here, modally), and 0 otherwise. out
// receives the feed info whatever the code.
UpdateCheckResult TVXFirmwareUpdate::offerFirmware (FirmwareFeedInfo* out)
{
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
    // Example: major 2 and revision 5 format as "2.05", giving 2.05; the two-digit revision keeps
    // revisions 5 and 50 apart.
    reply.version = juce::String::formatted ("%d.%02d", feedInfo.major, feedInfo.revision).getFloatValue();
    juce::String name, text;
    // versionText keeps its old value when formatting fails.
    if (formatFirmwareVersion (reply, name, text))
        versionText = text;
}

void TVXFirmwareUpdate::updateOkayButton()
{
    auto* okay = infoWidgets.okay.get();
    if (okay == nullptr)
        return;
    // Okay is usable only once the release-notes box is ticked. Without a toggle in the skin it
    // stays faded and disabled.
    const bool ticked = releaseNotesToggle != nullptr && releaseNotesToggle->getToggleState();
    okay->setAlpha (ticked ? 1.0f : 0.3f);
    okay->setEnabled (ticked);
}

bool TVXFirmwareUpdate::showFirmwareInfo (const FirmwareFeedInfo& info)
{
    juce::String versionText;
    {
        // getAvailableVersion reads feedInfo, so the info being shown is swapped in and the member
        // is restored afterwards.
        const auto saved = feedInfo;
        feedInfo = info;
        int major = 0, revision = 0;
        getAvailableVersion (versionText, major, revision);
        feedInfo = saved;
    }
    // Undoes the fading that showProcessing applies to Cancel once a download is complete.
    updateparts::setCancelUsable (progressView.cancel.get(), true);

    if (info.endOfLife)
        infoWidgets.show (info.endOfLifeNotes, versionText + " is the final firmware version. No future updates are planned.",
                          {}, false);
    else
        infoWidgets.show (info.releaseNotes, versionText + " is available. You have " + installedVersionText + " installed.",
                          "Read the Release Notes before downloading and installing the update.", true);

    // Without a skin-built info view nothing is shown.
    if (infoView == nullptr)
        return false;
    // True only when the dialog ends with 1, which the Okay button sets through closeDialog;
    // Cancel gives 0.
    return updateparts::runInfoDialog ("Firmware Update", *infoView, getParentComponent()) == 1;
}

bool TVXFirmwareUpdate::startFirmwareDownload (const FirmwareFeedInfo& info)
{
    // Any previous thread is released first, before the result and the progress value it was given
    // are reset.
    downloadThread.reset();
    setDownloadResult (0);
    progress = 0.0;
    if (progressView.label != nullptr)
        progressView.label->setText ("Downloading update...", juce::dontSendNotification);
    downloadThread = std::make_unique<TVXFirmwareUpdateDownloadThread> (juce::URL (info.firmwareAddress), &progress);
    downloadThread->startThread();
    // Timer 0 polls the thread once a second; the call always reports true.
    startTimer (0, 1000);
    return true;
}

void TVXFirmwareUpdate::timerCallback (int timerId)
{
    if (downloadThread == nullptr)
        return;
    // A tick of either timer while the view is hidden cancels the download, for example after its
    // window was closed.
    if (! isShowing())
        downloadThread->cancel();
    if (timerId != 0)
        return;

    // When the thread has ended, the view's window is closed before the result is stored and
    // listeners are told.
    if (! downloadThread->isThreadRunning())
    {
        stopTimer (0);
        closeDialog (this, 0);
        setDownloadResult (downloadThread->getResult());
        sendChangeMessage();
        return;
    }
    // The comparison is exact: only when progress reaches 1.0 does the view switch to
    // "Processing..." and fade Cancel.
    if (progress == 1.0)
        updateparts::showProcessing (progressView.label.get(), progressView.cancel.get());
}

void TVXFirmwareUpdate::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;
    // Cancel on the progress view stops the download, or closes the window when no download exists
    // yet.
    if (button == progressView.cancel.get())
        updateparts::cancelDownload (downloadThread.get(), this);
    else if (button == infoWidgets.okay.get())
        closeDialog (infoView.get(), 1);
    else if (button == infoWidgets.cancel.get())
        closeDialog (infoView.get(), 0);
    else if (button == releaseNotesToggle.get())
        updateOkayButton();
}

void TVXFirmwareUpdate::mouseDown (const juce::MouseEvent& e)
{
    // Opens the support page when the link label is clicked; the listener is added in loadSkin.
    if (additionalInfoLinkLabel != nullptr && e.eventComponent == additionalInfoLinkLabel.get())
        juce::URL (supportPageAddress()).launchInDefaultBrowser();
}

void TVXFirmwareUpdate::loadSkin (SkinManager* skin)
{
    // Without a loaded skin or its FirmwareUpdateSkin section no widgets exist, and
    // showFirmwareInfo later returns false.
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
            // Widgets that buildInfoWidget accepts, among them the named Okay and Cancel buttons,
            // are placed by it. Other names fall through to the cases below, and a name none of
            // them knows is skipped.
            if (updateskin::buildInfoWidget (*infoView, skin, *node, bounds, this, "btnOkay", "btnCancel", infoWidgets))
            {
                // Okay starts faded unless the toggle already exists and is ticked.
                if (name == "btnOkay")
                    updateOkayButton();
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
                // The font shrinks by half a point while the first line is wider than the box less
                // 12 and the height is above 9. Example: a 300-wide box leaves 288 for the line.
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
                // The label shows the support address without its scheme, while a click still
                // opens the full address.
                additionalInfoLinkLabel->setText (supportPageAddress().fromFirstOccurrenceOf ("://", false, false),
                                                  juce::dontSendNotification);
                // Listening here routes the label's clicks to mouseDown.
                additionalInfoLinkLabel->addMouseListener (this, false);
                additionalInfoLinkLabel->setMouseCursor (juce::MouseCursor::PointingHandCursor);
                updateskin::place (*infoView, additionalInfoLinkLabel.get(), name);
            }
            else if (name == "releaseNotesToggle")
            {
                releaseNotesToggle = updateskin::makeToggle (*node, this);
                updateskin::place (*infoView, releaseNotesToggle.get(), name);
            }
        }
    }

    if (auto* progressSection = section->getChildByName ("DownloadProgressDlg"))
    {
        // The progress dialog is this component itself, sized from the skin.
        setSize (progressSection->getIntAttribute ("width"), progressSection->getIntAttribute ("height"));
        for (auto* node : progressSection->getChildWithTagNameIterator ("Widget"))
        {
            updateskin::buildProgressWidget (*this, skin, *node, progress, this, progressView);
        }
    }
}
} // namespace dexlin
