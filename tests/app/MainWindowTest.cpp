// The main window in a real window under a window manager: skinned title bar, main
// screen and tabs, settings file, help links, and the alert function with the modal driver.
#include <app/DexlinApplication.h>
#include <app/Launcher.h>
#include <comm/runtime/DeviceLock.h>
#include <widgets/Alerts.h>

#include "ProgramWindowFixture.h"

#include <csignal>
#include <iostream>
#include <unistd.h>

using namespace dexlin;
using namespace dexlin::test;

namespace
{
// Opens the program's main window with no device and gives tests quick reads of its labels and of
// the settings file on disk.
class MainWindow : public ProgramWindow
{
protected:
    // The returned dialog belongs to window, so a test that resets window must open again before
    // it touches the dialog.
    DexlinDialog& open() { return showWindow (nullptr); }

    juce::String labelText (const char* name) { return widget<juce::Label> (name)->getText(); }

    // Builds a new PropertiesFile over the settings file on each call with default options, so a
    // test sees what the dialog actually saved rather than an earlier copy.
    juce::PropertiesFile settingsOnDisk() const
    {
        return juce::PropertiesFile (home.getSettingsFile(), {});
    }
};

TEST_F (MainWindow, ShowsTheSkinnedWindowAndSwitchesTabs)
{
    auto& dialog = open();

    // The dialog's size and the title bar height are checked while the window is still in its
    // first state, on the Send tab.
    EXPECT_EQ (dialog.getBounds().getWidth(), 850);
    EXPECT_EQ (dialog.getBounds().getHeight(), 538);
    EXPECT_EQ (window->getTitleBarHeight(), 27);
    EXPECT_EQ (window->getName(), "DEXLIN");
    EXPECT_TRUE (widget ("checkHideLegacyDevices")->isVisible());

    // The title bar is drawn from the skin: a dark gradient, the close button 25 pixels
    // left of the right end and 6 below the top.
    auto shot = snapshotOf (*window);
    // The snapshot is also written out as a picture; it shows the same state that shot holds.
    EXPECT_TRUE (writeSnapshot (*window, pictureFile ("main-window-send.png")));
    // Row 1 at x 200 lies inside the 27-pixel title bar, and a brightness under 0.35 counts as the
    // dark gradient.
    const auto titleTop = shot.getPixelAt (200, 1);
    EXPECT_LT (titleTop.getBrightness(), 0.35f) << titleTop.toDisplayString (true);
    auto* close = window->getCloseButton();
    ASSERT_NE (close, nullptr);
    // This is the close record from the skin (x -25, y 6, image 19 wide) turned into window
    // coordinates: the title bar's width minus 25, with a height of 15.
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (window->getTitleBarArea().getWidth() - 25, 6, 19, 15));
    ASSERT_NE (window->getMinimiseButton(), nullptr);
    // The skin's record at x -52 places the minimise button 52 pixels from the right end of the
    // title bar.
    EXPECT_EQ (window->getMinimiseButton()->getX(), window->getTitleBarArea().getWidth() - 52);

    EXPECT_EQ (labelText ("labelDescription2"), "CHOOSE A FILE TO SEND");
    EXPECT_EQ (labelText ("labelDescription3"), "SEND THE FILE!");
    EXPECT_EQ (dialog.getTab(), DexlinDialog::Tab::send);

    struct Expected
    {
        const char* click;
        DexlinDialog::Tab tab;
        int sendToggle, receiveToggle;
        const char* step2;
        const char* step3;
    };
    // Receive is clicked twice: the second click must leave the tab, both toggles and both step
    // labels exactly as the first did. Send then switches back.
    const Expected cases[] = {
        { "btnTabRecv", DexlinDialog::Tab::receive, 1, 0, "CHOOSE WHERE TO SAVE FILES", "RECEIVE FILES!" },
        { "btnTabRecv", DexlinDialog::Tab::receive, 1, 0, "CHOOSE WHERE TO SAVE FILES", "RECEIVE FILES!" },
        { "btnTabSend", DexlinDialog::Tab::send, 0, 1, "CHOOSE A FILE TO SEND", "SEND THE FILE!" },
    };
    for (const auto& c : cases)
    {
        click (c.click);
        EXPECT_EQ (dialog.getTab(), c.tab) << c.click;
        EXPECT_EQ (widget<TVXPaintedButton> ("btnTabSend")->getToggleState(), c.sendToggle) << c.click;
        EXPECT_EQ (widget<TVXPaintedButton> ("btnTabRecv")->getToggleState(), c.receiveToggle) << c.click;
        EXPECT_EQ (labelText ("labelDescription2"), juce::String (c.step2)) << c.click;
        EXPECT_EQ (labelText ("labelDescription3"), juce::String (c.step3)) << c.click;
        // With nothing stored, the receive folder field shows the home folder.
        if (c.tab == DexlinDialog::Tab::receive)
        {
            EXPECT_EQ (widget<juce::TextEditor> ("editorDirectory")->getText(), home.getHome().getFullPathName());
            writeSnapshot (*window, pictureFile ("main-window-receive.png"));
        }
    }
}

