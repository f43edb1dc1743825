/*
 * Builds the KT4 backup dialog from up to eight radio-grouped choices (whole unit, sets of preset
 * banks, one preset bank, one user cab bank, one preset, one user cab, current preset, current
 * user cab), each registered with its controls through addChoice. The whole-unit and sets choices
 * carry ticked toggles worked by select, deselect and invert buttons, and the others carry number
 * entries. The preset entry shows and reads its own text as a bank-preset location through
 * formatKT4PresetLocation and parseKT4PresetLocation. getOptions reads each entry's text rather
 * than its value, and handleOkay then refuses empty selections and unusable numbers.
 */
#include <panels/KT4BackupDialog.h>

namespace dexlin
{
namespace
{
// 64 banks of 8 presets give indices 0 to 511.
constexpr int lastPresetIndex = 511;

bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

/** The editor's text as the options read it: trailing blanks removed, leading blanks
    skipped, digits up to the first other character; an empty text reads 0. */
int leadingNumber (const juce::String& text)
{
    int n = 0;
    auto t = text.trimEnd().trimStart();
    for (auto c : t)
    {
        if (! isDigit (c))
            break;
        n = n * 10 + (int) (c - '0');
        // Reading stops once the number passes 100000, so a long run of digits cannot overflow; "
        // 12a" reads 12 and "a12" reads 0.
        if (n > 100000)
            break;
    }
    return n;
}

} // namespace

const char* const KT4BackupDialog::howToEnterPresetText =
    "Please enter a valid preset number.\n\nHow to enter a Bank and Preset Number:\n\n1. Entering a single digit between 1 and 8 "
    "will jump to that preset within bank 1.\n\n2. Entering a two digit number between 01 and 64 will jump to preset 1 in the "
    "typed bank.\n\n3. Entering a single digit, punctuation, single digit will jump to the given bank and preset. Example: Type "
    "\"4.7\" and hit enter.The preset will change to bank 4 preset 7.\n\n4. Entering two digits, punctuation, single digit will "
    "jump to the given bank and preset. Example : Type \"18.7\" and hit enter.The preset will change to bank 18 preset 7.\n\n5. "
    "Valid punctuation characters : -*+/ , .; :";

// Writes `index` as a bank and a preset counted from 1: index 29 gives bank 4, preset 6 and the
// full text "4-6". Each of the three texts gets the prefix and suffix, and indices past 511 return
// false with the outputs untouched.
bool formatKT4PresetLocation (uint16_t index, const juce::String& prefix, const juce::String& suffix, juce::String& full,
                              juce::String& bank, juce::String& preset)
{
    if (index > lastPresetIndex)
        return false;
    const auto b = index / 8 + 1, p = index % 8 + 1;
    full = prefix + juce::String (b) + "-" + juce::String (p) + suffix;
    bank = prefix + juce::String (b) + suffix;
    preset = prefix + juce::String (p) + suffix;
    return true;
}

// Accepts, after trimming, the four shapes the help text describes. "5" is bank 1 preset 5 (index
// 4), "12" is bank 12 preset 1 (index 88), "4.7" is index 30 and "18.7" is index 142. Any single
// non-digit serves as the separator here; the entry's allowed characters limit which ones can be
// typed.
bool parseKT4PresetLocation (const juce::String& text, uint16_t& index)
{
    const auto t = text.trim();
    const auto n = t.length();
    const auto digit = [&t] (int i) { return (int) (t[i] - '0'); };
    const auto inRange = [] (int v, int lo, int hi) { return v >= lo && v <= hi; };

    int bank = 0, preset = 0;
    if (n == 1 && isDigit (t[0]))
    {
        bank = 1;
        preset = digit (0);
    }
    else if (n == 2 && isDigit (t[0]) && isDigit (t[1]))
    {
        bank = digit (0) * 10 + digit (1);
        preset = 1;
    }
    else if (n == 3 && isDigit (t[0]) && ! isDigit (t[1]) && isDigit (t[2]))
    {
        bank = digit (0);
        preset = digit (2);
    }
    else if (n == 4 && isDigit (t[0]) && isDigit (t[1]) && ! isDigit (t[2]) && isDigit (t[3]))
    {
        bank = digit (0) * 10 + digit (1);
        preset = digit (3);
    }
    else
        return false;

    // A bank of 0 or above 64, or a preset of 0 or 9, is refused, so "65" and "3.9" fail here and
    // leave index unchanged.
    if (! inRange (bank, 1, 64) || ! inRange (preset, 1, 8))
        return false;
    index = (uint16_t) ((bank - 1) * 8 + (preset - 1));
    return true;
}

std::unique_ptr<KT4BackupChooser> createKT4BackupDialog (SkinManager& skin)
{
    return std::make_unique<KT4BackupDialog> (skin);
}

KT4BackupDialog::KT4BackupDialog (SkinManager& skin) : dxTextEntryBackupPanel ("KT4 Backup Component")
{
    loadSkin (&skin);
}

void KT4BackupDialog::loadSkin (SkinManager* skin)
{
    auto* section = loadSkinSection (skin, "KT4BackupSkin");
    if (section == nullptr)
        return;

    for (auto* node : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = node->getStringAttribute ("name");
        if (name == "backupKT4Toggle")
            unitToggle = addLeadingToggle (*node);
        else if (name == "selectAllButtonKT4")
            groupButtons[0] = addGroupButton (skin, *node, this);
        else if (name == "deselectAllButtonKT4")
            groupButtons[1] = addGroupButton (skin, *node, this);
        else if (name == "invertSelectionButtonKT4")
            groupButtons[2] = addGroupButton (skin, *node, this);
        else if (name == "backupPresetBanksToggle" || name == "backupUserCabBanksToggle" || name == "backupSystemToggle")
            groupToggles.add (addTickedToggle (*node));
        else if (name == "backupTimeWarning")
            addDescription (skin, *node, {});
        else if (name.startsWith ("divider"))
            addDivider (*node);
        else if (name == "backupSetsOfPresetBanksToggle")
            setsToggle = addLeadingToggle (*node);
        else if (name == "selectAllButton2KT4")
            setButtons[0] = addGroupButton (skin, *node, this);
        else if (name == "deselectAllButton2KT4")
            setButtons[1] = addGroupButton (skin, *node, this);
        else if (name == "invertSelectionButton2KT4")
            setButtons[2] = addGroupButton (skin, *node, this);
        else if (name.startsWith ("backupPresetBanks") && name.endsWith ("Toggle") && name.length() == 24)
            setToggles.add (addTickedToggle (*node));
        else if (name == "backupPresetBankToggle")
            presetBankToggle = addLeadingToggle (*node);
        else if (name == "backupPresetBankSpinControl")
            presetBankSpin = addEntry (skin, *node, "1234567890");
        else if (name == "backupUserCabBankToggle")
            userCabBankToggle = addLeadingToggle (*node);
        else if (name == "backupUserCabBankSpinControl")
            userCabBankSpin = addEntry (skin, *node, "1234567890");
        else if (name == "backupPresetToggle")
            presetToggle = addLeadingToggle (*node);
        else if (name == "backupPresetSpinControl")
        {
            // The preset entry takes separators as well as digits so that locations such as "4.7"
            // can be typed, and its text goes through valueToText and textToValue below.
            presetSpin = addEntry (skin, *node, "1234567890-*+/,.;:");
            showOwnText (presetSpin);
        }
        else if (name == "backupUserCabToggle")
            userCabToggle = addLeadingToggle (*node);
        else if (name == "backupUserCabSpinControl")
            userCabSpin = addEntry (skin, *node, "1234567890");
        else if (name == "backupCurrentPresetToggle")
            currentPresetToggle = addLeadingToggle (*node);
        else if (name == "backupCurrentUserCabToggle")
            currentUserCabToggle = addLeadingToggle (*node);
    }

    // A choice's controls: its toggles, then its three group buttons.
    const auto controls = [] (const juce::Array<juce::Button*>& toggles, TVXPaintedButton* const (&buttons)[3]) {
        juce::Array<juce::Component*> c;
        for (auto* t : toggles)
            c.add (t);
        for (auto* b : buttons)
            c.add (b);
        return c;
    };

    // The index addChoice gives the whole-unit choice, selected at the end so that this choice
    // starts chosen; without that toggle, both groups are only disabled.
    int unitChoice = -1;
    if (unitToggle != nullptr)
        unitChoice = addChoice (unitToggle, controls (groupToggles, groupButtons));
    if (setsToggle != nullptr)
        addChoice (setsToggle, controls (setToggles, setButtons));
    if (presetBankToggle != nullptr)
        addChoice (presetBankToggle, controlsOf (presetBankSpin));
    if (userCabBankToggle != nullptr)
        addChoice (userCabBankToggle, controlsOf (userCabBankSpin));
    if (presetToggle != nullptr)
        addChoice (presetToggle, controlsOf (presetSpin));
    if (userCabToggle != nullptr)
        addChoice (userCabToggle, controlsOf (userCabSpin));
    if (currentPresetToggle != nullptr)
        addChoice (currentPresetToggle);
    if (currentUserCabToggle != nullptr)
        addChoice (currentUserCabToggle);
    if (unitChoice >= 0)
        selectChoice (unitChoice);
    else
        enableGroups (false, false);
}


void KT4BackupDialog::enableGroups (bool group, bool sets)
{
    for (auto* t : groupToggles)
        t->setEnabled (group);
    for (auto* b : groupButtons)
        if (b != nullptr)
            b->setEnabled (group);
    for (auto* t : setToggles)
        t->setEnabled (sets);
    for (auto* b : setButtons)
        if (b != nullptr)
            b->setEnabled (sets);
}

void KT4BackupDialog::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return;
    // The base handles entry clicks first; the source is then tried as one of the whole-unit
    // buttons and, only if it is not one, as one of the sets buttons.
    dxTextEntryBackupPanel::changeListenerCallback (source);
    if (! applyGroupButton (source, groupButtons, groupToggles))
        applyGroupButton (source, setButtons, setToggles);
}

