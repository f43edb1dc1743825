// The PL6 backup dialog: the bank and preset location texts as tables, and the dialog
// from the built-in skin over the main dialog in a real window.
#include <panels/PL6BackupDialog.h>

#include "BackupPanelFixture.h"

using namespace dexlin;
using namespace dexlin::test;

// Each preset text is a bank letter A to P and a preset digit 1 to 8, giving (letter - 'A') * 8 +
// (digit - 1): "B3" is 1 * 8 + 2 = 10. Case is ignored and surrounding spaces are dropped. The
// sentinel 999 must survive a refusal.
TEST (PL6Location, ParsedAndShownForms)
{
    struct Row
    {
        const char* text;
        int index; // -1: refused
    };
    const Row presets[] = { { "b3", 10 }, { "B3", 10 }, { "A1", 0 }, { "P8", 127 }, { "p8", 127 }, { " C2 ", 17 },
                            { "Q1", -1 }, { "A9", -1 }, { "A0", -1 }, { "A12", -1 }, { "1A", -1 }, { "", -1 } };
    for (const auto& r : presets)
    {
        uint16_t index = 999;
        EXPECT_EQ (parsePL6PresetLocation (r.text, index), r.index >= 0) << r.text;
        EXPECT_EQ ((int) index, r.index >= 0 ? r.index : 999) << r.text;
    }
    // A bank alone is one letter A to P, in either case, giving 0 to 15.
    const Row banks[] = { { "p", 15 }, { "A", 0 }, { " d ", 3 }, { "Q", -1 }, { "AB", -1 }, { "1", -1 }, { "", -1 } };
    for (const auto& r : banks)
    {
        uint16_t bank = 999;
        EXPECT_EQ (parsePL6BankLetter (r.text, bank), r.index >= 0) << r.text;
        EXPECT_EQ ((int) bank, r.index >= 0 ? r.index : 999) << r.text;
    }

    struct Shown
    {
        int index;
        const char *full, *bank, *preset;
    };
    // Formatting reverses the parse: index 13 is bank B (13 / 8 = 1), preset 6 (13 % 8 + 1).
    for (const auto& s : { Shown { 0, "A1", "A", "1" }, Shown { 13, "B6", "B", "6" }, Shown { 127, "P8", "P", "8" } })
    {
        juce::String full, bank, preset;
        ASSERT_TRUE (formatPL6PresetLocation ((uint16_t) s.index, {}, {}, full, bank, preset));
        EXPECT_EQ (full + "|" + bank + "|" + preset, juce::String (s.full) + "|" + s.bank + "|" + s.preset);
    }
    juce::String full = "kept", bank, preset;
    // There are 16 banks of 8 presets, so 128 is past the last index, and the output text keeps
    // its old value.
    EXPECT_FALSE (formatPL6PresetLocation (128, {}, {}, full, bank, preset));
    EXPECT_EQ (full, "kept");
}

using PL6Backup = BackupPanelWindow<PL6BackupDialog>;

