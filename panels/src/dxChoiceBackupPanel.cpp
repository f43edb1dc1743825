#include <panels/dxChoiceBackupPanel.h>

namespace dexlin
{
void dxChoiceBackupPanel::setMode (Mode mode)
{
    const bool all = mode == Mode::all;
    if (allToggle != nullptr)
        allToggle->setToggleState (all, juce::dontSendNotification);
    for (auto* b : group())
        if (b != nullptr)
            b->setEnabled (all);
    if (all)
        disableWhatTheDeviceLacks();

    if (presetToggle != nullptr)
        presetToggle->setToggleState (mode == Mode::preset, juce::dontSendNotification);
    if (presetSpin != nullptr)
        presetSpin->setEnabled (mode == Mode::preset);
    if (currentToggle != nullptr)
        currentToggle->setToggleState (mode == Mode::current, juce::dontSendNotification);
    if (userCabToggle != nullptr)
        userCabToggle->setToggleState (mode == Mode::userCab, juce::dontSendNotification);
    if (userCabSlotSpin != nullptr)
        userCabSlotSpin->setEnabled (mode == Mode::userCab);
    if (userCabBankCombo != nullptr)
        userCabBankCombo->setEnabled (mode == Mode::userCab);

    if (! isShowing())
        return;
    switch (mode)
    {
        case Mode::all:
            if (allToggle != nullptr)
                allToggle->grabKeyboardFocus();
            break;
        case Mode::preset:
            if (presetSpin != nullptr)
                presetSpin->grabEditorFocus();
            break;
        case Mode::current:
            if (currentToggle != nullptr)
                currentToggle->grabKeyboardFocus();
            break;
        case Mode::userCab:
            if (userCabSlotSpin != nullptr)
                userCabSlotSpin->grabEditorFocus();
            break;
    }
}

void dxChoiceBackupPanel::buttonClicked (juce::Button* button)
{
    if (button != nullptr)
    {
        if (button == allToggle)
            setMode (Mode::all);
        else if (button == presetToggle)
            setMode (Mode::preset);
        else if (button == currentToggle)
            setMode (Mode::current);
        else if (button == userCabToggle)
            setMode (Mode::userCab);
    }
    dxBackupPanel::buttonClicked (button);
}

void dxChoiceBackupPanel::mouseDown (const juce::MouseEvent& e)
{
    if (userCabBankCombo == nullptr)
        return;
    const auto at = e.getEventRelativeTo (this).getPosition();
    if (userCabBankCombo->getBounds().contains (at))
        setMode (Mode::userCab);
}

void dxChoiceBackupPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return;
    if (source == presetSpin || source == userCabSlotSpin)
    {
        // Only a click on the disabled entry switches choices; Return or Escape do not.
        if (static_cast<TVXSpinControl*> (source)->keyCommitFlag == 0)
            setMode (source == presetSpin ? Mode::preset : Mode::userCab);
        return;
    }
    for (int i = 0; i < 3; ++i)
        if (source == groupButtons[i])
        {
            const auto g = group();
            if (i == 0)
                selectAll (g);
            else if (i == 1)
                deselectAll (g);
            else
                invert (g);
            untickWhatTheDeviceLacks();
            setMode (Mode::all);
            return;
        }
}
} // namespace dexlin
