// What the screen shows of a backup, through the real window against the simulated device:
// a double-click on Begin chooses nothing in the panel it opens, a retry shows on the
// progress line, and the time-out box says what was and was not written.
#include "SimulatedWindowFixture.h"
#include <panels/HalvexIIIBackupDialog.h>
#include <panels/KT4BackupDialog.h>
#include <panels/dxPanel.h>

namespace dexlin::test
{
namespace
{
class BackupScreen : public SimulatedWindow
{
protected:
    // The backup panels and Begin where the program ships them.
    void loadSkinInto (SkinManager& s) override { ASSERT_TRUE (loadShippedSkin (s)); }

    void TearDown() override
    {
        juce::MouseEvent::setDoubleClickTimeout (400);
        SimulatedWindow::TearDown();
    }

    dxDevice& connect (const char* family, const char* menuItem)
    {
        auto& d = open (family);
        d.showTab (DexlinDialog::Tab::receive);
        EXPECT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
        choose ("btnDevice", menuItem);
        EXPECT_TRUE (pumpUntil ([&] { return connectionSettled() && widget ("btnBegin")->isEnabled(); }, 10000));
        return *d.getSelectedDevice();
    }

    /** Event times as the display gives them: its clock need not agree with this machine's
        (it ran 50 ms ahead under Xvfb), and the framework counts a double-click by these. */
    static juce::int64 displayTime() { return juce::Time::currentTimeMillis() + 250; }

    /** The window gets the left button pressed and released at `at` (window coordinates) as
        from the display, at event time `time`. */
    void pressAndRelease (juce::Point<float> at, juce::int64 time)
    {
        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto send = [&] (juce::ModifierKeys mods, juce::int64 t) {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, t);
        };
        send ({}, time); // the pointer comes there first
        send (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), time);
        send ({}, time + 1);
    }

    juce::Point<float> centreInWindow (juce::Component& c)
    {
        return window->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    static std::vector<bool> toggleStates (juce::Component& panel)
    {
        std::vector<bool> states;
        for (auto* child : panel.getChildren())
            if (auto* t = dynamic_cast<juce::ToggleButton*> (child))
                states.push_back (t->getToggleState());
        return states;
    }

    /** Pumps until `done`, noting every text the progress line shows meanwhile. */
    bool watchProgressLine (juce::StringArray& seen, const std::function<bool()>& done, int timeoutMs)
    {
        return pumpUntil ([&] {
            if (auto* label = widget<juce::Label> ("labelProgress"); label != nullptr && label->isVisible())
                seen.addIfNotAlreadyThere (label->getText());
            return done();
        }, timeoutMs);
    }
};

struct DoubleClickRow
{
    const char* family;
    const char* menuItem;
};

std::ostream& operator<< (std::ostream& o, const DoubleClickRow& row) { return o << row.family; }

class DoubleClickOnBegin : public BackupScreen, public ::testing::WithParamInterface<DoubleClickRow>
{
protected:
    /** Connects the row's device, finds the choice of its panel that lies under Begin, and
        shows the panel once (so that it takes in the device's details, which tick options)
        and closes it with Cancel, far from Begin. Run under ASSERT_NO_FATAL_FAILURE. */
    void findTheChoiceUnderBegin()
    {
        const auto& row = GetParam();
        auto& device = connect (row.family, row.menuItem);
        panel = device.getBackupPanel();
        ASSERT_NE (panel, nullptr);
        ASSERT_NE (panel->getCancelButton(), nullptr);
        at = centreInWindow (*widget ("btnBegin"));

        // The panel is not shown yet, but its place is fixed.
        const auto inPanel = (at - window->getLocalPoint (&dialog(), panel->getPosition()).toFloat()).toInt();
        for (auto* child : panel->getChildren())
            if (auto* t = dynamic_cast<juce::ToggleButton*> (child); t != nullptr && t->getBounds().contains (inPanel))
                underBegin = t;
        ASSERT_NE (underBegin, nullptr) << "no choice of the panel lies under Begin";

        pressAndRelease (at, displayTime());
        ASSERT_TRUE (pumpUntil ([&] { return dialog().getShownBackupPanel() == panel; }, 3000));
        pressAndRelease (centreInWindow (*panel->getCancelButton()), displayTime());
        ASSERT_TRUE (pumpUntil ([&] { return dialog().getShownBackupPanel() == nullptr; }, 3000));
        ASSERT_FALSE (underBegin->getToggleState());
        before = toggleStates (*panel);
    }

