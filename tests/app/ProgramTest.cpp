// The real program, started as a user starts it: under a window manager on the test
// display, with a private home and stub desktop helpers. Screenshots go to the build folder.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <X11/keysym.h>

#include "support/ChildProgram.h"
#include "support/Waits.h"
#include "support/ui/PointerMotion.h"
#include "support/ui/TestHome.h"
#include "support/ui/WindowManager.h"

using namespace dexlin::test;

namespace
{
const juce::File picturesFolder (DEXLIN_PICTURE_DIR);

/** The disposition of SIGHUP that a program started meanwhile takes with it (it keeps an
    ignored signal, as under nohup), restored afterwards. */
class HangUpAtStart
{
public:
    explicit HangUpAtStart (bool ignored)
    {
        struct sigaction wanted {};
        wanted.sa_handler = ignored ? SIG_IGN : SIG_DFL;
        sigemptyset (&wanted.sa_mask);
        ::sigaction (SIGHUP, &wanted, &kept);
    }
    ~HangUpAtStart() { ::sigaction (SIGHUP, &kept, nullptr); }

private:
    struct sigaction kept {};
};

/** The real program, its output (the sanitizers' reports among it) going to a log in the
    build folder, shown when the program does not end as asked. */
class Program
{
public:
    // Each test runs in a process of its own, side by side: the process id keeps their logs apart.
    Program()
        : log (picturesFolder.getChildFile ("program-" + juce::String ((int) ::getpid()) + "-" + juce::String (++count) + ".log"))
    {
    }

    /** Started as from a terminal, or (`hangUpIgnored`) as under nohup. */
    bool start (bool hangUpIgnored = false)
    {
        HangUpAtStart hangUp (hangUpIgnored);
        return picturesFolder.createDirectory() && process.start (DEXLIN_PROGRAM, log);
    }
    /** The program against a simulated device, started with these arguments. */
    bool startSimulated (const juce::StringArray& arguments)
    {
        HangUpAtStart hangUp (false);
        return picturesFolder.createDirectory() && process.start (DEXLIN_SIMULATED_APP, log, arguments);
    }
    /** Started as from a terminal, its output and errors on the descriptor `output`. */
    bool startWithOutputTo (int output)
    {
        HangUpAtStart hangUp (false);
        return process.start (DEXLIN_PROGRAM, output);
    }
    bool isRunning() { return ! process.hasEnded(); }
    /** The signal that ended the program (0: none did). */
    int endingSignal() const { return process.getEndingSignal(); }

