// Real windows, focus, keys and mouse events: run under an X display (label "display").
// Nothing here assumes a window is shown or focused right after a call: each step waits,
// pumping the message loop, for what the next one needs, and fails with what it missed.
#include <gtest/gtest.h>
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXPaintedButton.h>
#include <widgets/TVXPaintedDropDown.h>
#include <widgets/TVXSpinControl.h>

#include <cstdlib>

#include "InteractiveTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
constexpr int generousMs = 10000;

template <typename Condition>
::testing::AssertionResult waitFor (const char* what, Condition condition, int timeoutMs = generousMs)
{
    if (pumpUntil (condition, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "gave up after " << timeoutMs << " ms waiting for " << what;
}

/** Delivers every message posted so far, change messages included: the queue is first in,
    first out, so a marker posted now arrives after them. Also proves that nothing was posted. */
::testing::AssertionResult flushMessages()
{
    auto arrived = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([arrived] { *arrived = true; });
    return waitFor ("the message queue to drain", [&] { return *arrived; });
}

/** Window tests of all processes on one display take turns, whichever test runner started
    them: a window of another test would take the keyboard focus away in mid-test. */
struct DisplayTurn
{
    juce::InterProcessLock lock { "dexlin-display-" + juce::String (std::getenv ("DISPLAY")).retainCharacters ("0123456789.") };
    bool held = lock.enter (120000);
};

struct Window : juce::Component
{
    ~Window() override { removeFromDesktop(); }

    /** Shows the window and waits until it is on the desktop and holds the keyboard focus. */
    ::testing::AssertionResult open()
    {
        setBounds (100, 100, 400, 200);

        // The real pointer stays off the window, so no crossing or motion event of its own
        // mixes with the events the tests inject.
        if (getScreenBounds().expanded (20).contains (juce::Desktop::getMousePosition()))
            juce::Desktop::setMousePosition ({ 0, 0 });

        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
        toFront (true);

        // Without a window manager the focus is only taken once the window is mapped: ask again until it is.
        return waitFor ("the window to show and take the keyboard focus", [this] {
            auto* peer = getPeer();
            if (peer == nullptr || ! isShowing())
                return false;
            if (! peer->isFocused())
                peer->grabFocus();
            return peer->isFocused();
        });
    }

    void key (const juce::KeyPress& k) { getPeer()->handleKeyPress (k); }

    /** A mouse event at a point of the window. */
    void mouse (juce::Point<int> p, juce::ModifierKeys mods)
    {
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), mods,
                                     juce::MouseInputSource::defaultPressure,
                                     juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    void mouse (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
    {
        mouse (getLocalPoint (&target, local), mods);
    }

    /** Move, press, release; the target may be gone by the release. The pressed state is
        painted before the release, as on a user's screen: a release that finds it unpainted
        makes the framework's button flash itself on a timer, and that timer later reads the
        real pointer, which these tests keep off the window, and can swallow the next click. */
    void click (juce::Component& target, juce::Point<int> local, juce::ModifierKeys::Flags button)
    {
        const auto p = getLocalPoint (&target, local);
        juce::Component::SafePointer<juce::Button> asButton (dynamic_cast<juce::Button*> (&target));
        mouse (p, {});
        mouse (p, juce::ModifierKeys (button));
        EXPECT_TRUE (flushMessages());
        if (auto* peer = getPeer())
            peer->performAnyPendingRepaintsNow();
        // On a loaded machine the pressed state can still miss its paint (the display has
        // not yet taken the last picture); the release then makes the button flash itself
        // down, and the flash ends on a timer that reads the real pointer, off this window.
        // Should that timer fire inside the next click, between its press and its release,
        // the press is forgotten and the click lost. The next click waits for the flash's end.
        struct FlashWatch : juce::Button::Listener
        {
            bool flashed = false;
            void buttonClicked (juce::Button*) override {}
            void buttonStateChanged (juce::Button* b) override { flashed = flashed || b->getState() == juce::Button::buttonDown; }
        } watch;
        if (asButton != nullptr)
            asButton->addListener (&watch);
        mouse (p, {});
        EXPECT_TRUE (flushMessages());
        if (asButton != nullptr)
        {
            asButton->removeListener (&watch);
            if (watch.flashed)
            {
                EXPECT_TRUE (waitFor ("the button's flash to end", [&] {
                    return asButton == nullptr || asButton->getState() == juce::Button::buttonNormal;
                }));
            }
        }
    }
};

class InteractiveEvents : public ::testing::Test
{
protected:
    DisplayTurn turn;
    Window window;

    void SetUp() override
    {
        ASSERT_TRUE (turn.held) << "another test held the display for two minutes";
        ASSERT_TRUE (window.open());
    }
};

int lastAction (TVXEffectParam& p, ActionRecorder& r)
{
    EXPECT_TRUE (flushMessages());
    return r.seen.empty() ? -1 : p.getStoredValue();
}
} // namespace

TEST_F (InteractiveEvents, PaintedButtonFocusKeysAndClicks)
{
    juce::TextEditor first;
    first.setBounds (0, 0, 100, 24);
    TVXPaintedButton button (0, 40, 100, 30);
    window.addAndMakeVisible (first);
    window.addAndMakeVisible (button);
    ActionRecorder recorder;
    button.addChangeListener (&recorder);

    first.grabKeyboardFocus();
    ASSERT_TRUE (first.hasKeyboardFocus (false));

    window.key (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (button.hasKeyboardFocus (false));
    EXPECT_EQ (lastAction (button, recorder), actionClick);

    recorder.seen.clear();
    window.key (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
    EXPECT_EQ (lastAction (button, recorder), -1);  // Space does not click
    window.key (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (lastAction (button, recorder), actionButton);

    // A real click from the text editor: the focus by mouse posts 1, the release 2.
    ASSERT_TRUE (waitFor ("the click's look to end", [&] { return ! button.isTimerRunning(); }));
    first.grabKeyboardFocus();
    ASSERT_TRUE (first.hasKeyboardFocus (false));
    recorder.seen.clear();
    window.mouse (button, { 10, 10 }, {});
    window.mouse (button, { 10, 10 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (lastAction (button, recorder), actionClick);
    EXPECT_TRUE (button.isMouseDownState());
    window.mouse (button, { 10, 10 }, {});
    EXPECT_EQ (lastAction (button, recorder), actionButton);

    // Pressed inside, released outside: nothing.
    recorder.seen.clear();
    window.mouse (button, { 10, 10 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    window.mouse (button, { 150, 10 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    window.mouse (button, { 150, 10 }, {});
    EXPECT_EQ (lastAction (button, recorder), -1);
    EXPECT_FALSE (button.isMouseDownState());
    button.removeChangeListener (&recorder);
}

TEST_F (InteractiveEvents, ImageButtonAcceptsChosenMouseButtons)
{
    TVXDrawableButton button ("b", juce::DrawableButton::ImageRaw);
    button.setBounds (10, 10, 60, 30);
    window.addAndMakeVisible (button);
    // Image buttons share one modal flag, true at start: the first click's timer finds it
    // differs and refreshes the button from the real pointer, which stays off this window.
    // Late on a loaded machine, that refresh lands inside a later click and drops its press.
    // Settled here, no click's timer refreshes anything.
    button.timerCallback();

    struct Clicks : juce::Button::Listener
    {
        int count = 0;
        void buttonClicked (juce::Button*) override { ++count; }
    } clicks;
    button.addListener (&clicks);

    window.click (button, { 5, 5 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (clicks.count, 1);  // both buttons by default
    window.click (button, { 5, 5 }, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (clicks.count, 2);

    // A refused press leaves nothing behind: the left click right after it still counts.
    button.setLeftButtonOnly();
    window.click (button, { 5, 5 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (clicks.count, 2);
    window.click (button, { 5, 5 }, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (clicks.count, 3);
    button.removeListener (&clicks);
}

TEST_F (InteractiveEvents, SpinControlTypingAndCommit)
{
    TVXSpinControl spin (&testSkin(), 60, 1, 999, 1, 1, "0123456789", 3);
    spin.setBounds (10, 10, 84, 28);
    window.addAndMakeVisible (spin);

    struct Changes : juce::ChangeListener
    {
        int calls = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    } changes;
    spin.addChangeListener (&changes);

    // A click on the disabled editor enables it and focuses the editor, all text selected.
    window.click (spin, { 10, 10 }, juce::ModifierKeys::leftButtonModifier);
    ASSERT_TRUE (waitFor ("the editor to take the focus", [&] { return spin.getEditor().hasKeyboardFocus (false); }));
    EXPECT_EQ (spin.keyCommitFlag, 0);
    EXPECT_EQ (changes.calls, 1);

    for (auto c : { '9', 'a', '8', '7', '6' })
        window.key (juce::KeyPress (c, {}, c));
    EXPECT_EQ (spin.getText(), "987");  // no letter, three characters at most

    window.key (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (spin.getText(), "986");
    window.key (juce::KeyPress ('+', {}, '+'));
    EXPECT_EQ (spin.getText(), "987");

    window.key (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (flushMessages());
    EXPECT_EQ (spin.keyCommitFlag, 1);
    EXPECT_EQ (changes.calls, 2);
    spin.removeChangeListener (&changes);
}

TEST_F (InteractiveEvents, DropDownDeletedWhileItsListIsOpen)
{
    DropDownStyle style;
    auto node = juce::parseXML ("<Widget name=\"d\" bounds=\"10,10,200,40\">"
                                "<Widget name=\"label\" bounds=\"0,0,60,20\" text=\"Bank\"/>"
                                "<Widget name=\"labelValue\" bounds=\"60,0,140,20\"/></Widget>");
    readDropDownStyle (&testSkin(), node.get(), style);
    std::unique_ptr<TVXPaintedDropDown> dropDown (TVXPaintedDropDown::createFromStyle (style));
    ASSERT_TRUE (dropDown->setItemTexts ({ "one", "two", "three" }));
    window.addAndMakeVisible (*dropDown);
    auto* valueLabel = dropDown->getValueLabel();
    ASSERT_NE (valueLabel, nullptr);

    // Its owner deletes the drop-down while the list's modal loop runs inside the drop-down's
    // own timer callback; then the list is closed. Past the deadline the list is closed
    // anyway, so a list that never notices cannot hang the test.
    struct Owner : juce::Timer
    {
        std::unique_ptr<TVXPaintedDropDown>& dropDown;
        const juce::uint32 deadline = juce::Time::getMillisecondCounter() + generousMs;
        bool sawList = false, done = false;

        explicit Owner (std::unique_ptr<TVXPaintedDropDown>& d) : dropDown (d) { startTimer (20); }
        ~Owner() override { stopTimer(); }

        void timerCallback() override
        {
            auto* modal = juce::Component::getCurrentlyModalComponent();
            sawList = sawList || (modal != nullptr && modal->isShowing());

            if (sawList)
                dropDown.reset();

            if (sawList || juce::Time::getMillisecondCounter() > deadline)
            {
                juce::PopupMenu::dismissAllActiveMenus();
                done = true;
                stopTimer();
            }
        }
    } owner (dropDown);

    window.click (*valueLabel, { 5, 5 }, juce::ModifierKeys::leftButtonModifier);
    ASSERT_TRUE (waitFor ("the list to open and close", [&] {
        return owner.done && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
    }, 3 * generousMs));
    EXPECT_TRUE (owner.sawList) << "the list never opened";
    EXPECT_EQ (dropDown, nullptr);
    EXPECT_TRUE (flushMessages());  // and nothing left behind touches the deleted drop-down
}