    /** The panel's choices are as they were before the double-click; its picture is kept. */
    void expectNothingChosen (const char* picture)
    {
        EXPECT_EQ (toggleStates (*panel), before) << underBegin->getButtonText() << " was chosen by the second click";
        EXPECT_FALSE (underBegin->getToggleState());
        snapshot ((juce::String ("simulated-") + GetParam().family + "-" + picture + ".png").toRawUTF8());
    }

    /** A press on Begin's spot at `time`, after the double-click by its own time, ticks the
        choice there; Cancel then closes the panel. */
    void expectAPressOfItsOwnChooses (juce::int64 time)
    {
        pressAndRelease (at, time);
        pumpFor (100);
        EXPECT_TRUE (underBegin->getToggleState());
        clickComponent (*panel->getCancelButton());
        pumpFor (100);
    }

    dxBackupPanel* panel = nullptr;
    juce::Point<float> at;
    juce::ToggleButton* underBegin = nullptr;
    std::vector<bool> before;
};
} // namespace

// The first click of a double-click on Begin opens the panel under the pointer; the second
// would tick whatever choice lies there (the KT4's single preset instead of the whole unit,
// the Halvex II XL's edit buffer). It chooses nothing; a click elsewhere goes through at
// once, and a click on that same spot does once the double-click is over.
TEST_P (DoubleClickOnBegin, ChoosesNothingInThePanelItOpens)
{
    ASSERT_NO_FATAL_FAILURE (findTheChoiceUnderBegin());

    // The presses' own times tell the double-click, however long the machine takes
    // between them.
    const auto now = displayTime();
    pressAndRelease (at, now);
    // Begin's click reaches the dialog through the message loop, as the second press does.
    ASSERT_TRUE (pumpUntil ([&] { return dialog().getShownBackupPanel() == panel; }, 3000));
    pressAndRelease (at, now + 100);
    pumpFor (200);
    expectNothingChosen ("backup-after-double-click");

    // Cancel, far from Begin, is no part of the double-click however soon it comes.
    pressAndRelease (centreInWindow (*panel->getCancelButton()), now + 300);
    EXPECT_TRUE (pumpUntil ([&] { return dialog().getShownBackupPanel() == nullptr; }, 3000));

    // Open again with one click; a press on the same spot that comes after the
    // double-click interval (by its own time) chooses what lies there.
    const auto opened = displayTime();
    pressAndRelease (at, opened);
    ASSERT_TRUE (pumpUntil ([&] { return dialog().getShownBackupPanel() == panel; }, 3000));
    expectAPressOfItsOwnChooses (opened + juce::MouseEvent::getDoubleClickTimeout() + 50);
}

// The program held between the two presses of a double-click on Begin, longer than the
// double-click interval (a slow machine, a busy moment): when it goes on, the panel the
// first press opened is there and the second press comes after it; the second press is
// still part of the double-click by its own time, and chooses nothing.
TEST_P (DoubleClickOnBegin, ChoosesNothingWhenTheProgramIsHeldBetweenThePresses)
{
    ASSERT_NO_FATAL_FAILURE (findTheChoiceUnderBegin());

    const auto now = displayTime();
    pressAndRelease (at, now);
    ASSERT_TRUE (pumpUntil ([&] { return dialog().getShownBackupPanel() == panel; }, 3000));

    // The message thread is held past the interval; the second press then reaches the
    // window through the message loop, behind whatever came due meanwhile.
    juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() + 400);
    bool pressed = false;
    juce::MessageManager::callAsync ([&] {
        pressAndRelease (at, now + 120);
        pressed = true;
    });
    ASSERT_TRUE (pumpUntil ([&] { return pressed; }, 3000));
    pumpFor (200);
    expectNothingChosen ("backup-after-held-double-click");

    // A press of its own on the same spot, after the interval by its time, goes through
    // to the choice there at once.
    expectAPressOfItsOwnChooses (now + 120 + juce::MouseEvent::getDoubleClickTimeout() + 50);
}

