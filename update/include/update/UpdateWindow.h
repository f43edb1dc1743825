#pragma once
// The window every update view is shown in: its content stays its owner's, it is centred
// around a component (on the screen without one), closes with Escape and keeps its size.
#include <juce_gui_basics/juce_gui_basics.h>

namespace dexlin
{
void setUpdateWindowOptions (juce::DialogWindow::LaunchOptions& options, const juce::String& title,
                             juce::Component& content, juce::Component* centreAround);
} // namespace dexlin