    /** Waits for the program to end; when it does not, says what it was doing. */
    ::testing::AssertionResult waitToEnd (int timeoutMs)
    {
        if (process.waitForEnd (untilHangMs (timeoutMs)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the program did not end; its stacks:\n" << stacks() << "its output:\n"
                                             << output();
    }

    int exitCode() const { return process.getExitCode(); }
    pid_t pid() const { return process.getPid(); }
    juce::String output() const { return log.loadFileAsString(); }

private:
    // Read by the debugger where one is installed; the output alone otherwise.
    juce::String stacks() const
    {
        juce::ChildProcess gdb;
        if (! gdb.start (juce::StringArray ("gdb", "-p", juce::String (process.getPid()), "-batch", "-ex",
                                            "thread apply all bt 30")))
            return "(no debugger here)\n";
        return gdb.readAllProcessOutput();
    }

    static inline int count = 0;
    juce::File log;
    ChildProgram process;
};

bool screenshot (const char* file, const juce::String& title)
{
    picturesFolder.createDirectory();
    juce::ChildProcess shot;
    return shot.start (juce::StringArray (DEXLIN_XSHOT, picturesFolder.getChildFile (file).getFullPathName(), title), 0)
           && shot.waitForProcessToFinish (untilHangMs (10000)) && shot.getExitCode() == 0;
}

template <typename Predicate>
bool waitAtMost (Predicate done, int limitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (20);
    return done();
}

/** Waits until `done` holds: given up only against a hang (support/Waits.h). */
template <typename Predicate>
bool waitUntil (Predicate done, int timeoutMs)
{
    return waitAtMost (done, untilHangMs (timeoutMs));
}

/** Waits for what a click brings before the click is made again: a click a busy machine
    took too early shows nothing, and the next try must not wait out a hang's bound. */
template <typename Predicate>
bool waitBeforeClickingAgain (Predicate done, int timeoutMs)
{
    return waitAtMost (done, generousLimitMs (timeoutMs));
}

juce::String setting (const TestHome& home, const char* key)
{
    return juce::PropertiesFile (home.getSettingsFile(), {}).getValue (key);
}

TEST (Program, StartsStoresItsWindowStateAtCloseAndRestoresIt)
{
    TestHome home;
    Program first;
    ASSERT_TRUE (first.start());
    const auto window = waitForWindow ("DEXLIN");
    ASSERT_NE (window, 0u) << "the main window never showed";

    // 850 x 538 under the 27-pixel title bar, in a one-pixel border.
    const auto area = windowArea (window);
    EXPECT_EQ (area.getWidth(), 852);
    EXPECT_EQ (area.getHeight(), 538 + 27 + 2);

    // The first start stores the home folder as both folders, on disk about 3 s later.
    EXPECT_TRUE (waitUntil ([&] { return home.getSettingsFile().existsAsFile(); }, 8000));
    EXPECT_EQ (setting (home, "SEND_DIR"), home.getHome().getFullPathName());
    EXPECT_EQ (setting (home, "RCV_DIR"), home.getHome().getFullPathName());
    EXPECT_TRUE (screenshot ("program-main-window.png", "DEXLIN")); // painted by now

    requestClose (window);
    ASSERT_TRUE (first.waitToEnd (10000)) << "the close button did not quit";
    EXPECT_EQ (first.exitCode(), 0) << first.output();
    EXPECT_TRUE (setting (home, "MAIN_WINDOW_STATE3").isNotEmpty());

    Program again;
    ASSERT_TRUE (again.start());
    const auto reopened = waitForWindow ("DEXLIN");
    ASSERT_NE (reopened, 0u);
    // A busy machine can leave the window where it was first mapped for a while before
    // the restored position reaches the window manager.
    EXPECT_TRUE (waitUntil ([&] { return windowArea (reopened) == area; }, 10000))
        << windowArea (reopened).toString() << " != " << area.toString();
    requestClose (reopened);
    EXPECT_TRUE (again.waitToEnd (10000));
    EXPECT_EQ (again.exitCode(), 0) << again.output();
}

// Ctrl+C in the terminal, SIGTERM (as at logout) and the hang-up of the terminal it was
// started from take the program's quit path: it ends of itself and keeps its window state, as
// the close button ends it.
TEST (Program, ASignalToQuitTakesTheQuitPath)
{
    for (const int signal : { SIGTERM, SIGINT, SIGHUP })
    {
        SCOPED_TRACE (strsignal (signal));
        TestHome home;
        Program program;
        ASSERT_TRUE (program.start());
        ASSERT_NE (waitForWindow ("DEXLIN"), 0u);
        ASSERT_EQ (::kill (program.pid(), signal), 0);
        ASSERT_TRUE (program.waitToEnd (10000));
        EXPECT_EQ (program.exitCode(), 0) << program.output();
        EXPECT_TRUE (setting (home, "MAIN_WINDOW_STATE3").isNotEmpty());
    }
}

// Started to outlive its terminal (nohup), the program keeps running through a hang-up.
TEST (Program, AHangUpItWasStartedToIgnoreLeavesItRunning)
{
    TestHome home;
    Program program;
    ASSERT_TRUE (program.start (true));
    ASSERT_NE (waitForWindow ("DEXLIN"), 0u);
    ASSERT_EQ (::kill (program.pid(), SIGHUP), 0);
    // A span in which a handled hang-up would have ended it (it ends within a second).
    juce::Thread::sleep (1500);
    EXPECT_TRUE (program.isRunning()) << program.output();
    ASSERT_EQ (::kill (program.pid(), SIGTERM), 0);
    ASSERT_TRUE (program.waitToEnd (10000));
    EXPECT_EQ (program.exitCode(), 0) << program.output();
}

// Started with its output and errors on a pipe whose reader has gone (`dexlin 2>&1 | tee
// log` from a terminal that was then closed), the program shows its window and keeps
// running: what it writes there, the framework's lines and the MIDI layer's among them, is
// lost rather than ending it with SIGPIPE. The MIDI layer is made to fail (ALSA's settings
// can not be read), so its line about the failure is written on every machine.
TEST (Program, OutputToAPipeNobodyReadsLeavesItRunning)
{
    TestHome home;
    int ends[2];
    ASSERT_EQ (::pipe2 (ends, O_CLOEXEC), 0);
    ::close (ends[0]);
    const juce::String keptConfig = juce::SystemStats::getEnvironmentVariable ("ALSA_CONFIG_PATH", {});
    ::setenv ("ALSA_CONFIG_PATH", "/nonexistent/alsa.conf", 1);
    Program program;
    const bool started = program.startWithOutputTo (ends[1]);
    if (keptConfig.isNotEmpty())
        ::setenv ("ALSA_CONFIG_PATH", keptConfig.toRawUTF8(), 1);
    else
        ::unsetenv ("ALSA_CONFIG_PATH");
    ::close (ends[1]);
    ASSERT_TRUE (started);

    unsigned long window = 0;
    EXPECT_TRUE (waitUntil ([&] { return (window = findWindow ("DEXLIN")) != 0 || ! program.isRunning(); }, 20000));
    EXPECT_NE (window, 0u) << "no window; the program ended by signal " << program.endingSignal();
    // The port lists are asked for afresh every 2 s: more than one round.
    juce::Thread::sleep (4500);
    ASSERT_TRUE (program.isRunning()) << "ended by signal " << program.endingSignal();
    requestClose (window);
    ASSERT_TRUE (program.waitToEnd (10000));
    EXPECT_EQ (program.exitCode(), 0);
}

/** The whole items of a KT4 backup file, presets and cabs alike: each is its header message
    (0x77 for a preset, 0x7A for a cab), its data (0x78, 0x7B) and its last message (0x79,
    0x7C); -1 when the file holds part of one or anything else. */
int wholeItemsIn (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return -1;
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    int items = 0;
    int header = 0; // of the item under way; 0 between items
    for (size_t i = 0; i < data.getSize(); ++i)
    {
        if (bytes[i] != 0xF0)
            continue;
        if (i + 5 >= data.getSize())
            return -1;
        const int function = bytes[i + 5];
        if (header == 0 && (function == 0x77 || function == 0x7A))
            header = function;
        else if (header != 0 && function == header + 2)
            header = 0, ++items;
        else if (header == 0 || function != header + 1)
            return -1;
    }
    return header == 0 ? items : -1;
}

/** How the program is told to end in the middle of a backup: a signal, or the close button
    (0) answered OK. */
struct EndRow
{
    const char* name;
    int signal;
};

class MidBackup : public ::testing::TestWithParam<EndRow>
{
};

// The program against its simulated KT4, clicked through as a user does, backs up the whole
// unit; in the middle of its cab banks it is told to end: SIGTERM as at logout, the
// terminal's hang-up, or the close button. It ends the backup as a quit does, keeping the
// whole cabs that came in the partial file, says on standard error how the backup ended
// (the partial file, and what is in no file), and then exits by itself (its own loops, run to
// end the backup, must not leave the outer loop asleep).
TEST_P (MidBackup, EndsTheBackupKeepingWhatCameAndSaysSo)
{
    const auto& row = GetParam();
    TestHome home;
    Program program;
    // An item of 66 messages every third of a second: a long backup.
    ASSERT_TRUE (program.startSimulated ({ "kt4", "--reply-gap", "5000" }));
    const auto window = waitForWindow ("DEXLIN");
    ASSERT_NE (window, 0u);

    // Places in the window as the shipped skin draws it; what shows there tells each step done.
    const auto point = [&] (int x, int y) { return windowArea (window).getPosition() + juce::Point<int> (x, y); };
    const auto click = [&] (int x, int y) { return clickAt (point (x, y).x, point (x, y).y); };
    const auto pixel = [&] (int x, int y) { return screenPixel (point (x, y).x, point (x, y).y); };
    const auto shows = [&] (int x, int y, juce::uint32 colour) { return waitUntil ([&] { return pixel (x, y) == colour; }, 10000); };
    // A click may come before a busy machine has the new window taking input: each of the
    // first two is repeated until what it does shows.
    const auto showing = [&] (int x, int y, juce::uint32 colour) {
        return [&, x, y, colour] { return pixel (x, y) == colour; };
    };
    const auto clickUntil = [&] (int x, int y, const std::function<bool()>& done) {
        for (int tries = 0; tries < 10 && ! done(); ++tries)
        {
            if (! click (x, y))
                return false;
            (void) waitBeforeClickingAgain (done, 1000);
        }
        return done();
    };
    ASSERT_TRUE (clickUntil (423, 51, showing (283, 51, 0x4b4b4b))) << "Receive Mode never took the click";
    ASSERT_TRUE (clickUntil (390, 151, showing (434, 336, 0x2b2b2b))) << "the device menu did not open";
    // KT4. A menu lets go of a click that comes in the first moments after it opened (a
    // user's release of the button that opened it): the item is clicked until it is taken.
    const auto menuOpen = [&] { return pixel (434, 336) != 0xffffff; };
    for (int tries = 0; tries < 10 && menuOpen(); ++tries)
    {
        ASSERT_TRUE (click (311, 336));
        (void) waitBeforeClickingAgain ([&] { return ! menuOpen(); }, 1000);
    }
    ASSERT_FALSE (menuOpen()) << "the menu never took the click";
    ASSERT_TRUE (shows (283, 426, 0x174a3e)) << "Begin was never enabled";
    ASSERT_TRUE (click (316, 431)); // Begin
    ASSERT_TRUE (shows (458, 525, 0x16473b)) << "the backup panel did not open";
    // OK on the panel as it opens: the whole KT4 (its system, its cab banks, its preset banks).
    // OK is clicked until the panel has gone and the backup runs.
    const auto panelShown = showing (458, 525, 0x16473b);
    ASSERT_TRUE (clickUntil (478, 525, [&] { return ! panelShown(); })) << "OK never closed the panel";
    ASSERT_TRUE (waitUntil ([&] { return program.output().contains ("backup request answered"); }, 10000))
        << program.output();
    // The progress bar of the cab banks filled past their first few cabs (its green there).
    ASSERT_TRUE (waitUntil ([&] {
        const auto p = pixel (372, 431);
        return ((p >> 8) & 0xff) > ((p >> 16) & 0xff) + 40;
    }, 60000)) << "nothing came in";
    EXPECT_TRUE (screenshot ((juce::String ("program-mid-backup-") + row.name + ".png").toRawUTF8(), "DEXLIN"));

    if (row.signal != 0)
        ASSERT_EQ (::kill (program.pid(), row.signal), 0);
    else
    {
        requestClose (window);
        // The question, answered OK by its Return key until it has gone.
        const auto question = waitForWindow ("Dexlin");
        ASSERT_NE (question, 0u) << "no close question";
        EXPECT_TRUE (screenshot ("program-close-question-mid-backup.png", "Dexlin"));
        for (int tries = 0; tries < 10 && findWindow ("Dexlin") != 0; ++tries)
        {
            sendKey (question, XK_Return, true);
            sendKey (question, XK_Return, false);
            (void) waitBeforeClickingAgain ([] { return findWindow ("Dexlin") == 0; }, 1000);
        }
    }
    ASSERT_TRUE (program.waitToEnd (20000));
    EXPECT_EQ (program.exitCode(), 0) << program.output();

    const auto partial = home.getHome().findChildFiles (juce::File::findFiles, true, "*partial*.syx");
    ASSERT_EQ (partial.size(), 1) << program.output();
    EXPECT_GE (wholeItemsIn (partial[0]), 1) << partial[0].getFullPathName();
    const auto said = program.output();
    EXPECT_TRUE (said.contains ("Dexlin: Backup has been cancelled.")) << said;
    EXPECT_TRUE (said.contains (partial[0].getFileName())) << said;
    EXPECT_TRUE (said.contains ("Not backed up:")) << said;
    EXPECT_TRUE (setting (home, "MAIN_WINDOW_STATE3").isNotEmpty());
}

INSTANTIATE_TEST_SUITE_P (Program, MidBackup,
                          ::testing::Values (EndRow { "SIGTERM", SIGTERM }, EndRow { "SIGHUP", SIGHUP },
                                             EndRow { "CloseButton", 0 }),
                          [] (const ::testing::TestParamInfo<EndRow>& info) { return std::string (info.param.name); });

TEST (Program, ASecondStartShowsTheNoticeInTheFirstAndEnds)
{
    TestHome home;
    Program first;
    ASSERT_TRUE (first.start());
    const auto window = waitForWindow ("DEXLIN");
    ASSERT_NE (window, 0u);

    Program second;
    ASSERT_TRUE (second.start());
    ASSERT_TRUE (second.waitToEnd (10000)) << "the second start kept running";
    EXPECT_EQ (second.exitCode(), 0) << second.output();

    const auto notice = waitForWindow ("Dexlin");
    ASSERT_NE (notice, 0u) << "the running instance showed no notice";
    EXPECT_TRUE (screenshot ("program-second-start.png", "Dexlin"));
    EXPECT_TRUE (first.isRunning());

    requestClose (notice);
    EXPECT_TRUE (waitUntil ([] { return findWindow ("Dexlin") == 0; }, 5000));
    requestClose (window);
    EXPECT_TRUE (first.waitToEnd (10000));
    EXPECT_EQ (first.exitCode(), 0) << first.output();
}

// Started where there is no display (from a text console, over ssh without X, or with a
// display that is gone): the program says why on its terminal and ends with a failure,
// rather than crashing inside the framework's first window.
TEST (Program, WithoutADisplaySaysWhyAndEnds)
{
    const juce::String kept = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    for (const char* display : { (const char*) nullptr, ":1999" })
    {
        SCOPED_TRACE (display != nullptr ? display : "DISPLAY unset");
        TestHome home;
        Program program;
        // The child takes this process's environment as it stands at its start.
        if (display != nullptr)
            ::setenv ("DISPLAY", display, 1);
        else
            ::unsetenv ("DISPLAY");
        const bool started = program.start();
        ::setenv ("DISPLAY", kept.toRawUTF8(), 1);
        ASSERT_TRUE (started);
        ASSERT_TRUE (program.waitToEnd (10000));
        EXPECT_EQ (program.exitCode(), 1) << program.output();
        EXPECT_TRUE (program.output().contains ("Dexlin: no display could be opened")) << program.output();
        EXPECT_FALSE (program.output().contains ("Assertion")) << program.output();
    }
}
} // namespace
