/*
 * Checks DropDownStyle reading and TVXPaintedDropDown behaviour. AnsweredDropDown replaces the
 * popup with a preset answer and a counter, so the list paths run without a real menu. The fixture
 * reads a style from inline XML, applies its parts to that subclass and registers an
 * ActionRecorder as change listener. Key presses, list answers, label edits and mouse presses
 * either propose a pending item or post actions, which actions() collects after pumping the
 * message loop. The selection changes only when the test confirms it, as a listener would, through
 * selectItemByValue.
 */
#include <gtest/gtest.h>
#include <widgets/TVXPaintedDropDown.h>

#include "InteractiveTestSupport.h"
#include "support/OnScreen.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
/** Answers the popup with a set result instead of opening a menu. */
struct AnsweredDropDown : TVXPaintedDropDown
{
    // The item ID handed to handlePopupResult. Menu IDs are the index plus one, and 0 is treated
    // as a dismissed menu.
    int answer = 0;
    // Counts the lists opened, including those a press schedules on a timer, so tests can tell
    // whether and when a list appeared.
    int popups = 0;
    // Calls handlePopupResult synchronously, so an answer takes effect before showPopup returns.
    void showPopup() override
    {
        ++popups;
        handlePopupResult (answer);
    }
};

struct DropDownFixture : ::testing::Test
{
    AnsweredDropDown dropDown;
    ActionRecorder recorder;

    // Reads the style with readDropDownStyle and then applies its parts by hand instead of through
    // createFromStyle. This keeps the AnsweredDropDown subclass under test.
    void SetUp() override
    {
        DropDownStyle style;
        auto node = juce::parseXML ("<Widget name=\"d\" bounds=\"0,0,200,40\" toolTip=\"Bank\">"
                                    "<Widget name=\"label\" bounds=\"0,0,60,20\" text=\"Bank\"/>"
                                    "<WIDGET name=\"labelValue\" bounds=\"60,0,140,20\"/>"
                                    "<Widget name=\"field\" bounds=\"0,0,200,40\" fillColor=\"FF202020\"/>"
                                    "<Widget name=\"other\" bounds=\"1,1,1,1\"/>"
                                    "</Widget>");
        readDropDownStyle (&testSkin(), node.get(), style);
        dropDown.setBounds (style.bounds);
        // true installs the shape as the enabled field; the paint test passes false to set the
        // disabled one.
        dropDown.setFieldShape (style.field, true);
        dropDown.setTitleLabelStyle (style.titleLabel);
        dropDown.setValueLabelStyle (style.valueLabel);
        // TearDown removes this listener because recorder is declared after dropDown, and so is
        // destroyed before it.
        dropDown.addChangeListener (&recorder);
    }

    void TearDown() override { dropDown.removeChangeListener (&recorder); }

    // Text of the value label, which shows the selection, the disabled text or a free-entry
    // number.
    juce::String shown() const { return dropDown.getValueLabel()->getText(); }
    // Pumps the message loop first because actions reach the recorder through posted change
    // messages. Clearing afterwards lets each check see only what the preceding step posted.
    std::vector<int> actions()
    {
        pumpMessages();
        auto seen = recorder.seen;
        recorder.seen.clear();
        return seen;
    }
};
} // namespace

TEST (DropDownStyle, ReaderTakesTheChildWidgets)
{
    DropDownStyle style;
    auto node = juce::parseXML ("<Widget name=\"d\" bounds=\"1,2,3,4\" toolTip=\"tip\">"
                                "<Widget name=\"field\" bounds=\"0,0,10,10\"/>"
                                "<Widget name=\"fieldDisabled\" bounds=\"0,0,20,20\"/>"
                                "<widget name=\"label\" text=\"A\"/>"
                                "<Widget name=\"label\" text=\"B\"/>"  // a later one wins
                                "<Widget name=\"LabelValue\" text=\"ignored: names match exactly\"/>"
                                "<Other name=\"labelValue\" text=\"ignored: not a Widget\"/>"
                                "</Widget>");
    // Valid children fill the field, the disabled field and the title label. Neither candidate
    // qualifies as the value label, so it stays invalid.
    readDropDownStyle (&testSkin(), node.get(), style);
    EXPECT_EQ (style.bounds, juce::Rectangle<int> (1, 2, 3, 4));
    EXPECT_EQ (style.tooltip, "tip");
    EXPECT_EQ (style.field.bounds.getWidth(), 10.0f);
    EXPECT_EQ (style.disabledField.bounds.getWidth(), 20.0f);
    EXPECT_EQ (style.titleLabel.text, "B");
    EXPECT_FALSE (style.valueLabel.valid);

    // A null skin resets the style even though a node is given, leaving empty bounds and an
    // invalid title label.
    readDropDownStyle (nullptr, node.get(), style);
    EXPECT_TRUE (style.bounds.isEmpty());
    EXPECT_FALSE (style.titleLabel.valid);

    // A style without children: zero shapes and default labels.
    std::unique_ptr<TVXPaintedDropDown> made (TVXPaintedDropDown::createFromStyle (style));
    // createFromStyle still creates both labels from the reset style.
    ASSERT_NE (made->getTitleLabel(), nullptr);
    ASSERT_NE (made->getValueLabel(), nullptr);
    EXPECT_TRUE (made->getFieldShape().bounds.isEmpty());
}

