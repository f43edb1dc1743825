/*
 * Stores the latest user action and an extra integer under a lock, then broadcasts a change, so a
 * reader sees the two values as one pair. The setters for label text, units, editability and
 * display range store their value and call their own change hook; every setter except the display
 * range one skips the hook when nothing changed. Wheel turns and the up and down arrow keys are
 * turned into step actions, and held modifier keys choose between the plain and the Alt variant.
 */
#include <widgets/TVXEffectParam.h>
#include <comm/syx/UnitSuffixes.h>

namespace dexlin
{
void TVXEffectParam::setSwitchState (bool) {}

void TVXEffectParam::setStoredValue (int action, bool synchronous, int extra)
{
    {
        // The lock covers only the writes, so it is released before the broadcast and listeners
        // can call getStoredValue without waiting on it.
        const juce::ScopedLock sl (storedLock);
        storedAction = action;
        storedExtra = extra;
    }

    // A synchronous message runs the listeners before this returns; otherwise they run later from
    // the message loop.
    if (synchronous)
        sendSynchronousChangeMessage();
    else
        sendChangeMessage();
}

ParamAction TVXEffectParam::getStoredValue() const
{
    const juce::ScopedLock sl (storedLock);
    return static_cast<ParamAction> (storedAction);
}

int TVXEffectParam::getStoredExtraValue() const
{
    const juce::ScopedLock sl (storedLock);
    return storedExtra;
}

void TVXEffectParam::setLabelText (const juce::String& text)
{
    if (text == labelText)
        return;

    labelText = text;
    labelTextChanged();
}

void TVXEffectParam::setUnits (int code)
{
    if (code == unitsCode)
        return;

    unitsCode = code;
    // Codes outside 0 to numUnitSuffixes - 1 give empty text, so a code of -1 clears the suffix.
    unitsText = juce::isPositiveAndBelow (code, numUnitSuffixes) ? juce::String (unitSuffixes[code]) : juce::String();
    unitsChanged();
}

void TVXEffectParam::setEditable (bool shouldBeEditable)
{
    if (shouldBeEditable == editable)
        return;

    editable = shouldBeEditable;
    editableChanged();
}

void TVXEffectParam::setDisplayRange (bool clamp, float minimum, float maximum)
{
    displayRangeClamp = clamp;
    displayMinimum = minimum;
    displayMaximum = maximum;
    rangeChanged();
}

int TVXEffectParam::getStepAction (bool up) const
{
    auto mode = stepMode;

    // Holding the second modifier set swaps modes 1 and 2 and turns any other mode into 1; with
    // stepMode 2 and those keys held, the plain step action is returned.
    if (isSecondModifierSetHeld())
        mode = mode == 1 ? 2 : 1;

    if (up)
        return mode == 2 ? actionStepUpAlt : actionStepUp;

    return mode == 2 ? actionStepDownAlt : actionStepDown;
}

int TVXEffectParam::getWheelStepAction (const juce::MouseWheelDetails& wheel) const
{
    // -1 tells the caller that no step applies.
    if (! isWheelEnabled())
        return -1;
    auto up = wheel.deltaY > 0.0f;
    if (isWheelReversed())
        up = ! up;
    return getStepAction (up);
}

int TVXEffectParam::getArrowKeyStepAction (const juce::KeyPress& key) const
{
    // Any key other than up or down gives -1, so the caller can leave it to other handlers.
    if (! key.isKeyCode (juce::KeyPress::upKey) && ! key.isKeyCode (juce::KeyPress::downKey))
        return -1;
    return getStepAction (key.isKeyCode (juce::KeyPress::upKey));
}

bool TVXEffectParam::isHeld (const ModifierSet& set)
{
    const auto mods = juce::ModifierKeys::getCurrentModifiers();
    // Shift, ctrl and alt must all match the set, so a set holding only shift fails while ctrl is
    // also down.
    return mods.isShiftDown() == set.shift && mods.isCtrlDown() == set.ctrl && mods.isAltDown() == set.alt;
}

bool TVXEffectParam::isFirstModifierSetHeld() const { return isHeld (firstModifiers); }
bool TVXEffectParam::isSecondModifierSetHeld() const { return isHeld (secondModifiers); }
bool TVXEffectParam::isThirdModifierSetHeld() const { return isHeld (thirdModifiers); }

bool TVXEffectParam_Impl::isEventFromThis (const juce::MouseEvent& e)
{
    // With an attached component, only events that began on it count; otherwise only events that
    // began on this object as a component count.
    if (auto* attached = getAttachedComponent())
        return e.originalComponent == attached;

    return e.originalComponent == dynamic_cast<juce::Component*> (this);
}
} // namespace dexlin
