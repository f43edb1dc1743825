// The framework writes a failed assertion as a log line through the current logger (its
// core is built with JUCE_LOG_ASSERTIONS: in Debug, and with DEXLIN_JUCE_ASSERTIONS in any
// build type). Left to itself the line goes to the standard error and the test passes.
#include "FrameworkAssertions.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdio>

namespace dexlin::test
{
namespace
{
const juce::String assertionMarker = "JUCE Assertion failure in ";
std::atomic<int> outsideTests { 0 };

class FailingAssertions : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        std::fprintf (stderr, "%s\n", message.toRawUTF8());
        if (! message.startsWith (assertionMarker))
            return;

        // "JUCE Assertion failure in juce_Component.cpp:2990"
        const auto place = message.substring (assertionMarker.length());
        const auto file = place.upToLastOccurrenceOf (":", false, false);
        const auto line = place.fromLastOccurrenceOf (":", false, false).getIntValue();
        if (::testing::UnitTest::GetInstance()->current_test_info() == nullptr)
        {
            ++outsideTests;
            return;
        }
        ADD_FAILURE_AT (file.toRawUTF8(), line) << "framework assertion failed: " << message;
    }
};

FailingAssertions& logger()
{
    static FailingAssertions instance;
    return instance;
}
} // namespace

void failTestsOnFrameworkAssertions()
{
    juce::Logger::setCurrentLogger (&logger());
}

int endFrameworkAssertionWatch (int result)
{
    juce::Logger::setCurrentLogger (nullptr);
    if (const int n = outsideTests.load(); n > 0)
    {
        std::fprintf (stderr, "%d framework assertion(s) failed outside every test\n", n);
        return 1;
    }
    return result;
}
} // namespace dexlin::test
