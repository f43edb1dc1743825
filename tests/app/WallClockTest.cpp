#include <app/WallClock.h>

#include <gtest/gtest.h>

// Every millisecond of a minute, at minutes of different days: the time shown is the minute
// itself or the next one, never a moment before.
TEST (WallClock, TheLatestWholeMinuteIsNeverBeforeTheTime)
{
    for (const juce::int64 minute : { 0LL, 1797399900000LL, 1797401400000LL, 4102444740000LL })
    {
        int wrong = 0;
        for (juce::int64 ms = 0; ms < 60000; ++ms)
        {
            const auto shown = dexlin::latestWholeMinute (minute + ms).toMilliseconds();
            const auto expected = ms == 0 ? minute : minute + 60000;
            if (shown != expected && ++wrong <= 3)
                ADD_FAILURE() << (minute + ms) << " shown as " << shown << ", not " << expected;
        }
        EXPECT_EQ (wrong, 0) << "of the minute from " << minute;
    }
}
