/*
 * Tests the shared widget mixins. It covers how a parameter's stored action reaches change
 * listeners, setters that notify only on a real change, and step actions chosen from the held
 * modifier keys. It also covers bounds scaling with rounding, bounds remembered before scaling,
 * and a pending mark that expires after its time-out. The global modifier keys are set only
 * through a scoped helper, so each case starts and ends with no keys held.
 */
#include <gtest/gtest.h>
#include "ActionRecorder.h"
#include <widgets/TVXEffectParam.h>
#include <widgets/TVXResizableComponent.h>

using namespace dexlin;

namespace
{
// Counts each change hook, so a test can check that a setter notified exactly when its value
// changed.
struct Param : TVXEffectParam_Impl
{
    int labelChanges = 0, unitsChanges = 0, editableChanges = 0;
    void labelTextChanged() override { ++labelChanges; }
    void unitsChanged() override { ++unitsChanges; }
    void editableChanged() override { ++editableChanges; }
};


// Sets JUCE's global current modifier keys for its lifetime and clears them when destroyed, so one
// case cannot leave keys held for the next case or test.
struct ModifierScope
{
    explicit ModifierScope (int flags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags); }
    ~ModifierScope() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};
} // namespace

TEST (WidgetMixins, AsynchronousStoresCoalesceIntoOneCallbackReadingTheLast)
{
    Param param;
    test::ActionRecorder listener;
    param.addChangeListener (&listener);

    // Both stores are made with the synchronous flag false and before the message loop runs. They
    // must reach the listener as one callback, and the extra value read afterwards is 0 from the
    // second store, not 7 from the first.
    param.setStoredValue (actionPending, false, 7);
    param.setStoredValue (actionClick, false, 0);
    // Nothing is delivered yet, because asynchronous stores wait for the message loop.
    EXPECT_TRUE (listener.seen.empty());
    test::pumpMessages();
    EXPECT_EQ (listener.seen, std::vector<int> { actionClick });
    EXPECT_EQ (param.getStoredExtraValue(), 0);
    param.removeChangeListener (&listener);
}

TEST (WidgetMixins, SynchronousStoreRunsTheListenerInsideTheCall)
{
    Param param;
    test::ActionRecorder listener;
    param.addChangeListener (&listener);
    // With the flag true, the listener runs before setStoredValue returns.
    param.setStoredValue (actionButton, true, 1);
    EXPECT_EQ (listener.seen, std::vector<int> { actionButton });
    // Pumping afterwards must add nothing, since a synchronous store does not also queue a later
    // callback.
    test::pumpMessages();
    EXPECT_EQ (listener.seen.size(), 1u);
    param.removeChangeListener (&listener);

    // Without a listener the code is stored all the same.
    param.setStoredValue (actionTextEdited, false, 3);
    const ParamAction stored = param.getStoredValue();
    EXPECT_EQ (stored, actionTextEdited);
    EXPECT_EQ (param.getStoredExtraValue(), 3);
}

TEST (WidgetMixins, SettersNotifyOnlyOnChange)
{
    Param param;
    // Setting empty text on a new parameter is no change, so no notification.
    param.setLabelText ("");
    EXPECT_EQ (param.labelChanges, 0);
    param.setLabelText ("Gain");
    param.setLabelText ("Gain");
    EXPECT_EQ (param.labelChanges, 1);

    // Codes 1, 5 and 8 have unit texts, while 9, -1 and 0 give empty text. Each code differs from
    // the one before, so all six calls notify.
    const struct { int code; const char* text; } units[] = { { 1, "dB" }, { 5, "%" }, { 8, "pF" }, { 9, "" }, { -1, "" }, { 0, "" } };
    for (const auto& u : units)
    {
        param.setUnits (u.code);
        EXPECT_EQ (param.getUnitsText(), juce::String (u.text)) << u.code;
    }
    EXPECT_EQ (param.unitsChanges, 6);
    // Repeating code 0 matches the current code, so the count stays at 6.
    param.setUnits (0);
    EXPECT_EQ (param.unitsChanges, 6);

    // No notification here shows that a new parameter starts editable.
    param.setEditable (true);
    EXPECT_EQ (param.editableChanges, 0);
    param.setEditable (false);
    EXPECT_FALSE (param.isEditable());
    EXPECT_EQ (param.editableChanges, 1);
}

