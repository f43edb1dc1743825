#pragma once
// What the transfer benchmarks share: the CPU time of the program's named threads, a
// request waited for on the benchmark's thread, and a main that runs the registered
// benchmarks with JUCE's message machinery initialised.
#include <benchmark/benchmark.h>
#include <comm/protocol/SysExRequest.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <string>
#include <thread>

namespace dexlin::bench
{
/** The CPU seconds the threads of this name have used so far (from /proc, Linux). */
inline double threadCpuSeconds (const std::string& name)
{
    double total = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim().toStdString() == name)
            total += task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getLargeIntValue() / 1e9;
    return total;
}

/** Waits on this thread until the request has ended, yielding between looks or, with
    `pollMicroseconds`, sleeping that long; whether it was answered in full. */
inline bool waitForRequest (SysExRequest& request, int pollMicroseconds = 0)
{
    while (request.getState() == SysExRequestState::pending)
    {
        if (pollMicroseconds == 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for (std::chrono::microseconds (pollMicroseconds));
    }
    return request.getStoredState() == SysExRequestState::complete;
}

inline int runBenchmarks (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
} // namespace dexlin::bench
