#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace dexlin
{
// Switch a whole group of toggle buttons at once, in the array's order, without
// notifying the buttons' listeners. Null entries are skipped.
void invertToggles (const juce::Array<juce::Button*>& buttons);
void clearToggles (const juce::Array<juce::Button*>& buttons);
void setAllToggles (const juce::Array<juce::Button*>& buttons);
} // namespace dexlin
