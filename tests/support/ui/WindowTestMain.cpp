// Test main for tests with windows, compiled into each such test (add it to SOURCES with
// NO_JUCE_MAIN): takes the display's turn for the whole run and starts a window manager
// before the framework first talks to the X server.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "../FrameworkAssertions.h"
#include "../TestDisplay.h"
#include "DisplayTurn.h"
#include "WindowManager.h"

int main (int argc, char** argv)
{
    dexlin::test::useTheDisplayTheRunnerGave();
    ::testing::InitGoogleTest (&argc, argv);
    if (::testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    dexlin::test::DisplayTurn turn;
    if (! turn.held)
    {
        std::fprintf (stderr, "another test held the display for two minutes\n");
        return 1;
    }
    dexlin::test::WindowManager windowManager;
    if (! windowManager.isRunning())
    {
        std::fprintf (stderr, "no window manager could be started on the display\n");
        return 1;
    }
    dexlin::test::failTestsOnFrameworkAssertions();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    return dexlin::test::endFrameworkAssertionWatch (result);
}
