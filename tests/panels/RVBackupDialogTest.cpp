// The RV2 and RV7 backup dialogs from the built-in skin, over the main dialog in a real
// window: the choices and how they are reached, the options they hand to the device, the
// choices they refuse with their texts, and the RV7's labels after the device's numbering.
#include <panels/RVBackupDialog.h>

#include "BackupPanelFixture.h"

#include <limits>

using namespace dexlin;
using namespace dexlin::test;

namespace
{
// Fixture for both backup dialogs; no dialog exists until a test calls show, so every check on
// panel comes after a show.
class RVBackup : public BackupPanelWindow<RVBackupDialog>
{
protected:
    // Each test picks the twin it shows.
    std::unique_ptr<RVBackupDialog> makePanel() override { return nullptr; }

    // Puts a freshly built RV2 or RV7 dialog from the shipped skin on screen, so each call starts
    // from a new dialog's defaults rather than from the previous test step.
    void show (bool rv7)
    {
        // The old dialog is taken off the main dialog before the reassignment below destroys it,
        // so the window never keeps a pointer to a deleted panel; on the first call there is
        // nothing to take off.
        if (window != nullptr && panel != nullptr)
            window->getDialog()->showBackupPanel (nullptr);
        if (rv7)
            panel = std::make_unique<RV7BackupDialog> (*shipped);
        else
            panel = std::make_unique<RV2BackupDialog> (*shipped);
        window->getDialog()->showBackupPanel (panel.get());
        // Runs the messages posted while the panel was shown, so the checks that follow see its
        // settled state.
        handlePosted();
    }

    /** OK answers `accepted`, showing `refusal` (when not empty) in a warning box. */
    void expectOkay (bool accepted, const juce::String& refusal) { EXPECT_EQ (pressOkay (refusal), accepted); }
};
} // namespace

TEST_F (RVBackup, BuiltFromEachTwinsSectionWithEverythingTicked)
{
    // show builds a new dialog on each pass, so the RV7 pass checks fresh defaults, not what the
    // RV2 pass left behind.
    for (const bool rv7 : { false, true })
    {
        SCOPED_TRACE (rv7 ? "RV7" : "RV2");
        show (rv7);
        // Only the headline and system labels differ between the twins; with numbering from 0,
        // bank A reads 000-127 in both.
        EXPECT_EQ (toggle ("BackUpAllToggle")->getButtonText(), rv7 ? "Back up the RV7" : "Back up the RV2");
        EXPECT_EQ (toggle ("SystemToggle")->getButtonText(), rv7 ? "System + Global Blocks + FC" : "System + FC");
        EXPECT_EQ (panel->getBankToggle (0)->getButtonText(), "Preset Bank A (000-127)");
        EXPECT_TRUE (toggle ("BackUpAllToggle")->getToggleState());
        // Back up all starts with all four banks both ticked and enabled, while the single preset
        // and single cab inputs stay disabled.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE (panel->getBankToggle (i)->getToggleState() && panel->getBankToggle (i)->isEnabled()) << i;
        EXPECT_FALSE (panel->getPresetEntry()->getEditor().isEnabled());
        EXPECT_FALSE (panel->getUserCabSlotEntry()->getEditor().isEnabled());
        EXPECT_FALSE (panel->getUserCabBankBox()->isEnabled());
        // The cab bank box starts on item id 2, whose text is USER.
        EXPECT_EQ (panel->getUserCabBankBox()->getSelectedId(), 2);
        EXPECT_EQ (panel->getUserCabBankBox()->getText(), "USER");
        // Numbering from 0 gives 0-511, four banks of 128 presets.
        EXPECT_EQ (panel->getPresetEntry()->getMinimum(), 0);
        EXPECT_EQ (panel->getPresetEntry()->getMaximum(), 511);
        EXPECT_EQ (panel->getUserCabSlotEntry()->getValue(), 1);
        EXPECT_EQ (panel->getDividers().size(), 3u);

        // While the whole-device group is chosen, the preset and cab numbers are reported as -1.
        const auto o = options();
        EXPECT_TRUE (o.bankA && o.bankB && o.bankC && o.bankD && o.userCabBank && o.systemSettings);
        EXPECT_FALSE (o.singlePreset || o.editBuffer || o.singleUserCab);
        EXPECT_EQ (o.presetNumber, -1);
        EXPECT_EQ (o.userCabNumber, -1);
        // OK is accepted with no warning text.
        expectOkay (true, {});
    }
    // The snapshot shows the RV7, the last dialog shown by the loop.
    writeSnapshot (*window, pictureFile ("rv7-backup.png"));
}

