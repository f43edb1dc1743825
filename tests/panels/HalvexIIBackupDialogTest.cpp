// The two Halvex II backup dialogs from the built-in skin, over the main dialog in a real
// window: what they offer per firmware, the choices and how they are reached, the
// options they hand to the device, and the choices they refuse.
#include <panels/HalvexIIBackupDialog.h>

#include "BackupPanelFixture.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
// Passes through to firmwareReply with the minor defaulting to 0, so firmware (6, 20) is version
// 20.00. These tests use model 3 for the Halvex II and models 6 and 7 for the XL.
FirmwareVersionReply firmware (uint8_t model, int major, int minor = 0) { return firmwareReply (model, major, minor); }

// The preset count is left at 0 and only the user cab count is set, since these dialogs read
// nothing else from the status reply.
StatusQueryReply status (uint16_t userCabs) { return statusWith (0, userCabs); }

// The panel type is the shared base, so a single test can swap between the Halvex II and the XL
// dialog through make.
class HalvexIIBackup : public BackupPanelWindow<HalvexIIBackupDialogBase>
{
protected:
    // The panel last handed to the main dialog. show compares against it so each panel is handed
    // over only once, and later calls only pass it replies.
    dxBackupPanel* shown = nullptr;

    // Each test picks the dialog it shows.
    std::unique_ptr<HalvexIIBackupDialogBase> makePanel() override { return nullptr; }

    // Builds the Halvex II dialog, or the XL dialog when xl is true, in place of the current one.
    void make (bool xl)
    {
        // The current panel is taken off the main dialog first, because the assignment below
        // destroys it and the main dialog would otherwise still hold it.
        if (panel != nullptr)
            window->getDialog()->showBackupPanel (nullptr);
        // Cleared so that the next show hands the new panel to the main dialog rather than
        // treating it as already shown.
        shown = nullptr;
        panel = xl ? std::unique_ptr<HalvexIIBackupDialogBase> (std::make_unique<HalvexIIXLBackupDialog> (*shipped))
                   : std::make_unique<HalvexIIBackupDialog> (*shipped);
    }

    /** Shows the panel once (the window has no unit, so showing hands over empty replies),
        then hands it the replies of the unit, as every later showing does. */
    void show (const FirmwareVersionReply& fw, uint16_t userCabs = 512)
    {
        if (shown != panel.get())
            window->getDialog()->showBackupPanel (panel.get());
        shown = panel.get();
        // This is the second handing of replies, the one that carries the unit's firmware and cab
        // count. It comes after the empty one made by showing.
        panel->setDeviceInfo (fw, status (userCabs));
        // Lets the change messages the panel posted to itself run before the test reads its
        // toggles.
        handlePosted();
    }


    /** Runs handleOkay with the box it should show (none when empty). */
    void expectOkay (const juce::String& refusal) { EXPECT_EQ (pressOkay (refusal), refusal.isEmpty()); }
};
} // namespace