INSTANTIATE_TEST_SUITE_P (Families, DoubleClickOnBegin,
                          ::testing::Values (DoubleClickRow { "kt4", "KT4" }, DoubleClickRow { "halvex2xl", "Halvex II XL" }),
                          [] (const ::testing::TestParamInfo<DoubleClickRow>& info) { return std::string (info.param.family); });

// A whole-unit KT4 backup whose second step (all cab banks) is never answered: each retry
// shows on the progress line, and the time-out box names what was written (the system
// file), that nothing was written for this step, and the step never asked (the preset banks).
// The line's clock is held and moved by the test, so every state of the line lasts until
// the test has seen it, however slowly a loaded machine ticks.
TEST_F (BackupScreen, ARetryShowsAndTheTimeOutBoxSaysWhatWasAndWasNotWritten)
{
    auto& device = connect ("kt4", "KT4");
    const auto received = useReceiveFolder();
    setup->core.setRule ([] (size_t, const Frame& f) {
        sim::DeviceCore::Action a;
        a.silent = f.size() > 5 && f[5] == 0x44; // the cab bank request
        return a;
    });

    click ("btnBegin");
    auto* panel = dialog().getShownBackupPanel();
    ASSERT_EQ (panel, device.getBackupPanel());
    juce::StringArray seen;
    const auto shows = [&] (const juce::String& text) {
        return watchProgressLine (seen, [&] { return seen.contains (text); }, 10000);
    };
    {
        ModalDriver driver;
        driver.alertMatching ("Dexlin",
                              "Message timeout: Cab Banks\n"
                              "No file was written for this step.\n"
                              "Backup files written before it:\n"
                              "KT4-*-system.syx\n"
                              "Not backed up:\n"
                              "Cab Banks\n"
                              "Preset Banks",
                              AlertIcon::info);
        lineClock->hold();
        ASSERT_TRUE (clickComponent (*panel->getOkayButton()));
        for (int attempt = 0; attempt <= 3; ++attempt)
        {
            const juce::String asked = "Now receiving: Cab Banks" + (attempt == 0 ? juce::String() : " (retry " + juce::String (attempt) + " of 3)");
            ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x44) == (size_t) attempt + 1; }, 10000)) << attempt;
            ASSERT_TRUE (shows (asked)) << asked << " never shown; shown: " << seen.joinIntoString (" | ");
            if (attempt == 1)
                snapshot ("simulated-kt4-backup-retry.png");
            // Its time-out, then (but for the last) the line's wait for a late answer to it.
            advanceLineClock (3001);
            if (attempt < 3)
            {
                ASSERT_TRUE (shows (asked + " (waiting for a late answer)")) << seen.joinIntoString (" | ");
                advanceLineClock (3001);
            }
        }
        // The last attempt's time-out ends the backup.
        EXPECT_TRUE (watchProgressLine (seen, [&] { return driver.allStepsDone(); }, 10000));
        EXPECT_TRUE (driver.runUntilDone (10000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        lineClock->release();
    }
    EXPECT_EQ (receivedOf (0x44), 4u);
    EXPECT_EQ (receivedOf (0x1C), 0u) << "the preset banks were asked for";
    const auto files = received.findChildFiles (juce::File::findFiles, true, "*");
    ASSERT_EQ (files.size(), 1);
    EXPECT_TRUE (files[0].getFileName().matchesWildcard ("KT4-*-system.syx", false)) << files[0].getFileName();
}

