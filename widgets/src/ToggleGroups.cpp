/*
 * Helpers that set every button in an array on, off or inverted in a single pass, skipping null
 * entries.
 */
#include <widgets/ToggleGroups.h>

namespace dexlin
{
namespace
{
    // newState is called once per button to compute its new state, and dontSendNotification keeps
    // button listeners from firing.
    template <typename NewState>
    void applyToggles (const juce::Array<juce::Button*>& buttons, NewState newState)
    {
        for (auto* button : buttons)
            if (button != nullptr)
                button->setToggleState (newState (*button), juce::dontSendNotification);
    }
} // namespace

void invertToggles (const juce::Array<juce::Button*>& buttons)
{
    applyToggles (buttons, [] (const juce::Button& b) { return ! b.getToggleState(); });
}

void clearToggles (const juce::Array<juce::Button*>& buttons)
{
    applyToggles (buttons, [] (const juce::Button&) { return false; });
}

void setAllToggles (const juce::Array<juce::Button*>& buttons)
{
    applyToggles (buttons, [] (const juce::Button&) { return true; });
}
} // namespace dexlin
