// The software update end to end: the real main window from the shipped skin, the
// loopback feed server standing in for the maker's site, the "Software Update" dialog,
// the folder choice (stub file chooser), the download window and the launcher.
#include <app/DexlinApplication.h>
#include <app/Launcher.h>

#include "Responsiveness.h"
#include "UpdateWindowFixture.h"
#include "app/AppTestSupport.h"
#include "support/ui/WindowManager.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
/** Lets an application object exist in a test program, which has no application to create. */
struct StandInApplication
{
    StandInApplication() { juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; }; }
    ~StandInApplication() { juce::JUCEApplicationBase::createInstance = nullptr; }
};

/** Stands in for the running application: records that the quit path was asked for. */
struct QuitRecorder : StandInApplication, juce::JUCEApplication
{
    const juce::String getApplicationName() override { return "Dexlin"; }
    const juce::String getApplicationVersion() override { return "3.0.16"; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
    void systemRequestedQuit() override { ++quitRequests; }
    int quitRequests = 0;
};

juce::String feed (const juce::String& version, bool compatible, const juce::String& installer,
                   const juce::String& extra = {}, const juce::String& notesUrl = {})
{
    const auto v = juce::StringArray::fromTokens (version, ".", {});
    return "<rss><VERSION major=\"" + v[0] + "\" minor=\"" + v[1] + "\" revision=\"" + v[2] + "\" compatibility=\""
           + (compatible ? "true" : "false") + "\"" + extra + "><URL win=\"" + installer + "\" mac=\"" + installer
           + "\" winExtension=\".exe\" macExtension=\".bin\"/></VERSION><RELEASENOTES url=\"" + notesUrl
           + "\"/></rss>";
}

juce::MemoryBlock installerBytes (size_t size)
{
    juce::MemoryBlock data (size);
    for (size_t i = 0; i < size; ++i)
        data[i] = (char) ((i * 31 + 7) & 0xff);
    return data;
}

class SoftwareUpdate : public UpdateWindowFixture
{
protected:
    juce::StringArray launched;
    juce::File folder = home.getHome().getChildFile ("Downloads");

    void SetUp() override
    {
        UpdateWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        setLaunchHandler ([this] (const juce::String& target) {
            launched.add (target);
            return true;
        });
        folder.createDirectory();
        TVXAutoUpdateDownloadThread::lowSpeedSeconds = 3;
        // The download path is that of a system the feed has an installer for.
        TVXAutoUpdate::platform = TVXAutoUpdate::Platform::mac;
    }

    void TearDown() override
    {
        UpdateWindowFixture::TearDown();
        setLaunchHandler ({});
        TVXAutoUpdateDownloadThread::lowSpeedSeconds = 20;
        TVXAutoUpdate::platform = realPlatform;
    }

    const TVXAutoUpdate::Platform realPlatform = TVXAutoUpdate::platform;

    juce::Array<juce::File> savedFiles() const
    {
        return folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    }

    /** Opens the main window and waits for its start-up check to end. */
    DexlinDialog& open()
    {
        window = std::make_unique<MainAppWindow> (nullptr, &look.skin);
        EXPECT_TRUE (pumpUntil ([this] { return window->isShowing(); }));
        return *window->getDialog();
    }

    void waitForStartupCheck()
    {
        EXPECT_TRUE (pumpUntil ([this] { return ! window->getDialog()->isStartupUpdateCheckPending(); }, 15000));
    }

    /** Opens the main window, whose start-up check must end without a box or dialog. */
    void openExpectingNothingShown()
    {
        ModalDriver quiet;
        open();
        waitForStartupCheck();
        pumpFor (300);
        EXPECT_TRUE (quiet.getFailures().isEmpty()) << quiet.getFailures().joinIntoString ("\n");
        EXPECT_TRUE (quiet.getAlerts().empty()) << "nothing at start-up";
    }

    /** A press on "Check for New Version." as the mouse makes it. */
    void pressCheckForUpdate() { pressLabel ("labelCheckUpdate"); }

