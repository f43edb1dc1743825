// Test main for headless code on the framework's core: GoogleTest's own main, with failed
// framework assertions failing the test that trips them.
#include "FrameworkAssertions.h"
#include "TestDisplay.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    dexlin::test::useTheDisplayTheRunnerGave();
    ::testing::InitGoogleTest (&argc, argv);
    dexlin::test::failTestsOnFrameworkAssertions();
    return dexlin::test::endFrameworkAssertionWatch (RUN_ALL_TESTS());
}
