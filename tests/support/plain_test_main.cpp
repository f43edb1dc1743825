// Test main for headless code on the framework's core: GoogleTest's own main, with failed
// framework assertions failing the test that trips them.
#include "FrameworkAssertions.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    dexlin::test::failTestsOnFrameworkAssertions();
    return dexlin::test::endFrameworkAssertionWatch (RUN_ALL_TESTS());
}
