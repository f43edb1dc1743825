/*
 * Draws a level meter as a background image with a bar image cropped from the left to a fill
 * fraction. A timer callback polls an optional level source and runs each reading through a peak
 * hold with optional decay. It then scales the held level by gain into 0..1 and repaints. The
 * callback rearms the timer at 100 ms unless restarts are suppressed.
 */
#include <widgets/HalvexMeter.h>

namespace dexlin
{
HalvexMeter::~HalvexMeter()
{
    stopTimer();
    deleteAllChildren();
}

void HalvexMeter::setImages (const juce::Image& newBackground, const juce::Image& newBar, juce::Point<int> position)
{
    background = newBackground;
    bar = newBar;
    imagePosition = position;
    // The bar size is cached so paint can crop it, and an invalid bar gives zero width, which
    // draws nothing.
    barWidth = bar.isValid() ? (juce::uint32) bar.getWidth() : 0;
    barHeight = bar.isValid() ? bar.getHeight() : 0;
    repaint();
}

void HalvexMeter::setLevelSource (std::unique_ptr<MeterLevelSource> source)
{
    levelSource = std::move (source);
}

double HalvexMeter::applyLevel (double level)
{
    // A rising level is taken at once. A falling one shrinks by the factor decay on each call
    // until it is under 0.001, then drops to zero. For example, decay 0.5 from 0.8 gives 0.4, 0.2,
    // and so on. With decay zero, the held level simply follows the input.
    if (level > heldLevel)
        heldLevel = level;
    else if (decay != 0.0)
        heldLevel = heldLevel > (double) 0.001f ? decay * heldLevel : 0.0;
    else
        heldLevel = level;

    return heldLevel;
}

void HalvexMeter::timerCallback()
{
    if (levelSource != nullptr)
        applyLevel (levelSource->getLevel());

    // For example, gain 2 with a held level of 0.6 gives 1.2, which is clamped to 1.
    fillFraction = juce::jlimit (0.0, 1.0, gain * heldLevel);
    repaint();

    if (! restartSuppressed)
        startTimer (100);
}

void HalvexMeter::paint (juce::Graphics& g)
{
    const auto x = imagePosition.x, y = imagePosition.y;

    if (background.isValid())
        g.drawImage (background, juce::Rectangle<int> (x, y, getWidth(), getHeight()).toFloat(),
                     juce::RectanglePlacement (juce::RectanglePlacement::centred));

    // For example, a fraction of 0.25 of a 200-pixel bar gives 50, so source columns 0..49 are
    // drawn stretched to the full height.
    const auto w = (int) (barWidth * fillFraction);

    if (bar.isValid() && w > 0)
        g.drawImage (bar, x, y, w, getHeight(), 0, 0, w, barHeight);
}

void HalvexMeter::applyScale (bool apply)
{
    applyScaleTo (*this, apply);
}
} // namespace dexlin