// Handles only the preset entry: a value of 29 shows "4-6", and a negative or past-511 value shows
// empty text. Any other control returns false and leaves text alone.
bool KT4BackupDialog::valueToText (TVXSpinControl* control, int value, juce::String& text)
{
    if (control == nullptr || control != presetSpin)
        return false;
    juce::String full, bank, preset;
    text = value >= 0 && formatKT4PresetLocation ((uint16_t) value, {}, {}, full, bank, preset) ? full : juce::String();
    return true;
}

// Handles only the preset entry; text that parseKT4PresetLocation refuses returns false and leaves
// value unchanged.
bool KT4BackupDialog::textToValue (TVXSpinControl* control, const juce::String& text, int& value)
{
    if (control == nullptr || control != presetSpin)
        return false;
    uint16_t index = 0;
    if (! parseKT4PresetLocation (text, index))
        return false;
    value = index;
    return true;
}

void KT4BackupDialog::getOptions (KT4BackupOptions& o)
{
    o = KT4BackupOptions();
    const auto on = [] (juce::Button* t) { return t != nullptr && t->getToggleState(); };
    const auto toggleAt = [] (const juce::Array<juce::Button*>& a, int i) { return i < a.size() ? a[i] : nullptr; };
    // Entries are read from their text, not their value: "12" in an entry ranging 1 to 64 stores
    // 11, while "0", "99" or an empty text store nothing, so the field keeps the value the fresh
    // options gave it.
    const auto number = [] (TVXSpinControl* spin, int& out) {
        if (spin == nullptr)
            return;
        const auto n = leadingNumber (spin->getText());
        if (n >= spin->getMinimum() && n <= spin->getMaximum())
            out = n - 1;
    };

    if (on (unitToggle))
    {
        o.allPresetBanks = on (toggleAt (groupToggles, 0));
        o.allUserCabBanks = on (toggleAt (groupToggles, 1));
        o.systemSettings = on (toggleAt (groupToggles, 2));
    }
    if (on (setsToggle))
    {
        o.bankSet1 = on (toggleAt (setToggles, 0));
        o.bankSet2 = on (toggleAt (setToggles, 1));
        o.bankSet3 = on (toggleAt (setToggles, 2));
        o.bankSet4 = on (toggleAt (setToggles, 3));
    }
    o.singlePresetBank = on (presetBankToggle);
    if (o.singlePresetBank)
        number (presetBankSpin, o.presetBankIndex);
    o.singleUserCabBank = on (userCabBankToggle);
    if (o.singleUserCabBank)
        number (userCabBankSpin, o.userCabBankIndex);
    o.singlePreset = on (presetToggle);
    // The preset is parsed from its location text, so "4.7" stores 30; text that cannot be parsed
    // leaves presetIndex as the fresh options set it.
    if (o.singlePreset && presetSpin != nullptr)
    {
        uint16_t index = 0;
        if (parseKT4PresetLocation (presetSpin->getText(), index))
            o.presetIndex = index;
    }
    o.singleUserCab = on (userCabToggle);
    if (o.singleUserCab)
        number (userCabSpin, o.userCabSlot);
    // The current-preset choice is sent as an edit buffer backup.
    o.editBuffer = on (currentPresetToggle);
    o.currentUserCab = on (currentUserCabToggle);
}