TEST_F (MainWindow, FirstStartWritesTheFoldersAboutThreeSecondsLater)
{
    // Counted from before the window is built: the save is due 3 s after the dialog
    // sets the folders, and building the window can itself take seconds in a
    // sanitizer build.
    const auto started = juce::Time::getMillisecondCounter();
    open();

    // The wait allows 10 s, well past the 3 s delay plus a slow window build.
    ASSERT_TRUE (pumpUntil ([this] { return home.getSettingsFile().existsAsFile(); }, 10000));
    const auto after = juce::Time::getMillisecondCounter() - started;
    // Deferred, not at once. The framework's timer thread counts a new timer's first
    // interval from its own last wake, which can come before the timer started, so on a
    // loaded machine the save comes up to a tick or two early (2852 ms was seen).
    EXPECT_GE (after, 2500u);

    auto settings = settingsOnDisk();
    // On a first start, both stored folders default to the home folder.
    EXPECT_EQ (settings.getValue ("SEND_DIR"), home.getHome().getFullPathName());
    EXPECT_EQ (settings.getValue ("RCV_DIR"), home.getHome().getFullPathName());

    // The file's lock is this user's own, beside the file, not one shared by every user.
    const auto lock = home.getSettingsFile().getSiblingFile ("Prefs Lock");
    EXPECT_EQ (DexlinDialog::settingsLockName(), lock.getFullPathName());
    EXPECT_TRUE (lock.existsAsFile());
}

TEST_F (MainWindow, StoredFoldersStayOnlyWhileTheyExist)
{
    // A real file and a real folder, so that stored paths that exist can be told apart from the
    // ones that must fall back.
    const auto file = home.getHome().getChildFile ("preset.syx");
    file.replaceWithText ("x");
    const auto folder = home.getHome().getChildFile ("backups");
    folder.createDirectory();

    struct Case
    {
        juce::String stored;
        juce::String expected;
    };
    const auto homePath = home.getHome().getFullPathName();
    // A missing path, a relative path and an empty value each fall back to the home folder. An
    // existing file or folder is kept exactly as stored.
    const Case cases[] = {
        { file.getFullPathName(), file.getFullPathName() },
        { folder.getFullPathName(), folder.getFullPathName() },
        { home.getHome().getChildFile ("gone").getFullPathName(), homePath },
        { "relative/folder", homePath },
        { "", homePath },
    };
    for (const auto& c : cases)
    {
        {
            // The PropertiesFile lives in an inner scope, so it has saved and is destroyed before
            // the dialog reads the same file.
            auto settings = settingsOnDisk();
            settings.setValue ("SEND_DIR", c.stored);
            settings.setValue ("RCV_DIR", c.stored);
            ASSERT_TRUE (settings.save());
        }
        auto& dialog = open();
        EXPECT_EQ (dialog.getDirectory (DexlinDialog::Tab::send), c.expected) << c.stored;
        EXPECT_EQ (dialog.getDirectory (DexlinDialog::Tab::receive), c.expected) << c.stored;
        // The window is destroyed after each case, so the next open reads the newly stored values.
        window.reset();
    }
}

TEST_F (MainWindow, HideLegacyBoxStoresItsState)
{
    {
        // Stored as "1", the box must start ticked; the click below clears it, and closing the
        // window must then leave "0" on disk.
        auto settings = settingsOnDisk();
        settings.setValue ("HIDE_LEGACY", "1");
        ASSERT_TRUE (settings.save());
    }

    auto& dialog = open();
    auto* box = dialog.getHideLegacyBox();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->getToggleState());
    EXPECT_TRUE (dialog.isHideLegacy());

    click ("checkHideLegacyDevices");
    EXPECT_FALSE (dialog.isHideLegacy());

    window.reset(); // the dialog stores the flag and saves as it goes
    EXPECT_EQ (settingsOnDisk().getValue ("HIDE_LEGACY"), "0");
}

