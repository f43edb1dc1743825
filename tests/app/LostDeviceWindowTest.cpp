// A device that goes away in the middle of a backup or a send, in the real window against
// the simulated devices: the backup ends within a few seconds, what came in is kept in
// its partial file, and one box says the connection was lost; a send cut off the same way
// says that it did not complete. Plugged in again, the device connects as before.
#include "SimulatedWindowFixture.h"
#include "devices/support/SyxFixtures.h"

#include <panels/HalvexIIBackupDialog.h>
#include <panels/KT4BackupDialog.h>
#include <panels/PL6BackupDialog.h>
#include <panels/RVBackupDialog.h>
#include <simulator/DeviceProfile.h>

namespace dexlin::test
{
namespace
{
const juce::String lostBackupText = "The connection to the device was lost; the backup did not complete.";
const juce::String lostSendText = "The connection to the device was lost; the transfer did not complete.";
// The connection took the loaded file with it.
const juce::String loadAgain = "\nLoad the file again once the device is connected.";

struct Family
{
    const char* simulated;   // the simulated family
    const char* menuItem;    // its entry in the device menu
    bool portsByHand = false; // a serial line: the ports are chosen from the lists
};

struct BackupCase
{
    Family family;
    std::function<void (dxBackupPanel&)> chooseOptions;
    int replyGapUs;             // the device's answers come this far apart
    // A step of several requests: the unplug comes once this many requests went out. A step
    // of one request (0 here): its answer stops after `presetsBeforeCut` whole presets and
    // waits there, and the unplug comes once the program has them. The device streams its
    // answer whatever the program's message thread is doing, so the cut is set by the
    // device, not by when a loaded machine lets the test see the progress.
    size_t requestsBeforeUnplug;
    int presetsBeforeCut;
    const char* neverAsked; // what the box lists as not backed up, the cut's place as "*"
};

class LostDeviceWindow : public SimulatedWindow
{
protected:
    void loadSkinInto (SkinManager& s) override { ASSERT_TRUE (loadShippedSkin (s)); }

    /** The program connected to the simulated device of that family. */
    DexlinDialog& connect (const Family& family)
    {
        auto& d = open (family.simulated);
        connectThroughMenus (family.menuItem, family.portsByHand);
        return d;
    }

    /** Back again after a send: connected, and the send's end said nothing more than the
        one box the driver saw. */
    void plugBackInAndSeeNoMoreBoxes (DexlinDialog& d, const ModalDriver& driver)
    {
        plugBackIn (d);
        pumpFor (300);
        EXPECT_EQ (driver.getAlerts().size(), 1u);
    }

    /** The window, the communication object and the simulated device gone, so that the
        next case of a test opens afresh. */
    void closeWindow()
    {
        window.reset();
        comm.reset();
        setup.reset();
    }

    /** Presses OK on every box and keeps them all, so that a test compares them afterwards
        (a box's text may name a file whose name holds the time). */
    static void answerEveryBox (ModalDriver& driver, int boxes)
    {
        for (int i = 0; i < boxes; ++i)
            driver.then ([] (juce::Component& modal) {
                for (auto* child : modal.getChildren())
                    if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "OK")
                        b->triggerClick();
            });
    }

    /** Gone, then back: the ports reopen by their names and the device is connected again. */
    void plugBackIn (DexlinDialog& d)
    {
        setup->plugIn();
        EXPECT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 15000));
        pumpUntil ([&] { return widget ("labelConnected")->isVisible(); }, 3000);
        EXPECT_TRUE (widget ("labelConnected")->isVisible());
    }

    juce::File write (const char* name, const fixture::Bytes& bytes)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }

    void cutOffBackup (const BackupCase& c, bool backWithinOneRefresh, int ticksHeldUpMs = 0);
};

/** Answers a box once the screen behind it has moved on from the transfer (or after 10 s),
    and keeps what the progress line said then. */