    void pressLabel (const char* name)
    {
        auto* label = dynamic_cast<TVXLabelComponent*> (window->getDialog()->findWidget (name));
        ASSERT_NE (label, nullptr);
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent press (source, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f,
                                      0.0f, 0.0f, 0.0f, label, label, juce::Time::getCurrentTime(), { 5.0f, 5.0f },
                                      juce::Time::getCurrentTime(), 1, false);
        label->mouseDown (press);
    }

    static juce::String textOf (juce::Component& root, const char* name)
    {
        auto* c = ModalDriver::findChild (root, name);
        if (auto* l = dynamic_cast<juce::Label*> (c))
            return l->getText();
        if (auto* e = dynamic_cast<juce::TextEditor*> (c))
            return e->getText();
        return "<missing " + juce::String (name) + ">";
    }

    /** A box: its picture, then a press on its first button (the driver logs its texts). */
    static void answerBox (ModalDriver& driver, const char* picture)
    {
        driver.then ([picture] (juce::Component& box) {
            writeSnapshot (*box.getTopLevelComponent(), pictureFile (picture));
            for (auto* child : box.getChildren())
                if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "OK")
                    return b->triggerClick();
            box.exitModalState (0);
        });
    }

    /** A warning box answered as a person answers it: OK after reading it for `readMs`.
        Each box must be the only one on the screen while it is read, or the person reads
        them in another order than they came. What differs is added to `problems`. */
    static void answerAlone (ModalDriver& driver, const juce::String& title, const juce::String& text, int readMs,
                             juce::StringArray& problems)
    {
        driver.then ([title, text, readMs, &problems] (juce::Component& modal) {
            auto* box = dynamic_cast<juce::AlertWindow*> (&modal);
            if (box == nullptr)
            {
                problems.add ("expected \"" + text + "\", found " + modal.getName());
                return modal.exitModalState (0);
            }
            const auto& p = box->getProperties();
            if (p[alertProperty::title].toString() != title || p[alertProperty::text].toString() != text
                || (int) p[alertProperty::icon] != (int) AlertIcon::warning)
                problems.add ("expected \"" + text + "\", found \"" + p[alertProperty::text].toString() + "\"");
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* other = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i));
                    other != nullptr && other != box && other->isShowing())
                    problems.add ("\"" + text + "\" came over \""
                                  + other->getProperties()[alertProperty::text].toString() + "\"");
            const auto pressOk = [b = juce::Component::SafePointer<juce::AlertWindow> (box)] {
                if (b != nullptr)
                    for (auto* child : b->getChildren())
                        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "OK")
                            return button->triggerClick();
            };
            if (readMs > 0)
                juce::Timer::callAfterDelay (readMs, pressOk);
            else
                pressOk();
        });
    }

    static void expectBox (const ModalDriver& driver, size_t index, const juce::String& title, const juce::String& text,
                           AlertIcon icon)
    {
        ASSERT_GT (driver.getAlerts().size(), index);
        const auto& box = driver.getAlerts()[index];
        EXPECT_EQ (box.title, title);
        EXPECT_EQ (box.text, text);
        EXPECT_EQ (box.icon, icon);
    }

    /** The Software Update dialog: its texts, a picture, then a press on OK or Cancel. */
    static void answerDialog (ModalDriver& driver, juce::StringArray& seen, const char* button, const char* picture)
    {
        driver.then ([&seen, button, picture] (juce::Component& modal) {
            seen = { modal.getName(), textOf (modal, "infoLabel"), textOf (modal, "infoButtonLabel"),
                     textOf (modal, "infoNotes") };
            if (auto* ok = ModalDriver::findChild (modal, "infoOkayButton"))
                seen.add (juce::String (ok->getX()));
            writeSnapshot (*modal.getTopLevelComponent(), pictureFile (picture));
            if (auto* b = ModalDriver::findChild (modal, button))
                clickComponent (*b);
        });
    }
};