bool KT4BackupDialog::handleOkay()
{
    KT4BackupOptions o;
    getOptions (o);

    // Each of the two group choices needs at least one of its toggles ticked.
    if (unitToggle != nullptr && unitToggle->getToggleState() && ! o.allPresetBanks && ! o.allUserCabBanks && ! o.systemSettings)
        return refuse ("Please choose one or more options under \"Back up the KT4.\""), false;
    if (setsToggle != nullptr && setsToggle->getToggleState() && ! o.bankSet1 && ! o.bankSet2 && ! o.bankSet3 && ! o.bankSet4)
        return refuse ("Please choose one or more options under \"Back up sets of preset banks.\""), false;

    // An entry whose choice is made but whose text gave no index still holds -1; the first such
    // entry in this order gets its message and the focus.
    const std::tuple<bool, TVXSpinControl*, const char*> entries[] = {
        { o.singlePresetBank && o.presetBankIndex == -1, presetBankSpin, "Please enter a valid preset bank number." },
        { o.singleUserCabBank && o.userCabBankIndex == -1, userCabBankSpin, "Please enter a valid user cab bank number." },
        { o.singlePreset && o.presetIndex == -1, presetSpin, howToEnterPresetText },
        { o.singleUserCab && o.userCabSlot == -1, userCabSpin, "Please enter a valid user cab number." },
    };
    for (const auto& [invalid, spin, text] : entries)
        if (invalid)
        {
            refuse (text);
            focusEditor (spin);
            return false;
        }
    return true;
}
} // namespace dexlin
