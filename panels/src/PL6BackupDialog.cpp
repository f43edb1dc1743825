/*
 * Converts PL6 bank letters and preset locations between text and numeric indices, and provides a
 * dialog for choosing what part of a PL6 to back up. Bank letters A to P, in either case, map to 0
 * to 15. A preset location is a bank letter followed by a digit from 1 to 8, and its index is bank
 * * 8 + number - 1, which runs from 0 to 127. The dialog builds its toggles and entries from the
 * skin's "PL6BackupSkin" section and ties each entry to the choice toggle that enables it. The
 * same parsers both show and read the entries' text. getOptions turns the widget states into a
 * PL6BackupOptions, and handleOkay refuses an OK when nothing is chosen or an entry does not
 * parse.
 */
#include <panels/PL6BackupDialog.h>

#include <algorithm>

namespace dexlin
{
namespace
{
/** 0-15 for A-P or a-p; -1 otherwise. */
int bankOfLetter (juce::juce_wchar c)
{
    // Upper and lower case are treated alike, so "c" and "C" both give bank 2.
    if (c >= 'A' && c <= 'P')
        return (int) (c - 'A');
    if (c >= 'a' && c <= 'p')
        return (int) (c - 'a');
    return -1;
}

// Gives the upper-case letter for a bank index: bank 3 gives "D".
juce::String letter (int bank) { return juce::String::charToString ((juce::juce_wchar) ('A' + bank)); }

} // namespace

// Accepts exactly one letter after surrounding whitespace is trimmed, so " b " gives bank 1. On
// failure, bank is left untouched.
bool parsePL6BankLetter (const juce::String& text, uint16_t& bank)
{
    const auto t = text.trim();
    if (t.length() != 1 || bankOfLetter (t[0]) < 0)
        return false;
    bank = (uint16_t) bankOfLetter (t[0]);
    return true;
}

// After trimming, the text must be exactly two characters: a bank letter, then one digit from 1 to
// 8. "C3" gives 2 * 8 + 3 - 1 = 18, and "P8" gives 127. "A0", "A9" and "A10" are all refused, and
// index then stays untouched.
bool parsePL6PresetLocation (const juce::String& text, uint16_t& index)
{
    const auto t = text.trim();
    if (t.length() != 2)
        return false;
    const auto bank = bankOfLetter (t[0]);
    // Any character yields some int here; a non-digit falls outside 1 to 8 and is refused below.
    const auto number = (int) (t[1] - '0');
    if (bank < 0 || number < 1 || number > 8)
        return false;
    index = (uint16_t) (bank * 8 + number - 1);
    return true;
}

// Inverse of parsePL6PresetLocation. Index 18 gives the letter for 18 / 8 = 2, which is "C", and
// the number 18 % 8 + 1 = 3. So full becomes prefix + "C3" + suffix, bank becomes prefix + "C" +
// suffix, and preset becomes prefix + "3" + suffix. Any index above 127 returns false and leaves
// all three outputs unchanged.
bool formatPL6PresetLocation (uint16_t index, const juce::String& prefix, const juce::String& suffix, juce::String& full,
                              juce::String& bank, juce::String& preset)
{
    if (index > 127)
        return false;
    const auto l = letter (index / 8);
    const auto n = juce::String (index % 8 + 1);
    full = prefix + l + n + suffix;
    bank = prefix + l + suffix;
    preset = prefix + n + suffix;
    return true;
}

std::unique_ptr<PL6BackupChooser> createPL6BackupDialog (SkinManager& skin)
{
    return std::make_unique<PL6BackupDialog> (skin);
}

PL6BackupDialog::PL6BackupDialog (SkinManager& skin) : dxTextEntryBackupPanel ("PL6 Backup Component")
{
    loadSkin (&skin);
}

void PL6BackupDialog::loadSkin (SkinManager* skin)
{
    // Without this skin section the method returns before any widget is created. Every use of a
    // member below is therefore null-checked.
    auto* section = loadSkinSection (skin, "PL6BackupSkin");
    if (section == nullptr)
        return;

    // Widgets are matched by their name attribute, and unknown names are ignored. If a name
    // repeats, the member ends up pointing at the later widget.
    for (auto* node : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = node->getStringAttribute ("name");
        if (name == "backupPL6Toggle")
            unitToggle = addLeadingToggle (*node);
        else if (name == "backupPresetBanksToggle")
            banksToggle = addTickedToggle (*node, false);
        else if (name == "backupSystemToggle")
            systemToggle = addTickedToggle (*node, false);
        else if (name.startsWith ("divider"))
            addDivider (*node);
        else if (name == "backupPresetBankToggle")
            presetBankToggle = addLeadingToggle (*node);
        else if (name == "backupPresetBankSpinControl")
            presetBankSpin = addEntry (skin, *node, "ABCDEFGHIJKLMNOPabcdefghijklmnop");
        else if (name == "backupPresetToggle")
            presetToggle = addLeadingToggle (*node);
        else if (name == "backupPresetSpinControl")
            presetSpin = addEntry (skin, *node, "ABCDEFGHIJKLMNOPabcdefghijklmnop1234567890");
        else if (name == "backupCurrentPresetToggle")
            currentPresetToggle = addLeadingToggle (*node);
    }

    // Shown through the texts of this dialog once it knows which entry is which.
    showOwnText (presetBankSpin);
    showOwnText (presetSpin);

    // After loading nothing is chosen; the whole unit's two options wait, ticked and
    // disabled, until it is.
    juce::Array<juce::Component*> unitControls;
    // Only the toggles the skin actually created are collected, so the unit choice controls just
    // those.
    for (auto* t : { banksToggle, systemToggle })
        if (t != nullptr)
            unitControls.add (t);
    if (unitToggle != nullptr)
        addChoice (unitToggle, unitControls);
    if (presetBankToggle != nullptr)
        addChoice (presetBankToggle, controlsOf (presetBankSpin));
    if (presetToggle != nullptr)
        addChoice (presetToggle, controlsOf (presetSpin));
    if (currentPresetToggle != nullptr)
        addChoice (currentPresetToggle);
}


// The bank entry shows its value as a letter. The preset entry shows a location such as "C3", or
// empty text when the value is negative or above 127. Any other control returns false.
bool PL6BackupDialog::valueToText (TVXSpinControl* control, int value, juce::String& text)
{
    if (control == nullptr)
        return false;
    if (control == presetBankSpin)
    {
        text = letter (value);
        return true;
    }
    if (control == presetSpin)
    {
        juce::String full, bank, preset;
        text = value >= 0 && formatPL6PresetLocation ((uint16_t) value, {}, {}, full, bank, preset) ? full : juce::String();
        return true;
    }
    return false;
}

// Mirrors valueToText. It writes value only when the parse succeeds; null or any other control
// returns false and leaves value untouched.
bool PL6BackupDialog::textToValue (TVXSpinControl* control, const juce::String& text, int& value)
{
    uint16_t v = 0;
    bool ok = false;
    if (control != nullptr && control == presetBankSpin)
        ok = parsePL6BankLetter (text, v);
    else if (control != nullptr && control == presetSpin)
        ok = parsePL6PresetLocation (text, v);
    else
        return false;
    if (ok)
        value = v;
    return ok;
}

// The options are reset first, so every field not set below keeps its PL6BackupOptions default.
// Each index is taken from the entry's text, and only when that text parses and lies within the
// spin control's minimum and maximum. Otherwise the index keeps its default, and handleOkay treats
// -1 as an invalid entry.
void PL6BackupDialog::getOptions (PL6BackupOptions& o)
{
    o = PL6BackupOptions();
    const auto on = [] (juce::Button* t) { return t != nullptr && t->getToggleState(); };
    // This lambda does not check for null; it is called only after its spin control was checked.
    const auto inRange = [] (TVXSpinControl* s, int v) { return v >= s->getMinimum() && v <= s->getMaximum(); };

    if (on (unitToggle))
    {
        o.allPresetBanks = on (banksToggle);
        o.systemSettings = on (systemToggle);
    }
    o.singlePresetBank = on (presetBankToggle);
    // v is shared by both parses. A value is copied out only when its own parse returned true, so
    // a value left over from the bank parse never reaches presetIndex.
    uint16_t v = 0;
    if (o.singlePresetBank && presetBankSpin != nullptr && parsePL6BankLetter (presetBankSpin->getText(), v)
        && inRange (presetBankSpin, v))
        o.presetBankIndex = v;
    o.singlePreset = on (presetToggle);
    if (o.singlePreset && presetSpin != nullptr && parsePL6PresetLocation (presetSpin->getText(), v) && inRange (presetSpin, v))
        o.presetIndex = v;
    o.editBuffer = on (currentPresetToggle);
}

// The checks run in this order: nothing chosen, unit chosen with neither sub-option ticked,
// invalid bank, invalid preset. Only the first check that fails is reported.
bool PL6BackupDialog::handleOkay()
{
    PL6BackupOptions o;
    getOptions (o);
    // The panel opens with no choice made; OK then would start a backup of nothing, and the
    // panel would close without a word.
    const juce::Button* choiceToggles[] = { unitToggle, presetBankToggle, presetToggle, currentPresetToggle };
    // When the skin created no choice toggle at all, anyChoice is false and the empty-choice check
    // is skipped.
    const auto anyChoice = std::any_of (std::begin (choiceToggles), std::end (choiceToggles),
                                        [] (const juce::Button* t) { return t != nullptr; });
    const auto chosen = std::any_of (std::begin (choiceToggles), std::end (choiceToggles),
                                     [] (const juce::Button* t) { return t != nullptr && t->getToggleState(); });
    if (anyChoice && ! chosen)
        return refuse ("Please choose what to back up.");
    if (unitToggle != nullptr && unitToggle->getToggleState() && ! o.allPresetBanks && ! o.systemSettings)
        return refuse ("Please choose one or more options under \"Back up the PL6.\"");
    // For entry errors, the matching editor receives focus so the user can retype. The return
    // value of refuse is not used here.
    if (o.singlePresetBank && o.presetBankIndex == -1)
    {
        refuse ("Please enter a valid preset bank.");
        focusEditor (presetBankSpin);
        return false;
    }
    if (o.singlePreset && o.presetIndex == -1)
    {
        refuse ("Please enter a valid preset number.\nValid values are in the format \"A1\", \"A2\", ..., \"A8\", \"B1\", ..., \"P8\".");
        focusEditor (presetSpin);
        return false;
    }
    return true;
}
} // namespace dexlin
