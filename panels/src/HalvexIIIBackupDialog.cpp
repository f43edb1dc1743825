#include <panels/HalvexIIIBackupDialog.h>

#include <devices/DisplayOffsetReply.h>

#include <skin/SkinValues.h>
#include <widgets/Alerts.h>

namespace dexlin
{
namespace
{
constexpr int radioGroup = 1;
constexpr int userBank1Id = 2, userBank2Id = 3, plenarBankId = 6;
} // namespace

std::unique_ptr<HalvexIIIBackupChooser> createHalvexIIIBackupDialog (SkinManager& skin)
{
    return std::make_unique<HalvexIIIBackupDialog> (skin);
}

HalvexIIIBackupDialog::HalvexIIIBackupDialog (SkinManager& skin)
{
    loadSkin (&skin);
}

HalvexIIIBackupDialog::~HalvexIIIBackupDialog()
{
    if (userCabBankCombo != nullptr)
        userCabBankCombo->removeMouseListener (this);
    ownedWidgets.clear();
}

void HalvexIIIBackupDialog::loadSkin (SkinManager* skin)
{
    dxBackupPanel::loadSkin (skin);
    if (skin == nullptr || ! skin->isLoaded() || skin->getSkinXml() == nullptr)
        return;
    auto* section = skin->getSkinXml()->getChildByName ("HalvexIIIBackupSkin");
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
            if (index >= 0 && index < 8)
                replace (bankToggles[index], toggle (*node, 0, true));
        }
        else if (name == "CabBank1Toggle")
            replace (cabBank1Toggle, toggle (*node, 0, true));
        else if (name == "CabBank2Toggle")
            replace (cabBank2Toggle, toggle (*node, 0, true));
        else if (name == "CabBankPNToggle")
            replace (cabBankPNToggle, toggle (*node, 0, true));
        else if (name == "SystemToggle")
            replace (systemToggle, toggle (*node, 0, true));
        else if (name == "SystemDescription")
            addDescription (skin, *node, {});
        else if (name.startsWith ("divider"))
            addDivider (*node);
        else if (name == "PresetToggle")
            replace (presetToggle, toggle (*node, radioGroup, false));
        else if (name == "PresetSpinControl")
        {
            // Range and start are fixed here; the skin's own values for them are not read.
            auto* made = new TVXSpinControl (skin, node->getIntAttribute ("width"), 0, 511, node->getIntAttribute ("interval", 1), 0,
                                             "1234567890", 0);
            made->setComponentID (name);
            made->setBounds (parseSkinRectangle (node->getStringAttribute ("spinControlRect")));
            made->addChangeListener (this);
            addAndMakeVisible (made);
            ownedWidgets.add (made);
            replace (presetSpin, made);
            presetSpin->setEnabled (false);
        }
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
            box->setEditableText (false);
            box->setColour (juce::ComboBox::backgroundColourId, juce::Colours::white);
            box->setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
            box->setColour (juce::ComboBox::textColourId, juce::Colours::black);
            box->setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
            box->setColour (juce::ComboBox::buttonColourId, juce::Colour (0xffd3d3d3));
            box->setBounds (parseSkinRectangle (node->getStringAttribute ("rect")));
            box->addListener (this);
            box->addMouseListener (this, true);
            box->setEnabled (false);
            addAndMakeVisible (box);
            ownedWidgets.add (box);
            replace (userCabBankCombo, box);
        }
        else if (name == "UserCabSlotSpin")
        {
            auto* made = new TVXSpinControl (skin, node->getIntAttribute ("width"), node->getIntAttribute ("minVal"),
                                             node->getIntAttribute ("maxVal"), node->getIntAttribute ("interval", 1),
                                             node->getIntAttribute ("initialValue"), "1234567890", 0);
            made->setComponentID (name);
            made->setBounds (parseSkinRectangle (node->getStringAttribute ("spinControlRect")));
            made->addChangeListener (this);
            addAndMakeVisible (made);
            ownedWidgets.add (made);
            replace (userCabSlotSpin, made);
            userCabSlotSpin->setEnabled (false);
        }
    }
}

juce::ToggleButton* HalvexIIIBackupDialog::getToggle (const juce::String& name) const
{
    for (auto* t : { allToggle, cabBank1Toggle, cabBank2Toggle, cabBankPNToggle, systemToggle, presetToggle, currentToggle,
                     userCabToggle })
        if (t != nullptr && t->getComponentID() == name)
            return t;
    for (auto* t : bankToggles)
        if (t != nullptr && t->getComponentID() == name)
            return t;
    return nullptr;
}