TEST_F (MainWindow, HelpButtonsHandTheLauncherTheirAddresses)
{
    open();
    const char* buttons[] = { "btnManual", "btnVideo", "btnForum", "btnSupport" };
    // Clicks one button at a time and waits for its launch to be logged. That keeps the log in
    // button order for the joined comparison below.
    for (int i = 0; i < 4; ++i)
    {
        click (buttons[i]);
        ASSERT_TRUE (pumpUntil ([&] { return home.getLaunches().size() == i + 1; }, 20000)) << buttons[i];
    }
    const juce::StringArray expected { DexlinDialog::manualAddress, DexlinDialog::videoAddress,
                                       DexlinDialog::forumAddress, DexlinDialog::supportAddress };
    EXPECT_EQ (home.getLaunches().joinIntoString ("|"), expected.joinIntoString ("|"));
    // Only the shape of each address is checked: scheme, the manual's file name, a video query and
    // the support page.
    EXPECT_TRUE (juce::String (DexlinDialog::manualAddress).startsWith ("http://"));
    EXPECT_TRUE (juce::String (DexlinDialog::manualAddress).endsWith ("/downloads/dexlin/Dexlin-Manual.pdf"));
    EXPECT_TRUE (juce::String (DexlinDialog::videoAddress).startsWith ("https://"));
    EXPECT_TRUE (juce::String (DexlinDialog::videoAddress).contains ("?v="));
    EXPECT_TRUE (juce::String (DexlinDialog::supportAddress).endsWith ("/support.php"));

    // After the logo click, the 300 ms pump gives any launch time to be logged; the count must
    // still be 4.
    click ("btnLogo"); // does nothing
    pumpFor (300);
    EXPECT_EQ (home.getLaunches().size(), 4);
}

TEST_F (MainWindow, LauncherPassesAnyPathAsOneArgumentWithoutAShell)
{
    // If a shell ever ran one of the paths, the command substitution (in $() or backticks)
    // embedded in that path would create this file.
    const auto trap = home.getHome().getChildFile ("trap");
    const juce::String paths[] = {
        home.getHome().getChildFile ("a b \"c\" $(touch " + trap.getFullPathName() + ")").getFullPathName(),
        "http://host/x?a=1&b=`touch " + trap.getFullPathName() + "`;",
    };
    for (const auto& p : paths)
        EXPECT_TRUE (launch (p));
    // A path that starts with a dash is accepted but logged as ./-v, so the opener cannot read it
    // as an option. An empty path is refused and launches nothing, which is why only three
    // launches are awaited.
    EXPECT_TRUE (launch ("-v"));
    EXPECT_FALSE (launch (""));

    // Each opener is a process of its own; a busy machine can take seconds to start three.
    ASSERT_TRUE (pumpUntil ([this] { return home.getLaunches().size() == 3; }, 20000));
    // The openers run side by side, so their log lines come in any order.
    auto launches = home.getLaunches();
    // Both lists are sorted case-sensitively, because the launches may be logged in any order.
    launches.sort (false);
    juce::StringArray expected (paths[0], paths[1], "./-v");
    expected.sort (false);
    EXPECT_EQ (launches.joinIntoString ("|"), expected.joinIntoString ("|"));
    // The trap file is still absent, so neither path was run through a shell.
    EXPECT_FALSE (trap.exists());

    const auto file = home.getHome().getChildFile ("folder/file.syx");
    file.create();
    // Revealing a file opens its parent folder, which is logged as the fourth launch.
    EXPECT_TRUE (revealFile (file));
    ASSERT_TRUE (pumpUntil ([this] { return home.getLaunches().size() == 4; }, 20000));
    EXPECT_EQ (home.getLaunches()[3], file.getParentDirectory().getFullPathName());
}

