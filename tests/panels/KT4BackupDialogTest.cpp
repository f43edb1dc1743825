// The KT4 backup dialog: the preset location texts as tables, and the dialog from the
// built-in skin over the main dialog in a real window: its choices, the options it hands
// to the device and the entries it refuses.
#include <panels/KT4BackupDialog.h>

#include "BackupPanelFixture.h"

using namespace dexlin;
using namespace dexlin::test;

// Each text is tried as a KT4 preset location; index is 999 beforehand, so a refused text must
// leave it untouched. An accepted text gives (bank - 1) * 8 + (preset - 1), so bank 18 preset 7 is
// 17 * 8 + 6 = 142.
TEST (KT4PresetLocation, ParsedForms)
{
    struct Row
    {
        const char* text;
        int index; // -1: refused
    };
    // As the rows show, one digit 1 to 8 is that preset in bank 1 ("8" gives 7), two digits name a
    // bank at its first preset ("64" gives 63 * 8 = 504), and '.', '-' or ':' split bank from
    // preset. Spaces around the text are dropped. Zero, banks over 64, presets over 8, letters,
    // doubled separators, three or more bare digits and an empty text are refused.
    const Row rows[] = {
        { "8", 7 },      { "1", 0 },    { "9", -1 },     { "0", -1 },    { "01", 0 },     { "00", -1 },   { "64", 504 },
        { "65", -1 },    { "4.7", 30 }, { "4-7", 30 },   { "4:7", 30 },  { "9-8", 71 },   { "0-1", -1 },  { "4-9", -1 },
        { "18.7", 142 }, { "64-8", 511 }, { "65-1", -1 }, { "A1", -1 },  { "4..7", -1 },  { " 4-7 ", 30 }, { "", -1 },
        { "447", -1 },   { "12345", -1 },
    };
    for (const auto& r : rows)
    {
        uint16_t index = 999;
        EXPECT_EQ (parseKT4PresetLocation (r.text, index), r.index >= 0) << r.text;
        EXPECT_EQ ((int) index, r.index >= 0 ? r.index : 999) << r.text;
    }
}

// Formatting must give the bank-preset text plus each half alone, and parsing the full text back
// must give the same index.
TEST (KT4PresetLocation, ShownForms)
{
    struct Row
    {
        int index;
        const char *full, *bank, *preset;
    };
    const Row rows[] = { { 0, "1-1", "1", "1" }, { 30, "4-7", "4", "7" }, { 71, "9-8", "9", "8" }, { 511, "64-8", "64", "8" } };
    for (const auto& r : rows)
    {
        juce::String full, bank, preset;
        ASSERT_TRUE (formatKT4PresetLocation ((uint16_t) r.index, {}, {}, full, bank, preset));
        EXPECT_EQ (full, r.full);
        EXPECT_EQ (bank, r.bank);
        EXPECT_EQ (preset, r.preset);
        uint16_t back = 0;
        ASSERT_TRUE (parseKT4PresetLocation (full, back));
        EXPECT_EQ ((int) back, r.index);
    }
    // Index 8 is bank 2 preset 1; "[" and "]" wrap each of the three texts separately.
    juce::String full = "kept", bank, preset;
    EXPECT_TRUE (formatKT4PresetLocation (8, "[", "]", full, bank, preset));
    EXPECT_EQ (full + bank + preset, "[2-1][2][1]");
    full = "kept";
    // The indexes run 0 to 511, so 512 is refused and the output text is not touched.
    EXPECT_FALSE (formatKT4PresetLocation (512, {}, {}, full, bank, preset));
    EXPECT_EQ (full, "kept");
}

using KT4Backup = BackupPanelWindow<KT4BackupDialog>;