class ScreenBehindTheBox : private juce::Timer
{
public:
    ScreenBehindTheBox (juce::Label& progress, juce::Component& box) : label (&progress), modal (&box) { startTimer (20); }

    juce::String text;
    bool movedOn = false, answered = false;

private:
    void timerCallback() override
    {
        if (label == nullptr || modal == nullptr)
        {
            stopTimer();
            return;
        }
        movedOn = ! label->isVisible() || ! label->getText().startsWith ("Now receiving");
        if (! movedOn && ++ticks < 500)
            return;
        stopTimer();
        text = label->isVisible() ? label->getText() : juce::String();
        for (auto* child : modal->getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "OK")
                b->triggerClick();
        answered = true;
    }

    juce::Component::SafePointer<juce::Label> label;
    juce::Component::SafePointer<juce::Component> modal;
    int ticks = 0;
};

fixture::Bytes bankOf (uint8_t model, int presets, size_t presetBytes, int perMessage)
{
    fixture::Bytes bank;
    for (int i = 0; i < presets; ++i)
        fixture::append (bank, fixture::presetMessages (model, fixture::pattern (presetBytes, (uint32_t) i + 1), 0, i, perMessage));
    return bank;
}

fixture::Bytes pl6Firmware()
{
    auto fw = fixture::frame (0x05, 0x7D, { 1, 2 });
    for (uint32_t i = 0; i < 400; ++i)
        fixture::append (fw, fixture::frame (0x05, 0x7E, fixture::pattern (120, i, 128)));
    fixture::append (fw, fixture::frame (0x05, 0x7F, { 3 }));
    return fw;
}

const BackupCase backupCases[] = {
    { { "halvex2xl", "Halvex II XL" },
      [] (dxBackupPanel& p) {
          auto& xl = dynamic_cast<HalvexIIXLBackupDialog&> (p);
          clickComponent (*xl.getGroupButton (1)); // Deselect All
          clickComponent (*xl.getBankToggle (0));  // bank A: one request of 8448 answers
      },
      // The bank's presets that did not come.
      400, 0, 40, "\nNot backed up:\nBank A (incomplete): preset 40 to preset 127" },
    { { "kt4", "KT4" },
      [] (dxBackupPanel& p) {
          // A set of 16 banks: one request per bank, one file for the set.
          clickComponent (*dynamic_cast<KT4BackupDialog&> (p).getToggle ("backupSetsOfPresetBanksToggle"));
      },
      200, 4, 0,
      // The bank in flight (what of it did not come), the rest of the first set, then the
      // other three sets (all ticked).
      "\nNot backed up:\nPreset Bank * to Preset Bank 16\nPreset Bank 17 to Preset Bank 32\n"
      "Preset Bank 33 to Preset Bank 48\nPreset Bank 49 to Preset Bank 64" },
    { { "pl6", "PL6" },
      [] (dxBackupPanel& p) {
          clickComponent (*dynamic_cast<PL6BackupDialog&> (p).getToggle ("backupPresetBankToggle")); // bank A
      },
      8000, 0, 3, "\nNot backed up:\nPreset Bank A (incomplete): preset A4 to preset A8" },
    { { "rv2", "RV2", true },
      [] (dxBackupPanel& p) {
          // Bank B: one request per preset.
          auto& rv = dynamic_cast<RVBackupDialog&> (p);
          rv.changeListenerCallback (rv.getGroupButton (1));
          rv.getBankToggle (1)->setToggleState (true, juce::dontSendNotification);
      },
      2000, 6, 0, "\nNot backed up:\nBank B, patch * to patch 255" },
};
} // namespace

/** A backup of that case cut off in the middle of its step by an unplug; when
    `backWithinOneRefresh`, the device is back at once, over ports that, as the framework's,
    never report that their device has gone. `ticksHeldUpMs`: the message thread is busy
    that long right after the cut, so that no tick sees the ports away before they are back. */
