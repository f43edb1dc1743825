#pragma once
// The parameter-binding mixin of the interactive widgets. A widget reports a user
// action by storing an action code (ParamAction) with an extra value and sending a
// change message; the listener finds which widget broadcast and reads the code.
#include <juce_gui_basics/juce_gui_basics.h>

namespace dexlin
{
/** Action codes stored through TVXEffectParam::setStoredValue. */
enum ParamAction : int
{
    actionEscape = 0,       // a value entry was closed with Escape
    actionClick = 1,        // a clickable label, a focusable button, a drop-down's label or a control was clicked
    actionButton = 2,       // a button was clicked; extra: its toggle state after the click
    actionAlternate = 3,    // the M key or a right click with the alternate action
    actionPending = 4,      // a drop-down holds a pending value until the listener selects it
    actionStepUp = 5,       // one step up, step mode 1
    actionStepUpAlt = 6,    // one step up, step mode 2
    actionStepDown = 7,     // one step down, step mode 1
    actionStepDownAlt = 8,  // one step down, step mode 2
    actionDoubleClick = 9,
    actionTextEdited = 10,  // a label's or readout's text was edited
    actionOptionChosen = 11,
    actionRightClick = 13,  // any other right click
};

/** A flag, four numbers and two texts; the mixin holds three in their initial state.
    The main dialog uses the same record as an expiring pending mark: the flag is the
    pending flag, values[0] the start (framework millisecond counter), values[2] the
    time-out in ms. */
struct TextPairRecord
{
    bool flag = false;
    juce::int32 values[4] = { 0, 0, 3000, 0 };
    juce::String first, second;

    /** Marks a request as started now and not yet answered. */
    void setPending (juce::uint32 now = juce::Time::getMillisecondCounter()) noexcept
    {
        flag = true;
        values[0] = (juce::int32) now;
    }

    /** The pending flag, first cleared once more than the time-out has passed since the
        start; the difference is taken unsigned, so the counter's wrap does no harm. */
    bool isPending (juce::uint32 now = juce::Time::getMillisecondCounter()) noexcept
    {
        if (flag && now - (juce::uint32) values[0] > (juce::uint32) values[2])
            flag = false;
        return flag;
    }
};

class TVXEffectParam : public virtual juce::ChangeBroadcaster
{
public:
    /** Which of Shift, Ctrl and Alt must be held, exactly. */
    struct ModifierSet
    {
        bool shift, ctrl, alt;
    };

    TVXEffectParam() = default;
    ~TVXEffectParam() override = default;

    virtual void getValueText (juce::String& text) = 0;
    virtual void hideEditor() = 0;
    virtual bool isBeingEdited() = 0;
    virtual int getParamValue() = 0;
    virtual int getSwitchValue() = 0;
    virtual void getEditText (juce::String& text) = 0;
    virtual float getFloatValue() = 0;
    /** A value from outside: buttons and drop-downs take `state`, value controls `value` and `text`. */
    virtual void setParamValue (juce::uint16 state, juce::uint16 value, const juce::String& text) = 0;
    virtual void setSwitchState (bool on);
    virtual juce::Component* getSwitchComponent() = 0;
    virtual juce::Component* getAttachedComponent() = 0;
    virtual bool isEventFromThis (const juce::MouseEvent& e) = 0;
    virtual void stateChanged() = 0;
    virtual void unitsChanged() = 0;
    virtual void rangeChanged() = 0;
    virtual void appearanceChanged() = 0;
    virtual void editableChanged() = 0;
    virtual void userHook1() = 0;
    virtual void userHook2() = 0;
    virtual void labelTextChanged() = 0;
    /** Stores the code and extra value under the lock, then notifies: synchronously
        (listeners run inside this call) or by one coalesced asynchronous message. */
    virtual void setStoredValue (int action, bool synchronous, int extra);

    /** The code stored last; reads as an int as well, for codes a widget of its own may add. */
    ParamAction getStoredValue() const;
    int getStoredExtraValue() const;

    void setLabelText (const juce::String& text);
    const juce::String& getLabelText() const noexcept { return labelText; }

    /** Sets the units code and the units text from the shared suffix table. */
    void setUnits (int code);
    int getUnits() const noexcept { return unitsCode; }
    const juce::String& getUnitsText() const noexcept { return unitsText; }

    void setEditable (bool shouldBeEditable);
    bool isEditable() const noexcept { return editable; }

