/*
 * Builds the Halvex II and Halvex II XL backup dialogs from one base class that the `xl` flag
 * splits. loadSkin turns the skin section's widgets into fixed slots by name, and four leading
 * toggles in one radio group (whole unit, one preset, edit buffer, one user cab) pick a choice.
 * choose ticks one leading toggle and enables only that choice's controls. deviceInfoChanged fits
 * the offered banks and the preset and user cab ranges to the unit's firmware and status replies.
 * getOptions and handleOkay then turn the ticks and entries into backup options and check them;
 * loadSkin must run first, since the other methods work on the slots it fills and mostly guard
 * against slots left null.
 */
#include <panels/HalvexIIBackupDialog.h>

namespace dexlin
{
namespace
{
// The one radio group the four leading toggles share, so ticking one unticks the others; a group
// of 0 passed to the toggle lambda below means no group.
constexpr int radioGroup = 1;

// Bank letter from a zero-based index: 0 gives "A" and 5 gives "F".
juce::String letter (int index) { return juce::String::charToString ((juce::juce_wchar) ('A' + index)); }

bool ticked (const juce::Button* b) { return b != nullptr && b->getToggleState(); }

void setTick (juce::Button* b, bool on)
{
    if (b != nullptr)
        b->setToggleState (on, juce::dontSendNotification);
}

void enable (juce::Component* c, bool on)
{
    if (c != nullptr)
        setChoiceControlEnabled (*c, on);
}

// True when the firmware is major.minor or later: against 15.4, the versions 15.4 and 16.0 pass
// while 15.3 does not.
bool atLeast (const FirmwareVersionReply& f, int major, int minor)
{
    return f.major > major || (f.major == major && f.minor >= minor);
}
} // namespace

std::unique_ptr<HalvexIIBackupChooser> createHalvexIIBackupDialog (SkinManager& skin, bool xl)
{
    if (xl)
        return std::make_unique<HalvexIIXLBackupDialog> (skin);
    return std::make_unique<HalvexIIBackupDialog> (skin);
}

// xl is set in the initialiser list because loadSkin reads it to pick widget names and ranges.
HalvexIIBackupDialogBase::HalvexIIBackupDialogBase (SkinManager& skin, bool isXL) : xl (isXL)
{
    loadSkin (&skin);
}

HalvexIIBackupDialogBase::~HalvexIIBackupDialogBase()
{
    ownedWidgets.clear();
}

void HalvexIIBackupDialogBase::loadSkin (SkinManager* skin)
{
    auto* section = loadSkinSection (skin, sectionName());
    if (section == nullptr)
        return;

    // Every widget name starts with this prefix, so a skin entry meant for the other model is not
    // picked up.
    const juce::String p = xl ? "backupHalvexIIXL" : "backupHalvexII";
    // A name met twice replaces the widget made for it before.
    const auto toggle = [this] (const juce::XmlElement& node, int group, bool on, bool enabled) {
        auto* t = addToggle (node);
        if (group != 0)
            t->setRadioGroupId (group, juce::dontSendNotification);
        t->setToggleState (on, juce::dontSendNotification);
        t->setEnabled (enabled);
        return t;
    };
    const auto spin = [&] (const juce::XmlElement& node, int minimum, int maximum, int initial) {
        return addFixedRangeEntry (skin, node, this, minimum, maximum, initial, 1);
    };

    // The plain unit has banks A to C and the XL has A to F; the bank loop below matches only that
    // many letters.
    const int banks = xl ? 6 : 3;
    for (auto* node : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = node->getStringAttribute ("name");
        if (name == p + "Toggle")
            replaceWidget (wholeToggle, toggle (*node, radioGroup, true, true));
        else if (auto** button = groupButtonSlot (name, groupButtons))
            replaceWidget (*button, addGroupButton (skin, *node, this));
        else if (name == p + "SystemToggle")
            replaceWidget (systemToggle, toggle (*node, 0, true, true));
        else if (name == p + "SystemDescription")
            addDescription (skin, *node, {});
        else if (! xl && name == p + "UserCabsToggle")
            replaceWidget (allUserCabsToggle, toggle (*node, 0, true, true));
        else if (name.startsWith ("divider"))
            addDivider (*node);
        else if (name == p + "PresetToggle")
            replaceWidget (presetToggle, toggle (*node, radioGroup, false, true));
        else if (name == p + "PresetSpinControl")
            replaceWidget (presetSpin, spin (*node, 0, xl ? 511 : 383, 0)); // range and start are the dialog's own
        else if (name == p + "DisplayOffsetWarning")
        {
            auto* made = addDescription (skin, *node, {});
            made->setVisible (false);
            replaceWidget (offsetWarning, made);
        }
        else if (name == p + "PresetEditBufferToggle")
            replaceWidget (editBufferToggle, toggle (*node, radioGroup, false, true));
        else if (name == p + "PresetEditBufferStripGlobalsToggle")
            replaceWidget (stripGlobalsToggle, toggle (*node, 0, false, false));
        else if (name == p + "UserCabToggle")
            replaceWidget (userCabToggle, toggle (*node, radioGroup, false, true));
        else if (name == p + "UserCabSpinControl")
        {
            // The XL's maximum follows the unit (deviceInfoChanged); the skin's is not read.
            const auto maximum = xl ? 512 : node->getIntAttribute ("maxVal", 100);
            replaceWidget (userCabSpin, spin (*node, node->getIntAttribute ("minVal", 1), maximum,
                                              node->getIntAttribute ("initialValue", 1)));
        }
        else
        {
            // Banks A to D start ticked and enabled. On the XL, banks E and F and cab banks E to H
            // start unticked and disabled until applyBankAvailability finds that the unit offers
            // them.
            for (int i = 0; i < banks; ++i)
                if (name == p + "Bank" + letter (i) + "Toggle")
                    replaceWidget (bankToggles[i], toggle (*node, 0, i < 4, i < 4));
            if (xl)
                for (int i = 0; i < 8; ++i)
                    if (name == p + "CabBank" + letter (i) + "Toggle")
                        replaceWidget (cabBankToggles[i], toggle (*node, 0, i < 4, i < 4));
        }
    }
}

void HalvexIIBackupDialogBase::paint (juce::Graphics& g) { dxBackupPanel::paint (g); }

// ---- Choices ----

juce::Array<juce::Button*> HalvexIIBackupDialogBase::collectGroupToggles() const
{
    juce::Array<juce::Button*> g;
    const auto add = [&g] (juce::Button* b) {
        if (b != nullptr)
            g.add (b);
    };
    // These are the toggles that the group buttons act on and that setGroupEnabled switches; the
    // plain unit has three banks, system and all user cabs.
    if (! xl)
    {
        for (int i = 0; i < 3; ++i)
            add (bankToggles[i]);
        add (systemToggle);
        add (allUserCabsToggle);
        return g;
    }
    // Options the unit does not offer are never ticked by the group buttons.
    add (systemToggle);
    for (int i = 0; i < 4; ++i)
        add (bankToggles[i]);
    for (int i = 0; i < 4; ++i)
        add (cabBankToggles[i]);
    // Banks E and F and cab banks E to H join only while the unit offers them, so they stay
    // disabled when the whole-unit choice enables its group.
    if (banksEFAvailable)
        for (int i = 4; i < 6; ++i)
            add (bankToggles[i]);
    if (cabBanksEHAvailable)
        for (int i = 4; i < 8; ++i)
            add (cabBankToggles[i]);
    return g;
}

void HalvexIIBackupDialogBase::setGroupEnabled (bool enabled)
{
    for (auto* b : groupButtons)
        enable (b, enabled);
    for (auto* b : collectGroupToggles())
        enable (b, enabled);
}

// Ticks exactly the chosen leading toggle without notification, so no click is sent again, and
// enables only that choice's controls: the whole-unit group, the preset entry, the strip-globals
// toggle or the user cab entry.
void HalvexIIBackupDialogBase::choose (Choice choice, bool focus)
{
    setTick (wholeToggle, choice == Choice::wholeUnit);
    setTick (presetToggle, choice == Choice::preset);
    setTick (editBufferToggle, choice == Choice::editBuffer);
    setTick (userCabToggle, choice == Choice::userCab);

    setGroupEnabled (choice == Choice::wholeUnit);
    enable (presetSpin, choice == Choice::preset);
    enable (userCabSpin, choice == Choice::userCab);
    enable (stripGlobalsToggle, choice == Choice::editBuffer);

    // The focus moves only on a user's click and only while the dialog is on screen; startAfresh
    // and entry clicks pass false.
    if (! focus || ! isShowing())
        return;
    // Indexed by the Choice's integer value, so this order must follow the enum's order.
    juce::Component* const focused[] = { wholeToggle, presetSpin, stripGlobalsToggle, userCabSpin };
    focusChoiceControl (focused[(int) choice]);
}

void HalvexIIBackupDialogBase::buttonClicked (juce::Button* button)
{
    if (button != nullptr)
    {
        // Only the four leading toggles change the choice here; every button, these included,
        // still goes on to the base class.
        if (button == wholeToggle)
            choose (Choice::wholeUnit, true);
        else if (button == presetToggle)
            choose (Choice::preset, true);
        else if (button == editBufferToggle)
            choose (Choice::editBuffer, true);
        else if (button == userCabToggle)
            choose (Choice::userCab, true);
    }
    dxBackupPanel::buttonClicked (button);
}

void HalvexIIBackupDialogBase::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return;
    // A change from either entry only picks that entry's choice, without moving the focus, and
    // never reaches the group buttons.
    if (source == presetSpin || source == userCabSpin)
    {
        // Only a click on the disabled entry switches the choice; Return or Escape do not.
        if (static_cast<TVXSpinControl*> (source)->keyCommitFlag == 0)
            choose (source == presetSpin ? Choice::preset : Choice::userCab, false);
        return;
    }
    // Any other source is handled as a group button, applied to the toggles the unit offers now.
    applyGroupButton (source, groupButtons, collectGroupToggles());
}

