/*
 * Scripts answers to modal components. Each builder method appends a step to a queue. A 20 ms
 * timer, which also fires inside modal loops, watches the modal component on top; each time a new
 * one is showing, it pops the next step and runs it on that component. A step that cannot finish
 * dismisses the box, and its failure text is collected. An unexpected box is dismissed and
 * recorded as well. While the driver lives it is the alert observer, passing each alert on to the
 * observer it replaced, and its destructor puts that observer back.
 */
#include "ModalDriver.h"

#include "support/Waits.h"

#include <widgets/TVXPaintedButton.h>

#include <algorithm>

namespace dexlin::test
{
// The search is depth-first with the root checked first, and it returns the first browser it
// finds.
juce::FileBrowserComponent* ModalDriver::findFileBrowser (juce::Component& root)
{
    if (auto* b = dynamic_cast<juce::FileBrowserComponent*> (&root))
        return b;
    for (auto* child : root.getChildren())
        if (auto* b = findFileBrowser (*child))
            return b;
    return nullptr;
}

bool clickComponent (juce::Component& c)
{
    // A painted button is tried first. Anything that is neither a painted button nor a framework
    // button counts as not clickable.
    if (auto* painted = dynamic_cast<TVXPaintedButton*> (&c))
    {
        painted->triggerClick();
        return true;
    }
    if (auto* button = dynamic_cast<juce::Button*> (&c))
    {
        button->triggerClick();
        return true;
    }
    return false;
}

juce::Component* ModalDriver::findChild (juce::Component& root, const juce::String& name)
{
    // A match on either the name or the component ID counts. The search is depth-first, so the
    // first match in child order wins.
    if (root.getName() == name || root.getComponentID() == name)
        return &root;
    for (auto* child : root.getChildren())
        if (auto* found = findChild (*child, name))
            return found;
    return nullptr;
}

ModalDriver::ModalDriver()
{
    // The observer being replaced is kept so that alerts can still be forwarded to it and it can
    // be restored afterwards.
    previousObserver = getAlertObserver();
    setAlertObserver (this);
    startTimer (20);
}

ModalDriver::~ModalDriver()
{
    // The timer is stopped before the observer is restored, so no step can run while the driver is
    // being taken down.
    stopTimer();
    setAlertObserver (previousObserver);
}

void ModalDriver::alertShown (const AlertBox& box, juce::AlertWindow& window)
{
    alerts.push_back (box);
    // Forwarding the alert lets an outer observer, such as another driver, still see it.
    if (previousObserver != nullptr)
        previousObserver->alertShown (box, window);
}

ModalDriver& ModalDriver::alert (const juce::String& title, const juce::String& text, AlertIcon icon,
                                 const juce::String& pressButton)
{
    return alertWhere (title, text, [text] (const juce::String& shown) { return shown == text; }, icon, pressButton);
}

ModalDriver& ModalDriver::alertMatching (const juce::String& title, const juce::String& pattern, AlertIcon icon,
                                         const juce::String& pressButton)
{
    // The match is case-sensitive. For example, the pattern "Saved *" matches "Saved take.wav".
    return alertWhere (title, pattern, [pattern] (const juce::String& shown) { return shown.matchesWildcard (pattern, false); },
                       icon, pressButton);
}

ModalDriver& ModalDriver::alertWhere (const juce::String& title, const juce::String& text,
                                      std::function<bool (const juce::String&)> textFits, AlertIcon icon,
                                      const juce::String& pressButton)
{
    // The captures are copies because the step runs later, from the timer.
    steps.push_back ({ "alert \"" + title + "\": " + text, [=] (juce::Component& modal, juce::String& failure) {
                          auto* window = dynamic_cast<juce::AlertWindow*> (&modal);
                          if (window == nullptr)
                          {
                              failure = "expected an alert, found " + modal.getName();
                              return false;
                          }
                          const auto& p = window->getProperties();
                          // A mismatch is recorded, but the named button is still pressed so that
                          // the box closes and the script goes on. The step then reports failure
                          // through the non-empty text.
                          if (p[alertProperty::title].toString() != title || ! textFits (p[alertProperty::text].toString())
                              || (int) p[alertProperty::icon] != (int) icon)
                              failure = "alert differs: \"" + p[alertProperty::title].toString() + "\": "
                                        + p[alertProperty::text].toString() + " icon "
                                        + p[alertProperty::icon].toString();
                          for (auto* child : window->getChildren())
                              if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == pressButton)
                              {
                                  b->triggerClick();
                                  return failure.isEmpty();
                              }
                          // When the named button is missing, the box is dismissed with result 0
                          // so that the test cannot hang on it.
                          failure << " (no button \"" << pressButton << "\")";
                          window->exitModalState (0);
                          return false;
                      } });
    return *this;
}