    void setDisplayRange (bool clamp, float minimum, float maximum);
    void setDisplayRangeEnabled (bool on) noexcept { displayRangeOn = on; }
    bool isDisplayRangeEnabled() const noexcept { return displayRangeOn; }
    bool isDisplayRangeClamped() const noexcept { return displayRangeClamp; }
    float getDisplayMinimum() const noexcept { return displayMinimum; }
    float getDisplayMaximum() const noexcept { return displayMaximum; }

    /** 5/6 up or 7/8 down by the step mode, swapped while exactly the second modifier set is held. */
    int getStepAction (bool up) const;
    /** The step a wheel turn asks for, the wheel's reversal applied; -1 while the wheel is off. */
    int getWheelStepAction (const juce::MouseWheelDetails& wheel) const;
    /** The step the up or down arrow key asks for; -1 for any other key. */
    int getArrowKeyStepAction (const juce::KeyPress& key) const;
    void setStepMode (int mode) noexcept { stepMode = mode; }
    int getStepMode() const noexcept { return stepMode; }

    bool isFirstModifierSetHeld() const;
    bool isSecondModifierSetHeld() const;
    bool isThirdModifierSetHeld() const;

    void setAlternateAction (bool on) noexcept { alternateAction = on; }
    bool hasAlternateAction() const noexcept { return alternateAction; }
    void setRightClickAction (bool on) noexcept { rightClickAction = on; }
    bool hasRightClickAction() const noexcept { return rightClickAction; }
    void setForceUpdate (bool on) noexcept { forceUpdate = on; }
    bool isForceUpdate() const noexcept { return forceUpdate; }
    void setHold (bool on) noexcept { hold = on; }
    bool isHeld() const noexcept { return hold; }

    void setAlphas (float whenEnabled, float whenDisabled) noexcept { enabledAlpha = whenEnabled; disabledAlpha = whenDisabled; }
    float getEnabledAlpha() const noexcept { return enabledAlpha; }
    float getDisabledAlpha() const noexcept { return disabledAlpha; }

    void setWheel (bool enabled, bool reversed) noexcept { wheelEnabled = enabled; wheelReversed = reversed; }
    bool isWheelEnabled() const noexcept { return wheelEnabled; }
    bool isWheelReversed() const noexcept { return wheelReversed; }

    void setDisabledText (const juce::String& text) { disabledText = text; }
    const juce::String& getDisabledText() const noexcept { return disabledText; }

protected:
    /** Replaces the units text alone, for widgets that take a unit by its name. */
    void setUnitsTextDirectly (const juce::String& text) { unitsText = text; }

private:
    static bool isHeld (const ModifierSet& set);

    TextPairRecord records[3];
    ModifierSet firstModifiers { false, false, true };
    ModifierSet secondModifiers { false, true, false };
    ModifierSet thirdModifiers { false, false, false };
    int storedAction = 0;
    int storedExtra = 0;
    juce::CriticalSection storedLock;
    bool displayRangeOn = false;
    bool alternateAction = false;
    bool forceUpdate = false;
    juce::String unitsText;
    int unitsCode = 0;
    bool displayRangeClamp = false;
    float displayMinimum = 0.0f, displayMaximum = 0.0f;
    float enabledAlpha = 1.0f, disabledAlpha = 0.6f;
    bool wheelEnabled = true, wheelReversed = false;
    bool editable = true;
    int stepMode = 1;
    bool hold = false;
    juce::String labelText;
    juce::String disabledText;
    bool rightClickAction = true;
};

/** Neutral defaults for every operation but labelTextChanged, so a widget overrides only what it uses. */
class TVXEffectParam_Impl : public TVXEffectParam
{
public:
    void getValueText (juce::String& text) override { text.clear(); }
    void hideEditor() override {}
    bool isBeingEdited() override { return false; }
    int getParamValue() override { return 0; }
    int getSwitchValue() override { return 0; }
    void getEditText (juce::String& text) override { text.clear(); }
    float getFloatValue() override { return 0.0f; }
    void setParamValue (juce::uint16, juce::uint16, const juce::String&) override {}
    void setSwitchState (bool) override {}
    juce::Component* getSwitchComponent() override { return nullptr; }
    juce::Component* getAttachedComponent() override { return nullptr; }
    bool isEventFromThis (const juce::MouseEvent& e) override;
    void stateChanged() override {}
    void unitsChanged() override {}
    void rangeChanged() override {}
    void appearanceChanged() override {}
    void editableChanged() override {}
    void userHook1() override {}
    void userHook2() override {}
};
} // namespace dexlin