TEST_F (MainWindow, AMissingOpenerIsToldOnceNamingWhatToInstall)
{
    open();
    ModalDriver driver;
    // Inside the driver step, the box is photographed and then closed with result 1.
    driver.then ([] (juce::Component& box) {
        EXPECT_TRUE (writeSnapshot (box, juce::File (DEXLIN_PICTURE_DIR).getChildFile ("alert-missing-opener.png")));
        box.exitModalState (1);
    });

    // A PATH without the opener, as on a desktop that lacks it.
    const juce::TemporaryFile empty;
    // TemporaryFile only picks a name; creating it as a directory gives an empty folder to serve
    // as the whole PATH.
    ASSERT_TRUE (empty.getFile().createDirectory());
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    // PATH is swapped only around the two calls and put back right after them, before any ASSERT
    // could leave the test early.
    setenv ("PATH", empty.getFile().getFullPathName().toRawUTF8(), 1);
    const bool first = launch (DexlinDialog::manualAddress);
    const bool second = revealFile (home.getHome());
    setenv ("PATH", path.toRawUTF8(), 1);

    // Both calls fail, but only one box is shown, so a missing opener is reported only once.
    EXPECT_FALSE (first);
    EXPECT_FALSE (second);
    EXPECT_TRUE (driver.runUntilDone());
    ASSERT_EQ (driver.getAlerts().size(), 1u);
    EXPECT_TRUE (driver.getAlerts()[0].text.contains ("\"xdg-open\" is not installed"));
    EXPECT_TRUE (driver.getAlerts()[0].text.contains ("xdg-utils"));
    empty.getFile().deleteRecursively();
}

TEST_F (MainWindow, AnOpenerThatRunsButCannotOpenIsToldWithItsReason)
{
    open();
    // An opener that starts but fails, as where no program handles the link (3) or the
    // folder has gone (2): each click is answered with the reason, not with nothing.
    const juce::TemporaryFile stubs;
    // The stub folder goes in front of the old PATH, so its xdg-open is found first.
    ASSERT_TRUE (stubs.getFile().createDirectory());
    const auto opener = stubs.getFile().getChildFile ("xdg-open");
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    setenv ("PATH", (stubs.getFile().getFullPathName() + ":" + path).toRawUTF8(), 1);

    const struct { int code; const char* reason; } cases[] = {
        { 3, "no program on this computer is set to open it" },
        { 2, "it does not exist" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        // The stub is rewritten for each case as a shell script that exits with that case's code.
        // It is written with "\n" line endings and no byte-order mark, then made executable.
        ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nexit " + juce::String (c.code) + "\n", false, false, "\n"));
        ASSERT_TRUE (opener.setExecutePermission (true));
        ModalDriver driver;
        driver.then ([] (juce::Component& box) { box.exitModalState (1); });
        // launch returns true because the opener started. The failure arrives later, as a box that
        // names the address and the reason for that exit code.
        EXPECT_TRUE (launch (DexlinDialog::manualAddress));
        EXPECT_TRUE (driver.runUntilDone());
        ASSERT_EQ (driver.getAlerts().size(), 1u);
        EXPECT_TRUE (driver.getAlerts()[0].text.contains (DexlinDialog::manualAddress));
        EXPECT_TRUE (driver.getAlerts()[0].text.contains (c.reason));
    }
    setenv ("PATH", path.toRawUTF8(), 1);
    stubs.getFile().deleteRecursively();
}

TEST_F (MainWindow, ConfirmsCloseAtOnceWithoutATransfer)
{
    ModalDriver driver;
    auto& dialog = open();
    // The driver is created before the call, so any box would be recorded. With no transfer
    // running, confirmClose answers true and shows nothing.
    EXPECT_TRUE (dialog.confirmClose());
    EXPECT_TRUE (driver.getAlerts().empty());
}

// What a quit says on the terminal, with the terminal's end gone (a pipe whose reader has
// ended with the terminal, as `dexlin 2>&1 | tee log` leaves it on a hang-up): the text is
// lost, the program goes on to its end instead of being killed by SIGPIPE.
TEST (Terminal, ATextForAPipeNobodyReadsLeavesTheProgramRunning)
{
    // The SIGPIPE disposition is saved first, so it can be compared afterwards to show that
    // sayOnTerminal leaves it as it found it.
    struct sigaction before {}, after {};
    ASSERT_EQ (::sigaction (SIGPIPE, nullptr, &before), 0);
    int ends[2];
    // The read end is closed at once. A write to a pipe with no reader raises SIGPIPE, or fails
    // with EPIPE when that signal is ignored.
    ASSERT_EQ (::pipe (ends), 0);
    ::close (ends[0]);
    // A copy of stderr is kept, so that descriptor 2 can point at the pipe for the write and be
    // put back afterwards.
    const int keptErr = ::dup (2);
    ASSERT_GE (keptErr, 0);
    ASSERT_EQ (::dup2 (ends[1], 2), 2);
    sayOnTerminal ("Backup has been cancelled.");
    const bool failed = std::cerr.fail(); // the write found no reader
    ::dup2 (keptErr, 2);
    ::close (keptErr);
    ::close (ends[1]);
    // The failbit on cerr stays set until it is cleared, so it is reset here to let later output
    // in the run appear.
    std::cerr.clear();
    EXPECT_TRUE (failed);
    ASSERT_EQ (::sigaction (SIGPIPE, nullptr, &after), 0);
    EXPECT_EQ (after.sa_handler, before.sa_handler); // left as it was
}

//==============================================================================
TEST_F (MainWindow, AlertsPassThroughTheDriver)
{
    open();
    ModalDriver driver;
    // Three steps are queued in order. The first answers its box with Cancel, the others with
    // their single button.
    driver.alert ("Dexlin", "Stop?", AlertIcon::warning, "Cancel")
        .alert ("Dexlin", "Careful.", AlertIcon::warning)
        .alert ("Dexlin", "Done.", AlertIcon::info);

    // Cancel on an OK-Cancel box returns 2, and OK on the warning returns 1.
    EXPECT_EQ (showAlert (AlertBox::okCancel ("Dexlin", "Stop?")), 2);
    EXPECT_EQ (showAlert (AlertBox::warning ("Dexlin", "Careful.")), 1);

    // A box that does not block returns at once and is answered while the test waits.
    EXPECT_EQ (showAlert (AlertBox::information ("Dexlin", "Done.")), 0);
    EXPECT_TRUE (driver.runUntilDone());
    EXPECT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));

    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    ASSERT_EQ (driver.getAlerts().size(), 3u);
    EXPECT_TRUE (driver.getAlerts()[0].modal);
    EXPECT_FALSE (driver.getAlerts()[2].modal);
    EXPECT_EQ (driver.getAlerts()[0].buttons, juce::StringArray ("OK", "Cancel"));
}