TEST (WidgetMixins, StepActionByModifierKeys)
{
    using MK = juce::ModifierKeys;
    // Expected action for each mix of modifiers, step mode and direction. In mode 1, Ctrl alone
    // turns 5 into 6 and 7 into 8, while Ctrl with Shift, or Alt alone, gives 5 as with no keys.
    // Mode 2 swaps the pairs, so no keys give 6 and 8.
    const struct { int mods; int mode; bool up; int action; } cases[] = {
        { 0, 1, true, 5 },                                  { MK::ctrlModifier, 1, true, 6 },
        { MK::ctrlModifier | MK::shiftModifier, 1, true, 5 }, { MK::altModifier, 1, true, 5 },
        { 0, 1, false, 7 },                                 { MK::ctrlModifier, 1, false, 8 },
        { 0, 2, true, 6 },                                  { MK::ctrlModifier, 2, true, 5 },
        { 0, 2, false, 8 },                                 { MK::ctrlModifier, 2, false, 7 },
    };

    for (const auto& c : cases)
    {
        // The scope is declared before the parameter, so the keys are held while it is made and
        // queried, and cleared when the iteration ends.
        ModifierScope scope (c.mods);
        Param param;
        param.setStepMode (c.mode);
        EXPECT_EQ (param.getStepAction (c.up), c.action) << c.mods << " mode " << c.mode;
    }

    Param param;
    {
        // Alt alone counts as the first set and not the third.
        ModifierScope scope (MK::altModifier);
        EXPECT_TRUE (param.isFirstModifierSetHeld());
        EXPECT_FALSE (param.isThirdModifierSetHeld());
    }
    // Once the scope has ended no key is held, and with none held the third set counts as held.
    EXPECT_TRUE (param.isThirdModifierSetHeld());
}

TEST (WidgetMixins, ScaleBoundsRoundsTiesToEven)
{
    // Each edge is scaled, then rounded with ties to even. Here 3 × 1.5 = 4.5 becomes 4 and 5 ×
    // 1.5 = 7.5 becomes 8; in the next case 0.5, 1.5, 2.5 and 3.5 become 0, 2, 2 and 4.
    EXPECT_EQ (scaleBounds ({ 10, 10, 3, 5 }, 1.5), juce::Rectangle<int> (15, 15, 4, 8));
    EXPECT_EQ (scaleBounds ({ 1, 3, 5, 7 }, 0.5), juce::Rectangle<int> (0, 2, 2, 4));
    EXPECT_EQ (scaleBounds ({ 4, 6, 8, 10 }, 1.0), juce::Rectangle<int> (4, 6, 8, 10));
}

TEST (WidgetMixins, ApplyScaleRemembersTheFirstBounds)
{
    struct Widget : juce::Component, TVXResizableComponent
    {
        // Routes the scale hook to the mixin's helper, which records the bounds and sets the
        // component's transform.
        void applyScale (bool apply) override { applyScaleTo (*this, apply); }
    } widget;

    widget.setBounds (1, 2, 30, 40);
    // With apply false the transform stays the identity, yet these bounds are recorded as the
    // unscaled ones.
    widget.setScale (2.0, false);
    EXPECT_TRUE (widget.getTransform().isIdentity());
    widget.setBounds (5, 5, 10, 10);
    widget.setScale (2.0, true);
    // The applied scale keeps the first recorded bounds rather than the 5, 5, 10, 10 set in
    // between, and sets a uniform scale of 2.
    EXPECT_EQ (widget.getUnscaledBounds(), juce::Rectangle<int> (1, 2, 30, 40));
    EXPECT_EQ (widget.getTransform(), juce::AffineTransform::scale (2.0f));
}

TEST (WidgetMixins, PendingMarkExpiresAfterItsTimeOutAcrossTheCounterWrap)
{
    struct Case { juce::uint32 start; juce::int32 timeout; juce::uint32 elapsed; bool pending; };
    const Case cases[] = {
        { 1000u, 3000, 3000, true },          // exactly the time-out: still pending
        { 1000u, 3000, 3001, false },         // one more millisecond: expired
        { 0xFFFFFF00u, 3000, 3000, true },    // across the 32-bit wrap
        { 0xFFFFFF00u, 3000, 3001, false },
        { 5u, 10000, 9999, true },
    };
    for (const auto& c : cases)
    {
        TextPairRecord mark;
        // values[2] holds the time-out in milliseconds that isPending reads.
        mark.values[2] = c.timeout;
        // A fresh mark is not pending at any time.
        EXPECT_FALSE (mark.isPending (c.start));
        mark.setPending (c.start);
        // Pending holds while the elapsed time is at most the time-out. Starting at 0xFFFFFF00,
        // the sum wraps past zero in 32-bit arithmetic, and the same limits are still expected.
        EXPECT_EQ (mark.isPending (c.start + c.elapsed), c.pending) << c.start << " + " << c.elapsed;
        // Once expired it stays cleared, even if the counter comes round again.
        if (! c.pending)
        {
            // A mark found expired stays cleared, so asking again at the start time returns false.
            EXPECT_FALSE (mark.isPending (c.start));
        }
    }
}
