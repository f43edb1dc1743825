#pragma once
// Whether a widget takes input and draws as enabled: it and its parent (when it has one)
// are both enabled.
#include <juce_gui_basics/juce_gui_basics.h>

namespace dexlin
{
inline bool enabledWithParent (const juce::Component& c)
{
    auto* parent = c.getParentComponent();
    return c.isEnabled() && (parent == nullptr || parent->isEnabled());
}
} // namespace dexlin
