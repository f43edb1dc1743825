#pragma once
// Tells whether the main window still answers: a probe laid on it takes a repaint and a
// click, each asked for through the message loop the way the system asks. A message
// thread held by a network wait answers only when that wait ends, so a test asks the
// probe while the wait is known to last and checks afterwards that it still does: the
// order of events shows the fault, not a wall-clock figure a loaded machine could miss.
#include "app/AppTestSupport.h"

namespace dexlin::test
{
class ResponsivenessProbe : public juce::Component
{
public:
    explicit ResponsivenessProbe (juce::Component& window)
    {
        button.onClick = [this] { clickedAt = juce::Time::getMillisecondCounterHiRes(); };
        addAndMakeVisible (button);
        setBounds (0, 0, 4, 4);
        button.setBounds (getLocalBounds());
        window.addAndMakeVisible (this);
    }

    void paint (juce::Graphics&) override { paintedAt = juce::Time::getMillisecondCounterHiRes(); }

    /** Asks for a repaint and a click now and pumps until both were handled (or the
        time-out passed); answers the longer of the two waits in ms, or -1 when they were
        not handled at all within the time-out. The figure is for messages only. */
    double measure (int timeoutMs = 30000)
    {
        paintedAt = clickedAt = 0.0;
        const auto asked = juce::Time::getMillisecondCounterHiRes();
        repaint();
        juce::MessageManager::callAsync ([b = juce::Component::SafePointer<juce::Button> (&button)] {
            if (b != nullptr)
                b->triggerClick();
        });
        if (! pumpUntil ([this] { return paintedAt > 0.0 && clickedAt > 0.0; }, timeoutMs))
            return -1.0;
        return juce::jmax (paintedAt, clickedAt) - asked;
    }

private:
    juce::TextButton button;
    double paintedAt = 0.0, clickedAt = 0.0;
};
} // namespace dexlin::test
