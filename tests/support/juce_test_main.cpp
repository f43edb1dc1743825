// Test main for code that needs JUCE's message manager: timers, change messages and
// asynchronous updates are pumped by the tests themselves through the message loop.
#include "FrameworkAssertions.h"
#include "TestDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    dexlin::test::useTheDisplayTheRunnerGave();
    ::testing::InitGoogleTest(&argc, argv);
    dexlin::test::failTestsOnFrameworkAssertions();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    return dexlin::test::endFrameworkAssertionWatch (result);
}