TEST (DropDownStyle, CreatedFromStyle)
{
    DropDownStyle style;
    auto node = juce::parseXML ("<Widget name=\"d\" bounds=\"5,5,200,40\" toolTip=\"Pick\">"
                                "<Widget name=\"label\" bounds=\"0,0,60,20\" text=\"Bank\"/>"
                                "<Widget name=\"labelValue\" bounds=\"60,0,140,20\"/>"
                                "<Widget name=\"fieldDisabled\" bounds=\"0,0,200,40\"/></Widget>");
    readDropDownStyle (&testSkin(), node.get(), style);
    // createFromStyle copies the bounds and tooltip, builds both labels and the disabled field
    // shape, attaches the title label and asks for keyboard focus.
    std::unique_ptr<TVXPaintedDropDown> dropDown (TVXPaintedDropDown::createFromStyle (style));
    EXPECT_EQ (dropDown->getBounds(), juce::Rectangle<int> (5, 5, 200, 40));
    EXPECT_EQ (dropDown->getTooltip(), "Pick");
    EXPECT_EQ (dropDown->getValueLabel()->getTooltip(), "");  // the value label came later
    EXPECT_EQ (dropDown->getTitleLabel()->getText(), "Bank");
    EXPECT_EQ (dropDown->getValueLabel()->getBounds(), juce::Rectangle<int> (60, 0, 140, 20));
    EXPECT_EQ (dropDown->getDisabledFieldShape().bounds.getWidth(), 200.0f);
    EXPECT_EQ (dropDown->getAttachedComponent(), dropDown->getTitleLabel());
    EXPECT_TRUE (dropDown->getWantsKeyboardFocus());

    dropDown->setLabelText ("Preset");
    EXPECT_EQ (dropDown->getTitleLabel()->getText(), "Preset");
    // setTooltip also reaches the value label, which createFromStyle left without one.
    dropDown->setTooltip ("Both");
    EXPECT_EQ (dropDown->getValueLabel()->getTooltip(), "Both");
}

TEST_F (DropDownFixture, ItemTextsAreNumbered)
{
    // Short texts are numbered from 1, zero-padded to the digit count of the item count and
    // followed by two spaces. For example, 12 items give "01  " to "12  " and 5 items give "1  "
    // to "5  ". The values are the indices 0 to count - 1.
    const struct
    {
        int count;
        const char* first;
        const char* last;
    } cases[] = { { 12, "01  ", "12  " }, { 5, "1  ", "5  " } };

    for (const auto& c : cases)
    {
        juce::StringArray texts;
        for (int i = 0; i < c.count; ++i)
            texts.add ("Item " + juce::String (i));

        // setItemTexts selects the first item, so each round is back at index 0 showing "Item 0".
        ASSERT_TRUE (dropDown.setItemTexts (texts));
        const auto& items = dropDown.getItems();
        ASSERT_EQ ((int) items.size(), c.count);
        EXPECT_EQ (items.front().shortText, c.first);
        EXPECT_EQ (items.back().shortText, c.last);
        EXPECT_EQ (items.back().value, c.count - 1);
        EXPECT_EQ (dropDown.getSelectedIndex(), 0);
        EXPECT_EQ (shown(), "Item 0");
    }
    EXPECT_TRUE (actions().empty());  // selecting posts nothing

    // Unequal counts: an empty list and the selection left as it was.
    EXPECT_FALSE (dropDown.setItems ({}, { "a", "b" }, { 1 }, {}));
    // An empty first list is allowed, as in the other tests; the mismatch here is two texts
    // against one value.
    EXPECT_TRUE (dropDown.getItems().empty());
    EXPECT_EQ (dropDown.getSelectedIndex(), 0);
}

