/*
 * Drives a two-state toggle, a window splitter and a drop-down through their mouse, key and setter
 * calls. Each check reads state, position, or the action stored by getStoredValue after
 * clearAction. The splitter fixture records the change codes the splitter broadcasts, pumping the
 * message loop before reading them. The drop-down is a subclass whose runMenu records each menu's
 * item texts and returns a scripted answer, so list choices run without a popup.
 */
#include <widgets/TVXDropDownEx.h>
#include <widgets/TVXToggleButton.h>
#include <widgets/TVXWindowSplitter.h>

#include "DisplayTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
// Modifier sets used as the pressed mouse button in synthesised events.
const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

struct ToggleFixture : ::testing::Test
{
    TVXToggleButton toggle;

    void SetUp() override
    {
        toggle.setSize (100, 40);
        // The first hit area is the left 40 × 40 square of the 100 × 40 button, so x = 80 lies
        // outside it until a second area is added.
        toggle.setImages ({ 0, 0, 40, 40 }, solidImage (4, 4, juce::Colours::grey), solidImage (4, 4, juce::Colours::lime));
    }
};
} // namespace

TEST_F (ToggleFixture, AcceptedMouseButtons)
{
    // Left-only accepts just the left button. Any-button accepts the right but refuses the left
    // unless the left flag is also set. With editing off, no button is accepted.
    const struct
    {
        bool leftFlag, anyFlag, editable;
        juce::ModifierKeys mods;
        bool accepted;
    } cases[] = {
        { true, false, true, leftButton, true },   { true, false, true, rightButton, false },
        { true, true, true, rightButton, true },   { false, true, true, rightButton, true },
        { false, true, true, leftButton, false },  { false, false, true, rightButton, false },
        { true, false, false, leftButton, false },
    };

    for (const auto& c : cases)
    {
        toggle.setAcceptedButtons (c.leftFlag, c.anyFlag);
        toggle.setEditable (c.editable);
        EXPECT_EQ (toggle.isAcceptedButton (c.mods), c.accepted)
            << c.leftFlag << c.anyFlag << c.editable << (c.mods.isLeftButtonDown() ? " left" : " right");
    }
}

TEST_F (ToggleFixture, PressesSwitchOnlyInsideAHitArea)
{
    clearAction (toggle);
    toggle.mouseDown (eventOn (toggle, { 80, 20 }));  // outside both hit areas
    // A press outside the hit areas still marks the button pressed, but it leaves the state alone
    // and posts nothing.
    EXPECT_TRUE (toggle.isPressed());
    EXPECT_FALSE (toggle.getState());
    EXPECT_EQ ((int) toggle.getStoredValue(), nothingPosted);
    toggle.mouseUp (eventOn (toggle, { 80, 20 }));
    EXPECT_FALSE (toggle.isPressed());

    toggle.mouseDown (eventOn (toggle, { 20, 20 }));
    EXPECT_TRUE (toggle.getState());
    EXPECT_EQ (toggle.getStoredValue(), actionButton);

    // The second hit area spans x 60 to 100, so the same press at x = 80 now switches the state
    // back off.
    toggle.setSecondImages ({ 60, 0, 40, 40 }, {}, {});
    toggle.mouseDown (eventOn (toggle, { 80, 20 }));
    EXPECT_FALSE (toggle.getState());

    toggle.mouseDown (eventOn (toggle, { 20, 20 }, 2));
    EXPECT_EQ (toggle.getStoredValue(), actionDoubleClick);

    // Only right presses count: they post the alternate action or nothing.
    toggle.setAcceptedButtons (false, true);
    clearAction (toggle);
    toggle.mouseDown (eventOn (toggle, { 20, 20 }, 1, rightButton));
    EXPECT_EQ ((int) toggle.getStoredValue(), nothingPosted);
    // With the alternate action on, an accepted right press posts actionAlternate without
    // switching the state.
    toggle.setAlternateAction (true);
    toggle.mouseDown (eventOn (toggle, { 20, 20 }, 1, rightButton));
    EXPECT_EQ (toggle.getStoredValue(), actionAlternate);
    EXPECT_FALSE (toggle.getState());
}