TEST_F (MainWindow, DriverReportsAndDismissesABoxNoStepExpects)
{
    open();
    ModalDriver driver;
    // Only one step is queued. The first box fails that step on its text but is still answered 1.
    // The second box has no step, so the driver records it as unexpected and dismisses it with 0.
    driver.alert ("Dexlin", "Expected text", AlertIcon::warning);
    EXPECT_EQ (showAlert (AlertBox::warning ("Dexlin", "Other text")), 1);
    EXPECT_EQ (showAlert (AlertBox::warning ("Dexlin", "Unexpected")), 0);
    ASSERT_EQ (driver.getFailures().size(), 2);
    EXPECT_TRUE (driver.getFailures()[0].contains ("Other text"));
    EXPECT_TRUE (driver.getFailures()[1].contains ("unexpected"));
}

TEST_F (MainWindow, DeviceInUseNoticeDoesNotBlock)
{
    auto& dialog = open();
    juce::ignoreUnused (dialog); // installs the notifier
    juce::TemporaryFile lockFolder;
    lockFolder.getFile().createDirectory();
    setDeviceLockFolder (lockFolder.getFile());

    // Another holder takes the lock for the same model id and port names, so the dialog's own
    // attempt below finds it taken.
    DeviceInUseLock other (makeLockName (0x10, "In 1", "Out 1"));
    ASSERT_EQ (other.tryEnter(), DeviceInUseLock::Result::acquired);

    ModalDriver driver;
    driver.alert ("Dexlin",
                  "The device you selected is in use by another Trelvox Audio application.\n\n"
                  "Please quit that application before continuing with Dexlin.",
                  AlertIcon::info);
    DeviceLockSlot slot;
    // The notice does not block, so acquireDeviceLock returns false at once, and the driver
    // answers the box later in runUntilDone.
    EXPECT_FALSE (acquireDeviceLock (slot, 0x10, "In 1", "Out 1")); // returns at once
    EXPECT_TRUE (driver.runUntilDone());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    ASSERT_EQ (driver.getAlerts().size(), 1u);
    EXPECT_FALSE (driver.getAlerts()[0].modal);

    // The lock is released and the default lock folder restored, so later tests do not see this
    // temporary one.
    other.exit();
    setDeviceLockFolder ({});
    lockFolder.getFile().deleteRecursively();
}