TEST_F (DropDownFixture, ArrowsProposeTheNeighbourOfTheSelection)
{
    dropDown.setItems ({}, { "A", "B", "C" }, { 10, 20, 30 }, {});
    const juce::KeyPress up (juce::KeyPress::upKey), down (juce::KeyPress::downKey);

    const struct
    {
        int selected;
        bool isDown;
        int pending;
    } cases[] = {
        { 2, true, 0 }, { 0, false, 2 }, { -1, true, 0 }, { -1, false, 2 }, { 1, true, 2 }, { 1, false, 0 },
    };

    // With three items, Down from index 2 wraps to 0 and Up from 0 wraps to 2. No selection (-1)
    // gives 0 going down and 2 going up, as if it sat just outside both ends.
    for (const auto& c : cases)
    {
        dropDown.setSelectedIndex (c.selected);
        // The arrows are reported as handled.
        EXPECT_TRUE (dropDown.keyPressed (c.isDown ? down : up));
        EXPECT_EQ (dropDown.getPendingIndex(), c.pending);
        EXPECT_EQ (dropDown.getSelectedIndex(), c.selected);  // until the listener confirms
        EXPECT_EQ (actions(), std::vector<int> { actionPending });
    }

    // Repeated presses before confirmation keep proposing the same neighbour.
    dropDown.setSelectedIndex (2);
    dropDown.keyPressed (down);
    // The second press works from the unchanged selection 2, so the pending index stays 0, with
    // value 10.
    dropDown.keyPressed (down);
    EXPECT_EQ (dropDown.getPendingValue(), 10);
    // The label still shows the selected "C" until confirmation.
    EXPECT_EQ (shown(), "C");

    // The listener's confirmation.
    dropDown.selectItemByValue (dropDown.getPendingValue());
    EXPECT_EQ (shown(), "A");

    // Empty list: Up proposes -1, which reads as 0.
    dropDown.clearItems();
    dropDown.keyPressed (up);
    EXPECT_EQ (dropDown.getPendingIndex(), -1);
    EXPECT_EQ (dropDown.getPendingValue(), 0);

    // Both helpers take an index and a count: index 5 or 7 with a count of 3 is out of range and
    // gives 0.
    EXPECT_EQ (dropDownIndexBelow (5, 3), 0);  // a stale selection wraps to the first
    EXPECT_EQ (dropDownIndexAbove (7, 3), 0);
}

TEST_F (DropDownFixture, PopupChoicesBecomePending)
{
    dropDown.setItems ({}, { "A", "B", "C" }, { 10, 20, 30 }, {});
    dropDown.setSelectedIndex (1);

    // Menu IDs are the index plus one, and only the selected item is ticked, so selection 1 ticks
    // ID 2.
    const auto menu = dropDown.buildPopupMenu();
    juce::PopupMenu::MenuItemIterator it (menu);
    std::vector<std::pair<int, bool>> entries;
    while (it.next())
        entries.emplace_back (it.getItem().itemID, it.getItem().isTicked);
    EXPECT_EQ (entries, (std::vector<std::pair<int, bool>> { { 1, false }, { 2, true }, { 3, false } }));

    dropDown.answer = 2;  // the selected item again: still proposed
    // Return opens the list through the overridden showPopup.
    dropDown.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (dropDown.popups, 1);
    EXPECT_EQ (dropDown.getPendingValue(), 20);
    EXPECT_EQ (actions(), std::vector<int> { actionPending });

    dropDown.answer = 0;  // dismissed
    dropDown.showPopupOrEdit();
    EXPECT_TRUE (actions().empty());

    // A press on the value label opens the list from a timer, after the press.
    dropDown.answer = 3;
    // The press itself does not open the list, which is why the count is still 2 right after it.
    dropDown.mouseDown (mouseEvent (*dropDown.getValueLabel(), { 3, 3 }));
    EXPECT_EQ (dropDown.popups, 2);
    // pumpUntil runs the message loop until the timer opens the list. Answer 3 gives index 2 and
    // value 30, while the confirmed selection stays at 20.
    EXPECT_TRUE (pumpUntil ([&] { return dropDown.popups == 3; }));
    EXPECT_EQ (dropDown.getPendingValue(), 30);
    EXPECT_EQ (dropDown.getSelectedValue(), 20);

    // Not editable or disabled: no list.
    dropDown.setEditable (false);
    // Each guard blocks opening, so the count is still 3 after both calls.
    dropDown.showPopupOrEdit();
    dropDown.setEditable (true);
    dropDown.setEnabled (false);
    dropDown.showPopupOrEdit();
    EXPECT_EQ (dropDown.popups, 3);
}

