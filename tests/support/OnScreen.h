#pragma once
// A widget on screen for as long as a test needs it. Whatever takes the keyboard focus (a
// label's or a readout's editor) must be showing, as it always is in the program; off
// screen the framework refuses the focus and says so with a failed assertion. A test
// program that uses this opens windows: it gets the 'display' label, and the window-manager
// atoms of a bare X server (tests/widgets/interactive/BareXServerAtoms.cpp).
#include <juce_gui_basics/juce_gui_basics.h>

namespace dexlin::test
{
class OnScreen
{
public:
    /** Puts the component on the desktop, shown, in a window of its own without a frame. */
    explicit OnScreen (juce::Component& c) : component (c)
    {
        component.setVisible (true);
        component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    }

    ~OnScreen() { component.removeFromDesktop(); }

    OnScreen (const OnScreen&) = delete;
    OnScreen& operator= (const OnScreen&) = delete;

private:
    juce::Component& component;
};
} // namespace dexlin::test
