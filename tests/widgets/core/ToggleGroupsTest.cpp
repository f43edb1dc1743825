/*
 * Tests invertToggles, setAllToggles and clearToggles, which change the toggle state of every
 * button in a group without notifying listeners. Null entries are skipped, buttons outside the
 * group keep their state, and an empty group does nothing.
 */
#include <widgets/ToggleGroups.h>

#include <gtest/gtest.h>

using namespace dexlin;

namespace
{
struct CountingListener : juce::Button::Listener
{
    int clicks = 0, changes = 0;
    void buttonClicked (juce::Button*) override { ++clicks; }
    void buttonStateChanged (juce::Button*) override { ++changes; }
};
} // namespace

TEST (ToggleGroups, SwitchWholeGroupsSilently)
{
    juce::ToggleButton first, second, third;
    CountingListener listener;
    for (auto* b : { &first, &second, &third })
        b->addListener (&listener);

    first.setToggleState (true, juce::dontSendNotification);
    // A null entry sits in the group, so the helpers must skip it.
    const juce::Array<juce::Button*> group { &first, nullptr, &second };

    invertToggles (group);
    EXPECT_FALSE (first.getToggleState());
    EXPECT_TRUE (second.getToggleState());
    EXPECT_FALSE (third.getToggleState()) << "buttons outside the group stay";

    setAllToggles (group);
    EXPECT_TRUE (first.getToggleState());
    EXPECT_TRUE (second.getToggleState());

    clearToggles (group);
    EXPECT_FALSE (first.getToggleState());
    EXPECT_FALSE (second.getToggleState());

    // Runs the queue so that any posted notification would arrive before the counts are checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (listener.clicks, 0) << "no listener hears of the changes";

    // An empty group must be accepted.
    invertToggles ({});
    for (auto* b : { &first, &second, &third })
        b->removeListener (&listener);
}
