#pragma once
// Scale factor and unscaled bounds of a widget.
#include <juce_gui_basics/juce_gui_basics.h>

namespace dexlin
{
class TVXResizableComponent
{
public:
    virtual ~TVXResizableComponent() = default;

    /** Remembers the current bounds when none are remembered yet and, when `apply`
        is true, scales the widget by the scale factor. */
    virtual void applyScale (bool apply) = 0;

    void setScale (double factor, bool apply);
    double getScale() const noexcept { return scaleFactor; }

    void setOriginalBounds (int x, int y, int width, int height);
    /** Stores the bounds only while the stored ones are empty. */
    void rememberUnscaledBounds (juce::Rectangle<int> bounds);
    juce::Rectangle<int> getUnscaledBounds() const noexcept { return unscaledBounds; }

protected:
    /** The rule every widget's applyScale follows, for the widget `self`. */
    void applyScaleTo (juce::Component& self, bool apply);

private:
    double scaleFactor = 1.0;
    juce::Rectangle<int> unscaledBounds;
};

/** Every value multiplied by the factor and rounded to the closest integer, ties to even. */
juce::Rectangle<int> scaleBounds (const juce::Rectangle<int>& bounds, double factor);
} // namespace dexlin