TEST_F (ToggleFixture, KeysSwitchByTheirFlags)
{
    const struct
    {
        // Up switches on and down switches off, each declined when the state already matches.
        // Space and Return toggle only with their flag set, and with clicking off no key is taken.
        // Only consumed keys post actionButton.
        bool arrows, space, enter, clickable, on;
        int key;
        bool consumed, after;
    } cases[] = {
        { true, false, false, true, false, juce::KeyPress::upKey, true, true },
        { true, false, false, true, true, juce::KeyPress::upKey, false, true },   // already on
        { true, false, false, true, true, juce::KeyPress::downKey, true, false },
        { false, false, false, true, false, juce::KeyPress::upKey, false, false },
        { false, true, false, true, true, juce::KeyPress::spaceKey, true, false },
        { false, false, false, true, true, juce::KeyPress::spaceKey, false, true },
        { false, false, true, true, false, juce::KeyPress::returnKey, true, true },
        { false, true, true, false, false, juce::KeyPress::returnKey, false, false },  // not clickable
    };

    for (const auto& c : cases)
    {
        toggle.setKeys (c.arrows, c.space, c.enter);
        toggle.setClickable (c.clickable);
        toggle.setState (c.on);
        clearAction (toggle);
        EXPECT_EQ (toggle.keyPressed (juce::KeyPress (c.key)), c.consumed) << c.key;
        EXPECT_EQ (toggle.getState(), c.after) << c.key;
        EXPECT_EQ ((int) toggle.getStoredValue(), c.consumed ? (int) actionButton : nothingPosted) << c.key;
    }

    toggle.setClickable (true);
    // A plain m is taken only with the alternate action on, and not with Ctrl held.
    EXPECT_FALSE (toggle.keyPressed (juce::KeyPress ('m', {}, 'm')));
    toggle.setAlternateAction (true);
    EXPECT_TRUE (toggle.keyPressed (juce::KeyPress ('m', {}, 'm')));
    EXPECT_EQ (toggle.getStoredValue(), actionAlternate);
    EXPECT_FALSE (toggle.keyPressed (juce::KeyPress ('m', juce::ModifierKeys::ctrlModifier, 'm')));
}

TEST_F (ToggleFixture, InvertedValueAndTextColours)
{
    toggle.setInverted (true);
    // Inverted, a parameter value of 0 shows as on and 1 as off, while getParamValue returns the
    // value as it was set.
    toggle.setParamValue (0, 0, {});
    EXPECT_TRUE (toggle.getState());
    EXPECT_EQ (toggle.getParamValue(), 0);
    toggle.setParamValue (1, 0, {});
    EXPECT_FALSE (toggle.getState());
    EXPECT_EQ (toggle.getParamValue(), 1);

    ToggleTextStyle text;
    text.stateColours = true;
    text.normalColour = 1;
    text.hoverColour = 2;
    text.pressedColour = 3;
    text.onColour = 4;
    text.colour = 5;
    toggle.setInverted (false);
    toggle.setState (true);
    // With state colours on, pressed beats hover and hover beats on: on gives 4, hovering 2 and
    // pressing 3. With them off, the plain colour 5 is used. The press at x = 80 misses the hit
    // area, so the state stays on.
    EXPECT_EQ (toggle.getTextColour (text), 4u);
    toggle.mouseEnter (eventOn (toggle, { 1, 1 }));
    EXPECT_EQ (toggle.getTextColour (text), 2u);
    toggle.mouseDown (eventOn (toggle, { 80, 20 }));
    EXPECT_EQ (toggle.getTextColour (text), 3u);
    text.stateColours = false;
    EXPECT_EQ (toggle.getTextColour (text), 5u);

    toggle.setLabelText ("Bypass");
    EXPECT_EQ (toggle.getTextStyle (0).text, "Bypass");
}

namespace
{
struct CodeRecorder : juce::ChangeListener
{
    std::vector<int> codes;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        // The cast holds only because the recorder listens to nothing but the splitter; the code
        // is read when the callback runs, not when the message was sent.
        codes.push_back (static_cast<TVXWindowSplitter*> (source)->getChangeCode());
    }
};