// One panel is driven through several choices in turn, so each step relies on the state the step
// before it left behind.
TEST_F (KT4Backup, LoadsWithTheWholeUnitChosenAndChoicesMoveTheEnabledControls)
{
    show();
    EXPECT_EQ (panel->getName(), "KT4 Backup Component");
    EXPECT_TRUE (panel->getToggle ("backupKT4Toggle")->getToggleState());
    // The three group toggles belong to the whole-unit choice. The four set toggles cover banks
    // 1-16, 17-32, 33-48 and 49-64.
    ASSERT_EQ (panel->getGroupToggles().size(), 3);
    ASSERT_EQ (panel->getSetToggles().size(), 4);
    for (auto* t : panel->getGroupToggles())
        EXPECT_TRUE (t->getToggleState() && t->isEnabled());
    for (auto* t : panel->getSetToggles())
        EXPECT_TRUE (t->getToggleState() && ! t->isEnabled());
    // The sets' group buttons start disabled because their choice is not the one selected.
    EXPECT_FALSE (panel->findWidget ("selectAllButton2KT4")->isEnabled());
    // The painted buttons of the disabled group look disabled too; the enabled group's do not.
    for (auto* name : { "selectAllButton2KT4", "deselectAllButton2KT4", "invertSelectionButton2KT4" })
        EXPECT_LT (panel->findWidget (name)->getAlpha(), 0.5f) << name;
    EXPECT_EQ (panel->findWidget ("selectAllButtonKT4")->getAlpha(), 1.0f);
    // The preset entry starts at index 0, shown as "1-1".
    EXPECT_EQ (panel->getSpin ("backupPresetSpinControl")->getText(), "1-1");
    // A group toggle of width 0 is as wide as its text.
    EXPECT_GT (panel->getToggle ("backupUserCabBanksToggle")->getWidth(), 100);
    EXPECT_LT (panel->getToggle ("backupUserCabBanksToggle")->getWidth(), 300);
    writeSnapshot (*window, pictureFile ("kt4-backup.png"));

    // With the default choice, all three group toggles are ticked, so the three whole-unit options
    // are on and no option of any other choice is.
    KT4BackupOptions o;
    panel->getOptions (o);
    EXPECT_TRUE (o.allPresetBanks && o.allUserCabBanks && o.systemSettings);
    EXPECT_FALSE (o.bankSet1 || o.singlePreset || o.editBuffer);
    EXPECT_TRUE (pressOkay ({}));

    // A click on the disabled user cab entry chooses it and disables both groups.
    auto* userCab = panel->getSpin ("backupUserCabSpinControl");
    // The click goes to the overlay over the entry, because the entry's editor is disabled until
    // its choice is selected.
    mouseClick (userCab->getEditorOverlay());
    EXPECT_TRUE (panel->getToggle ("backupUserCabToggle")->getToggleState());
    EXPECT_FALSE (panel->getToggle ("backupKT4Toggle")->getToggleState());
    EXPECT_TRUE (userCab->getEditor().isEnabled());
    for (auto* t : panel->getGroupToggles())
        EXPECT_FALSE (t->isEnabled());
    // The entry is one-based and the slot is zero-based: typing 512 gives slot 511.
    userCab->getEditor().setText ("512", false);
    panel->getOptions (o);
    EXPECT_TRUE (o.singleUserCab);
    EXPECT_EQ (o.userCabSlot, 511);
    EXPECT_FALSE (o.allPresetBanks);

    // The sets: Invert with 1-16 and 49-64 ticked leaves 17-32 and 33-48.
    mouseClick (*panel->getToggle ("backupSetsOfPresetBanksToggle"));
    EXPECT_FALSE (userCab->getEditor().isEnabled());
    for (auto* t : panel->getSetToggles())
        EXPECT_TRUE (t->isEnabled());
    // Starting from all four sets ticked, sets 2 and 3 are unticked, leaving 1 and 4. Invert then
    // ticks 2 and 3 and clears 1 and 4.
    panel->getSetToggles()[1]->setToggleState (false, juce::dontSendNotification);
    panel->getSetToggles()[2]->setToggleState (false, juce::dontSendNotification);
    mouseClick (*panel->findWidget ("invertSelectionButton2KT4"));
    panel->getOptions (o);
    EXPECT_FALSE (o.bankSet1);
    EXPECT_TRUE (o.bankSet2 && o.bankSet3);
    EXPECT_FALSE (o.bankSet4);
    // The group's buttons change only their group and do not choose it.
    panel->changeListenerCallback (dynamic_cast<juce::ChangeBroadcaster*> (panel->findWidget ("deselectAllButtonKT4")));
    EXPECT_FALSE (panel->getGroupToggles()[0]->getToggleState());
    EXPECT_TRUE (panel->getToggle ("backupSetsOfPresetBanksToggle")->getToggleState());

    // Only the selected choice's options are reported, so the sets ticked earlier and the user cab
    // slot drop out.
    mouseClick (*panel->getToggle ("backupCurrentPresetToggle"));
    panel->getOptions (o);
    EXPECT_TRUE (o.editBuffer);
    EXPECT_FALSE (o.bankSet2 || o.singleUserCab);
    EXPECT_TRUE (pressOkay ({}));
}

