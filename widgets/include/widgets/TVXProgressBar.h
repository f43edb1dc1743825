#pragma once
// A progress bar that owns the value it shows and displays a text instead of the
// percentage once given one.
//
// It draws as the framework's bar does (the look-and-feel's progress bar, the percentage
// or the text, the value gliding towards a new one), but wakes only while there is
// something to show: the framework's bar polls its value every 30 ms for as long as it is
// visible, which kept an idle program awake. Here a new value is taken up when it is set
// with setProgress(), when the text or the percentage display changes, when the bar is
// shown and when it is repainted; the glide then runs at the framework's pace and stops
// once the value is reached (an indeterminate value, below 0 or above 1, keeps it going).
#include <widgets/TVXResizableComponent.h>

namespace dexlin
{
/** Holds the progress value. Listed before the framework bar among the bases, so the
    value is initialised before the bar's constructor first reads it. */
struct TVXProgressValue
{
    double progress = 0.0;
};

class TVXProgressBar : public TVXProgressValue, public juce::ProgressBar, public TVXResizableComponent
{
public:
    TVXProgressBar();
    ~TVXProgressBar() override;

    /** The value shown, 0.0 to 1.0. Owners write it with setProgress(); a direct write is
        taken up at the bar's next repaint, text change or showing. */
    using TVXProgressValue::progress;
    void setProgress (double value);

    /** Shows `text` (on the attached label, if one is attached) in place of the percentage. */
    void setText (const juce::String& text);
    const juce::String& getText() const noexcept { return text; }

    /** As the framework bar's; they also wake this bar. */
    void setPercentageDisplay (bool shouldDisplayPercentage);
    void setTextToDisplay (const juce::String& text);

    void applyScale (bool apply) override;

    /** The value drawn now, on its way to `progress`; and whether the bar is still moving. */
    double getShownValue() const noexcept { return shown; }
    bool isGliding() const noexcept { return glide.isTimerRunning(); }

protected:
    void paint (juce::Graphics& g) override;
    void visibilityChanged() override;

    std::unique_ptr<juce::Label> attachedLabel;

private:
    struct Glide final : juce::Timer
    {
        std::function<void()> step;
        void timerCallback() override { step(); }
    };

    // Starts the glide when the value drawn is not the value to show.
    void takeUpValue();
    void glideStep();
    bool settled() const noexcept { return shown == progress && progress >= 0.0 && progress <= 1.0; }

    juce::String text;
    juce::String displayText;
    bool percentageShown = true;
    double shown = 0.0;
    juce::uint32 lastStep = 0;
    Glide glide;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXProgressBar)
};
} // namespace dexlin
