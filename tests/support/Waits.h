#pragma once
// Limits of the tests' waits for events. A wait for something that must come ends as soon
// as it comes; its limit only stops a test that would otherwise hang, so it is never less
// than `hangLimitMs`, a time no loaded 2-core machine under the sanitizers reaches before
// an event that comes at all. It costs a passing test nothing; only a failing one waits
// longer before it says so. A wait that shows something does NOT happen is a span the test
// sets (pumpFor, pumpWatching), never one of these.

#include <algorithm>

namespace dexlin::test
{
constexpr int waitAllowance = 6;
constexpr int hangLimitMs = 60000;

/** `ms`, the time an idle machine needs, with the allowance for a loaded machine under the
    sanitizers: for a step that is tried again when it did not take (a click that came too
    early), where a limit against a hang alone would hold each try that long. */
constexpr int generousLimitMs (int ms) noexcept { return ms * waitAllowance; }

/** The time a wait for an event that must come really allows, in milliseconds: the
    allowance on `ms`, and never less than the bound against a hang. */
constexpr int untilHangMs (int ms) noexcept { return std::max (generousLimitMs (ms), hangLimitMs); }
} // namespace dexlin::test
