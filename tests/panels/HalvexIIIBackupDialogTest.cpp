// The Halvex III backup dialog from the built-in skin, over the main dialog in a real
// window: what it offers per device, the modes and how they are reached, the options it
// hands to the device and the choices it refuses.
#include <panels/HalvexIIIBackupDialog.h>

#include "BackupPanelFixture.h"

#include <limits>

using namespace dexlin;
using namespace dexlin::test;

namespace
{
FirmwareVersionReply firmware (int major, int minor = 0) { return firmwareReply (16, major, minor); }

StatusQueryReply status (uint16_t presets) { return statusWith (presets); }

class HalvexIIIBackup : public BackupPanelWindow<HalvexIIIBackupDialog>
{
protected:
    void show (int major, uint16_t presets)
    {
        panel->setDeviceInfo (firmware (major), status (presets));
        window->getDialog()->showBackupPanel (panel.get());
        panel->setDeviceInfo (firmware (major), status (presets)); // showing hands over the dialog's own replies
        handlePosted();
    }
};
} // namespace

TEST_F (HalvexIIIBackup, OffersWhatTheDeviceHas)
{
    struct Row
    {
        const char* what;
        int major;
        uint16_t presets;
        int offset;
        bool banksEtoH, pnBank;
        juce::StringArray cabBanks;
        int presetMin, presetMax;
        const char* bankALabel;
    };
    const Row rows[] = {
        { "Mark I on 16", 16, 512, 0, false, false, { "USER 1", "USER 2" }, 0, 511, "Preset Bank A (0-127)" },
        { "Mark II on 22", 22, 1024, 0, true, true, { "USER 1", "USER 2", "USER 3 (PN)" }, 0, 1023, "Preset Bank A (0-127)" },
        { "Mark II on 16", 16, 1024, 1, true, false, { "USER 1", "USER 2" }, 1, 1024, "Preset Bank A (1-128)" },
        { "no status reply", 22, 0, 1, false, false, { "USER 1", "USER 2" }, 1, 512, "Preset Bank A (1-128)" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        panel = std::make_unique<HalvexIIIBackupDialog> (*shipped);
        show (r.major, r.presets);
        panel->setOffset (r.offset);

        for (int i = 0; i < 8; ++i)
        {
            auto* b = panel->getBankToggle (i);
            ASSERT_NE (b, nullptr);
            const bool offered = i < 4 || r.banksEtoH;
            EXPECT_EQ (b->isEnabled(), offered) << i;
            if (! offered)
            {
                EXPECT_FALSE (b->getToggleState()) << i;
            }
        }
        EXPECT_EQ (toggle ("CabBankPNToggle")->isEnabled(), r.pnBank);
        if (! r.pnBank)
        {
            EXPECT_FALSE (toggle ("CabBankPNToggle")->getToggleState());
        }
        EXPECT_EQ (panel->getBankToggle (0)->getButtonText(), r.bankALabel);
        EXPECT_EQ (panel->getBankToggle (7)->getButtonText(),
                   "Preset Bank H (" + juce::String (896 + r.offset) + "-" + juce::String (1023 + r.offset) + ")");

        juce::StringArray items;
        for (int i = 0; i < panel->getUserCabBankBox()->getNumItems(); ++i)
            items.add (panel->getUserCabBankBox()->getItemText (i));
        EXPECT_EQ (items, r.cabBanks);
        EXPECT_EQ (panel->getPresetEntry()->getMinimum(), r.presetMin);
        EXPECT_EQ (panel->getPresetEntry()->getMaximum(), r.presetMax);

        // Select All after Deselect All ticks only what the device has.
        clickComponent (*panel->getGroupButton (1));
        handlePosted();
        clickComponent (*panel->getGroupButton (0));
        handlePosted();
        const auto o = options();
        EXPECT_TRUE (o.bankA && o.bankD && o.cabBank1 && o.cabBank2 && o.system);
        EXPECT_EQ (o.bankE || o.bankH, r.banksEtoH);
        EXPECT_EQ (o.cabBankPN, r.pnBank);
        window->getDialog()->showBackupPanel (nullptr);
    }

    panel = std::make_unique<HalvexIIIBackupDialog> (*shipped);
    show (19, 512);
    panel->setOffset (1);
    // Only 0 and 1 are preset numberings: anything else leaves labels and range alone
    // (a value near 2^31 would overflow the label arithmetic).
    for (int wild : { std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 2, -1 })
    {
        panel->setOffset (wild);
        EXPECT_EQ (panel->getOffset(), 1) << wild;
        EXPECT_EQ (panel->getBankToggle (7)->getButtonText(), "Preset Bank H (897-1024)") << wild;
        EXPECT_EQ (panel->getPresetEntry()->getMaximum(), 512) << wild;
    }
    writeSnapshot (*window, pictureFile ("halvex3-backup-mark1.png"));
}

TEST_F (HalvexIIIBackup, ModesAndTheOptionsTheyGive)
{
    show (22, 1024);
    EXPECT_TRUE (toggle ("BackUpAllToggle")->getToggleState());
    EXPECT_FALSE (panel->getPresetEntry()->getEditor().isEnabled());
    EXPECT_FALSE (panel->getUserCabBankBox()->isEnabled());

    // A click on the disabled preset entry chooses its mode and enables it.
    mouseClick (panel->getPresetEntry()->getEditor());
    EXPECT_TRUE (toggle ("PresetToggle")->getToggleState());
    EXPECT_FALSE (toggle ("BackUpAllToggle")->getToggleState());
    EXPECT_TRUE (panel->getPresetEntry()->getEditor().isEnabled());
    EXPECT_FALSE (panel->getBankToggle (0)->isEnabled());
    panel->getPresetEntry()->showValue (300);
    auto o = options();
    EXPECT_TRUE (o.preset);
    EXPECT_EQ (o.presetNumber, 300);
    EXPECT_FALSE (o.bankA); // the group is ignored outside its mode

    // A click on the disabled combo box chooses the user cab.
    mouseClick (*panel->getUserCabBankBox());
    EXPECT_TRUE (toggle ("UserCabToggle")->getToggleState());
    EXPECT_TRUE (panel->getUserCabBankBox()->isEnabled());
    struct Row
    {
        int id, slot, number;
    };
    for (const auto& r : { Row { 3, 10, 3082 }, Row { 6, 1, 6145 }, Row { 2, 1024, 3072 } })
    {
        panel->getUserCabBankBox()->setSelectedId (r.id, juce::sendNotificationSync);
        panel->getUserCabSlotEntry()->showValue (r.slot);
        o = options();
        EXPECT_TRUE (o.userCab);
        EXPECT_EQ (o.userCabNumber, r.number);
    }

    writeSnapshot (*window, pictureFile ("halvex3-backup-usercab.png"));

    clickComponent (*toggle ("PresetCurrentToggle"));
    handlePosted();
    o = options();
    EXPECT_TRUE (o.currentPreset);
    EXPECT_FALSE (o.preset || o.userCab || o.system);
    EXPECT_FALSE (panel->getUserCabBankBox()->isEnabled());
    EXPECT_EQ (o.presetNumber, -1);
    EXPECT_EQ (o.userCabNumber, -1);
}

TEST_F (HalvexIIIBackup, RefusesWhatCannotBeBackedUp)
{
    show (22, 1024);
    struct Row
    {
        const char* what;
        std::function<void (HalvexIIIBackupDialog&)> choose;
        FirmwareVersionReply fw;
        juce::String refusal; // empty: accepted
    };
    const Row rows[] = {
        { "nothing ticked", [] (auto& p) { p.changeListenerCallback (p.getGroupButton (1)); }, firmware (22),
          "Please choose one or more options under \"Back up the Halvex III.\"" },
        { "the Plenar bank caps the slot", [] (auto& p) {
              p.setMode (HalvexIIIBackupDialog::Mode::userCab);
              p.getUserCabSlotEntry()->showValue (100);
              p.getUserCabBankBox()->setSelectedId (6, juce::sendNotificationSync);
          }, firmware (22), "Please enter a valid user cab number between 1 and 64" },
        { "a preset out of range", [] (auto& p) {
              p.setMode (HalvexIIIBackupDialog::Mode::preset);
              p.getPresetEntry()->getEditor().setText ("", false);
          }, firmware (22), "Please enter a valid preset number between 0 and 1023" },
        { "system on 1.08", [] (auto& p) { p.changeListenerCallback (p.getGroupButton (0)); }, firmware (1, 8),
          "Backup of the System Memory is only available for Halvex III firmware 1.09 and greater." },
        { "system on 1.09", [] (auto& p) { p.changeListenerCallback (p.getGroupButton (0)); }, firmware (1, 9), {} },
        { "system on 2.0", [] (auto& p) { p.changeListenerCallback (p.getGroupButton (0)); }, firmware (2, 0), {} },
        { "no system, only banks, on 1.08", [] (auto& p) {
              p.changeListenerCallback (p.getGroupButton (0));
              p.getToggle ("SystemToggle")->setToggleState (false, juce::dontSendNotification);
          }, firmware (1, 8), {} },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        panel->setDeviceInfo (r.fw, status (1024));
        r.choose (*panel);
        handlePosted();
        ModalDriver driver;
        if (r.refusal.isNotEmpty())
            driver.alert ("Dexlin", r.refusal, AlertIcon::warning);
        EXPECT_EQ (panel->handleOkay(), r.refusal.isEmpty());
        EXPECT_TRUE (driver.runUntilDone());
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_EQ (driver.getAlerts().size(), r.refusal.isEmpty() ? 0u : 1u);
        if (juce::String (r.what) == "the Plenar bank caps the slot")
        {
            EXPECT_EQ (panel->getUserCabSlotEntry()->getValue(), 0);
        }
        panel->setMode (HalvexIIIBackupDialog::Mode::all);
    }
    EXPECT_TRUE (panel->handleCancel());
}

// Replies of another unit start the dialog afresh: what that unit has is offered and ticked,
// the whole unit chosen (before, a Mark II told after a Mark I had banks E to H and the
// Plenar bank offered but not ticked). The same replies again keep the user's choices. While
// the unit has not answered, OK refuses with the main dialog's text before any other check;
// a reply that names no unit is no old firmware.
TEST_F (HalvexIIIBackup, FollowsTheRepliesItIsGiven)
{
    show (16, 512); // a Mark I
    panel->getBankToggle (0)->setToggleState (false, juce::dontSendNotification);
    panel->setMode (HalvexIIIBackupDialog::Mode::preset);
    panel->setDeviceInfo (firmware (16), status (512));
    EXPECT_TRUE (toggle ("PresetToggle")->getToggleState());
    EXPECT_FALSE (panel->getBankToggle (0)->getToggleState());

    panel->setDeviceInfo (firmware (22), status (1024)); // a Mark II in its place
    EXPECT_TRUE (toggle ("BackUpAllToggle")->getToggleState());
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (panel->getBankToggle (i)->getToggleState() && panel->getBankToggle (i)->isEnabled()) << i;
    EXPECT_TRUE (toggle ("CabBankPNToggle")->getToggleState() && toggle ("CabBankPNToggle")->isEnabled());

    panel->setDeviceInfo ({}, {});
    panel->setUnansweredText ("The Halvex III has not answered yet.");
    panel->changeListenerCallback (panel->getGroupButton (1)); // nothing ticked: refused after it
    EXPECT_FALSE (pressOkay ("The Halvex III has not answered yet."));
    panel->setUnansweredText ({});
    panel->changeListenerCallback (panel->getGroupButton (0));
    EXPECT_TRUE (pressOkay ({}));
}

TEST_F (HalvexIIIBackup, TheDeviceMakesItThroughTheFactoryAndRelabelsIt)
{
    HalvexIIIDevice device;
    auto* dialog = dialogMadeBy<HalvexIIIBackupDialog> (device, createHalvexIIIBackupDialog);
    ASSERT_NE (dialog, nullptr);
    dialog->setDeviceInfo (firmware (22), status (1024));

    // The display-offset reply relabels the banks.
    juce::MidiMessage query;
    device.buildDisplayOffsetQuery (firmware (22), query);
    answerQuery (device, query, { 0xF0, 0x00, 0x5E, 0x2A, 0x10, 0x01, 27, 0, 1, 0, 72, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0 });
    EXPECT_EQ (dialog->getOffset(), 1);
    EXPECT_EQ (dialog->getBankToggle (2)->getButtonText(), "Preset Bank C (257-384)");

    // Its choices become the device's steps.
    dialog->setMode (HalvexIIIBackupDialog::Mode::current);
    device.beginBackup();
    EXPECT_EQ (device.getBackupSteps(), (std::vector<int> { HalvexIIIDevice::stepCurrentPreset }));
}