struct SplitterFixture : ::testing::Test
{
    juce::Component parent;
    TVXWindowSplitter splitter { true };
    CodeRecorder recorder;

    void SetUp() override
    {
        parent.setSize (300, 100);
        parent.addAndMakeVisible (splitter);
        splitter.setBounds (100, 0, 10, 100);
        splitter.setTravel ({ 20, 0 }, { 280, 100 });
        splitter.setHomePosition (0.5);
        splitter.addChangeListener (&recorder);
    }

    void TearDown() override { splitter.removeChangeListener (&recorder); }

    void dragBy (float dx, float dy)
    {
        splitter.mouseDown (eventOn (splitter, { 5, 50 }));
        // Passing the mouse-down position makes the drag distance exactly dx and dy.
        splitter.mouseDrag (eventOn (splitter, { 5 + dx, 50 + dy }, 1, leftButton, 0, { 5, 50 }));
    }
};
} // namespace

TEST_F (SplitterFixture, DragStaysWithinTheTravel)
{
    // Cases run in order, and each drag starts where the last one left off: 100 + 30 = 130, +500
    // stops at 290, -500 stops at 20, and +10 gives 30.
    const struct
    {
        float dx, dy;
        int x;
    } cases[] = { { 30, 0, 130 }, { 500, 20, 290 }, { -500, -20, 20 }, { 10, 40, 30 } };

    for (const auto& c : cases)
    {
        dragBy (c.dx, c.dy);
        EXPECT_EQ (splitter.getPosition(), juce::Point<int> (c.x, 0)) << c.dx;  // across the axis it stays at the origin
        EXPECT_EQ (splitter.getChangeCode(), TVXWindowSplitter::changeDragging);
        splitter.mouseUp (eventOn (splitter, { 5, 50 }));
        EXPECT_EQ (splitter.getChangeCode(), TVXWindowSplitter::changeComplete);
    }
}

TEST_F (SplitterFixture, HomePositionAndChangeCodes)
{
    // Between the ends, x = 20 + fraction × 270, so 0.25 gives 87.5, rounded to 88. Fractions
    // outside 0 to 1 fall back to the home position 0.5, which is x = 155.
    const struct
    {
        double fraction;
        int x;
    } cases[] = { { 0.0, 20 }, { 1.0, 290 }, { 1.5, 155 }, { -0.1, 155 }, { 0.25, 88 } };

    for (const auto& c : cases)
    {
        splitter.setPosition (c.fraction);
        EXPECT_EQ (splitter.getX(), c.x) << c.fraction;
    }

    // A double click goes home and reports a finished move even when already there.
    splitter.setPosition (0.5);
    // Pumped and cleared first, so any broadcast from setPosition is not counted.
    pumpMessages();
    recorder.codes.clear();
    splitter.mouseDown (eventOn (splitter, { 5, 50 }, 2));
    pumpMessages();
    EXPECT_EQ (splitter.getX(), 155);
    EXPECT_EQ (recorder.codes, (std::vector<int> { 2 }));

    // A drag reports 1 while moving, then 2.
    recorder.codes.clear();
    dragBy (10, 0);
    // Pumping between drag and release delivers the dragging code before the release replaces it.
    // JUCE merges pending change messages into one callback, so without this only 2 would arrive.
    pumpMessages();
    splitter.mouseUp (eventOn (splitter, { 5, 50 }));
    pumpMessages();
    EXPECT_EQ (recorder.codes, (std::vector<int> { 1, 2 }));

    // With its parent disabled the splitter ignores the double click, so nothing is broadcast.
    parent.setEnabled (false);
    recorder.codes.clear();
    splitter.mouseDown (eventOn (splitter, { 5, 50 }, 2));
    pumpMessages();
    EXPECT_TRUE (recorder.codes.empty());
}

