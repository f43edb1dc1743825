#pragma once
// Records the action code a widget stored, once per change callback.
#include <widgets/TVXEffectParam.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace dexlin::test
{
struct ActionRecorder : juce::ChangeListener
{
    std::vector<int> seen;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        seen.push_back (dynamic_cast<TVXEffectParam*> (source)->getStoredValue());
    }
};

/** Lets posted change messages arrive: the queue is first in, first out, so a marker
    posted now arrives after them, however long a loaded machine takes (bounded against a
    hang only). */
inline void pumpMessages()
{
    auto arrived = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([arrived] { *arrived = true; });
    const auto giveUp = juce::Time::getMillisecondCounter() + 60000u;
    while (! *arrived && juce::Time::getMillisecondCounter() < giveUp)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_TRUE (*arrived) << "the message queue never drained";
}
} // namespace dexlin::test