ModalDriver& ModalDriver::click (const juce::String& childName)
{
    steps.push_back ({ "click " + childName, [=] (juce::Component& modal, juce::String& failure) {
                          auto* child = findChild (modal, childName);
                          if (child == nullptr || ! clickComponent (*child))
                          {
                              failure = "no button \"" + childName + "\" in " + modal.getName();
                              modal.exitModalState (0);
                              return false;
                          }
                          return true;
                      } });
    return *this;
}

ModalDriver& ModalDriver::chooseFile (const juce::File& file)
{
    steps.push_back ({ "choose " + file.getFullPathName(), [=] (juce::Component& modal, juce::String& failure) {
                          auto* browser = findFileBrowser (modal);
                          if (browser == nullptr)
                          {
                              failure = "expected a file chooser, found " + modal.getName();
                              modal.exitModalState (0);
                              return false;
                          }
                          // The browser is pointed at the file's folder and name, and it leaves
                          // with result 1, which the dialog takes as an accepted choice. The 0
                          // used elsewhere only dismisses.
                          browser->setRoot (file.getParentDirectory());
                          browser->setFileName (file.getFileName());
                          modal.exitModalState (1);
                          return true;
                      } });
    return *this;
}

ModalDriver& ModalDriver::then (std::function<void (juce::Component& modal)> step)
{
    // A step of the test's own always counts as done. Closing the modal component is left to that
    // step.
    steps.push_back ({ "step of the test", [=] (juce::Component& modal, juce::String&) {
                          step (modal);
                          return true;
                      } });
    return *this;
}

ModalDriver& ModalDriver::oneStepPerComponent()
{
    oncePerComponent = true;
    return *this;
}

void ModalDriver::timerCallback()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    // Remembering the last box handled keeps one box that stays on top from taking several steps.
    if (modal == nullptr || modal == lastHandled.getComponent())
        return;
    // Handled boxes are held by safe pointers, which go null when a box is deleted, so a later box
    // that gets the same address is not mistaken for one already seen.
    if (oncePerComponent
        && std::any_of (handled.begin(), handled.end(), [modal] (const auto& c) { return c.getComponent() == modal; }))
        return;

    // Let the box appear on screen before acting on it.
    if (! modal->isShowing())
        return;

    // The box is marked as handled before its step runs, so a timer callback that fires during the
    // step does not take this box again.
    lastHandled = modal;
    handled.emplace_back (modal);

    if (steps.empty())
    {
        failures.add ("unexpected modal component \"" + modal->getName() + "\"");
        modal->exitModalState (0);
        return;
    }

    auto step = steps.front();
    steps.pop_front();
    juce::String failure;
    // A step fails either when it returns false or when it leaves a failure text behind, as a
    // mismatched alert does after pressing its button.
    if (! step.run (*modal, failure) || failure.isNotEmpty())
        failures.add (step.description + ": " + failure);
}

bool ModalDriver::runUntilDone (int timeoutMs)
{
    // The deadline never comes sooner than the hang limit: the default of 10000 ms gives
    // max(60000, 60000) = 60000, and 20000 gives 120000. Messages are pumped in 10 ms slices.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) untilHangMs (timeoutMs);
    while (! steps.empty() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // A true result only means that every step ran. Failures still have to be checked through
    // getFailures.
    return steps.empty();
}
} // namespace dexlin::test
