/*
 * Keeps a scale factor and the first usable unscaled bounds for a component, and can apply the
 * factor as a transform. Callers set the factor with setScale, which hands off to applyScale.
 */
#include <widgets/TVXResizableComponent.h>

#include <cmath>

namespace dexlin
{
void TVXResizableComponent::setScale (double factor, bool apply)
{
    scaleFactor = factor;
    applyScale (apply);
}

void TVXResizableComponent::setOriginalBounds (int x, int y, int width, int height)
{
    unscaledBounds = { x, y, width, height };
}

// Records the bounds only while the stored ones have no area, so the first real size is kept and
// later scaled sizes never replace it.
void TVXResizableComponent::rememberUnscaledBounds (juce::Rectangle<int> bounds)
{
    if (unscaledBounds.getWidth() < 1 || unscaledBounds.getHeight() < 1)
        unscaledBounds = bounds;
}

// The bounds are captured before the transform is set, so the unscaled size is the one stored.
void TVXResizableComponent::applyScaleTo (juce::Component& self, bool apply)
{
    rememberUnscaledBounds (self.getBounds());

    if (apply)
        self.setTransform (juce::AffineTransform::scale ((float) scaleFactor));
}

juce::Rectangle<int> scaleBounds (const juce::Rectangle<int>& bounds, double factor)
{
    // Ties go to the even neighbour: 4.5 -> 4, 7.5 -> 8.
    const auto scale = [factor] (int v) { return (int) std::nearbyint (v * factor); };
    return { scale (bounds.getX()), scale (bounds.getY()), scale (bounds.getWidth()), scale (bounds.getHeight()) };
}
} // namespace dexlin
