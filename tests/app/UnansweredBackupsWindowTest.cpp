// A backup dialog is built from what the unit has said, through the real window against the
// simulated unit of each family whose backup dialog reads the unit's answers (the Halvex III,
// the Halvex II, the Halvex II XL and XL+). Shown while the unit is silent, the dialog starts
// no backup on OK and says that the unit has not answered; once the unit answers, the dialog
// open follows it and offers and ticks what a fresh dialog for that unit does, and so does
// it when shown again; the backup then asks for everything the unit has. A second unit
// plugged in after the first is followed in the same way.
#include "SimulatedWindowFixture.h"

#include <panels/HalvexIIBackupDialog.h>
#include <panels/HalvexIIIBackupDialog.h>

#include <functional>
#include <ostream>
#include <utility>
#include <vector>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace dexlin::test
{
namespace
{
struct BackupUnit
{
    const char* family;   // the simulator's name
    const char* menuItem; // the device menu's item, and the name the texts give
    std::function<std::unique_ptr<dxBackupPanel> (SkinManager&)> fresh; // the family's dialog, new
    std::vector<const char*> lacking; // what a dialog for a unit that has not answered lacks
    std::vector<std::pair<uint8_t, size_t>> asked; // requests of a function the whole-unit backup makes
    uint8_t stopAt; // the first request of this function ends the backup by Cancel; 0: it runs to its end
};

std::ostream& operator<< (std::ostream& o, const BackupUnit& u) { return o << u.family; }

/** What a user sees of a control of the panel: shown, enabled, ticked, a number's range. */
struct ControlState
{
    juce::String id;
    bool visible = false, enabled = false, ticked = false;
    int minimum = 0, maximum = 0;

    bool operator== (const ControlState& o) const
    {
        return id == o.id && visible == o.visible && enabled == o.enabled && ticked == o.ticked && minimum == o.minimum
               && maximum == o.maximum;
    }
};

std::vector<ControlState> statesOf (juce::Component& panel)
{
    std::vector<ControlState> states;
    for (auto* c : panel.getChildren())
    {
        // The controls a user sees and sets; not the panel's own helpers.
        if (dynamic_cast<juce::Button*> (c) == nullptr && dynamic_cast<TVXSpinControl*> (c) == nullptr
            && dynamic_cast<TVXMultiLineLabelComponent*> (c) == nullptr && dynamic_cast<juce::ComboBox*> (c) == nullptr
            && dynamic_cast<TVXPaintedButton*> (c) == nullptr)
            continue;
        ControlState s;
        s.id = c->getComponentID().isNotEmpty() ? c->getComponentID() : c->getName();
        s.visible = c->isVisible();
        s.enabled = c->isEnabled();
        if (auto* t = dynamic_cast<juce::ToggleButton*> (c))
            s.ticked = t->getToggleState();
        if (auto* entry = dynamic_cast<TVXSpinControl*> (c))
        {
            s.minimum = entry->getMinimum();
            s.maximum = entry->getMaximum();
        }
        states.push_back (s);
    }
    return states;
}

juce::String differences (const std::vector<ControlState>& shown, const std::vector<ControlState>& fresh)
{
    if (shown.size() != fresh.size())
        return "the panels have " + juce::String ((int) shown.size()) + " and " + juce::String ((int) fresh.size())
               + " controls";
    juce::StringArray d;
    const auto text = [] (const ControlState& s) {
        return juce::String (s.visible ? "shown" : "hidden") + (s.enabled ? " enabled" : " disabled")
               + (s.ticked ? " ticked" : "") + (s.maximum != 0 ? " " + juce::String (s.minimum) + "-" + juce::String (s.maximum) : "");
    };
    for (size_t i = 0; i < shown.size(); ++i)
        if (! (shown[i] == fresh[i]))
            d.add (shown[i].id + ": " + text (shown[i]) + ", fresh: " + text (fresh[i]));
    return d.joinIntoString ("; ");
}

class UnansweredBackups : public SimulatedWindow
{
protected:
    void loadSkinInto (SkinManager& s) override { ASSERT_TRUE (loadShippedSkin (s)); }

    /** The family chosen as a user chooses it on the receive tab, its unit answering nothing. */
    void openSilent (const BackupUnit& u)
    {
        auto& d = open (u.family, false, [this] { setup->store().setSink (true); });
        d.showTab (DexlinDialog::Tab::receive);
        EXPECT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
        choose ("btnDevice", u.menuItem);
        auto* line = widget<juce::Label> ("labelConnected");
        ASSERT_TRUE (pumpUntil ([&] { return line->isVisible() && line->getText() == "Device not answering"; }, 15000));
    }

    dxBackupPanel* begin()
    {
        click ("btnBegin");
        return dialog().getShownBackupPanel();
    }

    /** What a dialog of the family shows, made afresh and told the unit's own answers (its
        version alone where it gives no status). */
    std::vector<ControlState> freshFor (const BackupUnit& u, bool statusGiven = true)
    {
        FirmwareVersionReply firmware;
        StatusQueryReply status;
        FunctionResult result;
        const auto version = setup->core.firmwareVersionReply();
        const auto counts = setup->core.statusReply();
        EXPECT_TRUE (parseFirmwareVersionReply (juce::MidiMessage (version.data(), (int) version.size()), firmware));
        EXPECT_TRUE (parseStatusQueryReply (juce::MidiMessage (counts.data(), (int) counts.size()), status, result));
        auto fresh = u.fresh (*skin);
        fresh->setDeviceInfo (firmware, statusGiven ? status : StatusQueryReply());
        return statesOf (*fresh);
    }

    /** The shown panel offers and ticks what a fresh dialog for the unit does, and what the
        unit lacked before it answered is offered and ticked. */
    void expectAsAFreshDialog (const BackupUnit& u, dxBackupPanel& panel)
    {
        const auto shown = statesOf (panel);
        EXPECT_TRUE (shown == freshFor (u)) << differences (shown, freshFor (u));
        for (auto* id : u.lacking)
        {
            auto* t = dynamic_cast<juce::ToggleButton*> (ModalDriver::findChild (panel, id));
            ASSERT_NE (t, nullptr) << id;
            EXPECT_TRUE (t->isEnabled() && t->getToggleState()) << id << " is not offered and ticked";
        }
    }

    /** OK clicked and answered by whatever box it shows; the boxes. */
    std::vector<AlertBox> clickOkay (dxBackupPanel& panel)
    {
        ModalDriver driver;
        driver.then ([] (juce::Component& modal) { modal.exitModalState (0); });
        EXPECT_TRUE (clickComponent (*panel.getOkayButton())); // the click comes through the message loop
        pumpUntil ([&] { return ! driver.getAlerts().empty() || dialog().getShownBackupPanel() != &panel; }, 5000);
        pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 5000);
        return driver.getAlerts();
    }

    size_t backupRequestsReceived()
    {
        size_t n = 0;
        for (const auto& r : setup->core.getReceived())
            n += r.bytes.size() > 5 && r.bytes[5] != 0x08 && r.bytes[5] != 0x47 ? 1 : 0;
        return n;
    }
};

class AnswersComeWhileTheDialogIsOpen : public UnansweredBackups, public ::testing::WithParamInterface<BackupUnit>
{
};

template <typename Dialog>
std::function<std::unique_ptr<dxBackupPanel> (SkinManager&)> made()
{
    return [] (SkinManager& s) { return std::make_unique<Dialog> (s); };
}

const BackupUnit backupUnits[] = {
    { "halvex3", "Halvex III", made<HalvexIIIBackupDialog>(),
      { "PresetBankEToggle", "PresetBankFToggle", "PresetBankGToggle", "PresetBankHToggle", "CabBankPNToggle" },
      { { 0x03, 1024 } }, 0x19 },
    { "halvex2xl", "Halvex II XL", made<HalvexIIXLBackupDialog>(),
      { "backupHalvexIIXLBankEToggle", "backupHalvexIIXLBankFToggle", "backupHalvexIIXLCabBankEToggle",
        "backupHalvexIIXLCabBankFToggle", "backupHalvexIIXLCabBankGToggle", "backupHalvexIIXLCabBankHToggle" },
      { { 0x1C, 6 }, { 0x44, 8 } }, 0 },
    { "halvex2xlplus", "Halvex II XL+", made<HalvexIIXLBackupDialog>(),
      { "backupHalvexIIXLBankEToggle", "backupHalvexIIXLBankFToggle", "backupHalvexIIXLCabBankEToggle",
        "backupHalvexIIXLCabBankFToggle", "backupHalvexIIXLCabBankGToggle", "backupHalvexIIXLCabBankHToggle" },
      { { 0x1C, 6 }, { 0x44, 8 } }, 0 },
    // Nothing of its group depends on the unit; the offset warning and the user cabs do.
    { "halvex2", "Halvex II Original/MK II", made<HalvexIIBackupDialog>(), {}, { { 0x1C, 4 } }, 0x19 },
};
} // namespace

