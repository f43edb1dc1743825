#pragma once
// Records the action code a widget stored, once per change callback.
#include <widgets/TVXEffectParam.h>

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

/** Lets posted change messages arrive. */
inline void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}
} // namespace dexlin::test
