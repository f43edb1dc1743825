#pragma once
// Window tests of all processes on one display take turns, whichever test runner started
// them: a window of another test would take the keyboard focus away in mid-test.
#include <juce_core/juce_core.h>

#include <cstdlib>

namespace dexlin::test
{
struct DisplayTurn
{
    static juce::String lockName()
    {
        const char* display = std::getenv ("DISPLAY");
        return "dexlin-display-" + juce::String (display != nullptr ? display : "").retainCharacters ("0123456789.");
    }

    juce::InterProcessLock lock { lockName() };
    bool held = lock.enter (120000);
};
} // namespace dexlin::test
