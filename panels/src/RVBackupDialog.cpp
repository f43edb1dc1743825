#include <panels/RVBackupDialog.h>

#include <devices/DisplayOffsetReply.h>

#include <skin/SkinValues.h>
#include <widgets/Alerts.h>

namespace dexlin
{
namespace
{
constexpr int radioGroup = 1;
constexpr int userBankId = 2;
constexpr int presetCount = 512;
} // namespace

std::unique_ptr<RVBackupChooser> createRV2BackupDialog (SkinManager& skin)
{
    return std::make_unique<RV2BackupDialog> (skin);
}

std::unique_ptr<RVBackupChooser> createRV7BackupDialog (SkinManager& skin)
{
    return std::make_unique<RV7BackupDialog> (skin);
}

RV2BackupDialog::RV2BackupDialog (SkinManager& skin) : RVBackupDialog (skin, "RV2BackupSkin", "RV2") {}

RV7BackupDialog::RV7BackupDialog (SkinManager& skin) : RVBackupDialog (skin, "RV7BackupSkin", "RV7") {}

void RV7BackupDialog::updateBankLabels (int firstPresetNumber)
{
    relabelBanks (firstPresetNumber);
}

RVBackupDialog::RVBackupDialog (SkinManager& skin, const juce::String& section, const juce::String& model)
    : sectionName (section), modelText (model)
{
    loadSkin (&skin);
}

RVBackupDialog::~RVBackupDialog()
{
    if (userCabBankCombo != nullptr)
        userCabBankCombo->removeMouseListener (this);
    ownedWidgets.clear();
}

void RVBackupDialog::loadSkin (SkinManager* skin)
{
    dxBackupPanel::loadSkin (skin);
    if (skin == nullptr || ! skin->isLoaded() || skin->getSkinXml() == nullptr)
        return;
    auto* section = skin->getSkinXml()->getChildByName (sectionName);
    if (section == nullptr)
        return;

    // A name met twice replaces the widget made for it before.
    const auto replace = [this] (auto*& slot, auto* made) {
        if (slot != nullptr)
            ownedWidgets.removeObject (slot);
        slot = made;
    };
    const auto toggle = [this] (const juce::XmlElement& node, int group, bool ticked) {
        auto* t = addToggle (node);
        if (group != 0)
            t->setRadioGroupId (group, juce::dontSendNotification);
        t->setToggleState (ticked, juce::dontSendNotification);
        return t;
    };
    const auto spin = [this, skin] (const juce::XmlElement& node, int minimum, int maximum, int initial) {
        auto* made = new TVXSpinControl (skin, node.getIntAttribute ("width"), minimum, maximum, node.getIntAttribute ("interval"),
                                         initial, "1234567890", 0);
        made->setComponentID (node.getStringAttribute ("name"));
        made->setBounds (parseSkinRectangle (node.getStringAttribute ("spinControlRect")));
        made->addChangeListener (this);
        addAndMakeVisible (made);
        ownedWidgets.add (made);
        made->setEnabled (false);
        return made;
    };

    for (auto* node : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = node->getStringAttribute ("name");
        if (name == "BackUpAllToggle")
            replace (allToggle, toggle (*node, radioGroup, true));
        else if (name == "selectAllButton")
            replace (groupButtons[0], addGroupButton (skin, *node, this));
        else if (name == "deselectAllButton")
            replace (groupButtons[1], addGroupButton (skin, *node, this));
        else if (name == "invertSelectionButton")
            replace (groupButtons[2], addGroupButton (skin, *node, this));
        else if (name.startsWith ("PresetBank") && name.endsWith ("Toggle") && name.length() == 17)
        {
            const auto index = (int) name[10] - 'A';
            if (index >= 0 && index < 4)
                replace (bankToggles[index], toggle (*node, 0, true));
        }
        else if (name == "CabBank1Toggle")
            replace (cabBankToggle, toggle (*node, 0, true));
        else if (name == "SystemToggle")
            replace (systemToggle, toggle (*node, 0, true));
        else if (name == "SystemDescription")
            addDescription (skin, *node, {});
        else if (name.startsWith ("divider"))
            addDivider (*node);
        else if (name == "PresetToggle")
            replace (presetToggle, toggle (*node, radioGroup, false));
        else if (name == "PresetSpinControl")
            // Range and start are the code's; the node gives the size and the step.
            replace (presetSpin, spin (*node, 0, presetCount - 1, 0));
        else if (name == "PresetCurrentToggle")
            replace (currentToggle, toggle (*node, radioGroup, false));
        else if (name == "UserCabToggle")
            replace (userCabToggle, toggle (*node, radioGroup, false));
        else if (name == "UserCabBankCombo")
        {
            if (userCabBankCombo != nullptr)
                userCabBankCombo->removeMouseListener (this);
            auto* box = new juce::ComboBox (name);
            box->setComponentID (name);
            box->addItem ("USER", userBankId);
            box->setSelectedId (userBankId, juce::dontSendNotification);
            box->setEditableText (false);
            box->setColour (juce::ComboBox::backgroundColourId, juce::Colours::white);
            box->setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
            box->setColour (juce::ComboBox::textColourId, juce::Colours::black);
            box->setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
            box->setColour (juce::ComboBox::buttonColourId, juce::Colour (0xffd3d3d3));
            box->setBounds (parseSkinRectangle (node->getStringAttribute ("rect")));
            // A press on the disabled box (its children included) reaches the dialog.
            box->addMouseListener (this, true);
            box->setEnabled (false);
            addAndMakeVisible (box);
            ownedWidgets.add (box);
            replace (userCabBankCombo, box);
        }
        else if (name == "UserCabSlotSpin")
            replace (userCabSlotSpin, spin (*node, node->getIntAttribute ("minVal"), node->getIntAttribute ("maxVal"),
                                            node->getIntAttribute ("initialValue")));
    }
}

juce::ToggleButton* RVBackupDialog::getToggle (const juce::String& name) const
{
    for (auto* t : { allToggle, cabBankToggle, systemToggle, presetToggle, currentToggle, userCabToggle })
        if (t != nullptr && t->getComponentID() == name)
            return t;
    for (auto* t : bankToggles)
        if (t != nullptr && t->getComponentID() == name)
            return t;
    return nullptr;
}

juce::Array<juce::Button*> RVBackupDialog::group() const
{
    juce::Array<juce::Button*> g;
    for (auto* t : bankToggles)
        g.add (t);
    g.add (cabBankToggle);
    g.add (systemToggle);
    return g;
}

void RVBackupDialog::paint (juce::Graphics& g) { dxBackupPanel::paint (g); }

// ---- Choices ----

void RVBackupDialog::selectChoice (Mode mode)
{
    const bool all = mode == Mode::all;
    if (allToggle != nullptr)
        allToggle->setToggleState (all, juce::dontSendNotification);
    for (auto* b : group())
        if (b != nullptr)
            b->setEnabled (all);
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

void RVBackupDialog::buttonClicked (juce::Button* button)
{
    if (button != nullptr)
    {
        if (button == allToggle)
            selectChoice (Mode::all);
        else if (button == presetToggle)
            selectChoice (Mode::preset);
        else if (button == currentToggle)
            selectChoice (Mode::current);
        else if (button == userCabToggle)
            selectChoice (Mode::userCab);
    }
    dxBackupPanel::buttonClicked (button);
}

void RVBackupDialog::mouseDown (const juce::MouseEvent& e)
{
    if (userCabBankCombo == nullptr)
        return;
    const auto at = e.getEventRelativeTo (this).getPosition();
    if (userCabBankCombo->getBounds().contains (at))
        selectChoice (Mode::userCab);
}

void RVBackupDialog::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return;
    if (source == presetSpin || source == userCabSlotSpin)
    {
        // Only a click on the disabled entry switches choices; Return or Escape do not.
        if (static_cast<TVXSpinControl*> (source)->keyCommitFlag == 0)
            selectChoice (source == presetSpin ? Mode::preset : Mode::userCab);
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
            selectChoice (Mode::all);
            return;
        }
}

// ---- Display offset ----

void RVBackupDialog::relabelBanks (int n)
{
    for (int i = 0; i < 4; ++i)
        if (auto* t = bankToggles[i])
            t->setButtonText ("Preset Bank " + juce::String::charToString ((juce::juce_wchar) ('A' + i)) + " ("
                              + juce::String (n + 128 * i) + "-" + juce::String (n + 128 * i + 127) + ")");
}

void RVBackupDialog::applyDisplayOffset (int offset)
{
    // Labels add preset counts to it: only a real numbering is taken.
    if (! isDisplayOffset (offset))
        return;
    relabelBanks (offset);
    if (presetSpin == nullptr)
        return;
    const int minimum = offset == 0 ? 0 : 1;
    const int maximum = offset == 0 ? presetCount - 1 : presetCount;
    presetSpin->setRange (minimum, maximum);
    presetSpin->interval = 1;
    const auto value = presetSpin->getValue();
    if (value < minimum || value > maximum)
        presetSpin->showValue (minimum);
}

// ---- Options ----

void RVBackupDialog::getOptions (RVBackupOptions& o)
{
    o = RVBackupOptions();
    const auto ticked = [] (juce::ToggleButton* t) { return t != nullptr && t->getToggleState(); };

    if (ticked (allToggle))
    {
        for (int i = 0; i < 4; ++i)
            o.setBank (i, ticked (bankToggles[i]));
        o.userCabBank = ticked (cabBankToggle);
        o.systemSettings = ticked (systemToggle);
    }
    else if (ticked (presetToggle))
    {
        o.singlePreset = true;
        o.presetNumber = presetSpin != nullptr ? presetSpin->getValue() : -1;
    }
    else if (ticked (currentToggle))
        o.editBuffer = true;
    else if (ticked (userCabToggle))
    {
        o.singleUserCab = true;
        o.userCabNumber = (userCabBankCombo != nullptr ? userCabBankCombo->getSelectedId() : 0) * 1024
                          + (userCabSlotSpin != nullptr ? userCabSlotSpin->getValue() : 0);
    }
}

bool RVBackupDialog::handleOkay()
{
    RVBackupOptions o;
    getOptions (o);
    const auto refuse = [] (const juce::String& text) {
        showAlert (AlertBox::warning ("Dexlin", text, true));
        return false;
    };

    const bool allMode = allToggle != nullptr && allToggle->getToggleState();
    bool any = o.systemSettings || o.userCabBank;
    for (int i = 0; i < 4; ++i)
        any = any || o.bank (i);
    if (allMode && ! any)
        return refuse ("Please choose one or more options under \"Back up the " + modelText + ".\"");

    if (o.singlePreset && presetSpin != nullptr
        && (o.presetNumber < presetSpin->getMinimum() || o.presetNumber > presetSpin->getMaximum()))
    {
        refuse ("Please enter a valid preset number between " + juce::String (presetSpin->getMinimum()) + " and "
                + juce::String (presetSpin->getMaximum()));
        presetSpin->grabEditorFocus();
        return false;
    }

    if (o.singleUserCab && userCabSlotSpin != nullptr)
    {
        const auto slot = userCabSlotSpin->getValue();
        if (slot < userCabSlotSpin->getMinimum() || slot > userCabSlotSpin->getMaximum())
        {
            refuse ("Please enter a valid user cab number between " + juce::String (userCabSlotSpin->getMinimum()) + " and "
                    + juce::String (userCabSlotSpin->getMaximum()));
            userCabSlotSpin->grabEditorFocus();
            return false;
        }
    }
    return true;
}
} // namespace dexlin
