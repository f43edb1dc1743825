// The real program started as a user starts it, in a fresh home each time, under a
// window manager on $DISPLAY: the time from starting the process to its main window
// being on the screen, its peak resident memory, the CPU the whole program uses while
// the window is open and nothing happens, measured beside a bare framework window of the
// same size over the same seconds, and the time the process takes to end once its
// window is closed.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "support/ChildProgram.h"
#include "support/ui/DisplayTurn.h"
#include "support/ui/PointerMotion.h"
#include "support/ui/TestHome.h"
#include "support/ui/WindowManager.h"

#include <X11/Xlib.h> // after the framework's headers: its macros would clash with them

namespace
{
using namespace dexlin::test;

constexpr const char* programTitle = "DEXLIN";
constexpr const char* bareTitle = "BARE";

// The program measured: the one built beside this benchmark, or another build of it named
// by DEXLIN_BENCH_PROGRAM (to measure an earlier version in the same conditions).
const char* programPath()
{
    const char* other = std::getenv ("DEXLIN_BENCH_PROGRAM");
    return other != nullptr && *other != 0 ? other : DEXLIN_PROGRAM;
}

struct Running
{
    ChildProgram process;

    bool start (const char* path = nullptr) { return process.start (path != nullptr ? path : programPath()); }

    /** Closes the window as the user would and waits for the process to end; answers the
        milliseconds from the close request to the end, or a negative value when it had
        to be killed after 5 s. */
    double close (unsigned long window)
    {
        if (process.getPid() < 0 || process.hasEnded())
            return 0.0;
        const auto asked = juce::Time::getMillisecondCounterHiRes();
        if (window != 0)
            requestClose (window);
        if (process.waitForEnd (5000))
            return juce::Time::getMillisecondCounterHiRes() - asked;
        process.kill();
        return -1.0;
    }

    /** The folder of each of the process's threads under /proc. */
    juce::Array<juce::File> threadFolders() const
    {
        return juce::File ("/proc/" + juce::String (process.getPid()) + "/task")
            .findChildFiles (juce::File::findDirectories, false);
    }

    /** CPU seconds (user plus system) of all the process's threads so far, from the
        scheduler's nanosecond run times; the clock-tick counters are too coarse for
        a process that idles at 1 % of a core. */
    double cpuSeconds() const
    {
        double total = 0.0;
        for (const auto& task : threadFolders())
            total += task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false)
                         .getLargeIntValue() / 1.0e9;
        return total;
    }

    /** How often the process's threads have been switched out so far, on their own (a wait)
        or not: a count of wakes that, unlike the CPU time, hardly moves with the machine's
        load. */
    double wakes() const
    {
        double total = 0.0;
        for (const auto& task : threadFolders())
        {
            juce::StringArray lines;
            lines.addLines (task.getChildFile ("status").loadFileAsString());
            for (auto& l : lines)
                if (l.startsWith ("voluntary_ctxt_switches:") || l.startsWith ("nonvoluntary_ctxt_switches:"))
                    total += (double) l.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        }
        return total;
    }

    double peakResidentMB() const
    {
        juce::StringArray lines;
        lines.addLines (juce::File ("/proc/" + juce::String (process.getPid()) + "/status").loadFileAsString());
        for (auto& l : lines)
            if (l.startsWith ("VmHWM:"))
                return l.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() / 1024.0;
        return 0.0;
    }
};