// Two sets of KT4 preset banks, one step of 16 bank requests each, whose second bank is
// never answered: the box names the partial file with the first bank, and what was never
// asked, a step of several requests by its first and last.
TEST_F (BackupScreen, TheTimeOutBoxNamesTheRestOfAStepOfManyRequestsAndTheStepsAfterIt)
{
    auto& device = connect ("kt4", "KT4");
    const auto received = useReceiveFolder();
    const auto bank2 = sim::makeFrame (0x08, 0x1C, { 1 });
    setup->core.setRule ([bank2] (size_t, const Frame& f) {
        sim::DeviceCore::Action a;
        a.silent = f == bank2;
        return a;
    });

    click ("btnBegin");
    auto* panel = dynamic_cast<KT4BackupDialog*> (dialog().getShownBackupPanel());
    ASSERT_TRUE (panel != nullptr && panel == device.getBackupPanel());
    panel->buttonClicked (panel->getToggle ("backupSetsOfPresetBanksToggle"));
    for (int i = 0; i < panel->getSetToggles().size(); ++i)
        panel->getSetToggles()[i]->setToggleState (i < 2, juce::dontSendNotification);
    {
        ModalDriver driver;
        driver.alertMatching ("Dexlin",
                              "Message timeout: Preset Bank 2\n"
                              "Partial backup file written to disk:\n"
                              "KT4-*-preset-bank-1-partial.syx\n"
                              "Not backed up:\n"
                              "Preset Bank 2 to Preset Bank 16\n"
                              "Preset Bank 17 to Preset Bank 32",
                              AlertIcon::info);
        ASSERT_TRUE (clickComponent (*panel->getOkayButton()));
        EXPECT_TRUE (driver.runUntilDone (60000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    EXPECT_EQ (receivedOf (0x1C), 5u) << "bank 1 once, bank 2 four times";
    EXPECT_EQ (received.findChildFiles (juce::File::findFiles, true, "*").size(), 1);
}

// A time-out says what is true of the whole backup: "No file was written." when nothing at all
// was, and what no file holds is named whole: the request that timed out, the rest of its
// step (the whole step when nothing of it was kept) and the steps never asked for.
TEST_F (BackupScreen, TheTimeOutBoxIsTrueOfTheWholeBackup)
{
    const struct
    {
        const char* family;
        const char* menuItem;
        std::function<void (dxBackupPanel&)> choose;
        // Which request the device leaves unanswered, told every request it receives in turn.
        std::function<std::function<bool (const Frame&)>()> silence;
        const char* endText;
    } cases[] = {
        { "kt4", "KT4", [] (dxBackupPanel&) {}, // the whole unit: system, cab banks, preset banks
          [] { return [] (const Frame& f) { return f.size() > 5 && f[5] == 0x43; }; },
          "Message timeout: System\nNo file was written.\nNot backed up:\nSystem\nCab Banks\nPreset Banks" },
        { "halvex3", "Halvex III",
          [] (dxBackupPanel& p) {
              auto& panel = dynamic_cast<HalvexIIIBackupDialog&> (p);
              clickComponent (*panel.getGroupButton (1)); // Deselect All
              pumpFor (100);
              clickComponent (*panel.getBankToggle (0));
              clickComponent (*panel.getBankToggle (1));
              pumpFor (100);
          },
          // The first preset of bank B: the 129th preset request.
          [] {
              return [count = 0, target = Frame()] (const Frame& f) mutable {
                  if (f.size() > 5 && f[5] == 0x03 && f != target && ++count == 129)
                      target = f;
                  return f == target;
              };
          },
          "Message timeout: Bank B, patch 128 (1 of 128)\nNo file was written for this step.\n"
          "Backup files written before it:\nIII*-bank-A.syx\nNot backed up:\nBank B" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.family);
        auto& device = connect (c.family, c.menuItem);
        const auto received = useReceiveFolder();
        // Shared: the device may call a copy of its rule each time.
        auto silent = std::make_shared<std::function<bool (const Frame&)>> (c.silence());
        setup->core.setRule ([silent] (size_t, const Frame& f) {
            sim::DeviceCore::Action a;
            a.silent = (*silent) (f);
            return a;
        });
        click ("btnBegin");
        auto* panel = dialog().getShownBackupPanel();
        ASSERT_TRUE (panel != nullptr && panel == device.getBackupPanel());
        c.choose (*panel);
        {
            ModalDriver driver;
            driver.alertMatching ("Dexlin", c.endText, AlertIcon::info);
            ASSERT_TRUE (clickComponent (*panel->getOkayButton()));
            EXPECT_TRUE (driver.runUntilDone (90000));
            EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        }
        window.reset();
        comm.reset();
        setup.reset();
    }
}
} // namespace dexlin::test
