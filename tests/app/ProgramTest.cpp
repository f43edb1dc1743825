// The real program, started as a user starts it: under a window manager on the test
// display, with a private home and stub desktop helpers. Screenshots go to the build folder.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/ChildProgram.h"
#include "support/Waits.h"
#include "support/ui/TestHome.h"
#include "support/ui/WindowManager.h"

using namespace dexlin::test;

namespace
{
const juce::File picturesFolder (DEXLIN_PICTURE_DIR);

/** The real program, its output (the sanitizers' reports among it) going to a log in the
    build folder, shown when the program does not end as asked. */
class Program
{
public:
    Program() : log (picturesFolder.getChildFile ("program-" + juce::String (++count) + ".log")) {}

    bool start() { return picturesFolder.createDirectory() && process.start (DEXLIN_PROGRAM, log); }
    bool isRunning() { return ! process.hasEnded(); }

    /** Waits for the program to end; when it does not, says what it was doing. */
    ::testing::AssertionResult waitToEnd (int timeoutMs)
    {
        if (process.waitForEnd (generousLimitMs (timeoutMs)))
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
           && shot.waitForProcessToFinish (generousLimitMs (10000)) && shot.getExitCode() == 0;
}

template <typename Predicate>
bool waitUntil (Predicate done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) generousLimitMs (timeoutMs);
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (20);
    return done();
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

// Ctrl+C in the terminal and SIGTERM (as at logout) take the program's quit path: it ends
// of itself and keeps its window state, as the close button ends it.
TEST (Program, ASignalToQuitTakesTheQuitPath)
{
    for (const int signal : { SIGTERM, SIGINT })
    {
        SCOPED_TRACE (signal == SIGTERM ? "SIGTERM" : "SIGINT");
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
} // namespace