TEST_F (RVBackup, ChoicesAreReachedByTheirControlsAndGiveTheirOptions)
{
    show (false);

    // Invert with only A and C ticked leaves B, D, the cab bank and the system.
    panel->changeListenerCallback (panel->getGroupButton (1));
    // Set without notification, so no listener reacts before the invert is clicked.
    panel->getBankToggle (0)->setToggleState (true, juce::dontSendNotification);
    panel->getBankToggle (2)->setToggleState (true, juce::dontSendNotification);
    // Group button 2 is the invert; it is clicked for real, and its result is read only after
    // handlePosted runs the posted messages.
    clickComponent (*panel->getGroupButton (2));
    handlePosted();
    auto o = options();
    EXPECT_FALSE (o.bankA || o.bankC);
    EXPECT_TRUE (o.bankB && o.bankD && o.userCabBank && o.systemSettings);
    EXPECT_TRUE (toggle ("BackUpAllToggle")->getToggleState());

    // A click on the disabled preset entry chooses one preset; the group keeps its ticks.
    mouseClick (panel->getPresetEntry()->getEditor());
    // Choosing one preset turns off the other three choices, including Back up all.
    EXPECT_TRUE (toggle ("PresetToggle")->getToggleState());
    EXPECT_FALSE (toggle ("BackUpAllToggle")->getToggleState() || toggle ("PresetCurrentToggle")->getToggleState()
                  || toggle ("UserCabToggle")->getToggleState());
    EXPECT_TRUE (panel->getPresetEntry()->getEditor().isEnabled());
    // The bank toggles are disabled but keep their ticks, yet options() reports bankB as false
    // while one preset is chosen.
    EXPECT_FALSE (panel->getBankToggle (1)->isEnabled());
    EXPECT_TRUE (panel->getBankToggle (1)->getToggleState());
    // With numbering from 0, showing 300 gives presetNumber 300 unchanged.
    panel->getPresetEntry()->showValue (300);
    o = options();
    EXPECT_TRUE (o.singlePreset);
    EXPECT_EQ (o.presetNumber, 300);
    EXPECT_FALSE (o.bankB);

    // A press inside the disabled combo box chooses one user cab.
    mouseClick (*panel->getUserCabBankBox());
    EXPECT_TRUE (toggle ("UserCabToggle")->getToggleState());
    EXPECT_TRUE (panel->getUserCabBankBox()->isEnabled());
    EXPECT_TRUE (panel->getUserCabSlotEntry()->getEditor().isEnabled());
    EXPECT_FALSE (panel->getPresetEntry()->getEditor().isEnabled());
    // In the USER bank the cab number is the slot plus 2048: slot 1 gives 2049 and slot 1024 gives
    // 3072, the two ends of the accepted range.
    for (const auto& [slot, number] : { std::pair { 1, 2049 }, std::pair { 1024, 3072 } })
    {
        panel->getUserCabSlotEntry()->showValue (slot);
        o = options();
        EXPECT_TRUE (o.singleUserCab);
        EXPECT_EQ (o.userCabNumber, number);
    }
    writeSnapshot (*window, pictureFile ("rv2-backup-usercab.png"));

    // The edit buffer needs nothing more.
    clickComponent (*toggle ("PresetCurrentToggle"));
    handlePosted();
    o = options();
    EXPECT_TRUE (o.editBuffer);
    // The edit buffer clears the system settings and the banks; only editBuffer is set.
    EXPECT_FALSE (o.singlePreset || o.singleUserCab || o.systemSettings || o.bankB);
    expectOkay (true, {});
}

TEST_F (RVBackup, RefusesWhatCannotBeBackedUpWithItsText)
{
    // One case: which twin, the display offset applied before choosing, how the choice is made,
    // and the warning OK must show.
    struct Row
    {
        const char* what;
        bool rv7;
        // Passed to applyDisplayOffset; 1 moves the accepted preset range from 0-511 to 1-512.
        int offset;
        std::function<void (RVBackupDialog&)> choose;
        juce::String refusal; // empty: accepted
    };
    // Sets the editor text directly rather than calling showValue, so an empty or out-of-range
    // entry reaches the check exactly as typed.
    const auto preset = [] (const juce::String& text) {
        return [text] (RVBackupDialog& p) {
            p.selectChoice (RVBackupDialog::Mode::preset);
            p.getPresetEntry()->getEditor().setText (text, false);
        };
    };
    const auto userCab = [] (int slot) {
        return [slot] (RVBackupDialog& p) {
            p.selectChoice (RVBackupDialog::Mode::userCab);
            p.getUserCabSlotEntry()->showValue (slot);
        };
    };
    // Unticks every box of the Back up all group, leaving that choice with nothing to back up.
    const auto nothing = [] (RVBackupDialog& p) { p.changeListenerCallback (p.getGroupButton (1)); };
    // Both edges of each range: from 0, 511 passes and 512 fails; from 1, 0 fails and 512 passes;
    // cab slots pass only from 1 to 1024.
    const Row rows[] = {
        { "RV2, nothing ticked", false, 0, nothing, "Please choose one or more options under \"Back up the RV2.\"" },
        { "RV7, nothing ticked", true, 0, nothing, "Please choose one or more options under \"Back up the RV7.\"" },
        { "empty preset", false, 0, preset (""), "Please enter a valid preset number between 0 and 511" },
        { "preset 512", false, 0, preset ("512"), "Please enter a valid preset number between 0 and 511" },
        { "preset 511", false, 0, preset ("511"), {} },
        { "preset 0 numbered from 1", true, 1, preset ("0"), "Please enter a valid preset number between 1 and 512" },
        { "preset 512 numbered from 1", true, 1, preset ("512"), {} },
        { "user cab 0", false, 0, userCab (0), "Please enter a valid user cab number between 1 and 1024" },
        { "user cab 1025", false, 0, userCab (1025), "Please enter a valid user cab number between 1 and 1024" },
        { "user cab 1", false, 0, userCab (1), {} },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // Every row gets a fresh dialog, so no earlier choice or offset carries over.
        show (r.rv7);
        // The offset is applied before the choice, so the check uses the shifted range.
        panel->applyDisplayOffset (r.offset);
        r.choose (*panel);
        handlePosted();
        expectOkay (r.refusal.isEmpty(), r.refusal);
    }
    // Cancel on the last row's dialog answers true.
    EXPECT_TRUE (panel->handleCancel());
}

