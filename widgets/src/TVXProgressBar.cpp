#include <widgets/TVXProgressBar.h>

namespace dexlin
{
TVXProgressBar::TVXProgressBar()
    : juce::ProgressBar (TVXProgressValue::progress)
{
    progress = 0.0;
}

void TVXProgressBar::setText (const juce::String& newText)
{
    text = newText;

    if (attachedLabel != nullptr)
    {
        attachedLabel->setText (text, juce::dontSendNotification);
        setTextToDisplay ({});
    }
    else
    {
        setTextToDisplay (text);
    }
}

void TVXProgressBar::applyScale (bool apply)
{
    applyScaleTo (*this, apply);
}
} // namespace dexlin