// ---- Device info ----

void HalvexIIBackupDialogBase::applyBankAvailability (bool banksEF, bool cabBanksEH)
{
    // Read once here: a newly offered toggle is enabled only while the whole-unit choice is
    // ticked.
    const bool whole = ticked (wholeToggle);
    // Unticks a toggle the unit lacks, ticks one the unit offers for the first time, and keeps the
    // user's tick on one already offered. For example, banks E and F go from not offered to
    // offered on firmware 15.4 and so are ticked once.
    const auto apply = [whole] (juce::ToggleButton* t, bool offered, bool wasOffered) {
        if (t == nullptr)
            return;
        if (! offered)
            setTick (t, false);
        else if (! wasOffered)
            setTick (t, true); // newly offered: ticked once
        t->setEnabled (offered && whole);
    };
    for (int i = 4; i < 6; ++i)
        apply (bankToggles[i], banksEF, banksEFAvailable);
    for (int i = 4; i < 8; ++i)
        apply (cabBankToggles[i], cabBanksEH, cabBanksEHAvailable);
    // Stored only after both loops, since apply compares the new flags with these previous ones.
    banksEFAvailable = banksEF;
    cabBanksEHAvailable = cabBanksEH;
}

void HalvexIIBackupDialogBase::startAfresh()
{
    // Banks E and F and cab banks E to H count as not offered: the availability that
    // follows ticks them where the unit has them, as on a new dialog.
    for (int i = 0; i < 6; ++i)
        setTick (bankToggles[i], i < 4);
    for (int i = 0; i < 8; ++i)
        setTick (cabBankToggles[i], i < 4);
    setTick (systemToggle, true);
    setTick (allUserCabsToggle, true);
    setTick (stripGlobalsToggle, false);
    banksEFAvailable = cabBanksEHAvailable = false;
    // Goes back to the whole-unit choice without taking the focus.
    choose (Choice::wholeUnit, false);
}

