// Real windows, focus, keys and mouse events: run under an X display (label "display").
#include <gtest/gtest.h>
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXPaintedButton.h>
#include <widgets/TVXPaintedDropDown.h>
#include <widgets/TVXSpinControl.h>

#include "InteractiveTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
struct Window : juce::Component
{
    Window()
    {
        setBounds (100, 100, 400, 200);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
        toFront (true);
        pumpUntil ([this] { return getPeer() != nullptr && getPeer()->isFocused(); }, 3000);
    }
    ~Window() override { removeFromDesktop(); }

    void key (const juce::KeyPress& k) { getPeer()->handleKeyPress (k); }

    void mouse (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
    {
        const auto p = getLocalPoint (&target, local).toFloat();
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                     juce::MouseInputSource::defaultPressure,
                                     juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    void click (juce::Component& target, juce::Point<int> local, juce::ModifierKeys::Flags button)
    {
        mouse (target, local, {});
        mouse (target, local, juce::ModifierKeys (button));
        pumpMessages();
        mouse (target, local, {});
    }
};

int lastAction (TVXEffectParam& p, ActionRecorder& r)
{
    pumpMessages();
    return r.seen.empty() ? -1 : p.getStoredValue();
}
} // namespace

TEST (InteractiveEvents, PaintedButtonFocusKeysAndClicks)
{
    Window window;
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
    ASSERT_TRUE (pumpUntil ([&] { return ! button.isTimerRunning(); }));  // the last click's look is over
    first.grabKeyboardFocus();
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

TEST (InteractiveEvents, ImageButtonAcceptsChosenMouseButtons)
{
    Window window;
    TVXDrawableButton button ("b", juce::DrawableButton::ImageRaw);
    button.setBounds (10, 10, 60, 30);
    window.addAndMakeVisible (button);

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

    button.setLeftButtonOnly();
    window.click (button, { 5, 5 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (clicks.count, 2);
    button.removeListener (&clicks);
}

TEST (InteractiveEvents, SpinControlTypingAndCommit)
{
    Window window;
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
    pumpMessages();
    ASSERT_TRUE (spin.getEditor().hasKeyboardFocus (false));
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
    pumpMessages();
    EXPECT_EQ (spin.keyCommitFlag, 1);
    EXPECT_EQ (changes.calls, 2);
    spin.removeChangeListener (&changes);
}
