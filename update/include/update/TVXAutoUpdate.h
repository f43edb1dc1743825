#pragma once
// The software update: the check with its "Software Update" dialog, the start-up check
// on a thread of its own, and the installer download with its progress view.
#include <skin/SkinManager.h>
#include <update/UpdateDialogBase.h>
#include <update/UpdateFeed.h>
#include <update/UpdateTask.h>
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXLabelComponent.h>

#include <atomic>

namespace dexlin
{
/** Processes an installer the feed marks encrypted: checks its header against the data's
    size and its check value, and puts the block through the key. On failure shows
    "An error was encountered while processing the installer." and leaves the data as it
    was; called off the message thread, it returns only once that box has closed (or the
    thread is asked to end). */
bool processInstaller (const juce::String& keyText, juce::MemoryBlock& data);

/** The processing without the box: false for every failure. */
bool processInstallerData (const juce::String& keyText, juce::MemoryBlock& data);

/** The installer's file name: the last part of the address's path plus the extension,
    when that is one legal file name (no separators, no "..", not hidden, no control
    characters; an extension of a dot and letters and digits only). Empty otherwise. */
juce::String installerFileName (const juce::String& address, const juce::String& extension);

class TVXAutoUpdateDownloadThread : public UpdateDownloadThread
{
public:
    TVXAutoUpdateDownloadThread (const juce::URL& address, const juce::String& targetPath, double* progress,
                                 int encrypted, const juce::String& keyText);

    void run() override;
    /** Writes the data to a temporary file beside the target and renames it over the target. */
    bool writeInstaller();

    juce::File getTargetFile() const { return targetFile; }

    /** How long a silent connection may hold the download (tests shorten it). */
    static int lowSpeedSeconds;

private:
    juce::File targetFile;
    int encrypted = 0;
    juce::String keyText;
};

class TVXAutoUpdate : public UpdateDialogBase,
                      public juce::Timer
{
public:
    /** With a dialog: this program (kind 1), its version, the settings and the key text. */
    TVXAutoUpdate (SkinManager* skin, int major, int minor, int revision, juce::PropertiesFile* settings,
                   const juce::String& keyText);
    /** Without a dialog, for the start-up check. */
    TVXAutoUpdate (ProductKind kind, juce::PropertiesFile* settings);
    ~TVXAutoUpdate() override;

    virtual bool getFeedUrl (juce::URL& out);
    bool getFeedAddress (juce::String& out) const;
    bool parseUpdateFeed (const juce::String& urlAttributeName, UpdateFeedInfo& info);
    /** The check with its dialog, all on the calling thread. */
    UpdateCheckResult checkForUpdate (const juce::String& urlAttributeName);
    /** The same check with the fetches off the message thread: `done` gets the result on
        the message thread after the dialog, unless the object is deleted first. */
    void startUpdateCheck (const juce::String& urlAttributeName, std::function<void (UpdateCheckResult)> done);
    bool isCheckPending() const noexcept { return check.isPending(); }
    /** Whether the last check could fetch and read the feed (its result 0 then means
        that nothing newer is offered). */
    bool wasFeedRead() const noexcept { return feedRead; }
    /** The comparison and, when there is something to say, the dialog, on the record read. */
    UpdateCheckResult offerUpdate();
    bool showDialog();

    bool startInstallerDownload (const UpdateFeedInfo& info, const juce::String& keyText);
    /** From the start of the installer download until its result has been told (the
        change message sent). */
    bool isInstallerDownloadUnderWay() const { return downloadThread != nullptr && isTimerRunning(); }
    bool chooseInstallerFolder (juce::String& folder);

    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;

    void loadSkin (SkinManager* skin);
    void loadSettings();
    void saveSkipCheck();

    const UpdateFeedInfo& getFeedInfo() const noexcept { return feedInfo; }
    const juce::String& getKeyText() const noexcept { return keyText; }
    TVXAutoUpdateDownloadThread* getDownloadThread() const noexcept { return downloadThread.get(); }
    juce::File getInstallerFolder() const { return installerFolder; }
    double getProgress() const noexcept { return progress; }

    /** The product folder of the object's kind ("Dexlin" for this program). */
    juce::String getProductName() const;

    /** Which of the feed's installers this system takes: the feed has one for Windows and
        one for macOS, none for any other system. Tests may pretend another system. */
    enum class Platform
    {
        windows,
        mac,
        other
    };
    static Platform platform;

    /** Newer versions of this record are downloaded and installed by the program: the feed
        allows it and has an installer for this system. Otherwise they are installed by hand. */
    static bool isInstallableHere (const UpdateFeedInfo& info);

private:
    ProductKind kind = 1;
    int installedMajor = 0, installedMinor = 0, installedRevision = 0;
    UpdateFeedInfo feedInfo;
    int progressWidth = 0, progressHeight = 0, infoWidth = 0, infoHeight = 0;
    juce::File installerFolder;
    juce::String keyText;
    bool feedRead = false;
    UpdateTask check { "Software Update Check" };

    std::unique_ptr<TVXAutoUpdateDownloadThread> downloadThread;
    std::unique_ptr<juce::ToggleButton> infoNoCheckOnStartupToggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXAutoUpdate)
};

class TVXAutoUpdateThread : public juce::Thread
{
public:
    TVXAutoUpdateThread();
    ~TVXAutoUpdateThread() override;

    bool startCheck (juce::PropertiesFile* settings, int major, int minor, int revision, int firmwareMajor,
                     int firmwareMinor, int firmwareRevision, const juce::String& urlAttributeName);
    bool getResult (int& out) const;
    void run() override;
    virtual TVXAutoUpdate* createUpdater (ProductKind kind, juce::PropertiesFile* settings);

private:
    ProductKind kind = 1;
    juce::PropertiesFile* settings = nullptr;
    int major = 0, minor = 0, revision = 0;
    int firmwareMajor = 0, firmwareMinor = 0, firmwareRevision = 0;
    juce::String urlAttributeName;
    std::atomic<int> result { 0 };
};
} // namespace dexlin