TEST_F (SplitterFixture, BarAsWideAsTheSplitterLeavesOnlyTheGrip)
{
    splitter.setColours (0, 0xFFFF0000, 0xFF00FF00);
    splitter.setBar (2.0f, 8, 8);
    auto image = render (splitter);
    EXPECT_TRUE (near (image.getPixelAt (5, 5), juce::Colour (0xFFFF0000), 100));
    EXPECT_TRUE (near (image.getPixelAt (5, 50), juce::Colour (0xFF00FF00)));

    // A first setBar argument equal to the splitter's 10-pixel width leaves (5, 5) transparent,
    // while the grip in the middle stays green.
    splitter.setBar (10.0f, 8, 8);
    image = render (splitter);
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
    EXPECT_TRUE (near (image.getPixelAt (5, 50), juce::Colour (0xFF00FF00)));
}

namespace
{
/** Answers each menu with the next planned result instead of showing it. */
struct ScriptedDropDown : TVXDropDownEx
{
    std::vector<int> answers;
    std::vector<juce::StringArray> menus;

    int runMenu (juce::PopupMenu& menu, const juce::PopupMenu::Options&) override
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().text + (it.getItem().isTicked ? "*" : ""));
        menus.push_back (texts);

        // Answers are taken front first; once none are left, the menu reports 0, as a dismissed
        // JUCE popup does.
        const auto answer = answers.empty() ? 0 : answers.front();
        if (! answers.empty())
            answers.erase (answers.begin());
        return answer;
    }
};

struct DropDownFixture : ::testing::Test
{
    ScriptedDropDown dropDown;

    void SetUp() override
    {
        dropDown.setSize (160, 30);
        const juce::Image none[4];
        dropDown.setField ({ 20, 0, 120, 30 }, none);
        dropDown.setItems ({ { "A", "Clean", false, 10 }, { "B", "Crunch", false, 20 }, { "", "Lead", true, 30 } });
        // All four buttons share one rectangle; the tests press them through buttonClicked, not by
        // position.
        for (auto role : { TVXDropDownEx::previousButton, TVXDropDownEx::nextButton, TVXDropDownEx::listButton,
                           TVXDropDownEx::alternateButton })
            dropDown.setButton (role, std::make_unique<juce::TextButton>(), { 140, 0, 20, 30 });
    }
};
} // namespace

TEST_F (DropDownFixture, StepButtonsWrapAndPostPending)
{
    dropDown.setSelectedIndex (2);
    clearAction (dropDown);
    // Stepping wraps: next from the last item goes to index 0, and previous from 0 goes back to 2,
    // whose value is 30.
    dropDown.buttonClicked (dropDown.getButton (TVXDropDownEx::nextButton));
    EXPECT_EQ (dropDown.getSelectedIndex(), 0);
    EXPECT_EQ (dropDown.getStoredValue(), actionPending);
    dropDown.buttonClicked (dropDown.getButton (TVXDropDownEx::previousButton));
    EXPECT_EQ (dropDown.getSelectedIndex(), 2);
    EXPECT_EQ (dropDown.getParamValue(), 30);

    dropDown.getButton (TVXDropDownEx::nextButton)->setEnabled (false);
    clearAction (dropDown);
    dropDown.selectNext();
    EXPECT_EQ (dropDown.getSelectedIndex(), 2);
    EXPECT_EQ ((int) dropDown.getStoredValue(), nothingPosted);

    dropDown.buttonClicked (dropDown.getButton (TVXDropDownEx::alternateButton));
    EXPECT_EQ (dropDown.getStoredValue(), actionAlternate);

    // From outside: the item of that value, or the first.
    dropDown.setParamValue (20, 0, {});
    EXPECT_EQ (dropDown.getSelectedIndex(), 1);
    dropDown.setParamValue (99, 0, {});
    EXPECT_EQ (dropDown.getSelectedIndex(), 0);
}