void HalvexIIBackupDialogBase::deviceInfoChanged()
{
    const auto& firmware = getFirmwareReply();
    // Fresh replies reset every tick before availability is applied, so newly offered banks get
    // ticked again.
    if (repliesChanged())
        startAfresh();
    if (xl)
    {
        // Banks E and F need firmware 15.4 or later; cab banks E to H need major 20 or later.
        applyBankAvailability (atLeast (firmware, 15, 4), firmware.major >= 20);
        if (userCabSpin != nullptr)
            userCabSpin->setMaximum (userCabLimit());
        // The preset range follows the unit's size as well as its display offset: a range
        // set before the unit's firmware was known must not hide presets it has.
        if (presetSpin != nullptr)
            setPresetRange (presetSpin->getMinimum(), presetSpin->getMinimum() + presetCount() - 1);
    }
    // Shown on both models for firmware below 10.9: 10.8 shows the warning and 10.9 hides it.
    if (offsetWarning != nullptr)
        offsetWarning->setVisible (! atLeast (firmware, 10, 9));
}

int HalvexIIBackupDialogBase::userCabLimit() const
{
    // Units before firmware 20 have 512 user cabs and do not count them in their status
    // reply; from 20 on the unit's own count holds.
    return getFirmwareReply().major >= 20 ? (int) getStatusReply().userCabCount : 512;
}