TEST_F (SoftwareUpdate, NothingNewerSaysSoOnlyWhenAskedByHand)
{
    server.put (FeedServer::softwareFeedPath(), feed ("3.0.16", true, server.address ("files/Installer")));
    open();
    waitForStartupCheck();
    pumpFor (200);

    ModalDriver driver;
    driver.alert ("Software Update", "No update available.", AlertIcon::info);
    pressCheckForUpdate();
    EXPECT_TRUE (driver.runUntilDone());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_EQ (driver.getAlerts().size(), 1u);
}

TEST_F (SoftwareUpdate, FinalVersionShowsItsEndOfLifeNotes)
{
    server.put (FeedServer::softwareFeedPath(),
                "<rss><VERSION major=\"3\" minor=\"0\" revision=\"16\" eol=\"true\"/>"
                "<EOLNOTES url=\""
                    + server.address ("notes/eol.txt") + "\"/></rss>");
    server.put ("notes/eol.txt", "Thank you for using Dexlin.");
    open();
    waitForStartupCheck();

    ModalDriver driver;
    juce::StringArray seen;
    answerDialog (driver, seen, "infoOkayButton", "software-update-final.png");
    pressCheckForUpdate();
    EXPECT_TRUE (driver.runUntilDone());
    pumpFor (200);
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    ASSERT_EQ (seen.size(), 5);
    EXPECT_EQ (seen[1], "3.0.16 is the final version of Dexlin. No future updates are planned.");
    EXPECT_EQ (seen[2], "");
    EXPECT_EQ (seen[3], "Thank you for using Dexlin.");
    EXPECT_EQ (seen[4], "208"); // centred: the shipped skin's centre position
    EXPECT_TRUE (driver.getAlerts().empty()); // the notice is the whole answer
}

