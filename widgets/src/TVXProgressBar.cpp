#include <widgets/TVXProgressBar.h>

namespace dexlin
{
namespace
{
// The framework bar's pace: a step every 30 ms, the drawn value rising by at most 0.0008
// per millisecond towards a higher one.
constexpr int glideStepMs = 30;
constexpr double glidePerMs = 0.0008;
} // namespace

TVXProgressBar::TVXProgressBar()
    : juce::ProgressBar (TVXProgressValue::progress)
{
    progress = 0.0;
    glide.step = [this] { glideStep(); };
}

TVXProgressBar::~TVXProgressBar()
{
    glide.stopTimer();
}

void TVXProgressBar::setProgress (double value)
{
    progress = value;
    takeUpValue();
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

void TVXProgressBar::setPercentageDisplay (bool shouldDisplayPercentage)
{
    // The framework's setter repaints even when nothing changes, and the main dialog sets
    // it on every tick: an idle program would draw its bar once a second for nothing.
    if (percentageShown != shouldDisplayPercentage)
    {
        juce::ProgressBar::setPercentageDisplay (shouldDisplayPercentage);
        percentageShown = shouldDisplayPercentage;
    }
    takeUpValue();
}

void TVXProgressBar::setTextToDisplay (const juce::String& newText)
{
    juce::ProgressBar::setTextToDisplay (newText);
    if (percentageShown || displayText != newText)
    {
        percentageShown = false;
        displayText = newText;
        repaint();
    }
    takeUpValue();
}

void TVXProgressBar::applyScale (bool apply)
{
    applyScaleTo (*this, apply);
}

void TVXProgressBar::visibilityChanged()
{
    // The framework bar's own polling is left off; this bar's glide takes its place.
    if (isVisible())
        takeUpValue();
    else
        glide.stopTimer();
}

void TVXProgressBar::takeUpValue()
{
    if (! isVisible() || glide.isTimerRunning() || settled())
        return;
    lastStep = juce::Time::getMillisecondCounter();
    glide.startTimer (glideStepMs);
}

void TVXProgressBar::glideStep()
{
    const auto now = juce::Time::getMillisecondCounter();
    const auto sinceLast = (double) (now - lastStep);
    lastStep = now;

    const double target = progress;
    if (shown < target && target >= 0.0 && target < 1.0 && shown >= 0.0 && shown < 1.0)
        shown = juce::jmin (shown + glidePerMs * sinceLast, target);
    else
        shown = target;
    repaint();

    if (settled())
        glide.stopTimer();
}

void TVXProgressBar::paint (juce::Graphics& g)
{
    juce::String shownText;
    if (! percentageShown)
        shownText = displayText;
    else if (shown >= 0.0 && shown <= 1.0)
        shownText << juce::roundToInt (shown * 100.0) << '%';

    getLookAndFeel().drawProgressBar (g, *this, getWidth(), getHeight(), shown, shownText);

    // A value written directly is taken up here.
    if (! settled() && ! glide.isTimerRunning() && isVisible())
        takeUpValue();
}
} // namespace dexlin
