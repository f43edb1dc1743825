#pragma once
// What the transfer benchmarks share: the CPU time of the program's named threads, and a
// main that runs the registered benchmarks with JUCE's message machinery initialised.
#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <string>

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