TEST_F (SoftwareUpdate, NewerVersionIsDownloadedLaunchedAndTheProgramAsksToQuit)
{
    server.put (FeedServer::softwareFeedPath(), feed ("3.0.17", true, server.address ("files/Installer"), {},
                                                      server.address ("notes/release.txt")));
    server.put ("notes/release.txt", "Faster connections.\nNew firmware list.");
    const auto payload = installerBytes (300 * 1024);
    server.put ("files/Installer", payload);
    // An older installer of that name is replaced.
    folder.getChildFile ("Installer.bin").replaceWithText ("old");

    QuitRecorder app;

    // The start-up check finds it and the tick runs the check with its dialog.
    ModalDriver driver;
    juce::StringArray seen;
    answerDialog (driver, seen, "infoOkayButton", "software-update-offer.png");
    driver.chooseFile (folder);
    driver.then ([] (juce::Component& modal) {
        // The download window: the updater itself with its progress.
        EXPECT_NE (ModalDriver::findChild (modal, "progressBar"), nullptr);
        writeSnapshot (*modal.getTopLevelComponent(), pictureFile ("software-update-download.png"));
    });
    open();
    EXPECT_TRUE (driver.runUntilDone());
    EXPECT_TRUE (pumpUntil ([&] { return ! launched.isEmpty(); }, 15000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");

    ASSERT_GE (seen.size(), 4);
    EXPECT_EQ (seen[1], "Version 3.0.17 is available. You have version 3.0.16 installed.");
    EXPECT_EQ (seen[2], "Click OK to download and install the update.");
    EXPECT_EQ (seen[3], "Faster connections.\nNew firmware list.");

    const auto installer = folder.getChildFile ("Installer.bin");
    ASSERT_EQ (launched.size(), 1);
    EXPECT_EQ (launched[0], installer.getFullPathName());
    juce::MemoryBlock written;
    installer.loadFileAsData (written);
    EXPECT_TRUE (written == payload);
    EXPECT_EQ (app.quitRequests, 1);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1)
        << "no temporary file is left behind";

    // The chosen folder is remembered for the next download.
    EXPECT_EQ (window->getDialog()->getUserSettings()->getValue ("AUTO_UPDATE_DIR"), folder.getFullPathName());
}

TEST_F (SoftwareUpdate, AnotherCheckWhileTheOfferOrTheFolderChoiceIsOpenLeavesTheUpdaterInPlace)
{
    server.put (FeedServer::softwareFeedPath(), feed ("3.0.17", true, server.address ("files/Installer")));
    const auto payload = installerBytes (64 * 1024);
    server.put ("files/Installer", payload);
    QuitRecorder app;

    enum class Moment { offer, folderChoice };
    for (const auto moment : { Moment::offer, Moment::folderChoice })
    {
        SCOPED_TRACE (moment == Moment::offer ? "while the offer is open" : "while the folder is chosen");
        launched.clear();
        app.quitRequests = 0;

        // Another check comes while the start-up check's window is open (as the tick or a
        // press on "Check for New Version." would start it): the open window's updater stays.
        TVXAutoUpdate* updater = nullptr;
        const auto checkAgain = [&] {
            updater = window->getDialog()->getSoftwareUpdater();
            pressCheckForUpdate();
            // The press reaches the dialog as a message: every message posted before this
            // marker has been handled once it arrives.
            auto handled = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([handled] { *handled = true; });
            EXPECT_TRUE (pumpUntil ([&] { return *handled; }, 10000));
            EXPECT_EQ (window->getDialog()->getSoftwareUpdater(), updater) << "the updater was replaced under its window";
        };
        ModalDriver driver;
        driver.then ([&] (juce::Component& modal) {
            if (moment == Moment::offer)
                checkAgain();
            if (auto* ok = ModalDriver::findChild (modal, "infoOkayButton"))
                clickComponent (*ok);
            else
                modal.exitModalState (0);
        });
        driver.then ([&] (juce::Component& modal) {
            if (moment == Moment::folderChoice)
                checkAgain();
            auto* browser = ModalDriver::findFileBrowser (modal);
            EXPECT_NE (browser, nullptr) << "expected the folder choice, found " << modal.getName();
            if (browser != nullptr)
                browser->setRoot (folder);
            modal.exitModalState (browser != nullptr ? 1 : 0);
        });
        driver.then ([] (juce::Component&) {}); // the download window
        open();
        EXPECT_TRUE (driver.runUntilDone (20000));
        EXPECT_TRUE (pumpUntil ([&] { return ! launched.isEmpty(); }, 15000));
        pumpFor (300);
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_EQ (launched, juce::StringArray (folder.getChildFile ("Installer.bin").getFullPathName()));
        EXPECT_EQ (app.quitRequests, 1);
        window.reset();
    }
}

TEST_F (SoftwareUpdate, AnotherCheckWhileTheInstallerDownloadsLeavesTheDownloadRunning)
{
    // Served slowly: the download lasts a few seconds, long enough for a second check.
    server.put (FeedServer::softwareFeedPath(), feed ("3.0.17", true, server.address ("throttle/files/Installer")));
    const auto payload = installerBytes (12 * 1024);
    server.put ("files/Installer", payload);
    QuitRecorder app;

    ModalDriver driver;
    juce::StringArray seen;
    answerDialog (driver, seen, "infoOkayButton", "software-update-offer-5.png");
    driver.chooseFile (folder);
    TVXAutoUpdate* updater = nullptr;
    bool stillShowing = false;
    driver.then ([&] (juce::Component& download) {
        // The download window is open and its download under way: "Check for New Version."
        // is pressed again.
        updater = window->getDialog()->getSoftwareUpdater();
        pressCheckForUpdate();
        auto handled = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([handled] { *handled = true; });
        EXPECT_TRUE (pumpUntil ([&] { return *handled; }, 10000));
        pumpFor (500); // a second check's fetch would have ended by now
        EXPECT_EQ (window->getDialog()->getSoftwareUpdater(), updater) << "the updater was replaced under its download";
        stillShowing = download.isShowing();
    });
    open();
    EXPECT_TRUE (driver.runUntilDone (20000));
    EXPECT_TRUE (stillShowing) << "the download window was closed";

    // The download goes on to its end, and the installer is started.
    EXPECT_TRUE (pumpUntil ([&] { return ! launched.isEmpty(); }, 20000));
    pumpFor (300);
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_TRUE (driver.getAlerts().empty());
    EXPECT_EQ (launched, juce::StringArray (folder.getChildFile ("Installer.bin").getFullPathName()));
    EXPECT_EQ (app.quitRequests, 1);
    juce::MemoryBlock written;
    folder.getChildFile ("Installer.bin").loadFileAsData (written);
    EXPECT_TRUE (written == payload);
}

TEST_F (SoftwareUpdate, StartupCheckOffersOnlyAnInstallableVersionTheFirmwareAllows)
{
    struct Case
    {
        const char* extra;
        bool offered;
    };
    // The program tells the check its firmware is 0.0.0: any FIRMWARE minimum above that
    // keeps the start-up check quiet.
    const Case cases[] = { { "", true }, { "<FIRMWARE major=\"1\"/>", false }, { "<FIRMWARE/>", true } };
    for (const auto& c : cases)
    {
        auto text = feed ("3.0.17", true, server.address ("files/Installer"));
        text = text.replace ("</rss>", juce::String (c.extra) + "</rss>");
        server.put (FeedServer::softwareFeedPath(), text);

        ModalDriver driver;
        juce::StringArray seen;
        if (c.offered)
            answerDialog (driver, seen, "infoCancelButton", "software-update-startup.png");
        open();
        waitForStartupCheck();
        if (c.offered)
        {
            EXPECT_TRUE (driver.runUntilDone()) << c.extra;
        }
        pumpFor (300);
        EXPECT_TRUE (driver.getFailures().isEmpty()) << c.extra << driver.getFailures().joinIntoString ("\n");
        EXPECT_EQ (seen.size() > 0, c.offered) << c.extra;
        EXPECT_TRUE (driver.getAlerts().empty()) << c.extra;
        window.reset();
    }
}

TEST_F (SoftwareUpdate, IncompatibleVersionMustBeInstalledByHand)
{
    server.put (FeedServer::softwareFeedPath(), feed ("4.0.0", false, server.address ("files/Installer")));
    open();
    waitForStartupCheck(); // start-up result 3: nothing shown

    ModalDriver driver;
    juce::StringArray seen;
    answerDialog (driver, seen, "infoOkayButton", "software-update-manual.png");
    driver.alert ("Dexlin",
                  juce::String ("The available update must be installed manually.\n\nPlease contact the support team at ")
                      + DexlinDialog::supportAddress + " to download the latest version.",
                  AlertIcon::info);
    pressCheckForUpdate();
    EXPECT_TRUE (driver.runUntilDone());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_EQ (seen[1], "Version 4.0.0 is available. You have version 3.0.16 installed.");
}

TEST_F (SoftwareUpdate, OnLinuxANewerVersionIsInstalledByHandWithoutADownload)
{
    // The feed has installers for Windows and macOS only.
    TVXAutoUpdate::platform = TVXAutoUpdate::Platform::other;
    server.put (FeedServer::softwareFeedPath(), feed ("3.0.17", true, server.address ("files/Installer")));
    server.put ("files/Installer", installerBytes (1024));
    QuitRecorder app;

    // The start-up check finds nothing to install here and says nothing.
    openExpectingNothingShown();

    // By hand: the offer does not promise a download, and OK tells how to install.
    ModalDriver driver;
    juce::StringArray seen;
    answerDialog (driver, seen, "infoOkayButton", "software-update-linux-offer.png");
    answerBox (driver, "software-update-linux-manual.png");
    pressCheckForUpdate();
    EXPECT_TRUE (driver.runUntilDone (15000));
    pumpFor (300);
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_EQ (driver.getAlerts().size(), 1u);
    expectBox (driver, 0, "Dexlin",
               juce::String ("The available update must be installed manually.\n\nPlease contact the support team at ")
                   + DexlinDialog::supportAddress + " to download the latest version.",
               AlertIcon::info);
    ASSERT_GE (seen.size(), 3);
    EXPECT_EQ (seen[1], "Version 3.0.17 is available. You have version 3.0.16 installed.");
    EXPECT_EQ (seen[2], "Click OK to see how to install the update.");
    EXPECT_TRUE (savedFiles().isEmpty()) << "no folder chosen, nothing downloaded";
    EXPECT_TRUE (launched.isEmpty());
    EXPECT_EQ (app.quitRequests, 0);
}

TEST_F (SoftwareUpdate, AnInstallerThatCannotBeOpenedIsNamedAndTheProgramGoesOn)
{
    server.put (FeedServer::softwareFeedPath(), feed ("3.0.17", true, server.address ("files/Installer")));
    const auto payload = installerBytes (64 * 1024);
    server.put ("files/Installer", payload);
    setLaunchHandler ([this] (const juce::String& target) {
        launched.add (target);
        return false;
    });
    QuitRecorder app;
    const auto installer = folder.getChildFile ("Installer.bin");

    ModalDriver driver;
    juce::StringArray seen;
    answerDialog (driver, seen, "infoOkayButton", "software-update-offer-3.png");
    driver.chooseFile (folder);
    driver.then ([] (juce::Component&) {}); // the download window
    answerBox (driver, "software-update-not-opened.png");
    open();
    EXPECT_TRUE (driver.runUntilDone (20000));
    pumpFor (200);
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_EQ (driver.getAlerts().size(), 1u);
    expectBox (driver, 0, "Dexlin",
               "The update was saved as\n" + installer.getFullPathName()
                   + "\nbut could not be opened. Please open it from there to install the update.",
               AlertIcon::warning);
    EXPECT_EQ (launched, juce::StringArray (installer.getFullPathName()));
    EXPECT_EQ (app.quitRequests, 0);
    juce::MemoryBlock written;
    installer.loadFileAsData (written);
    EXPECT_TRUE (written == payload) << "the saved installer stays for the user to open";
    EXPECT_TRUE (window->isShowing());
}

TEST_F (SoftwareUpdate, ACheckThatCannotReadTheFeedSaysSoOnlyWhenAskedByHand)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        { "refused", [] { useLoopbackPort (FeedServer::closedPort()); } },
        { "broken feed", [this] { server.put (FeedServer::softwareFeedPath(), "<rss><VERSION major=\"4\""); } },
        { "missing feed", [this] { server.remove (FeedServer::softwareFeedPath()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.prepare();
        openExpectingNothingShown();

        ModalDriver driver;
        answerBox (driver, "software-update-could-not-check.png");
        pressCheckForUpdate();
        EXPECT_TRUE (driver.runUntilDone (20000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_EQ (driver.getAlerts().size(), 1u);
        expectBox (driver, 0, "Software Update",
                   "Could not check for updates. Please check your internet connection and try again.",
                   AlertIcon::warning);
        window.reset();
        useLoopbackPort (server.getPort());
    }
}

TEST_F (SoftwareUpdate, TheWindowAnswersWhileTheSiteIsSilent)
{
    server.silence (FeedServer::softwareFeedPath());
    auto& dialog = open();
    ResponsivenessProbe probe (dialog);
    ASSERT_GE (probe.measure(), 0.0);

    // The press as the system delivers it; the check then waits for the site.
    ModalDriver driver; // no box may come while the site is silent
    juce::MessageManager::callAsync ([this] { pressCheckForUpdate(); });
    ASSERT_TRUE (pumpUntil ([&] { return dialog.getSoftwareUpdater() != nullptr; }, 30000));
    EXPECT_TRUE (dialog.getSoftwareUpdater()->isCheckPending());
    // The silent site holds the check for the fetch's whole low-speed limit (20 s); a
    // window that waited on it would answer the probe only once the check had ended.
    for (int i = 0; i < 2; ++i)
    {
        const auto waited = probe.measure();
        EXPECT_GE (waited, 0.0);
        EXPECT_TRUE (dialog.getSoftwareUpdater()->isCheckPending()) << "answered only after " << waited << " ms";
        pumpFor (500);
    }

    // A second press while the site is still asked starts nothing more.
    auto* updater = dialog.getSoftwareUpdater();
    pressCheckForUpdate();
    EXPECT_EQ (dialog.getSoftwareUpdater(), updater);

    // Closing the window meanwhile drops the check: nothing is shown, and the close does
    // not sit out the 20 s the silent site would hold a fetch.
    const auto closing = juce::Time::getMillisecondCounter();
    window.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - closing, 10000u);
    pumpFor (300);
    EXPECT_TRUE (driver.getAlerts().empty());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
}

TEST_F (SoftwareUpdate, TheFolderChooserIsAboveTheDownloadAndMainWindows)
{
    server.put (FeedServer::softwareFeedPath(), feed ("3.0.17", true, server.address ("throttle/files/Installer")));
    server.put ("files/Installer", installerBytes (64 * 1024)); // 25 s at the throttled pace: the Cancel comes first
    QuitRecorder app;

    ModalDriver driver;
    juce::StringArray seen;
    bool downloadWindowOpen = false, above = false;
    answerDialog (driver, seen, "infoOkayButton", "software-update-offer-4.png");
    // Looked at as the user sees it, once the window manager has settled the three windows:
    // the stacking is read as it changes, and taken once it has held for half a second with
    // the download window open (or when a loaded machine's allowance has run out).
    struct Watch : juce::Timer
    {
        std::function<bool()> settled;
        void timerCallback() override
        {
            if (settled())
                stopTimer();
        }
    } watch;
    driver.then ([&] (juce::Component& chooser) {
        const auto giveUp = juce::Time::getMillisecondCounter() + (juce::uint32) generousLimitMs (2000);
        auto heldSince = std::make_shared<juce::uint32> (0);
        watch.settled = [&, giveUp, heldSince, c = juce::Component::SafePointer<juce::Component> (&chooser)] {
            if (c == nullptr)
                return true;
            const auto now = juce::Time::getMillisecondCounter();
            const auto chooserWindow = findWindow ("Save installer to...");
            const auto downloadWindow = findWindow ("Dexlin Update");
            downloadWindowOpen = downloadWindow != 0;
            above = chooserWindow != 0 && isStackedAbove (chooserWindow, downloadWindow)
                    && isStackedAbove (chooserWindow, findWindow ("DEXLIN"));
            if (! (downloadWindowOpen && above))
                *heldSince = 0;
            else if (*heldSince == 0)
                *heldSince = now;
            const bool held = *heldSince != 0 && now - *heldSince >= 500;
            if (! held && now < giveUp)
                return false;
            writeSnapshot (*c->getTopLevelComponent(), pictureFile ("software-update-chooser.png"));
            if (auto* browser = ModalDriver::findFileBrowser (*c))
                browser->setRoot (folder);
            c->exitModalState (1);
            return true;
        };
        watch.startTimer (50);
    });
    // The download window's Cancel works once the chooser is gone.
    driver.then ([] (juce::Component& download) {
        EXPECT_NE (ModalDriver::findChild (download, "progressBar"), nullptr);
        if (auto* b = ModalDriver::findChild (download, "progressCancelButton"))
            clickComponent (*b);
    });
    driver.alert ("Dexlin", "Update canceled.", AlertIcon::warning);
    open();
    EXPECT_TRUE (driver.runUntilDone (20000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_TRUE (downloadWindowOpen);
    EXPECT_TRUE (above);
    EXPECT_TRUE (savedFiles().isEmpty());
}

TEST_F (SoftwareUpdate, FailedDownloadsLeaveNoFileAndSaySo)
{
    juce::MemoryBlock encrypted;
    {
        juce::MemoryOutputStream out (encrypted, false);
        const juce::uint8 header[] = { 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0x06, 0x02 };
        out.write (header, sizeof (header));
        const juce::uint8 block[] = { 0x01, 0x02, 0x03, 0x04 }; // words 0x0201 ^ 0x0403 = 0x0602
        out.write (block, sizeof (block));
        out.writeString ("rest of the installer");
    }
    server.put ("files/Installer", installerBytes (64 * 1024));
    server.put ("files/Encrypted", encrypted);

    struct Case
    {
        const char* name;
        juce::String path;
        juce::String extra;
        juce::StringArray alerts; // every box, in order; the last one waits for its OK
        bool cancel;
        bool folderInTheWay = false;
    };
    const Case cases[] = {
        // A complete download that cannot be written is an error the user hears of.
        { "a folder of that name", "files/Installer", {}, { "Download error." }, false, true },
        { "encrypted", "files/Encrypted", " encrypted=\"true\"",
          { "An error was encountered while processing the installer.", "Update canceled." }, false },
        { "missing", "files/Missing", {}, { "Download error." }, false },
        { "truncated", "truncate/files/Installer", {}, { "Download error." }, false },
        { "silent", "silent/files/Installer", {}, { "Download error." }, false },
        { "file redirect", "redirect/file:///etc/passwd", {}, { "Download error." }, false },
        { "throttled, cancelled", "throttle/files/Installer", {}, { "Update canceled." }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.put (FeedServer::softwareFeedPath(), feed ("3.0.17", true, server.address (c.path), c.extra));
        QuitRecorder app;
        const auto inTheWay = folder.getChildFile ("Installer.bin");
        if (c.folderInTheWay)
            inTheWay.createDirectory();

        ModalDriver driver;
        // The download window is on top again once a box over it closes, until the
        // download's end is seen; that may come before the driver looks again.
        driver.oneStepPerComponent();
        juce::StringArray seen;
        answerDialog (driver, seen, "infoOkayButton", "software-update-offer-2.png");
        driver.chooseFile (folder);
        driver.then ([&c] (juce::Component& modal) {
            if (c.cancel)
            {
                // Let some of the throttled download arrive, then cancel it.
                juce::Timer::callAfterDelay (600, [m = juce::Component::SafePointer<juce::Component> (&modal)] {
                    if (m != nullptr)
                        if (auto* b = ModalDriver::findChild (*m, "progressCancelButton"))
                            clickComponent (*b);
                });
            }
        });
        // The processing error is read for longer than the download window takes to see
        // the download's end: its cause must still come before "Update canceled.".
        juce::StringArray problems;
        for (const auto& text : c.alerts)
        {
            const bool processing = text.startsWith ("An error");
            answerAlone (driver, processing ? "" : "Dexlin", text, processing ? 2500 : 0, problems);
        }
        open();
        EXPECT_TRUE (driver.runUntilDone (20000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
        juce::StringArray shown;
        for (const auto& box : driver.getAlerts())
            shown.add (box.text);
        EXPECT_EQ (shown, c.alerts);
        EXPECT_TRUE (launched.isEmpty());
        EXPECT_EQ (app.quitRequests, 0);
        EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).isEmpty());
        inTheWay.deleteRecursively();
        window.reset();
    }
}

TEST_F (SoftwareUpdate, ReleaseNotesComeFromTheBuiltInArchiveOnceAndShowAgain)
{
    juce::String expected;
    {
        juce::ZipFile archive (new juce::MemoryInputStream (DexlinResources::resources_zip,
                                                           (size_t) DexlinResources::resources_zipSize, false),
                               true);
        auto* entry = archive.getEntry ("Dexlin-Release-Notes.txt");
        ASSERT_NE (entry, nullptr);
        std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (*entry));
        expected = in->readEntireStreamAsString();
    }
    ASSERT_TRUE (expected.isNotEmpty());

    auto& dialog = open();
    waitForStartupCheck();
    juce::TextEditor* firstEditor = nullptr;
    for (int round = 0; round < 2; ++round)
    {
        ModalDriver driver;
        driver.then ([&] (juce::Component& modal) {
            EXPECT_EQ (modal.getName(), "Release Notes");
            auto* editor = dialog.getReleaseNotesEditor();
            ASSERT_NE (editor, nullptr);
            EXPECT_EQ (editor->getText(), expected);
            EXPECT_EQ (modal.getTopLevelComponent()->getName(), "Release Notes");
            if (round == 0)
            {
                firstEditor = editor;
                editor->setCaretPosition (40); // kept, since the text is not read again
                writeSnapshot (*modal.getTopLevelComponent(), pictureFile ("release-notes.png"));
            }
            else
            {
                EXPECT_EQ (editor, firstEditor);
                EXPECT_EQ (editor->getCaretPosition(), 40);
            }
            modal.getTopLevelComponent()->exitModalState (0);
        });
        pressLabel ("labelCopyright");
        EXPECT_TRUE (driver.runUntilDone());
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        pumpFor (200);
    }
}
} // namespace
