#pragma once
// An image level meter: a lit-bar picture over a background whose visible width follows
// a polled level, with peak hold and decay.
#include <widgets/TVXResizableComponent.h>

#include <memory>

namespace dexlin
{
/** Anything that can report a current level. */
class MeterLevelSource
{
public:
    virtual ~MeterLevelSource() = default;
    virtual double getLevel() = 0;
};

class HalvexMeter : public juce::Component,
                    public TVXResizableComponent,
                    public juce::Timer,
                    public juce::SettableTooltipClient
{
public:
    HalvexMeter() = default;
    ~HalvexMeter() override;

    /** Both pictures are drawn from `position`; the bar's size is its picture's. */
    void setImages (const juce::Image& background, const juce::Image& bar, juce::Point<int> position);
    void setLevelSource (std::unique_ptr<MeterLevelSource> source);
    /** 0 shows each new level as it comes; otherwise the held level is multiplied by it
        on every tick that brings no higher level. */
    void setDecay (double factor) noexcept { decay = factor; }
    void setGain (int newGain) noexcept { gain = newGain; }
    /** When set, a tick does not start the timer again: the meter stops after one tick. */
    void setRestartSuppressed (bool suppressed) noexcept { restartSuppressed = suppressed; }
    /** Polls the level every 100 ms. */
    void start() { startTimer (100); }

    /** The peak-hold step of one tick: returns the new held level. */
    double applyLevel (double level);
    double getHeldLevel() const noexcept { return heldLevel; }
    double getFillFraction() const noexcept { return fillFraction; }

    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void applyScale (bool apply) override;

private:
    double heldLevel = 0.0;
    juce::Point<int> imagePosition;
    juce::Image background, bar;
    std::unique_ptr<MeterLevelSource> levelSource;
    double decay = 0.0;
    double fillFraction = 0.0;
    bool restartSuppressed = false;
    int barHeight = 0;
    juce::uint32 barWidth = 0;
    int gain = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvexMeter)
};
} // namespace dexlin