// The number of presets the preset entry must span: 384 on the plain unit, and on the XL 768 from
// firmware 15.4 or 512 before it. With a minimum of 1, deviceInfoChanged sets the range to 1 to
// 768.
int HalvexIIBackupDialogBase::presetCount() const
{
    if (! xl)
        return 384;
    return atLeast (getFirmwareReply(), 15, 4) ? 768 : 512;
}

// Only offsets 0 and 1 are taken. Bank i's label starts at 128 × i + offset, so bank C with offset
// 1 starts at 257; slots for banks the model lacks are null and skipped.
void HalvexIIBackupDialogBase::updateBankLabels (int offset)
{
    if (offset != 0 && offset != 1)
        return;
    for (int i = 0; i < 6; ++i)
        if (auto* t = bankToggles[i])
            t->setButtonText (presetBankLabel (i, 128 * i + offset, 3));
}

// -1 when the skin made no preset entry.
int HalvexIIBackupDialogBase::getPresetValue() const { return presetSpin != nullptr ? presetSpin->getValue() : -1; }

void HalvexIIBackupDialogBase::setPresetRange (int minimum, int maximum)
{
    if (presetSpin != nullptr)
        setEntryRange (*presetSpin, minimum, maximum);
}

// ---- Options ----

void HalvexIIBackupDialogBase::getOptions (HalvexIIBackupOptions& o)
{
    // Starts from default options so that only the chosen choice's fields are set; the leading
    // toggles share one radio group, so the first ticked one in this order decides.
    o = HalvexIIBackupOptions();
    if (ticked (wholeToggle))
    {
        for (int i = 0; i < 6; ++i)
            o.setBank (i, ticked (bankToggles[i]));
        for (int i = 0; i < 8; ++i)
            o.setCabBank (i, ticked (cabBankToggles[i]));
        o.systemSettings = ticked (systemToggle);
        o.allUserCabs = ticked (allUserCabsToggle);
    }
    else if (ticked (presetToggle))
    {
        o.singlePreset = true;
        o.presetNumber = presetSpin != nullptr ? presetSpin->getValue() : -1;
    }
    else if (ticked (editBufferToggle))
    {
        o.editBuffer = true;
        o.stripGlobals = ticked (stripGlobalsToggle);
    }
    else if (ticked (userCabToggle))
    {
        o.singleUserCab = true;
        o.userCabNumber = userCabSpin != nullptr ? userCabSpin->getValue() : -1;
    }
}

bool HalvexIIBackupDialogBase::handleOkay()
{
    // Nothing further is checked when checkAnswered fails.
    if (! checkAnswered())
        return false;
    HalvexIIBackupOptions o;
    getOptions (o);
    bool any = o.systemSettings || o.allUserCabs;
    for (int i = 0; i < 8; ++i)
        any = any || o.bank (i) || o.cabBank (i);
    // A whole-unit backup with every bank, cab bank, system and user cab option unticked is
    // refused.
    if (ticked (wholeToggle) && ! any)
        return refuse ("Please choose one or more options under \"Back up the Halvex II.\"");

    // The preset number must lie in the entry's current range, which deviceInfoChanged keeps to
    // the unit's size on the XL.
    if (o.singlePreset && presetSpin != nullptr
        && (o.presetNumber < presetSpin->getMinimum() || o.presetNumber > presetSpin->getMaximum()))
        return refuseEntry (*presetSpin, "preset");

    // The XL checks against the unit's own user cab count (1 to 512 before firmware 20), and the
    // plain unit against the entry's maximum from the skin. The 0 applies only when there is no
    // entry, and then the check below is skipped.
    const int userCabMaximum = xl ? userCabLimit() : userCabSpin != nullptr ? userCabSpin->getMaximum() : 0;
    if (o.singleUserCab && userCabSpin != nullptr && (o.userCabNumber < 1 || o.userCabNumber > userCabMaximum))
        return refuseEntry (*userCabSpin, "user cab");
    return true;
}
} // namespace dexlin