TEST_F (HalvexIIBackup, BothDialogsStartWithTheWholeUnitChosen)
{
    make (false);
    show (firmware (3, 10, 8));
    EXPECT_EQ (panel->sectionName(), "HalvexIIBackupSkin");
    EXPECT_TRUE (panel->getWholeUnitToggle()->getToggleState());
    // The Halvex II has three preset banks, A to C, so index 3 below has no toggle and there are
    // no cab bank toggles at all.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (panel->getBankToggle (i)->getToggleState() && panel->getBankToggle (i)->isEnabled()) << i;
    EXPECT_EQ (panel->getBankToggle (3), nullptr);
    EXPECT_EQ (panel->getCabBankToggle (0), nullptr);
    EXPECT_TRUE (panel->getAllUserCabsToggle()->getToggleState());
    // No display offset has been answered, so the banks are labelled from 000. With three banks of
    // 128, the preset spin ends at 3 × 128 − 1 = 383.
    EXPECT_EQ (panel->getBankToggle (0)->getButtonText(), "Back up Preset Bank A (000-127)");
    EXPECT_EQ (panel->getPresetSpin()->getMaximum(), 383);
    EXPECT_EQ (panel->getUserCabSpin()->getMaximum(), 100);
    EXPECT_TRUE (panel->getDisplayOffsetWarning()->isVisible()); // 10.08 has no display offset
    EXPECT_EQ (panel->getDividers().size(), 3u);
    auto o = options();
    EXPECT_TRUE (o.bankA && o.bankB && o.bankC && o.systemSettings && o.allUserCabs);
    EXPECT_FALSE (o.bankD || o.cabBankA || o.singlePreset || o.editBuffer || o.singleUserCab);
    writeSnapshot (*window, pictureFile ("halvex2-backup.png"));

    make (true);
    show (firmware (6, 10, 9));
    EXPECT_EQ (panel->sectionName(), "HalvexIIXLBackupSkin");
    EXPECT_FALSE (panel->getDisplayOffsetWarning()->isVisible());
    EXPECT_EQ (panel->getAllUserCabsToggle(), nullptr);
    // At 10.09 the XL offers banks A to D, so E and F exist but stay unticked. Likewise only cab
    // banks A to D are enabled, and the preset maximum is 4 × 128 − 1 = 511.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (panel->getBankToggle (i)->getToggleState(), i < 4) << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (panel->getCabBankToggle (i)->isEnabled(), i < 4) << i;
    EXPECT_EQ (panel->getPresetSpin()->getMaximum(), 511);
    // Below firmware 20 the XL user cab limit is a fixed 512, whatever count the status reply
    // gives.
    EXPECT_EQ (panel->getUserCabSpin()->getMaximum(), 512);
    o = options();
    EXPECT_TRUE (o.bankA && o.bankD && o.cabBankA && o.cabBankD && o.systemSettings);
    EXPECT_FALSE (o.bankE || o.cabBankE || o.allUserCabs);
}