// The rows run in order on one panel. Each row first clicks its choice, then types into that
// choice's entry.
TEST_F (KT4Backup, EntriesAndEmptyGroupsAreRefused)
{
    show();
    struct Row
    {
        const char* what;
        const char* choice; // the toggle clicked
        const char* spin;   // the entry typed into, or null
        const char* text;
        // An empty refusal means OK must accept; otherwise OK must show exactly this warning.
        juce::String refusal;
        std::function<bool (const KT4BackupOptions&)> check;
    };
    // Preset banks run 1 to 64 and user cab banks 1 to 4, and the entries hand on zero-based
    // indexes. A trailing space is accepted, so "64 " gives 63.
    const Row rows[] = {
        { "bank 65", "backupPresetBankToggle", "backupPresetBankSpinControl", "65", "Please enter a valid preset bank number.", nullptr },
        { "empty bank", "backupPresetBankToggle", "backupPresetBankSpinControl", "", "Please enter a valid preset bank number.", nullptr },
        { "bank 64", "backupPresetBankToggle", "backupPresetBankSpinControl", "64 ", {},
          [] (auto& o) { return o.singlePresetBank && o.presetBankIndex == 63; } },
        { "cab bank 5", "backupUserCabBankToggle", "backupUserCabBankSpinControl", "5", "Please enter a valid user cab bank number.", nullptr },
        { "cab bank 4", "backupUserCabBankToggle", "backupUserCabBankSpinControl", "4", {},
          [] (auto& o) { return o.userCabBankIndex == 3; } },
        { "preset 00", "backupPresetToggle", "backupPresetSpinControl", "00", KT4BackupDialog::howToEnterPresetText, nullptr },
        { "preset 18.7", "backupPresetToggle", "backupPresetSpinControl", "18.7", {}, [] (auto& o) { return o.presetIndex == 142; } },
        { "user cab 0", "backupUserCabToggle", "backupUserCabSpinControl", "0", "Please enter a valid user cab number.", nullptr },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        mouseClick (*panel->getToggle (r.choice));
        panel->getSpin (r.spin)->getEditor().setText (r.text, false);
        EXPECT_EQ (pressOkay (r.refusal), r.refusal.isEmpty());
        if (r.refusal.isNotEmpty())
        {
            // After a refusal, the keyboard focus goes back to the entry that was refused.
            EXPECT_TRUE (panel->getSpin (r.spin)->getEditor().hasKeyboardFocus (false));
        }
        KT4BackupOptions o;
        panel->getOptions (o);
        if (r.check)
        {
            EXPECT_TRUE (r.check (o));
        }
    }

    // The whole-unit choice is reselected with all its group toggles unticked, so OK has nothing
    // to back up under it.
    mouseClick (*panel->getToggle ("backupKT4Toggle"));
    for (auto* t : panel->getGroupToggles())
        t->setToggleState (false, juce::dontSendNotification);
    EXPECT_FALSE (pressOkay ("Please choose one or more options under \"Back up the KT4.\""));
    mouseClick (*panel->getToggle ("backupSetsOfPresetBanksToggle"));
    // Deselect All of the sets empties that choice as well; its refusal names its own heading.
    mouseClick (*panel->findWidget ("deselectAllButton2KT4"));
    EXPECT_FALSE (pressOkay ("Please choose one or more options under \"Back up sets of preset banks.\""));
    EXPECT_TRUE (panel->handleCancel());
}

TEST_F (KT4Backup, TheDeviceMakesItThroughTheFactoryAndReadsItsChoice)
{
    KT4Device device;
    auto* dialog = dialogMadeBy<KT4BackupDialog> (device, createKT4BackupDialog);
    ASSERT_NE (dialog, nullptr);
    // A dialog made by the factory keeps its default whole-unit choice, which becomes three steps
    // in this order.
    device.beginBackup();
    EXPECT_EQ (device.getBackupSteps(), (std::vector<int> { KT4Device::stepSystem, KT4Device::stepAllUserCabBanks,
                                                            KT4Device::stepAllPresetBanks }));
}