void LostDeviceWindow::cutOffBackup (const BackupCase& c, bool backWithinOneRefresh, int ticksHeldUpMs)
{
    auto& d = connect (c.family);
    ASSERT_TRUE (d.isConnected());
    // The framework's ports never report that their device has gone.
    setup->backend->setFailureReported (! backWithinOneRefresh);
    const auto received = useReceiveFolder ((juce::String (c.family.simulated) + (ticksHeldUpMs > 0 ? "-held" : "")).toRawUTF8());
    d.showTab (DexlinDialog::Tab::receive);
    pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }, 3000);
    click ("btnBegin");
    ASSERT_TRUE (d.isPanelShown());
    auto* panel = d.getSelectedDevice()->getBackupPanel();
    ASSERT_NE (panel, nullptr);
    c.chooseOptions (*panel);

    setup->core.setReplyGapUs (c.replyGapUs);
    setup->core.clearReceived();
    const auto deviceRule = setup->core.getRule();
    size_t repliesBeforeCut = 0;
    if (c.presetsBeforeCut > 0)
    {
        // Only the step's own answer is that long; the line's clock stands still meanwhile,
        // so that the request cannot time out, however long the machine takes to unplug.
        repliesBeforeCut = (size_t) (c.presetsBeforeCut * sim::DeviceProfile::messagesPerPreset (setup->core.getModelId()));
        ASSERT_GT (repliesBeforeCut, 0u);
        setup->core.setRule ([deviceRule, pauseAfter = (int) repliesBeforeCut - 1] (size_t index, const Frame& f) {
            auto a = deviceRule ? deviceRule (index, f) : sim::DeviceCore::Action {};
            a.pauseAfterFrame = pauseAfter;
            a.pauseMs = hangLimitMs;
            return a;
        });
        lineClock->hold();
    }
    ModalDriver driver;
    std::unique_ptr<ScreenBehindTheBox> behind;
    driver.then ([&] (juce::Component& box) { behind = std::make_unique<ScreenBehindTheBox> (*widget<juce::Label> ("labelProgress"), box); });
    ASSERT_TRUE (clickComponent (*panel->getOkayButton()));
    ASSERT_TRUE (pumpUntil ([&] {
        return c.presetsBeforeCut > 0 ? d.getBackupReplyCount() >= repliesBeforeCut : setup->core.getReceivedCount() >= c.requestsBeforeUnplug;
    }, 20000));
    ASSERT_TRUE (d.isBusy());

    // Gone in the middle of the step: the backup ends by itself, with one box.
    setup->unplug();
    setup->core.setRule (deviceRule);
    if (c.presetsBeforeCut > 0)
        lineClock->release();
    if (backWithinOneRefresh)
        setup->plugIn(); // back before the port lists are read again: their names never change
    if (ticksHeldUpMs > 0)
        juce::Thread::sleep (ticksHeldUpMs);
    EXPECT_TRUE (pumpUntil ([&] { return ! d.isBusy(); }, 5000)) << "the backup still runs";
    EXPECT_TRUE (driver.runUntilDone (5000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    ASSERT_TRUE (pumpUntil ([&] { return behind != nullptr && behind->answered; }, 15000));
    // Behind the box the line does not wait for a device that is gone.
    EXPECT_TRUE (behind->movedOn);
    EXPECT_FALSE (behind->text.contains ("Waiting for the device")) << behind->text;

    // What the device had sent, whole items from the start of the step, is in the partial
    // file, and the box names it.
    fixture::Bytes answers;
    for (auto& r : setup->core.getReceived())
        for (auto& f : setup->core.receive (r.bytes).frames)
            fixture::append (answers, f);
    const auto files = received.findChildFiles (juce::File::findFiles, true, "*.syx");
    juce::String expected = lostBackupText;
    // A step cut off in its first request keeps what that request brought, too.
    EXPECT_EQ (files.size(), 1);
    if (! files.isEmpty())
    {
        const auto& partial = files.getFirst();
        EXPECT_TRUE (partial.getFileName().endsWith ("-partial.syx")) << partial.getFileName();
        juce::MemoryBlock data;
        ASSERT_TRUE (partial.loadFileAsData (data));
        const auto bytes = fixture::bytesOf (data);
        ASSERT_FALSE (bytes.empty());
        ASSERT_LE (bytes.size(), answers.size());
        EXPECT_TRUE (std::equal (bytes.begin(), bytes.end(), answers.begin())) << "the start of what the device sent";
        fixture::Bytes rejoined;
        std::vector<juce::MidiMessage> messages;
        for (auto& f : fixture::framesIn (bytes))
        {
            fixture::append (rejoined, f);
            messages.emplace_back (f.data(), (int) f.size());
        }
        EXPECT_EQ (rejoined, bytes) << "whole messages only";
        EXPECT_EQ (MidiProcessing::wholeItemsOf (messages).size(), messages.size()) << "whole items only";
        expected << "\nPartial backup file written to disk:\n" << partial.getRelativePathFrom (received);
    }
    EXPECT_EQ (driver.getAlerts().size(), 1u);
    if (! driver.getAlerts().empty())
    {
        // And what the backup never asked for, as a time-out's box says it.
        expected << c.neverAsked;
        EXPECT_TRUE (driver.getAlerts()[0].text.matchesWildcard (expected, false))
            << driver.getAlerts()[0].text << "\n  expected\n" << expected;
        EXPECT_EQ (driver.getAlerts()[0].icon, AlertIcon::info);
    }

    // The screen no longer shows a backup: the tabs and the device menu are back, and
    // there is nothing to cancel.
    pumpUntil ([&] { return widget ("btnTabSend")->isEnabled() && ! widget ("labelProgress")->isVisible(); }, 3000);
    EXPECT_TRUE (widget ("btnTabSend")->isEnabled());
    EXPECT_TRUE (widget ("btnDevice")->isEnabled());
    EXPECT_FALSE (widget ("btnCancel")->isEnabled());
    EXPECT_FALSE (widget ("labelProgress")->isVisible());
    snapshot ((juce::String (backWithinOneRefresh ? "gone-and-back-backup-" : "lost-device-backup-") + c.family.simulated + ".png").toRawUTF8());

    setup->core.setReplyGapUs (0);
    plugBackIn (d);
    // Connected anew: the device was asked again, through the ports open now.
    EXPECT_GT (receivedOf (0x08), 0u);
    pumpFor (300); // no late box
    EXPECT_EQ (driver.getAlerts().size(), 1u);
}

TEST_F (LostDeviceWindow, AnUnplugMidBackupEndsItKeepsWhatCameInAndSaysTheConnectionWasLost)
{
    for (const auto& c : backupCases)
    {
        SCOPED_TRACE (c.family.simulated);
        cutOffBackup (c, false);
        closeWindow();
    }
}

TEST_F (LostDeviceWindow, ADeviceGoneAndBackWithinOneRefreshMidBackupEndsItAsAnUnplugDoes)
{
    for (const auto& c : backupCases)
    {
        if (c.family.portsByHand)
            continue; // a serial line hangs up: its port ends by itself
        SCOPED_TRACE (c.family.simulated);
        cutOffBackup (c, true);
        closeWindow();
    }

    // The ticks held up past two port checks: the ports were away and are back, and no tick
    // saw them away.
    SCOPED_TRACE ("ticks held up");
    cutOffBackup (backupCases[1], true, 2500);
}

TEST_F (LostDeviceWindow, AnUnplugMidSendSaysTheTransferDidNotComplete)
{
    const auto confirmBank = [this] (juce::Component& modal) {
        dialog().getSelectedDevice()->chooseBankEntry (2);
        if (auto* b = ModalDriver::findChild (modal, "btnSend"))
            clickComponent (*b);
    };
    const struct
    {
        Family family;
        fixture::Bytes file;
        bool confirmed; // a bank: the destination is chosen first
        juce::String expected;
        // -1: gone until plugged back; else back after this long, over ports that, as the
        // framework's, never report that their device has gone
        int backAfterMs = -1;
    } cases[] = {
        { { "pl6", "PL6" }, bankOf (0x05, 8, 32 * 64 * 2, 64), true,
          lostSendText + "\nNote that some of the presets have been overwritten." + loadAgain },
        { { "pl6", "PL6" }, pl6Firmware(), false, lostSendText + "\nReboot the PL6 before attempting another update." + loadAgain },
        { { "rv2", "RV2", true }, bankOf (0x11, 128, 16, 1024), true,
          lostSendText + "\nNote that some of the presets have been overwritten." + loadAgain },
        { { "kt4", "KT4" }, bankOf (0x08, 8, 64 * 64 * 2, 64), true,
          lostSendText + "\nNote that some of the presets have been overwritten." + loadAgain, 300 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        auto& d = connect (c.family);
        ASSERT_TRUE (d.isConnected());
        setup->backend->setFailureReported (c.backAfterMs < 0);
        ASSERT_TRUE (dropFile (write ("sent.syx", c.file), 3000));

        setup->core.setReplyDelayMs (15);
        ModalDriver driver;
        if (c.confirmed)
            driver.then (confirmBank);
        driver.alert ("Dexlin", c.expected, AlertIcon::info);
        click ("btnBegin");
        ASSERT_TRUE (pumpUntil ([&] { return comm->sender.progress > 0.1; }, 20000));
        ASSERT_TRUE (d.isBusy());

        setup->unplug();
        if (c.backAfterMs >= 0)
        {
            pumpFor (c.backAfterMs);
            setup->plugIn();
        }
        EXPECT_TRUE (driver.runUntilDone (5000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_TRUE (pumpUntil ([&] { return ! d.isBusy(); }, 3000));
        // The send is over on screen, the file forgotten with the connection.
        pumpUntil ([&] { return widget ("btnDevice")->isEnabled() && ! widget ("labelProgress")->isVisible(); }, 3000);
        EXPECT_FALSE (widget ("labelProgress")->isVisible());
        EXPECT_TRUE (d.getLoadedData().isEmpty());
        if (c.backAfterMs < 0)
        {
            // A serial port still in the list until its next refresh opens, and is found dead
            // at the next port check: the button may name it until then.
            pumpUntil ([&] { return buttonLabel ("btnOutput") == "Select an Output Port"; }, 5000);
            EXPECT_EQ (buttonLabel ("btnOutput"), "Select an Output Port");
        }
        EXPECT_TRUE (widget ("btnDevice")->isEnabled());
        snapshot ((juce::String ("lost-device-send-") + c.family.simulated + ".png").toRawUTF8());

        // Back again: connected, and the end of the send says nothing more.
        setup->core.setReplyDelayMs (0);
        plugBackInAndSeeNoMoreBoxes (d, driver);
        closeWindow();
    }
}
TEST_F (LostDeviceWindow, AFirmwareSendThatWentThroughEndsAsFinishedWhateverItsPortsDoAfterwards)
{
    // A firmware has no completion text: the wait for the device to program it, then the notice.
    const juce::String notice = "IMPORTANT!\n\nThe transfer is complete but the PL6 needs time to process and program the "
                                "new firmware.\n\nPlease watch the screen of your PL6 for the \"UPDATE COMPLETE\" message "
                                "with further instructions.";
    enum class Gone
    {
        beforeTheTickSawTheEnd, // the last answer came, then the ports went, and only then a tick looked
        duringTheWait,          // the device goes away while it programs the firmware, as it reboots
    };
    for (const auto gone : { Gone::beforeTheTickSawTheEnd, Gone::duringTheWait })
    {
        SCOPED_TRACE (gone == Gone::duringTheWait ? "during the wait" : "before the tick saw the end");
        auto& d = connect ({ "pl6", "PL6" });
        ASSERT_TRUE (d.isConnected());
        ASSERT_TRUE (dropFile (write ("firmware.syx", pl6Firmware()), 3000));

        ModalDriver driver;
        driver.alert ("Dexlin", notice, AlertIcon::info);
        click ("btnBegin");
        ASSERT_TRUE (pumpUntil ([&] { return d.isBusy(); }, 3000));
        if (gone == Gone::beforeTheTickSawTheEnd)
        {
            // The tick is held back, as on a machine too busy to run it in time.
            d.stopTimer();
            ASSERT_TRUE (pumpUntil ([&] { return comm->sender.getState() == MultiMsgState::finished; }, 20000));
            setup->unplug();
            ASSERT_TRUE (pumpUntil ([&] { return ! comm->isOutputPresent(); }, 5000));
            d.startTimer (100);
        }
        else
        {
            ASSERT_TRUE (pumpUntil ([&] { return d.isPostTransferWait(); }, 20000));
            setup->unplug();
            ASSERT_TRUE (pumpUntil ([&] { return ! comm->isOutputPresent(); }, 5000));
        }

        // The send is over, and it ends as one that went through: "Please wait..." while the
        // device programs the firmware, then the notice, and no word of a broken transfer.
        EXPECT_TRUE (pumpUntil ([&] { return ! d.isBusy(); }, 3000));
        pumpUntil ([&] { return widget<juce::Label> ("labelProgress")->getText() == "Please wait..."; });
        EXPECT_TRUE (d.isPostTransferWait());
        EXPECT_EQ (widget<juce::Label> ("labelProgress")->getText(), "Please wait...");
        EXPECT_TRUE (driver.runUntilDone (15000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_FALSE (d.isPostTransferWait());

        plugBackInAndSeeNoMoreBoxes (d, driver);
        closeWindow();
    }
}

TEST_F (LostDeviceWindow, ADeviceLostWhileBeginIsConfirmedSendsNothingAndSaysWhy)
{
    const juce::String lostText = "The connection to the KT4 was lost while the send was being confirmed: nothing was sent.\n"
                                  "Load the file again once the device is connected.";
    for (const bool backBeforeSend : { false, true })
    {
        SCOPED_TRACE (backBeforeSend ? "back before Send" : "still away at Send");
        auto& d = connect ({ "kt4", "KT4" });
        ASSERT_TRUE (d.isConnected());
        ASSERT_TRUE (dropFile (write ("bank.syx", bankOf (0x08, 8, 64 * 64 * 2, 64)), 3000));
        setup->core.clearReceived();

        ModalDriver driver;
        driver.then ([&] (juce::Component& modal) {
                  // The device goes while the user reads the confirmation (and, in one case,
                  // comes back); then the user chooses a bank and presses Send.
                  setup->unplug();
                  EXPECT_TRUE (pumpUntil ([&] { return ! comm->isOutputPresent() && d.getLoadedData().isEmpty(); }, 5000));
                  if (backBeforeSend)
                  {
                      setup->plugIn();
                      EXPECT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 15000));
                  }
                  d.getSelectedDevice()->chooseBankEntry (2);
                  if (auto* b = ModalDriver::findChild (modal, "btnSend"))
                      clickComponent (*b);
              })
            .alert ("Dexlin", lostText, AlertIcon::info);
        click ("btnBegin");
        EXPECT_TRUE (driver.runUntilDone (30000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        pumpFor (500);
        EXPECT_FALSE (d.isBusy());
        EXPECT_EQ (driver.getAlerts().size(), 1u);
        // Nothing of the file, nor the transfer mode, reached the device.
        EXPECT_EQ (receivedOf (0x77), 0u);
        EXPECT_EQ (receivedOf (0x3E), 0u);
        if (! backBeforeSend)
            plugBackIn (d);
        closeWindow();
    }
}
} // namespace dexlin::test