TEST_F (HalvexIIBackup, XLOffersBanksAndCabBanksByFirmware)
{
    make (true);
    struct Row
    {
        const char* what;
        int major, minor;
        bool banksEF, cabBanksEH;
        int presetMax;
    };
    // The rows climb through the firmware steps and then drop back to 15.03, which checks that E
    // and F are disabled and unticked again. 767 is 6 × 128 − 1.
    const Row rows[] = {
        { "15.03", 15, 3, false, false, 511 },
        { "15.04: E and F ticked once", 15, 4, true, false, 767 },
        { "19.00", 19, 0, true, false, 767 },
        { "20.00: E to H ticked once", 20, 0, true, true, 767 },
        { "back to 15.03", 15, 3, false, false, 511 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // Passing 300 user cabs, rather than the default 512, lets the check below tell the unit's
        // own count from the fixed limit.
        show (firmware (6, r.major, r.minor), 300);
        for (int i = 4; i < 6; ++i)
        {
            EXPECT_EQ (panel->getBankToggle (i)->isEnabled(), r.banksEF) << i;
            EXPECT_EQ (panel->getBankToggle (i)->getToggleState(), r.banksEF) << i;
        }
        for (int i = 4; i < 8; ++i)
        {
            EXPECT_EQ (panel->getCabBankToggle (i)->isEnabled(), r.cabBanksEH) << i;
            EXPECT_EQ (panel->getCabBankToggle (i)->getToggleState(), r.cabBanksEH) << i;
        }
        EXPECT_EQ (panel->getPresetSpin()->getMaximum(), r.presetMax);
        EXPECT_EQ (panel->getUserCabSpin()->getMaximum(), r.major >= 20 ? 300 : 512); // counted by the unit from 20

        // Deselect All, then Select All: only what the unit offers is ticked.
        panel->changeListenerCallback (panel->getGroupButton (1));
        // Group button 1 deselects everything and button 0 selects everything. Calling the
        // callback directly stands in for the change message a click would post.
        panel->changeListenerCallback (panel->getGroupButton (0));
        const auto o = options();
        EXPECT_TRUE (o.bankA && o.bankD && o.cabBankA && o.cabBankD && o.systemSettings);
        // Together with the either-or check on the next line, this proves E and F are always both
        // set or both clear.
        EXPECT_EQ (o.bankE && o.bankF, r.banksEF);
        EXPECT_EQ (o.bankE || o.bankF, r.banksEF);
        EXPECT_EQ (o.cabBankE || o.cabBankH, r.cabBanksEH);
    }

    // A later showing on the same firmware keeps what the user set.
    show (firmware (6, 20, 0));
    // sendNotificationSync makes the panel hear the change just as it hears a user's click. The
    // second showing at the same firmware must then keep it.
    panel->getBankToggle (5)->setToggleState (false, juce::sendNotificationSync);
    show (firmware (6, 20, 0));
    EXPECT_FALSE (panel->getBankToggle (5)->getToggleState());
    EXPECT_TRUE (panel->getBankToggle (4)->getToggleState());
    writeSnapshot (*window, pictureFile ("halvex2xl-backup-fw20.png"));
}

// Another unit's replies start the XL dialog afresh: everything that unit has is ticked,
// the whole unit chosen (before, only the banks it newly offered were ticked, and what the
// user had unticked for the unit before stayed so).
TEST_F (HalvexIIBackup, XLStartsAfreshForAnotherUnit)
{
    make (true);
    show (firmware (6, 15, 3));
    // dontSendNotification leaves the panel unaware of this change. It is still kept at the repeat
    // showing on 15.03 below, because the unit is the same.
    panel->getBankToggle (0)->setToggleState (false, juce::dontSendNotification);
    mouseClick (*panel->getEditBufferToggle());
    show (firmware (6, 15, 3));
    EXPECT_TRUE (panel->getEditBufferToggle()->getToggleState());
    EXPECT_FALSE (panel->getBankToggle (0)->getToggleState());

    // Model 7 at 20.00 counts as another unit, so the dialog starts afresh. The 1024 user cabs
    // keep every cab bank within reach.
    show (firmware (7, 20, 0), 1024);
    EXPECT_TRUE (panel->getWholeUnitToggle()->getToggleState());
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE (panel->getBankToggle (i)->getToggleState() && panel->getBankToggle (i)->isEnabled()) << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (panel->getCabBankToggle (i)->getToggleState() && panel->getCabBankToggle (i)->isEnabled()) << i;
}

TEST_F (HalvexIIBackup, ChoicesAndTheOptionsTheyGive)
{
    make (true);
    show (firmware (7, 20, 0), 1024);

    // A click on the disabled preset entry chooses the single preset.
    mouseClick (panel->getPresetSpin()->getEditor());
    EXPECT_TRUE (panel->getPresetToggle()->getToggleState());
    EXPECT_FALSE (panel->getWholeUnitToggle()->getToggleState());
    EXPECT_TRUE (panel->getPresetSpin()->getEditor().isEnabled());
    EXPECT_FALSE (panel->getBankToggle (0)->isEnabled());
    EXPECT_FALSE (panel->getCabBankToggle (7)->isEnabled());
    EXPECT_FALSE (panel->getGroupButton (0)->isEnabled());
    // 700 is valid here because firmware 20 offers banks A to F, presets 0 to 767.
    panel->getPresetSpin()->showValue (700);
    auto o = options();
    EXPECT_TRUE (o.singlePreset);
    EXPECT_EQ (o.presetNumber, 700);
    EXPECT_FALSE (o.bankA); // the group is read only while the whole unit is chosen

    // The user cab the same way.
    mouseClick (panel->getUserCabSpin()->getEditor());
    EXPECT_TRUE (panel->getUserCabToggle()->getToggleState());
    EXPECT_FALSE (panel->getPresetToggle()->getToggleState());
    EXPECT_FALSE (panel->getPresetSpin()->getEditor().isEnabled());
    panel->getUserCabSpin()->showValue (77);
    o = options();
    EXPECT_TRUE (o.singleUserCab);
    EXPECT_EQ (o.userCabNumber, 77);
    // Once another single choice is made, the preset number is reported as -1 rather than the
    // value left in the spin.
    EXPECT_EQ (o.presetNumber, -1);

    // The edit buffer enables its unlink box; the unlink box counts only there.
    mouseClick (*panel->getEditBufferToggle());
    EXPECT_TRUE (panel->getStripGlobalsToggle()->isEnabled());
    EXPECT_FALSE (panel->getUserCabSpin()->getEditor().isEnabled());
    mouseClick (*panel->getStripGlobalsToggle());
    o = options();
    EXPECT_TRUE (o.editBuffer && o.stripGlobals);
    writeSnapshot (*window, pictureFile ("halvex2xl-backup-editbuffer.png"));

    // Choosing the whole unit enables the bank group again and disables both the spin editors and
    // the unlink box. Their settings then no longer reach the options.
    mouseClick (*panel->getWholeUnitToggle());
    EXPECT_FALSE (panel->getStripGlobalsToggle()->isEnabled());
    EXPECT_FALSE (panel->getPresetSpin()->getEditor().isEnabled());
    EXPECT_TRUE (panel->getBankToggle (0)->isEnabled());
    EXPECT_TRUE (panel->getCabBankToggle (7)->isEnabled());
    o = options();
    EXPECT_FALSE (o.stripGlobals || o.editBuffer);
    EXPECT_TRUE (o.bankA);
}

TEST_F (HalvexIIBackup, RefusesWhatCannotBeBackedUp)
{
    struct Row
    {
        const char* what;
        bool xl;
        std::function<void (HalvexIIBackupDialogBase&)> choose;
        juce::String refusal; // empty: accepted
        // Unless a row says otherwise, each row uses firmware 19, where the XL user cab limit is
        // the fixed 512.
        int major = 19;
        uint16_t userCabs = 512;
    };
    const auto userCab = [] (int n) {
        return [n] (HalvexIIBackupDialogBase& p) {
            // Passing the spin as the source mirrors the click on its editor that would select the
            // user cab choice.
            p.changeListenerCallback (p.getUserCabSpin()); // as the click that enables it
            p.getUserCabToggle()->setToggleState (true, juce::sendNotificationSync);
            p.getUserCabSpin()->getEditor().setText (juce::String (n), false);
        };
    };
    // Deselect All while the whole unit is chosen, which leaves nothing ticked.
    const auto none = [] (HalvexIIBackupDialogBase& p) { p.changeListenerCallback (p.getGroupButton (1)); };
    // The Halvex II allows user cabs 1 to 100. The XL allows 1 to 512 below firmware 20, and from
    // 20 the unit's own count (600 here). A count of 0 on 19 still gives 512.
    const Row rows[] = {
        { "II: nothing ticked", false, none, "Please choose one or more options under \"Back up the Halvex II.\"" },
        { "XL: nothing ticked", true, none, "Please choose one or more options under \"Back up the Halvex II.\"" },
        { "II: only all user cabs", false, [] (HalvexIIBackupDialogBase& p) {
              p.changeListenerCallback (p.getGroupButton (1));
              p.getAllUserCabsToggle()->setToggleState (true, juce::dontSendNotification);
          }, {} },
        { "II: user cab 100", false, userCab (100), {} },
        { "II: user cab 101", false, userCab (101), "Please enter a valid user cab number between 1 and 100" },
        { "XL: user cab 512", true, userCab (512), {} },
        { "XL: user cab 513", true, userCab (513), "Please enter a valid user cab number between 1 and 512" },
        { "XL: user cab 0", true, userCab (0), "Please enter a valid user cab number between 1 and 512" },
        { "XL on 20 counting 600: user cab 600", true, userCab (600), {}, 20, 600 },
        { "XL on 20 counting 600: user cab 601", true, userCab (601), "Please enter a valid user cab number between 1 and 600", 20, 600 },
        { "XL on 19 counting none: user cab 512", true, userCab (512), {}, 19, 0 },
        { "XL: an empty preset entry", true, [] (HalvexIIBackupDialogBase& p) {
              p.getPresetToggle()->setToggleState (true, juce::sendNotificationSync);
              p.getPresetSpin()->getEditor().setText ("", false);
          }, "Please enter a valid preset number between 0 and 767" }, // 768 presets from 15.04
        { "II: preset 383", false, [] (HalvexIIBackupDialogBase& p) {
              p.getPresetToggle()->setToggleState (true, juce::sendNotificationSync);
              p.getPresetSpin()->getEditor().setText ("383", false);
          }, {} },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        make (r.xl);
        // Only the major version is passed, so the minor is 0. The XL rows thus have banks E and
        // F, since 19.00 is past 15.04.
        show (firmware (r.xl ? 6 : 3, r.major), r.userCabs);
        r.choose (*panel);
        // Flushes the change messages posted by the choices so the panel's state is settled before
        // OK is pressed.
        handlePosted();
        expectOkay (r.refusal);
    }
    EXPECT_TRUE (panel->handleCancel());
}

TEST_F (HalvexIIBackup, TheDeviceMakesBothThroughTheFactoryAndRelabelsThem)
{
    HalvexIIDevice device;
    // The device picks the dialog type from the model it is told about. Model 6 yields the XL
    // dialog and model 3 the Halvex II dialog.
    device.setBackupDialogFactory (createHalvexIIBackupDialog);
    device.createDialogs (*shipped);
    device.setDeviceInfo (6, firmware (6, 15, 4), status (512));
    auto* xl = dynamic_cast<HalvexIIXLBackupDialog*> (device.getBackupPanel());
    ASSERT_NE (xl, nullptr);
    device.setDeviceInfo (3, firmware (3, 15, 4), status (512));
    auto* ii = dynamic_cast<HalvexIIBackupDialog*> (device.getBackupPanel());
    ASSERT_NE (ii, nullptr);

    // An offset answer of 1 before the first showing.
    const std::vector<uint8_t> query { 0xF0, 0x00, 0x5E, 0x2A, 0x03, 0x35, 0x7E, 0x05 };
    std::vector<uint8_t> reply { 0xF0, 0x00, 0x5E, 0x2A, 0x03, 0x35, 0x7E, 0x05, 1, 0, 0 };
    // Seals a frame the way answerQuery does: the XOR of every byte so far, kept to 7 bits,
    // followed by F7.
    const auto seal = [] (std::vector<uint8_t> f) {
        uint8_t x = 0;
        for (auto b : f)
            x ^= b;
        f.push_back (x & 0x7F);
        f.push_back (0xF7);
        return f;
    };
    const auto q = seal (query), a = seal (reply);
    SysExRequest request (juce::MidiMessage (q.data(), (int) q.size()));
    request.addReply (juce::MidiMessage (a.data(), (int) a.size()));
    // The reply reaches both dialogs, although neither has been shown yet, and relabels them for
    // an offset of 1.
    device.handleReply (&request);

    // With offset 1 the labels shift by one: bank A reads 001-128 and bank F 641-768. The Halvex
    // II spin runs from 1 to 383 + 1 = 384.
    EXPECT_EQ (ii->getBankToggle (0)->getButtonText(), "Preset Bank A (001-128)");
    EXPECT_EQ (xl->getBankToggle (5)->getButtonText(), "Preset Bank F (641-768)");
    EXPECT_EQ (ii->getPresetSpin()->getMinimum(), 1);
    EXPECT_EQ (ii->getPresetSpin()->getMaximum(), 384);
    EXPECT_EQ (ii->getPresetSpin()->getValue(), 1);
    EXPECT_EQ (xl->getPresetSpin()->getMinimum(), 1);
    EXPECT_EQ (xl->getPresetSpin()->getMaximum(), 512); // the XL dialog has not yet seen the unit

    // Once shown for a unit at 15.04 the XL dialog offers all 768 presets.
    panel.reset();
    // The XL dialog here came from the device rather than from the fixture's panel. The fixture's
    // panel is cleared first and this one is shown directly.
    window->getDialog()->showBackupPanel (xl);
    xl->setDeviceInfo (firmware (6, 15, 4), status (512));
    handlePosted();
    EXPECT_EQ (xl->getPresetSpin()->getMinimum(), 1);
    EXPECT_EQ (xl->getPresetSpin()->getMaximum(), 768);
    writeSnapshot (*window, pictureFile ("halvex2xl-backup-offset1.png"));
    // The dialog is taken off the main dialog here because it came from the device, which is local
    // to this test.
    window->getDialog()->showBackupPanel (nullptr);

    // The Halvex II dialog's choice becomes the device's steps.
    ii->getPresetToggle()->setToggleState (true, juce::sendNotificationSync);
    ii->getPresetSpin()->showValue (1);
    // The device is at model 3 by now, so the backup reads the Halvex II dialog's choice of a
    // single preset.
    device.beginBackup();
    EXPECT_EQ (device.getBackupSteps(), (std::vector<int> { HalvexIIDevice::stepPreset }));
    juce::String prefix, name, description;
    double progress = 0;
    bool done = false;
    ScopedModelId model (3);
    auto r = device.nextBackupRequest (prefix, name, description, progress, done);
    ASSERT_NE (r, nullptr);
    const auto& m = r->getMessage();
    ASSERT_GE (m.getRawDataSize(), 8);
    EXPECT_EQ (m.getRawData()[5], 0x03);
    // The shown preset 1 minus the offset of 1 gives preset 0 in bank 0.
    EXPECT_EQ (m.getRawData()[6], 0); // preset 1 shown is bank 0, preset 0
    EXPECT_EQ (m.getRawData()[7], 0);
}