TEST_F (MainWindow, MenusAreBuiltApartAndAnsweredThroughTheSeam)
{
    open();
    juce::PopupMenu menu;
    menu.addItem (3, "Three");
    menu.addItem (5, "Five");

    juce::Component* shownAt = nullptr;
    // With an answerer set, showMenu passes the menu and its target to it and returns its answer;
    // this one records the target and picks 5 for a two-item menu.
    setMenuAnswerer ([&] (const juce::PopupMenu& m, juce::Component* target) {
        shownAt = target;
        return m.getNumItems() == 2 ? 5 : 0;
    });
    EXPECT_EQ (showMenu (menu, window->getDialog()), 5);
    EXPECT_EQ (shownAt, window->getDialog());
    // Cleared, so that no later test has its menus answered by this function.
    setMenuAnswerer ({});
}

TEST_F (MainWindow, DriverAnswersTheFrameworksFileChooser)
{
    open();
    const auto wanted = home.getHome().getChildFile ("bank.syx");
    wanted.replaceWithText ("x");

    ModalDriver driver;
    // The driver is given the file in advance, so the framework's chooser returns it, and
    // browseForFileToOpen reports success.
    driver.chooseFile (wanted);
    juce::FileChooser chooser ("Choose a file", home.getHome(), "*.syx", false);
    EXPECT_TRUE (chooser.browseForFileToOpen());
    EXPECT_EQ (chooser.getResult(), wanted);
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
}

//==============================================================================
juce::MemoryBlock zipOf (const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    // Builds a zip in memory from name and text pairs. Each entry's stream keeps its own copy of
    // the text (the true flag) and is stored at compression level 0.
    juce::ZipFile::Builder builder;
    for (const auto& [name, text] : entries)
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 0, name,
                          juce::Time (2024, 0, 1, 12, 0)); // a date the archive's format can hold
    juce::MemoryOutputStream out;
    // Writes the archive with no progress callback and returns the bytes.
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

TEST_F (MainWindow, UnusableArchivesAreRefusedWithTheResourcesWarning)
{
    // The smallest document that is accepted: root SKIN, engine version 2.0 and an archive name.
    // Each failing case changes one of these, or the name or content of the entry.
    const juce::String good ("<SKIN skinEngineVersion=\"2.0\" skin=\"resources.zip\"/>");
    struct Case
    {
        const char* what;
        std::vector<std::pair<juce::String, juce::String>> entries;
        bool ok;
    };
    const Case cases[] = {
        { "a good document", { { "__components.xml", good } }, true },
        { "no document", { { "other.xml", good } }, false },
        { "the name in another case", { { "__Components.xml", good } }, false },
        { "another root", { { "__components.xml", "<SKINS skinEngineVersion=\"2.0\" skin=\"r.zip\"/>" } }, false },
        { "another engine", { { "__components.xml", "<SKIN skinEngineVersion=\"1.0\" skin=\"r.zip\"/>" } }, false },
        { "no archive name", { { "__components.xml", "<SKIN skinEngineVersion=\"2.0\"/>" } }, false },
        { "not XML", { { "__components.xml", "\x01\x02garbage" } }, false },
    };

    for (const auto& c : cases)
    {
        ModalDriver driver;
        // Only a refused archive expects the warning box; a good one must show none, which the
        // alert count checks below.
        if (! c.ok)
            driver.alert ("Dexlin", "Unable to load application resources.", AlertIcon::warning);

        const auto data = zipOf (c.entries);
        // The ZipFile owns the stream, while the stream reads data without copying it, so data
        // must outlive archive. It does, within this iteration.
        juce::ZipFile archive (new juce::MemoryInputStream (data, false), true);
        SkinManager fresh;
        EXPECT_EQ (loadSkinFromArchive (fresh, archive), c.ok) << c.what;
        // allStepsDone confirms that the expected warning was actually shown, not just that
        // nothing unexpected appeared.
        EXPECT_TRUE (driver.allStepsDone()) << c.what;
        EXPECT_TRUE (driver.getFailures().isEmpty()) << c.what << driver.getFailures().joinIntoString ("\n");
        EXPECT_EQ (driver.getAlerts().size(), c.ok ? 0u : 1u) << c.what;
    }

    // Bytes that are no archive at all.
    ModalDriver driver;
    driver.alert ("Dexlin", "Unable to load application resources.", AlertIcon::warning);
    const char junk[] = "not a zip file at all";
    // sizeof includes the terminating zero; even so, the bytes form no zip.
    juce::ZipFile archive (new juce::MemoryInputStream (junk, sizeof (junk), false), true);
    SkinManager fresh;
    EXPECT_FALSE (loadSkinFromArchive (fresh, archive));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
}
} // namespace
