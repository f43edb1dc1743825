#pragma once
// A failed framework assertion fails the test that trips it, in every test program.

namespace dexlin::test
{
/** From here on, each failed framework assertion is a failure of the test running at that
    moment, at the assertion's file and line (and is still written to the standard error).
    Call it in main() before the tests run. */
void failTestsOnFrameworkAssertions();

/** Ends the watch and folds in what no test could take: `result` (what RUN_ALL_TESTS
    answered), or 1 when an assertion failed outside every test (set-up, shutdown). */
int endFrameworkAssertionWatch (int result);
} // namespace dexlin::test