unsigned long waitForMainWindow (const char* title = programTitle)
{
    for (int i = 0; i < 10000; ++i)
    {
        if (auto w = findWindow (title))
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

// The program and the bare window idle side by side over the same seconds, so that the
// machine's load weighs on both alike; the ratio is the program's cost over the floor.
// Where the pointer rests matters: over the program, the framework's tooltip window polls
// the pointer (about 18 wakes a second) for as long as it stays, which the bare window,
// having no tooltips, never does. So the pointer is put in a place of its own in each
// case: a corner of the screen, away from both windows (the figure for a program left
// open), or the middle of the program's window, which is then above the bare window.
enum class Pointer
{
    away,
    overTheProgram
};

juce::Point<int> screenSize()
{
    Display* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return {};
    const juce::Point<int> size (DisplayWidth (d, DefaultScreen (d)), DisplayHeight (d, DefaultScreen (d)));
    XCloseDisplay (d);
    return size;
}

void idleBesideBareWindow (benchmark::State& state, Pointer pointer)
{
    for (auto _ : state)
    {
        TestHome home;
        Running program, bare;
        // The window mapped last is on top where the two overlap.
        if (! bare.start (DEXLIN_BARE_WINDOW))
        {
            state.SkipWithError ("the bare window did not start");
            return;
        }
        const auto bareWindow = waitForMainWindow (bareTitle);
        if (! program.start())
        {
            state.SkipWithError ("the program did not start");
            return;
        }
        const auto window = waitForMainWindow();
        if (window == 0 || bareWindow == 0)
        {
            state.SkipWithError ("no window");
            return;
        }
        const auto size = screenSize();
        const auto place = pointer == Pointer::away ? size - juce::Point<int> (1, 1) : windowArea (window).getCentre();
        if (! movePointerTo (place.x, place.y))
        {
            state.SkipWithError ("the pointer could not be moved");
            return;
        }
        juce::Thread::sleep (5000); // past the first settings save, update check and port scans

        const auto cpuBefore = program.cpuSeconds();
        const auto bareBefore = bare.cpuSeconds();
        const auto wakesBefore = program.wakes();
        const auto bareWakesBefore = bare.wakes();
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        juce::Thread::sleep (20000);
        const auto cpu = program.cpuSeconds() - cpuBefore;
        const auto bareCpu = bare.cpuSeconds() - bareBefore;
        const auto wakes = program.wakes() - wakesBefore;
        const auto bareWakes = bare.wakes() - bareWakesBefore;
        const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;

        state.counters["idle_wakes_per_second"] = wakes / wall;
        state.counters["bare_window_wakes_per_second"] = bareWakes / wall;
        state.counters["wake_ratio_to_bare_window"] = bareWakes > 0.0 ? wakes / bareWakes : 0.0;

        state.counters["peak_resident_MB"] = program.peakResidentMB();
        state.counters["idle_cpu_percent_of_a_core"] = 100.0 * cpu / wall;
        state.counters["bare_window_cpu_percent_of_a_core"] = 100.0 * bareCpu / wall;
        state.counters["idle_ratio_to_bare_window"] = bareCpu > 0.0 ? cpu / bareCpu : 0.0;
        program.close (window);
        bare.close (bareWindow);
    }
}

void BM_IdleBesideBareWindow (benchmark::State& state) { idleBesideBareWindow (state, Pointer::away); }
BENCHMARK (BM_IdleBesideBareWindow)->Unit (benchmark::kSecond)->Iterations (1);

void BM_IdleBesideBareWindowPointerOverTheProgram (benchmark::State& state)
{
    idleBesideBareWindow (state, Pointer::overTheProgram);
}
BENCHMARK (BM_IdleBesideBareWindowPointerOverTheProgram)->Unit (benchmark::kSecond)->Iterations (1);

// From the window manager's close request to the process having ended, after a short
// idle time with the window open (the program beside the bare window's figure).
void exitAfterWindowClose (benchmark::State& state, const char* path, const char* title)
{
    double worst = 0.0;
    for (auto _ : state)
    {
        TestHome home;
        Running running;
        if (! running.start (path))
        {
            state.SkipWithError ("the program did not start");
            return;
        }
        const auto window = waitForMainWindow (title);
        if (window == 0)
        {
            state.SkipWithError ("no window");
            return;
        }
        juce::Thread::sleep (2000);
        const auto ms = running.close (window);
        if (ms < 0.0)
        {
            state.SkipWithError ("the process did not end within 5 s of its window closing");
            return;
        }
        worst = juce::jmax (worst, ms);
        state.SetIterationTime (ms / 1000.0);
    }
    state.counters["worst_ms"] = worst;
}

void BM_ExitAfterWindowClose (benchmark::State& state) { exitAfterWindowClose (state, programPath(), programTitle); }
BENCHMARK (BM_ExitAfterWindowClose)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

void BM_BareWindowExitAfterClose (benchmark::State& state) { exitAfterWindowClose (state, DEXLIN_BARE_WINDOW, bareTitle); }
BENCHMARK (BM_BareWindowExitAfterClose)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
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