TEST_F (DropDownFixture, ListChoicesAndTheSameChoiceAgain)
{
    // Menu results count from 1, so answer 2 picks index 1. The second 2 repeats the current item
    // and posts nothing, and 0 is a dismissal.
    dropDown.answers = { 2, 2, 0 };
    clearAction (dropDown);
    dropDown.mouseDown (eventOn (dropDown, { 60, 15 }));
    EXPECT_EQ (dropDown.menus.back(), (juce::StringArray { "Clean*", "Crunch", "Lead" }));
    EXPECT_EQ (dropDown.getSelectedIndex(), 1);
    EXPECT_EQ (dropDown.getStoredValue(), actionPending);

    clearAction (dropDown);
    dropDown.showList();  // the selected item again
    EXPECT_EQ ((int) dropDown.getStoredValue(), nothingPosted);
    dropDown.showList();  // dismissed
    EXPECT_EQ ((int) dropDown.getStoredValue(), nothingPosted);

    dropDown.setNotifySameChoice (true);
    dropDown.answers = { 2 };
    dropDown.showList();
    EXPECT_EQ (dropDown.getStoredValue(), actionPending);

    // Outside the field only a double click counts.
    clearAction (dropDown);
    // x = 5 is left of the field, which starts at x = 20.
    dropDown.mouseDown (eventOn (dropDown, { 5, 15 }));
    EXPECT_EQ ((int) dropDown.getStoredValue(), nothingPosted);
    dropDown.mouseDown (eventOn (dropDown, { 5, 15 }, 2));
    EXPECT_EQ (dropDown.getStoredValue(), actionDoubleClick);
}

TEST_F (DropDownFixture, OptionListAndMenuTable)
{
    dropDown.setOptions ({ "Off", "On" }, { 0, 7 });
    dropDown.answers = { 2 };
    dropDown.buttonClicked (dropDown.getButton (TVXDropDownEx::listButton));
    EXPECT_EQ (dropDown.getStoredValue(), actionOptionChosen);
    // Answer 2 picks the second option, On, whose switch value is the second entry, 7.
    EXPECT_EQ (dropDown.getSwitchValue(), 7);

    dropDown.showOptionList();  // dismissed: a plain click
    EXPECT_EQ (dropDown.getStoredValue(), actionClick);
    EXPECT_EQ (dropDown.menus.back(), (juce::StringArray { "Off", "On*" }));

    const auto menus = dropDown.menus.size();
    // Three texts against two values: no menu is shown, yet the click is still posted.
    dropDown.setOptions ({ "Off", "On", "Auto" }, { 0, 7 });  // unequal lists: no menu
    dropDown.showOptionList();
    EXPECT_EQ (dropDown.menus.size(), menus);
    EXPECT_EQ (dropDown.getStoredValue(), actionClick);

    MenuTableEntry table[3] {};
    table[0].id = 5;
    std::strcpy (table[0].text, "Copy");
    table[0].enabled = true;
    table[1].id = 6;
    std::strcpy (table[1].text, "Paste");
    table[1].enabled = true;
    table[2].id = MenuTableEntry::end;
    dropDown.setMenuTable (table, 3);
    dropDown.answers = { 6 };
    dropDown.buttonClicked (dropDown.getButton (TVXDropDownEx::listButton));
    EXPECT_EQ (dropDown.menus.back(), (juce::StringArray { "Copy", "Paste" }));
    // A table choice comes back as the entry's id, 6, not its position; the end entry closes the
    // table and shows no item.
    EXPECT_EQ (dropDown.getOptionIndex(), 6);
    EXPECT_EQ (dropDown.getStoredValue(), actionOptionChosen);
}

TEST_F (DropDownFixture, ShownTextAndKeys)
{
    EXPECT_EQ (dropDown.getShownText(), "Clean");
    dropDown.setShortTextPrefix (true);
    EXPECT_EQ (dropDown.getShownText(), "A: Clean");
    dropDown.setSelectedIndex (2);
    // Lead has an empty short text, so no prefix is added.
    EXPECT_EQ (dropDown.getShownText(), "Lead");  // no short text, no prefix

    EXPECT_TRUE (dropDown.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (dropDown.keyPressed (juce::KeyPress ('+', {}, '+')));
    EXPECT_FALSE (dropDown.keyPressed (juce::KeyPress ('m', juce::ModifierKeys::ctrlModifier, 'm')));
    EXPECT_FALSE (dropDown.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));  // opens the list, not handled
    // Return reached runMenu once with no answer queued, so the list was dismissed.
    EXPECT_EQ (dropDown.menus.size(), 1u);

    ScriptedDropDown bare;
    // A drop-down with no items or buttons declines the arrow key.
    EXPECT_FALSE (bare.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
}
