#pragma once
// Limits of the tests' waits for events. A test names the limit an idle machine needs;
// the wait allows several times that, so that the test passes on a loaded 2-core machine
// under the sanitizers. A wait ends as soon as its event is seen: the allowance costs a
// passing test nothing, and only a failing one waits longer before it says so.

namespace dexlin::test
{
constexpr int waitAllowance = 6;

/** The time a wait named with `ms` really allows, in milliseconds. */
constexpr int generousLimitMs (int ms) noexcept { return ms * waitAllowance; }
} // namespace dexlin::test
