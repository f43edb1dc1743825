#pragma once
// A progress bar that owns the value it shows and displays a text instead of the
// percentage once given one.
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
    ~TVXProgressBar() override = default;

    /** The value shown, 0.0 to 1.0; owners write it and the bar polls it. */
    using TVXProgressValue::progress;

    /** Shows `text` (on the attached label, if one is attached) in place of the percentage. */
    void setText (const juce::String& text);
    const juce::String& getText() const noexcept { return text; }

    void applyScale (bool apply) override;

protected:
    std::unique_ptr<juce::Label> attachedLabel;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXProgressBar)
};
} // namespace dexlin
