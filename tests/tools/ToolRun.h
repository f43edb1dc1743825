#pragma once
// Runs a program of the build as a user would from a shell, for the tests of the tools.
#include <juce_core/juce_core.h>

namespace dexlin::test
{
struct ToolRun
{
    bool started = false;
    int exitCode = -1; // -1 also when the program did not start
    juce::String output;
};

/** Runs the program (the first argument) to its end, a minute at the most, keeping what
    it printed. */
inline ToolRun runTool (const juce::StringArray& args)
{
    ToolRun run;
    juce::ChildProcess process;
    if (! process.start (args))
        return run;
    run.started = true;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = (int) process.getExitCode();
    return run;
}
} // namespace dexlin::test