// Unlike the KT4 panel, no choice is selected after loading. The whole unit's two toggles start
// ticked but disabled.
TEST_F (PL6Backup, NothingChosenAfterLoadingAndChoicesMoveTheEnabledControls)
{
    show();
    EXPECT_EQ (panel->getName(), "PL6 Backup Component");
    for (auto* name : { "backupPL6Toggle", "backupPresetBankToggle", "backupPresetToggle", "backupCurrentPresetToggle" })
        EXPECT_FALSE (panel->getToggle (name)->getToggleState()) << name;
    for (auto* name : { "backupPresetBanksToggle", "backupSystemToggle" })
        EXPECT_TRUE (panel->getToggle (name)->getToggleState() && ! panel->getToggle (name)->isEnabled()) << name;
    auto* bankSpin = panel->getSpin ("backupPresetBankSpinControl");
    auto* presetSpin = panel->getSpin ("backupPresetSpinControl");
    // The bank entry shows its value as a letter and the preset entry as a location, so 13 reads
    // "B6".
    EXPECT_EQ (bankSpin->getText(), "A");
    EXPECT_EQ (presetSpin->getText(), "A1");
    presetSpin->showValue (13);
    EXPECT_EQ (presetSpin->getText(), "B6");

    // OK with nothing chosen says what to do, and the panel stays: a backup of nothing
    // would close it without a word.
    EXPECT_FALSE (pressOkay ("Please choose what to back up."));
    PL6BackupOptions o;
    panel->getOptions (o);
    // With no choice selected, getOptions reports nothing at all.
    EXPECT_FALSE (o.allPresetBanks || o.systemSettings || o.singlePresetBank || o.singlePreset || o.editBuffer);

    // Choosing the whole unit enables its toggles, and their ticks become options.
    mouseClick (*panel->getToggle ("backupPL6Toggle"));
    EXPECT_TRUE (panel->getToggle ("backupSystemToggle")->isEnabled());
    panel->getOptions (o);
    EXPECT_TRUE (o.allPresetBanks && o.systemSettings);
    writeSnapshot (*window, pictureFile ("pl6-backup.png"));

    // A click on the disabled bank entry chooses it and disables everything else.
    mouseClick (bankSpin->getEditorOverlay());
    EXPECT_TRUE (panel->getToggle ("backupPresetBankToggle")->getToggleState());
    EXPECT_FALSE (panel->getToggle ("backupPL6Toggle")->getToggleState());
    EXPECT_FALSE (panel->getToggle ("backupSystemToggle")->isEnabled());
    EXPECT_FALSE (presetSpin->getEditor().isEnabled());
    // A lower-case letter is accepted: "p" is bank 15.
    bankSpin->getEditor().setText ("p", false);
    panel->getOptions (o);
    EXPECT_EQ (o.presetBankIndex, 15);
    EXPECT_FALSE (o.allPresetBanks);
}

// The rows share one panel and run in order, so the options read afterwards come from the last
// accepted row.
TEST_F (PL6Backup, EntriesAndAnEmptyUnitAreRefused)
{
    show();
    const juce::String presetText =
        "Please enter a valid preset number.\nValid values are in the format \"A1\", \"A2\", ..., \"A8\", \"B1\", ..., \"P8\".";
    struct Row
    {
        const char *choice, *spin, *text;
        juce::String refusal;
    };
    // Accepted rows have an empty refusal. A bank letter past P, an empty bank, and a preset digit
    // past 8 are refused.
    const Row rows[] = {
        { "backupPresetBankToggle", "backupPresetBankSpinControl", "Q", "Please enter a valid preset bank." },
        { "backupPresetBankToggle", "backupPresetBankSpinControl", "", "Please enter a valid preset bank." },
        { "backupPresetBankToggle", "backupPresetBankSpinControl", "c", {} },
        { "backupPresetToggle", "backupPresetSpinControl", "A9", presetText },
        { "backupPresetToggle", "backupPresetSpinControl", "b3", {} },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.text);
        mouseClick (*panel->getToggle (r.choice));
        panel->getSpin (r.spin)->getEditor().setText (r.text, false);
        EXPECT_EQ (pressOkay (r.refusal), r.refusal.isEmpty());
    }
    PL6BackupOptions o;
    panel->getOptions (o);
    // "b3", from the last row, is bank B preset 3: 1 * 8 + 2 = 10.
    EXPECT_EQ (o.presetIndex, 10);

    // The whole unit is chosen with both of its toggles cleared, so OK must refuse with the text
    // that names that heading.
    mouseClick (*panel->getToggle ("backupPL6Toggle"));
    panel->getToggle ("backupPresetBanksToggle")->setToggleState (false, juce::dontSendNotification);
    panel->getToggle ("backupSystemToggle")->setToggleState (false, juce::dontSendNotification);
    EXPECT_FALSE (pressOkay ("Please choose one or more options under \"Back up the PL6.\""));
}

TEST_F (PL6Backup, TheDeviceMakesItThroughTheFactoryAndReadsItsChoice)
{
    PL6Device device;
    auto* dialog = dialogMadeBy<PL6BackupDialog> (device, createPL6BackupDialog);
    ASSERT_NE (dialog, nullptr);
    // buttonClicked is called directly on the current-preset toggle, which selects that choice
    // without a mouse.
    dialog->buttonClicked (dialog->getToggle ("backupCurrentPresetToggle"));
    device.beginBackup();
    EXPECT_EQ (device.getBackupSteps(), (std::vector<int> { PL6Device::stepEditBuffer }));
}