// The unit silent, the receive tab, Begin: OK starts nothing and says that the unit has not
// answered (on the tree before, the Halvex III's said that the firmware was older than 1.09
// and the Halvex II's began a backup of the silent unit). The unit wakes with the dialog
// open: the dialog offers and ticks what a fresh dialog for it does (before, it stayed a
// dialog for no unit: a Mark II's banks E to H and its Plenar bank off), and again once
// closed and shown anew (before, offered but not ticked); OK then backs up all it has.
TEST_P (AnswersComeWhileTheDialogIsOpen, TheDialogFollowsThemAndTheBackupAsksForAllTheUnitHas)
{
   #if defined(__SANITIZE_ADDRESS__)
    // Questions left unanswered while the unit is silent may still be pending at the end.
    __lsan::ScopedDisabler leftToTheProcessEnd;
   #endif
    const auto& u = GetParam();
    ASSERT_NO_FATAL_FAILURE (openSilent (u));
    const auto received = useReceiveFolder();

    auto* panel = begin();
    ASSERT_NE (panel, nullptr);
    snapshot ((juce::String ("unanswered-backup-") + u.family + "-silent.png").toRawUTF8());
    {
        const auto boxes = clickOkay (*panel);
        ASSERT_EQ (boxes.size(), 1u) << textsOf (boxes);
        EXPECT_EQ (boxes[0].text, juce::String ("The ") + u.menuItem
                                      + " has not answered yet: Dexlin cannot tell what it holds, and no backup was begun.\n"
                                        "Once the " + u.menuItem + " shows that it is connected, click OK again.");
    }
    EXPECT_EQ (dialog().getShownBackupPanel(), panel) << "the dialog closed";
    EXPECT_FALSE (dialog().isBusy());
    EXPECT_EQ (backupRequestsReceived(), 0u);

    // The unit wakes with the dialog open.
    setup->store().setSink (false);
    ASSERT_TRUE (pumpUntil ([this] { return connectionSettled(); }, 15000));
    ASSERT_EQ (dialog().getShownBackupPanel(), panel);
    expectAsAFreshDialog (u, *panel);
    snapshot ((juce::String ("unanswered-backup-") + u.family + "-woken.png").toRawUTF8());

    // Closed and shown again.
    click (panel->getCancelButton());
    ASSERT_EQ (dialog().getShownBackupPanel(), nullptr);
    ASSERT_EQ (begin(), panel);
    expectAsAFreshDialog (u, *panel);

    // OK backs up everything the unit has.
    setup->core.clearReceived();
    ModalDriver driver;
    if (u.stopAt != 0)
        driver.alertMatching ("Dexlin", "Backup has been cancelled.*", AlertIcon::info);
    else
        driver.alertMatching ("Dexlin", "Backup complete.*", AlertIcon::info);
    ASSERT_TRUE (clickComponent (*panel->getOkayButton()));
    ASSERT_TRUE (pumpUntil ([this] { return dialog().isBusy(); }, 5000)) << textsOf (driver.getAlerts());
    if (u.stopAt != 0)
    {
        // A bound against a hang only: the banks take minutes on a loaded machine.
        ASSERT_TRUE (pumpUntil ([&] { return receivedOf (u.stopAt) > 0 || ! dialog().isBusy(); }, 1500000));
        click ("btnCancel");
    }
    EXPECT_TRUE (driver.runUntilDone (60000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    for (const auto& [function, count] : u.asked)
        EXPECT_EQ (receivedOf (function), count) << "requests of function " << (int) function;
    if (u.stopAt != 0)
    {
        EXPECT_GT (receivedOf (u.stopAt), 0u) << "the step after the banks was never asked";
    }
}

INSTANTIATE_TEST_SUITE_P (EachFamilyWhoseDialogReadsTheAnswers, AnswersComeWhileTheDialogIsOpen,
                          ::testing::ValuesIn (backupUnits));

// A Halvex III that says its version but answers the status question with a result code
// gives no status: woken with its dialog open, the dialog follows the version and the rules
// for a unit whose status is not known (banks A to D), and OK begins the backup rather than
// wait for a status that never comes (on the tree before, the dialog stayed one for no unit
// and OK said that the firmware was older than 1.09).
TEST_F (UnansweredBackups, AUnitThatGivesNoStatusIsNotWaitedFor)
{
   #if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler leftToTheProcessEnd;
   #endif
    const auto& u = backupUnits[0];
    ASSERT_NO_FATAL_FAILURE (openSilent (u));
    useReceiveFolder();
    auto* panel = begin();
    ASSERT_NE (panel, nullptr);

    setup->core.setResponder (0x47, [] (sim::DeviceCore& unit, const Frame&) {
        return std::vector<Frame> { unit.resultReply (0x47, 0x01) };
    });
    setup->core.clearReceived();
    setup->store().setSink (false);
    // Asked again once the status question asked with the version was answered (by then its
    // answer has been taken, the version's before it).
    ASSERT_TRUE (pumpUntil ([this] { return connectionSettled() && receivedOf (0x47) >= 2; }, 15000));
    const auto shown = statesOf (*panel);
    EXPECT_TRUE (shown == freshFor (u, false)) << differences (shown, freshFor (u, false));

    setup->core.clearReceived();
    ModalDriver driver;
    driver.alertMatching ("Dexlin", "Backup has been cancelled.*", AlertIcon::info);
    ASSERT_TRUE (clickComponent (*panel->getOkayButton()));
    ASSERT_TRUE (pumpUntil ([&] { return dialog().isBusy() || ! driver.getAlerts().empty(); }, 5000));
    ASSERT_TRUE (dialog().isBusy()) << textsOf (driver.getAlerts());
    ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x03) > 0; }, 30000));
    click ("btnCancel");
    EXPECT_TRUE (driver.runUntilDone (60000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_EQ (receivedOf (0x43), 1u) << "the system was not asked for";
}

// A Halvex III Mark I answers, and its dialog lacks banks E to H and the Plenar bank; then a
// Mark II is plugged in its place: its dialog offers and ticks them as a fresh one does (on
// the tree before, they were offered but not ticked, and OK backed up half its presets).
TEST_F (UnansweredBackups, ASecondUnitPluggedInAfterTheFirstIsFollowed)
{
    const auto& u = backupUnits[0];
    sim::HalvexIIIProfile::Settings markI;
    markI.markII = false;
    auto& d = open (u.family, false, [&] { setup->useHalvexIII (markI); });
    d.showTab (DexlinDialog::Tab::receive);
    EXPECT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
    choose ("btnDevice", u.menuItem);
    ASSERT_TRUE (pumpUntil ([this] { return connectionSettled(); }, 15000));

    auto* panel = begin();
    ASSERT_NE (panel, nullptr);
    {
        const auto shown = statesOf (*panel);
        EXPECT_TRUE (shown == freshFor (u)) << differences (shown, freshFor (u));
        EXPECT_FALSE (dynamic_cast<juce::ToggleButton*> (ModalDriver::findChild (*panel, "PresetBankEToggle"))->isEnabled());
    }
    click (panel->getCancelButton());

    setup->unplug();
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isConnected(); }, 10000));
    setup->useHalvexIII ({});
    setup->plugIn();
    ASSERT_TRUE (pumpUntil ([this] { return connectionSettled(); }, 20000));

    ASSERT_EQ (begin(), panel);
    expectAsAFreshDialog (u, *panel);
    click (panel->getCancelButton());
}
} // namespace dexlin::test
