#pragma once
// The firmware update of a connected device: the firmware feed's entry for its model,
// the comparison with the installed firmware, the "Firmware Update" dialog, and the
// download of the firmware into memory with its progress view.
#include <comm/protocol/SysExParsers.h>
#include <panels/FirmwareFeedInfo.h>
#include <skin/SkinManager.h>
#include <update/UpdateDialogBase.h>
#include <update/UpdateFeed.h>
#include <update/UpdateTask.h>
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXLabelComponent.h>

#include <atomic>

namespace dexlin
{

/** Reads the model's entry of the firmware feed's text (a later entry for the model wins);
    false when the text is no XML or holds no entry with a VERSION for the model. */
bool readFirmwareFeed (const juce::String& xmlText, int modelId, FirmwareFeedInfo& info, const NotesFetcher& fetchNotes);

/** The feed's firmware against the installed one (feed revision against installed minor);
    a beta is replaced by the release of the same number. */
bool isNewerFirmware (int feedMajor, int feedRevision, int installedMajor, int installedMinor, bool installedBeta);

/** The firmware feed's address on the maker's site, and its support page. */
juce::String firmwareFeedAddress();
juce::String supportPageAddress();

class TVXFirmwareUpdateDownloadThread : public UpdateDownloadThread
{
public:
    using UpdateDownloadThread::UpdateDownloadThread;
    void run() override;
};

class TVXFirmwareUpdate : public UpdateDialogBase,
                          public juce::MultiTimer
{
public:
    TVXFirmwareUpdate (SkinManager* skin, juce::uint8 modelId, int installedMajor, int installedMinor,
                       const juce::String& installedVersionText, juce::PropertiesFile* settings, const juce::String& keyText);
    ~TVXFirmwareUpdate() override;

    /** The check, all on the calling thread. */
    UpdateCheckResult checkFirmware (FirmwareFeedInfo* out);
    /** The same check with the fetches off the message thread: `done` gets the result on
        the message thread (after the final-version dialog), unless the check is dropped or
        the object deleted first. `out` must outlive the object. */
    void startFirmwareCheck (FirmwareFeedInfo* out, std::function<void (UpdateCheckResult)> done);
    /** The connection the check was for is gone: its result is not delivered. */
    void dropFirmwareCheck();
    bool isCheckPending() const noexcept { return check.isPending(); }
    /** The comparison on the record read, the final-version dialog, and the copy to `out`. */
    UpdateCheckResult offerFirmware (FirmwareFeedInfo* out);
    bool parseFirmwareFeed (int modelId, FirmwareFeedInfo& info);
    void getAvailableVersion (juce::String& versionText, int& major, int& revision) const;
    bool showFirmwareInfo (const FirmwareFeedInfo& info);
    bool startFirmwareDownload (const FirmwareFeedInfo& info);

    void buttonClicked (juce::Button* button) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void timerCallback (int timerId) override;

    const FirmwareFeedInfo& getFeedInfo() const noexcept { return feedInfo; }
    TVXFirmwareUpdateDownloadThread* getDownloadThread() const noexcept { return downloadThread.get(); }
    bool isInstalledBeta() const noexcept { return installedBeta; }

private:
    void loadSkin (SkinManager* skin);
    void loadSettings();
    void updateOkayButton();

    juce::uint8 modelId = 0;
    juce::String installedVersionText;
    int installedMajor = 0, installedMinor = 0;
    bool installedBeta = false;
    FirmwareFeedInfo feedInfo;
    juce::File firmwareFolder;
    bool checkDropped = false;
    UpdateTask check { "Firmware Update Check" };

    std::unique_ptr<TVXFirmwareUpdateDownloadThread> downloadThread;
    std::unique_ptr<juce::TextEditor> additionalInfoLabel;
    std::unique_ptr<TVXLabelComponent> additionalInfoLinkLabel;
    std::unique_ptr<juce::ToggleButton> releaseNotesToggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXFirmwareUpdate)
};
} // namespace dexlin
