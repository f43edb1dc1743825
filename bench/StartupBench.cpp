// The real program started as a user starts it, in a fresh home each time, under a
// window manager on $DISPLAY: the time from starting the process to its main window
// being on the screen, its peak resident memory, and the CPU the whole program uses
// while the window is open and nothing happens.
#include <benchmark/benchmark.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include "support/ui/DisplayTurn.h"
#include "support/ui/TestHome.h"
#include "support/ui/WindowManager.h"

extern char** environ;

namespace
{
using namespace dexlin::test;

struct Running
{
    pid_t pid = -1;

    bool start()
    {
        char program[] = DEXLIN_PROGRAM;
        char* argv[] = { program, nullptr };
        return posix_spawn (&pid, program, nullptr, nullptr, argv, environ) == 0;
    }

    /** Closes the window as the user would and waits for the process to end. */
    void close (unsigned long window)
    {
        if (window != 0)
            requestClose (window);
        for (int i = 0; i < 500; ++i)
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
                return;
            juce::Thread::sleep (10);
        }
        ::kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }

    /** User plus system CPU seconds of all the process's threads so far. */
    double cpuSeconds() const
    {
        const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        // Fields after the command name, which is in parentheses.
        auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        fields.removeEmptyStrings();
        const auto ticks = fields[11].getLargeIntValue() + fields[12].getLargeIntValue(); // utime, stime
        return (double) ticks / (double) sysconf (_SC_CLK_TCK);
    }

    double peakResidentMB() const
    {
        juce::StringArray lines;
        lines.addLines (juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString());
        for (auto& l : lines)
            if (l.startsWith ("VmHWM:"))
                return l.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() / 1024.0;
        return 0.0;
    }
};

unsigned long waitForMainWindow()
{
    for (int i = 0; i < 10000; ++i)
    {
        if (auto w = findWindow ("DEXLIN"))
            return w;
        juce::Thread::sleep (1);
    }
    return 0;
}

void BM_StartToMainWindow (benchmark::State& state)
{
    for (auto _ : state)
    {
        TestHome home;
        Running program;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        if (! program.start())
        {
            state.SkipWithError ("the program did not start");
            return;
        }
        const auto window = waitForMainWindow();
        const auto shown = juce::Time::getMillisecondCounterHiRes();
        state.SetIterationTime ((shown - started) / 1000.0);
        program.close (window);
        if (window == 0)
        {
            state.SkipWithError ("no main window");
            return;
        }
    }
}
BENCHMARK (BM_StartToMainWindow)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);

void BM_PeakMemoryAndIdleCpu (benchmark::State& state)
{
    for (auto _ : state)
    {
        TestHome home;
        Running program;
        program.start();
        const auto window = waitForMainWindow();
        juce::Thread::sleep (4000); // past the first settings save and the first port scans

        const auto cpuBefore = program.cpuSeconds();
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        juce::Thread::sleep (20000);
        const auto cpu = program.cpuSeconds() - cpuBefore;
        const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;

        state.counters["peak_resident_MB"] = program.peakResidentMB();
        state.counters["idle_cpu_percent_of_a_core"] = 100.0 * cpu / wall;
        program.close (window);
    }
}
BENCHMARK (BM_PeakMemoryAndIdleCpu)->Unit (benchmark::kSecond)->Iterations (1);
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    DisplayTurn turn;
    WindowManager windowManager;
    if (! turn.held || ! windowManager.isRunning())
    {
        std::fprintf (stderr, "needs an X display (DISPLAY) where a window manager can run\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