juce::Array<juce::Button*> HalvexIIIBackupDialog::group() const
{
    juce::Array<juce::Button*> g;
    for (auto* t : bankToggles)
        g.add (t);
    g.add (cabBank1Toggle);
    g.add (cabBank2Toggle);
    g.add (cabBankPNToggle);
    g.add (systemToggle);
    return g;
}

void HalvexIIIBackupDialog::paint (juce::Graphics& g) { dxBackupPanel::paint (g); }

// ---- Modes ----

void HalvexIIIBackupDialog::setMode (Mode mode)
{
    const bool all = mode == Mode::all;
    if (allToggle != nullptr)
        allToggle->setToggleState (all, juce::dontSendNotification);
    for (auto* b : group())
        if (b != nullptr)
            b->setEnabled (all);
    if (all)
    {
        for (int i = 4; i < 8; ++i)
            if (bankToggles[i] != nullptr && ! isMarkII)
                bankToggles[i]->setEnabled (false);
        if (cabBankPNToggle != nullptr && ! plenarBank)
            cabBankPNToggle->setEnabled (false);
    }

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

void HalvexIIIBackupDialog::buttonClicked (juce::Button* button)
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

void HalvexIIIBackupDialog::mouseDown (const juce::MouseEvent& e)
{
    if (userCabBankCombo == nullptr)
        return;
    const auto at = e.getEventRelativeTo (this).getPosition();
    if (userCabBankCombo->getBounds().contains (at))
        setMode (Mode::userCab);
}

void HalvexIIIBackupDialog::restrictGroupToDevice (bool untick)
{
    for (int i = 4; i < 8; ++i)
        if (bankToggles[i] != nullptr && ! isMarkII)
        {
            if (untick)
                bankToggles[i]->setToggleState (false, juce::dontSendNotification);
        }
    if (cabBankPNToggle != nullptr && ! plenarBank && untick)
        cabBankPNToggle->setToggleState (false, juce::dontSendNotification);
}

void HalvexIIIBackupDialog::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return;
    if (source == presetSpin || source == userCabSlotSpin)
    {
        // Only a click on the disabled entry switches modes; Return or Escape do not.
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
            restrictGroupToDevice (true);
            setMode (Mode::all);
            return;
        }
}

// ---- Device info ----

void HalvexIIIBackupDialog::deviceInfoChanged()
{
    const auto& firmware = getFirmwareReply();
    const auto& status = getStatusReply();
    const auto major = firmware.major & ~0x40;
    const bool halvexIII = firmware.modelId == 16;

    isMarkII = halvexIII && status.presetCount == 1024;
    plenarBank = plenarSupported = false;
    if (halvexIII && major >= 17)
    {
        plenarSupported = true;
        plenarBank = status.presetCount == 1024;
    }

    updateCabBankItems();
    updateBankLabels();

    const bool allMode = allToggle != nullptr && allToggle->getToggleState();
    for (int i = 4; i < 8; ++i)
    {
        auto* t = bankToggles[i];
        if (t == nullptr)
            continue;
        if (! isMarkII)
        {
            t->setToggleState (false, juce::dontSendNotification);
            if (allMode)
                t->setEnabled (false);
        }
        else if (allMode)
            t->setEnabled (true);
    }
    if (cabBankPNToggle != nullptr)
    {
        if (! plenarBank)
        {
            cabBankPNToggle->setToggleState (false, juce::dontSendNotification);
            if (allMode)
                cabBankPNToggle->setEnabled (false);
        }
        else if (allMode)
            cabBankPNToggle->setEnabled (true);
    }
}

void HalvexIIIBackupDialog::setOffset (int newOffset)
{
    // Labels and ranges add preset counts to it: only a real numbering is taken.
    if (! isDisplayOffset (newOffset))
        return;
    offset = newOffset;
    updateBankLabels();
}