TEST_F (DropDownFixture, SelectionByValueAndText)
{
    // The value 5 appears twice, so a lookup by value finds the first item with it.
    dropDown.setItems ({}, { "A", "B", "B2" }, { 5, 7, 5 }, {});
    EXPECT_TRUE (dropDown.selectItemByValue (5));
    EXPECT_EQ (dropDown.getSelectedIndex(), 0);  // the first of equal values
    EXPECT_TRUE (dropDown.selectItemByText ("B"));
    EXPECT_EQ (dropDown.getSelectedIndex(), 1);
    // Text lookup is case-sensitive, and a failed lookup also clears the selection.
    EXPECT_FALSE (dropDown.selectItemByText ("b"));
    EXPECT_EQ (dropDown.getSelectedIndex(), -1);

    dropDown.selectItemByValue (7);
    EXPECT_FALSE (dropDown.selectItemByValue (99));  // unknown: selection and label cleared
    EXPECT_EQ (dropDown.getSelectedIndex(), -1);
    EXPECT_EQ (shown(), "");
    // With no selection, the value reads 0.
    EXPECT_EQ (dropDown.getSelectedValue(), 0);

    juce::String text;
    // setParamValue selects by value, so 7 selects "B".
    dropDown.setParamValue (7, 0, {});
    dropDown.getValueText (text);
    EXPECT_EQ (text, "B");
    EXPECT_EQ (dropDown.getParamValue(), 7);

    // Short texts: the label shows the short text, the tooltip the trimmed text.
    dropDown.setShowShortText (true);
    // The long text carries surrounding spaces, and both tooltips trim them.
    dropDown.setItems ({ "01  " }, { "  First  " }, { 0 }, {});
    EXPECT_EQ (shown(), "01  ");
    EXPECT_EQ (dropDown.getTooltip(), "First");
    EXPECT_EQ (dropDown.getValueLabel()->getTooltip(), "First");
}

