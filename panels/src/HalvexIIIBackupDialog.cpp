/*
 * Builds the Halvex III backup dialog on the shared choice-skin loader and fits it to the unit
 * from its firmware and status replies. deviceInfoChanged first works out whether banks E to H and
 * the PN cab bank are offered. It then rebuilds the cab bank list and bank labels, resets the
 * ticks when the replies changed, and unticks, or disables, what the unit lacks. getOptions reads
 * the chosen mode into backup options, and handleOkay refuses a system backup on firmware that is
 * too old.
 */
#include <panels/HalvexIIIBackupDialog.h>

#include <devices/DisplayOffsetReply.h>

namespace dexlin
{
namespace
{
// Combo item ids for the user cab banks; comboBoxChanged maps each one to a slot range.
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

HalvexIIIBackupDialog::~HalvexIIIBackupDialog() = default;

void HalvexIIIBackupDialog::loadSkin (SkinManager* skin) { loadChoiceSkin (skin, "HalvexIIIBackupSkin"); }

juce::ToggleButton** HalvexIIIBackupDialog::groupToggleSlot (const juce::String& name)
{
    // A 17-character name is "PresetBank", one letter and "Toggle", so name[10] is the bank
    // letter: "PresetBankCToggle" gives index 2, and letters past H give null.
    if (name.startsWith ("PresetBank") && name.endsWith ("Toggle") && name.length() == 17)
    {
        const auto index = (int) name[10] - 'A';
        return index >= 0 && index < 8 ? &bankToggles[index] : nullptr;
    }
    if (name == "CabBank1Toggle")
        return &cabBank1Toggle;
    if (name == "CabBank2Toggle")
        return &cabBank2Toggle;
    if (name == "CabBankPNToggle")
        return &cabBankPNToggle;
    return nullptr;
}

// Registers this dialog so that a change of bank resizes the slot entry's range.
void HalvexIIIBackupDialog::prepareUserCabBankBox (juce::ComboBox& box) { box.addListener (this); }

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

// ---- What the device lacks ----

std::vector<std::pair<juce::ToggleButton*, bool>> HalvexIIIBackupDialog::lackable() const
{
    // Banks E to H are offered only on a unit reporting 1024 presets; the PN cab bank is offered
    // only while plenarBank is set.
    std::vector<std::pair<juce::ToggleButton*, bool>> l;
    for (int i = 4; i < 8; ++i)
        if (bankToggles[i] != nullptr)
            l.emplace_back (bankToggles[i], isMarkII);
    if (cabBankPNToggle != nullptr)
        l.emplace_back (cabBankPNToggle, plenarBank);
    return l;
}

void HalvexIIIBackupDialog::disableWhatTheDeviceLacks()
{
    // Only disables; deviceInfoChanged enables them again while the whole-unit toggle is ticked.
    for (const auto& [toggle, offered] : lackable())
        if (! offered)
            toggle->setEnabled (false);
}

void HalvexIIIBackupDialog::untickWhatTheDeviceLacks()
{
    for (const auto& [toggle, offered] : lackable())
        if (! offered)
            toggle->setToggleState (false, juce::dontSendNotification);
}

// ---- Device info ----

void HalvexIIIBackupDialog::deviceInfoChanged()
{
    const auto& firmware = getFirmwareReply();
    const auto& status = getStatusReply();
    // Bit 0x40 is cleared before comparing, so 0x51 and 0x11 both read as 17.
    const auto major = firmware.major & ~0x40;
    const bool halvexIII = firmware.modelId == 16;

    isMarkII = halvexIII && status.presetCount == 1024;
    plenarBank = plenarSupported = false;
    // The PN bank needs model 16, major 17 or later and 1024 presets; plenarSupported needs only
    // the first two.
    if (halvexIII && major >= 17)
    {
        plenarSupported = true;
        plenarBank = status.presetCount == 1024;
    }

    // The flags are set first because the combo rebuild reads plenarBank.
    updateCabBankItems();
    updateBankLabels();

    // After any reset, what the unit lacks is unticked again; while the whole-unit toggle is
    // ticked, each lackable toggle is enabled exactly when it is offered.
    if (repliesChanged())
        startAfresh();
    untickWhatTheDeviceLacks();
    if (allToggle != nullptr && allToggle->getToggleState())
        for (const auto& [toggle, offered] : lackable())
            toggle->setEnabled (offered);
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
            t->setButtonText (presetBankLabel (i, 128 * i + offset));

    if (presetSpin != nullptr)
    {
        // A status reply with no preset count falls back to 512; with offset 1 and 1024 presets,
        // the entry spans 1 to 1024.
        const int count = getStatusReply().presetCount != 0 ? getStatusReply().presetCount : 512;
        setEntryRange (*presetSpin, offset, offset + count - 1);
    }
}

void HalvexIIIBackupDialog::updateCabBankItems()
{
    if (userCabBankCombo == nullptr)
        return;
    // The selected position is kept across the rebuild; when it no longer exists, such as position
    // 2 after the PN bank goes away, the first bank is chosen.
    auto index = userCabBankCombo->getSelectedItemIndex();
    userCabBankCombo->clear (juce::dontSendNotification);
    userCabBankCombo->addItem ("USER 1", userBank1Id);
    userCabBankCombo->addItem ("USER 2", userBank2Id);
    if (plenarBank)
        userCabBankCombo->addItem ("USER 3 (PN)", plenarBankId);
    if (index < 0 || index >= userCabBankCombo->getNumItems())
        index = 0;
    // Sent synchronously so that comboBoxChanged resets the slot range before this returns.
    userCabBankCombo->setSelectedId (userCabBankCombo->getItemId (index), juce::sendNotificationSync);
}

void HalvexIIIBackupDialog::comboBoxChanged (juce::ComboBox* box)
{
    if (box != userCabBankCombo || userCabSlotSpin == nullptr)
        return;
    const auto id = box->getSelectedId();
    // USER 1 and USER 2 hold slots 1 to 1024 and the PN bank holds 1 to 64; any other id gives a
    // maximum of 0.
    const int maximum = (id == userBank1Id || id == userBank2Id) ? 1024 : id == plenarBankId ? 64 : 0;
    userCabSlotSpin->setRange (1, maximum);
    userCabSlotSpin->interval = 1;
    // A value past the new maximum, such as 900 after switching to the PN bank, is replaced by
    // showing 0.
    if (userCabSlotSpin->getValue() > maximum)
        userCabSlotSpin->showValue (0);
}

// ---- Options ----

void HalvexIIIBackupDialog::getOptions (HalvexIIIBackupOptions& o)
{
    o = HalvexIIIBackupOptions();
    const auto ticked = [] (juce::ToggleButton* t) { return t != nullptr && t->getToggleState(); };

    // Bank, cab bank and system ticks are read only in the whole-unit mode; the other fields
    // follow the one chosen mode.
    const auto mode = chosenMode();
    if (mode == Mode::all)
    {
        for (int i = 0; i < 8; ++i)
            o.setBank (i, ticked (bankToggles[i]));
        o.cabBank1 = ticked (cabBank1Toggle);
        o.cabBank2 = ticked (cabBank2Toggle);
        o.cabBankPN = ticked (cabBankPNToggle);
        o.system = ticked (systemToggle);
    }
    o.preset = mode == Mode::preset;
    if (o.preset)
        o.presetNumber = chosenPresetNumber();
    o.currentPreset = mode == Mode::current;
    o.userCab = mode == Mode::userCab;
    if (o.userCab)
        o.userCabNumber = chosenUserCabNumber();
}

bool HalvexIIIBackupDialog::handleOkay()
{
    if (! checkAnswered() || ! checkChoice ("Halvex III"))
        return false;
    // Only a version the unit gave tells its firmware: no reply (major 0) is no old firmware.
    const auto& fw = getFirmwareReply();
    // Applies only to a whole-unit backup with system ticked on model 16: major 1 with minor 8 is
    // refused, 1.09 passes, and a major of 0 is refused as well.
    if (chosenMode() == Mode::all && systemToggle != nullptr && systemToggle->getToggleState() && fw.modelId == 16
        && (fw.major == 0 || (fw.major == 1 && fw.minor < 9)))
        return refuse ("Backup of the System Memory is only available for Halvex III firmware 1.09 and greater.");
    return true;
}
} // namespace dexlin
