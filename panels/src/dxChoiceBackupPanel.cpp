/*
 * Base for backup dialogs that offer one of four exclusive choices: the whole unit with a group of
 * ticked options, a single preset, the current preset, or a single user cab. loadChoiceSkin builds
 * the widgets from a named skin section and asks subclass hooks such as groupToggleSlot and
 * prepareUserCabBankBox for the device-specific parts. setMode is the one place that ticks the
 * chosen toggle, enables that choice's controls and disables the rest. Toggle clicks, presses on a
 * disabled entry or on the bank box, and group buttons all end in setMode. chosenMode and the two
 * number getters read the result, and checkChoice validates it on OK.
 */
#include <panels/dxChoiceBackupPanel.h>

#include <skin/SkinValues.h>

#include <algorithm>

namespace dexlin
{
namespace
{
// Radio group id given to every choice toggle created by loadChoiceSkin.
constexpr int radioGroup = 1;

bool ticked (const juce::Button* b) { return b != nullptr && b->getToggleState(); }
} // namespace

// The bank box holds this panel as a mouse listener, so the listener is removed before
// ownedWidgets is cleared.
dxChoiceBackupPanel::~dxChoiceBackupPanel()
{
    if (userCabBankCombo != nullptr)
        userCabBankCombo->removeMouseListener (this);
    ownedWidgets.clear();
}

void dxChoiceBackupPanel::loadChoiceSkin (SkinManager* skin, const juce::String& sectionName)
{
    auto* section = loadSkinSection (skin, sectionName);
    if (section == nullptr)
        return;

    // Choice toggles are set without notification. Only BackUpAllToggle starts ticked, so a
    // freshly loaded panel starts in all mode.
    const auto choice = [this] (const juce::XmlElement& node, bool chosen) {
        auto* t = addChoiceToggle (node, radioGroup);
        t->setToggleState (chosen, juce::dontSendNotification);
        return t;
    };
    // Each entry reports to this panel, whose changeListenerCallback turns a click on a disabled
    // entry into a mode switch.
    const auto entry = [this, skin] (const juce::XmlElement& node, int minimum, int maximum, int initial) {
        return addFixedRangeEntry (skin, node, this, minimum, maximum, initial, unnamedInterval);
    };

    for (auto* node : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = node->getStringAttribute ("name");
        if (name == "BackUpAllToggle")
            replaceWidget (allToggle, choice (*node, true));
        else if (auto** button = groupButtonSlot (name, groupButtons))
            replaceWidget (*button, addGroupButton (skin, *node, this));
        else if (name == "SystemToggle")
            replaceWidget (systemToggle, addTickedToggle (*node));
        else if (name == "SystemDescription")
            addDescription (skin, *node, {});
        else if (name.startsWith ("divider"))
            addDivider (*node);
        else if (name == "PresetToggle")
            replaceWidget (presetToggle, choice (*node, false));
        else if (name == "PresetSpinControl")
            replaceWidget (presetSpin, entry (*node, 0, 511, 0)); // range and start are not the skin's to set
        else if (name == "PresetCurrentToggle")
            replaceWidget (currentToggle, choice (*node, false));
        else if (name == "UserCabToggle")
            replaceWidget (userCabToggle, choice (*node, false));
        else if (name == "UserCabBankCombo")
        {
            // If the skin names a second UserCabBankCombo, the listener is taken off the earlier
            // box before the member is replaced.
            if (userCabBankCombo != nullptr)
                userCabBankCombo->removeMouseListener (this);
            auto* box = new juce::ComboBox (name);
            box->setComponentID (name);
            prepareUserCabBankBox (*box);
            box->setEditableText (false);
            box->setColour (juce::ComboBox::backgroundColourId, juce::Colours::white);
            box->setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
            box->setColour (juce::ComboBox::textColourId, juce::Colours::black);
            box->setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
            box->setColour (juce::ComboBox::buttonColourId, juce::Colour (0xffd3d3d3));
            box->setBounds (parseSkinRectangle (node->getStringAttribute ("rect")));
            // A press on the disabled box (its children included) reaches the dialog.
            box->addMouseListener (this, true);
            // The box starts disabled; setMode enables it only in user cab mode.
            box->setEnabled (false);
            addAndMakeVisible (box);
            ownedWidgets.add (box);
            replaceWidget (userCabBankCombo, box);
        }
        else if (name == "UserCabSlotSpin")
            replaceWidget (userCabSlotSpin, entry (*node, node->getIntAttribute ("minVal"), node->getIntAttribute ("maxVal"),
                                             node->getIntAttribute ("initialValue")));
        else if (auto** slot = groupToggleSlot (name))
            replaceWidget (*slot, addTickedToggle (*node));
    }
}

// Searches only ownedWidgets by component ID and returns the first toggle that matches, or null.
juce::ToggleButton* dxChoiceBackupPanel::getToggle (const juce::String& name) const
{
    for (auto* c : ownedWidgets)
        if (auto* t = dynamic_cast<juce::ToggleButton*> (c); t != nullptr && t->getComponentID() == name)
            return t;
    return nullptr;
}

void dxChoiceBackupPanel::setMode (Mode mode)
{
    // Group toggles are enabled only in all mode. disableWhatTheDeviceLacks may then disable some
    // again, so it must run after this loop.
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

    // Focus moves only while the panel is showing. The array is indexed by the mode's value, so
    // its order must follow the Mode enumeration: all, preset, current, userCab. The current
    // choice has no entry, so its toggle takes focus.
    if (! isShowing())
        return;
    juce::Component* const focus[] = { allToggle, presetSpin, currentToggle, userCabSlotSpin };
    focusChoiceControl (focus[(int) mode]);
}

// Ticks every group option, unticks those the device lacks, and returns to all mode.
void dxChoiceBackupPanel::startAfresh()
{
    for (auto* b : group())
        if (b != nullptr)
            b->setToggleState (true, juce::dontSendNotification);
    untickWhatTheDeviceLacks();
    setMode (Mode::all);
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

// Presses arrive from the disabled bank box and its children, because the listener was added with
// children included. The position is converted to panel coordinates and tested against the box
// bounds.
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
    // When applyGroupButton reports that a group button changed the group, options the device
    // lacks are unticked again and all mode is selected.
    if (applyGroupButton (source, groupButtons, group()))
    {
        untickWhatTheDeviceLacks();
        setMode (Mode::all);
    }
}
std::optional<dxChoiceBackupPanel::Mode> dxChoiceBackupPanel::chosenMode() const
{
    if (ticked (allToggle))
        return Mode::all;
    if (ticked (presetToggle))
        return Mode::preset;
    if (ticked (currentToggle))
        return Mode::current;
    if (ticked (userCabToggle))
        return Mode::userCab;
    return std::nullopt;
}

int dxChoiceBackupPanel::chosenPresetNumber() const { return presetSpin != nullptr ? presetSpin->getValue() : -1; }

// Combines the bank id and the slot: bank id 2 with slot 5 gives 2 * 1024 + 5 = 2053. A missing
// box or spin control counts as 0.
int dxChoiceBackupPanel::chosenUserCabNumber() const
{
    return (userCabBankCombo != nullptr ? userCabBankCombo->getSelectedId() : 0) * 1024
           + (userCabSlotSpin != nullptr ? userCabSlotSpin->getValue() : 0);
}

// In all mode, at least one group option must be ticked. In preset and user cab modes, the entry's
// value must lie within its range. When nothing is chosen at all, the check passes.
bool dxChoiceBackupPanel::checkChoice (const juce::String& unitName)
{
    const auto mode = chosenMode();
    if (mode == Mode::all)
    {
        const auto g = group();
        if (std::none_of (g.begin(), g.end(), [] (juce::Button* b) { return ticked (b); }))
            return refuse ("Please choose one or more options under \"Back up the " + unitName + ".\"");
    }
    const auto outside = [] (const TVXSpinControl& entry, int value) {
        return value < entry.getMinimum() || value > entry.getMaximum();
    };
    if (mode == Mode::preset && presetSpin != nullptr && outside (*presetSpin, presetSpin->getValue()))
        return refuseEntry (*presetSpin, "preset");
    if (mode == Mode::userCab && userCabSlotSpin != nullptr && outside (*userCabSlotSpin, userCabSlotSpin->getValue()))
        return refuseEntry (*userCabSlotSpin, "user cab");
    return true;
}
} // namespace dexlin