TEST_F (RVBackup, TheRV7DeviceRelabelsItsDialogAfterTheDevicesNumbering)
{
    RV7Device device;
    // The dialog the device built through its factory; its labels are read after each answer the
    // device receives.
    auto* dialog = dialogMadeBy<RV7BackupDialog> (device, createRV7BackupDialog);
    ASSERT_NE (dialog, nullptr);

    // Answers the device's own display-offset query with a fixed reply in which only the offset
    // byte varies.
    const auto answer = [&] (int offset) {
        juce::MidiMessage query;
        device.buildDisplayOffsetQuery ({}, query);
        answerQuery (device, query, { 0xF0, 0x00, 0x5E, 0x2A, 0x10, 0x01, 27, 0, 1, 0, 83, 0, (uint8_t) offset, 0, 0, 0, 0, 0, 0, 0, 0 });
    };

    // With numbering from 1, every bank label shifts by one: A becomes 1-128 and D 385-512.
    answer (1);
    EXPECT_EQ (device.getPresetNumberOffset(), 1);
    const juce::StringArray numberedFrom1 { "Preset Bank A (1-128)", "Preset Bank B (129-256)", "Preset Bank C (257-384)",
                                            "Preset Bank D (385-512)" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (dialog->getBankToggle (i)->getButtonText(), numberedFrom1[i]);
    EXPECT_EQ (dialog->getPresetEntry()->getMinimum(), 1);
    EXPECT_EQ (dialog->getPresetEntry()->getMaximum(), 512);
    EXPECT_EQ (dialog->getPresetEntry()->getValue(), 1); // 0 lay outside the new range

    // Only 0 and 1 are preset numberings: other values leave the dialog as it was.
    for (int wild : { std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 2 })
    {
        dialog->applyDisplayOffset (wild);
        EXPECT_EQ (dialog->getBankToggle (3)->getButtonText(), "Preset Bank D (385-512)") << wild;
        EXPECT_EQ (dialog->getPresetEntry()->getMinimum(), 1) << wild;
    }

    // Back to numbering from 0, so D reads 384-511 and the minimum drops to 0, while the shown 1
    // still fits and is kept.
    answer (0);
    EXPECT_EQ (dialog->getBankToggle (3)->getButtonText(), "Preset Bank D (384-511)");
    EXPECT_EQ (dialog->getPresetEntry()->getMinimum(), 0);
    EXPECT_EQ (dialog->getPresetEntry()->getValue(), 1); // still inside: kept

    // Its choices become the device's steps: one preset, as displayed.
    answer (1);
    // Preset 1 is chosen under numbering from 1, the lowest value that range allows.
    dialog->selectChoice (RVBackupDialog::Mode::preset);
    dialog->getPresetEntry()->showValue (1);
    device.beginBackup();
    // A single preset choice gives exactly one backup step.
    EXPECT_EQ (device.getBackupSteps(), (std::vector<int> { RVDevice::stepPreset }));
    juce::String prefix, file, description;
    double progress;
    bool done;
    auto request = device.nextBackupRequest (prefix, file, description, progress, done);
    ASSERT_NE (request, nullptr);
    const auto& m = request->getMessage();
    // Compares the three bytes that start at index 6 of the first request against the values
    // expected for the preset shown in the entry.
    EXPECT_EQ (std::vector<uint8_t> (m.getRawData() + 6, m.getRawData() + 9), (std::vector<uint8_t> { 0, 0, 1 }));
}
