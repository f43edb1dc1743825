#pragma once
// Drives modal boxes and dialogs from a timer on the message thread. Timers keep firing
// inside modal loops, so the driver acts while the code under test waits in one: each
// time a new modal component is on top it takes the next step of its script (check an
// alert's title, text and icon and press one of its buttons; click a child of a dialog
// found by its component name; answer a file chooser). It logs every box shown through
// showAlert, so a test can also check that none was. A modal component no step expects
// is recorded as a failure and dismissed, so a test never hangs on it.
#include <widgets/Alerts.h>

#include <deque>
#include <functional>
#include <vector>

namespace dexlin::test
{
class ModalDriver : private juce::Timer, private AlertObserver
{
public:
    ModalDriver();
    ~ModalDriver() override;

    /** An alert with this title and text (and icon) will be shown: press the button of that text. */
    ModalDriver& alert (const juce::String& title, const juce::String& text, AlertIcon icon,
                        const juce::String& pressButton = "OK");
    /** The same for an alert whose text matches `pattern`, where "*" stands for any text (a
        time stamp in a file name, say). */
    ModalDriver& alertMatching (const juce::String& title, const juce::String& pattern, AlertIcon icon,
                                const juce::String& pressButton = "OK");
    /** Inside the modal component on top: click the child of this component name or ID. */
    ModalDriver& click (const juce::String& childName);
    /** A file chooser of the framework's own is on top: choose this file. */
    ModalDriver& chooseFile (const juce::File& file);
    /** Any step of the test's own on the modal component on top. */
    ModalDriver& then (std::function<void (juce::Component& modal)> step);
    /** Each modal component takes one step only: one that is on top again once a box
        above it has closed is left as it is (a window whose end comes on a timer of its
        own may or may not be seen again before that). */
    ModalDriver& oneStepPerComponent();

    /** Every box shown through showAlert while the driver lived, in order. */
    const std::vector<AlertBox>& getAlerts() const noexcept { return alerts; }
    const juce::StringArray& getFailures() const noexcept { return failures; }
    bool allStepsDone() const noexcept { return steps.empty(); }

    /** Pumps messages until every step ran; gives up only against a hang (support/Waits.h). */
    bool runUntilDone (int timeoutMs = 10000);

    /** The first component under `root` (itself included) with this name or component ID. */
    static juce::Component* findChild (juce::Component& root, const juce::String& name);
    /** The framework's file browser under `root` (itself included), as a file chooser holds it. */
    static juce::FileBrowserComponent* findFileBrowser (juce::Component& root);

private:
    struct Step
    {
        juce::String description;
        std::function<bool (juce::Component& modal, juce::String& failure)> run;
    };

    ModalDriver& alertWhere (const juce::String& title, const juce::String& text,
                             std::function<bool (const juce::String&)> textFits, AlertIcon icon,
                             const juce::String& pressButton);
    void timerCallback() override;
    void alertShown (const AlertBox& box, juce::AlertWindow& window) override;

    std::deque<Step> steps;
    std::vector<AlertBox> alerts;
    juce::StringArray failures;
    juce::Component::SafePointer<juce::Component> lastHandled;
    bool oncePerComponent = false;
    std::vector<juce::Component::SafePointer<juce::Component>> handled;
    AlertObserver* previousObserver = nullptr;
};

/** Clicks a button-like component from code: a framework button or a painted button. */
bool clickComponent (juce::Component& c);
} // namespace dexlin::test