void HalvexIIIBackupDialog::updateBankLabels()
{
    for (int i = 0; i < 8; ++i)
        if (auto* t = bankToggles[i])
        {
            const auto text = "Preset Bank " + juce::String::charToString ((juce::juce_wchar) ('A' + i)) + " ("
                              + juce::String (128 * i + offset) + "-" + juce::String (128 * i + offset + 127) + ")";
            if (t->getButtonText() != text)
                t->setButtonText (text);
        }

    if (presetSpin != nullptr)
    {
        const int count = getStatusReply().presetCount != 0 ? getStatusReply().presetCount : 512;
        presetSpin->setRange (offset, offset + count - 1);
        presetSpin->interval = 1;
        const auto value = presetSpin->getValue();
        if (value < offset || value > offset + count - 1)
            presetSpin->showValue (offset);
    }
}

void HalvexIIIBackupDialog::updateCabBankItems()
{
    if (userCabBankCombo == nullptr)
        return;
    auto index = userCabBankCombo->getSelectedItemIndex();
    userCabBankCombo->clear (juce::dontSendNotification);
    userCabBankCombo->addItem ("USER 1", userBank1Id);
    userCabBankCombo->addItem ("USER 2", userBank2Id);
    if (plenarBank)
        userCabBankCombo->addItem ("USER 3 (PN)", plenarBankId);
    if (index < 0 || index >= userCabBankCombo->getNumItems())
        index = 0;
    userCabBankCombo->setSelectedId (userCabBankCombo->getItemId (index), juce::sendNotificationSync);
}

void HalvexIIIBackupDialog::comboBoxChanged (juce::ComboBox* box)
{
    if (box != userCabBankCombo || userCabSlotSpin == nullptr)
        return;
    const auto id = box->getSelectedId();
    const int maximum = (id == userBank1Id || id == userBank2Id) ? 1024 : id == plenarBankId ? 64 : 0;
    userCabSlotSpin->setRange (1, maximum);
    userCabSlotSpin->interval = 1;
    if (userCabSlotSpin->getValue() > maximum)
        userCabSlotSpin->showValue (0);
}

// ---- Options ----

void HalvexIIIBackupDialog::getOptions (HalvexIIIBackupOptions& o)
{
    o = HalvexIIIBackupOptions();
    const auto ticked = [] (juce::ToggleButton* t) { return t != nullptr && t->getToggleState(); };

    if (ticked (allToggle))
    {
        for (int i = 0; i < 8; ++i)
            o.setBank (i, ticked (bankToggles[i]));
        o.cabBank1 = ticked (cabBank1Toggle);
        o.cabBank2 = ticked (cabBank2Toggle);
        o.cabBankPN = ticked (cabBankPNToggle);
        o.system = ticked (systemToggle);
    }
    else if (ticked (presetToggle))
    {
        o.preset = true;
        o.presetNumber = presetSpin != nullptr ? presetSpin->getValue() : -1;
    }
    else if (ticked (currentToggle))
        o.currentPreset = true;
    else if (ticked (userCabToggle))
    {
        o.userCab = true;
        o.userCabNumber = (userCabBankCombo != nullptr ? userCabBankCombo->getSelectedId() : 0) * 1024
                          + (userCabSlotSpin != nullptr ? userCabSlotSpin->getValue() : 0);
    }
}

bool HalvexIIIBackupDialog::handleOkay()
{
    HalvexIIIBackupOptions o;
    getOptions (o);
    const auto refuse = [] (const juce::String& text) {
        showAlert (AlertBox::warning ("Dexlin", text, true));
        return false;
    };

    const bool allMode = allToggle != nullptr && allToggle->getToggleState();
    bool any = o.cabBank1 || o.cabBank2 || o.cabBankPN || o.system;
    for (int i = 0; i < 8; ++i)
        any = any || o.bank (i);
    if (allMode && ! any)
        return refuse ("Please choose one or more options under \"Back up the Halvex III.\"");

    if (o.preset && presetSpin != nullptr
        && (o.presetNumber < presetSpin->getMinimum() || o.presetNumber > presetSpin->getMaximum()))
    {
        refuse ("Please enter a valid preset number between " + juce::String (presetSpin->getMinimum()) + " and "
                + juce::String (presetSpin->getMaximum()));
        presetSpin->grabEditorFocus();
        return false;
    }

    if (o.userCab && userCabSlotSpin != nullptr)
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

    const auto& fw = getFirmwareReply();
    if (o.system && (fw.major == 0 || (fw.major == 1 && fw.minor < 9)))
        return refuse ("Backup of the System Memory is only available for Halvex III firmware 1.09 and greater.");

    return true;
}
} // namespace dexlin