TEST_F (DropDownFixture, DisabledTextAndOutOfRangeValues)
{
    dropDown.setItems ({}, { "A", "Big" }, { 1, 70000 }, {});
    dropDown.setDisabledText ("--");
    dropDown.setEnabled (false);
    EXPECT_EQ (shown(), "--");
    dropDown.setEnabled (true);
    EXPECT_EQ (shown(), "A");

    // A value outside 16 bits cannot be reselected: toggling enablement clears it.
    dropDown.setSelectedIndex (1);
    // Cast to 16 bits, 70000 becomes 4464, which matches no item, so the call clears the
    // selection.
    dropDown.setParamValue ((juce::uint16) 70000, 0, {});
    EXPECT_EQ (dropDown.getSelectedIndex(), -1);
    dropDown.setSelectedIndex (1);
    // Disabling also leaves no selection, so the label shows the disabled text.
    dropDown.setEnabled (false);
    EXPECT_EQ (dropDown.getSelectedIndex(), -1);
    EXPECT_EQ (shown(), "--");

    // Disabled: keys are not handled.
    EXPECT_FALSE (dropDown.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
}

TEST_F (DropDownFixture, FreeEntry)
{
    const OnScreen onScreen (dropDown); // the value label's editor takes the keyboard focus
    // Free entry accepts any number, not only listed values: 42 is shown as text and becomes the
    // pending value.
    dropDown.setFreeEntry();
    EXPECT_TRUE (dropDown.selectItemByValue (42));
    EXPECT_EQ (shown(), "42");
    EXPECT_EQ (dropDown.getPendingValue(), 42);
    EXPECT_EQ (dropDown.getFloatValue(), 42.0f);

    // The leading number is read from text with spaces and a unit, so " -7 dB" gives -7.
    dropDown.selectItemByText (" -7 dB");
    EXPECT_EQ (dropDown.getPendingValue(), -7);
    dropDown.setEnteredText ("x", true);
    // Text without a number reads as 0 rather than keeping -7.
    EXPECT_EQ (dropDown.getEnteredNumber(), 0);
    EXPECT_EQ (actions(), std::vector<int> { actionPending });

    // Arrows post steps.
    dropDown.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (actions(), std::vector<int> { actionStepUp });
    dropDown.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (actions(), std::vector<int> { actionStepDown });

    // An edit of the value label is the entered text.
    dropDown.getValueLabel()->setText ("15", juce::sendNotificationSync);
    // The synchronous notification makes the label edit reach the drop-down before this check.
    EXPECT_EQ (dropDown.getPendingValue(), 15);
    EXPECT_EQ (actions().back(), actionPending);

    // Return opens the value label's editor.
    dropDown.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // In free entry, Return starts editing the value label instead of opening a list.
    EXPECT_TRUE (dropDown.getValueLabel()->isBeingEdited());
    dropDown.setValueText ("ignored while editing");
    // The label keeps "15" because setValueText does not overwrite a label that is being edited.
    EXPECT_EQ (shown(), "15");
    // Calling setFreeEntry again ends the edit.
    dropDown.setFreeEntry();
    EXPECT_FALSE (dropDown.getValueLabel()->isBeingEdited());
}

TEST_F (DropDownFixture, PressesFocusAndOtherKeys)
{
    auto& title = *dropDown.getTitleLabel();
    // mouseEventWith takes the click count last: 1 gives a click and 2 a double click.
    dropDown.mouseDown (mouseEventWith (title, { 2, 2 }, juce::ModifierKeys::leftButtonModifier, 1));
    EXPECT_EQ (actions(), std::vector<int> { actionClick });
    dropDown.mouseDown (mouseEventWith (title, { 2, 2 }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (actions(), std::vector<int> { actionDoubleClick });

    dropDown.mouseDown (rightPress (dropDown, { 2, 2 }));
    EXPECT_EQ (actions(), std::vector<int> { actionRightClick });
    // With the alternate action on, a right press posts actionAlternate instead of
    // actionRightClick.
    dropDown.setAlternateAction (true);
    dropDown.mouseDown (rightPress (title, { 2, 2 }));
    EXPECT_EQ (actions(), std::vector<int> { actionAlternate });
    // The 'm' key triggers the same alternate action and counts as handled, while other letters
    // such as 'x' are left unhandled.
    EXPECT_TRUE (dropDown.keyPressed (juce::KeyPress ('m', {}, 'm')));
    EXPECT_EQ (actions(), std::vector<int> { actionAlternate });
    EXPECT_FALSE (dropDown.keyPressed (juce::KeyPress ('x', {}, 'x')));

    // A left press on the field rather than on a label schedules no list, which the idle timer
    // shows.
    dropDown.mouseDown (mouseEvent (dropDown, { 2, 2 }));  // the field itself: nothing
    EXPECT_FALSE (dropDown.isTimerRunning());

    // Focus gained from a mouse click posts a click; focus given directly posts nothing.
    dropDown.focusGained (juce::Component::focusChangedByMouseClick);
    EXPECT_EQ (actions(), std::vector<int> { actionClick });
    dropDown.focusGained (juce::Component::focusChangedDirectly);
    EXPECT_TRUE (actions().empty());
}

TEST_F (DropDownFixture, PaintsTheDisabledFieldWhenItHasASize)
{
    ShapeStyle field, disabled;
    field.bounds = { 0, 0, 200, 40 };
    field.fillColor = 0xFF0000FF;
    disabled.bounds = { 0, 0, 200, 40 };
    disabled.fillColor = 0xFFFF0000;
    dropDown.setFieldShape (field, true);
    // Pixel (190, 35) lies inside both 200 by 40 shapes, so its colour tells which shape was
    // painted.
    const auto pixel = [this] { return render (dropDown).getPixelAt (190, 35); };

    dropDown.setEnabled (false);
    // While disabled with no disabled shape set, the normal field is painted.
    EXPECT_EQ (pixel(), juce::Colour (0xFF0000FF));  // no disabled shape yet
    // false installs the disabled shape, which now has a size and is painted while disabled.
    dropDown.setFieldShape (disabled, false);
    EXPECT_EQ (pixel(), juce::Colour (0xFFFF0000));
    dropDown.setEnabled (true);
    EXPECT_EQ (pixel(), juce::Colour (0xFF0000FF));
}
