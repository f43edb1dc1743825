#pragma once
// Times of day the program shows to the user.
#include <juce_core/juce_core.h>

namespace dexlin
{
/** The first whole minute at or after `millisSinceEpoch`: the time to show as HH:MM for
    something that lasts until then at the latest, so that the time shown is never before it. */
inline juce::Time latestWholeMinute (juce::int64 millisSinceEpoch)
{
    // In whole milliseconds: the framework's relative times go through floating seconds and
    // come back cut, not rounded, which can leave the sum a millisecond short of the minute.
    const juce::Time at (millisSinceEpoch);
    const auto intoMinute = (juce::int64) at.getSeconds() * 1000 + at.getMilliseconds();
    return intoMinute == 0 ? at : juce::Time (millisSinceEpoch - intoMinute + 60000);
}
} // namespace dexlin
