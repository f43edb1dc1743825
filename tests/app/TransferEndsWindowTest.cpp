// How a transfer ends when something other than its last answer ends it, through the real
// window against the simulated devices: a close or a signal in the middle of a bank send
// never says that it completed, a cancel or a close while a late answer is awaited writes
// nothing more to the device, a close while the device programs its firmware says that it
// goes on by itself, and a cancelled backup's partial file is one the program sends back.
#include "BackupSteps.h"

#include <app/QuitSignals.h>
#include <widgets/TVXProgressBar.h>

#include <csignal>
#include <unistd.h>

namespace dexlin::test
{
namespace
{
using fixture::Bytes;

/** A frame of the simulated device's log written at or after `ms` (the framework's counter). */
juce::String framesFrom (const std::vector<sim::ReceivedFrame>& log, juce::uint32 ms)
{
    juce::StringArray late;
    for (auto& r : log)
        if ((juce::int32) (r.atMs - ms) >= 0)
            late.add (juce::String::toHexString (r.bytes.data(), (int) juce::jmin<size_t> (r.bytes.size(), 8)));
    return late.joinIntoString (", ");
}

const juce::String closeQuestion = "Closing the application will cancel the current transfer.\nDo you want to close?";

class TransferEnds : public BackupWindow
{
protected:
    juce::File write (const juce::String& name, const Bytes& bytes) { return writeTestFile (name, bytes); }

    /** The bank dialog's step: that bank entry chosen and Send clicked; a box instead is
        recorded and closed. */
    std::function<void (juce::Component&)> sendToBank (int bankEntry)
    {
        return [this, bankEntry] (juce::Component& modal) {
            if (auto* device = dialog().getSelectedDevice())
                device->chooseBankEntry (bankEntry);
            if (auto* send = ModalDriver::findChild (modal, "btnSend"))
                clickComponent (*send);
            else
                modal.exitModalState (0);
        };
    }

    /** The file dropped and begun to the first bank; the driver then records the boxes
        that follow. */
    void dropAndBegin (const juce::File& file, ModalDriver& driver)
    {
        driver.then (sendToBank (1));
        ASSERT_TRUE (dropFile (file));
        click ("btnBegin");
    }

    double progress() { return widget<TVXProgressBar> ("progressBar")->progress; }
};

//==============================================================================
enum class Quit
{
    close,
    signal
};

struct QuitRow
{
    const char* name;
    Quit how;
};

class QuitMidSend : public TransferEnds, public ::testing::WithParamInterface<QuitRow>
{
};

// A bank of 128 Halvex III presets, the device's answers paced, ended at a fifth by the
// window's close (confirmed) or by a signal: nothing says the transfer completed, the
// device holds only what came before the end, and a signal hands back the cancelled text.
TEST_P (QuitMidSend, NeverSaysCompleteAndSaysItWasCancelled)
{
    const auto& row = GetParam();
    connectForSending ("halvex3", "Halvex III");
    Bytes bank;
    for (int i = 0; i < 128; ++i)
        fixture::append (bank, fixture::presetMessages (0x10, fixture::pattern (200, (uint32_t) i + 1), 0, i, 1024));
    setup->core.setReplyGapUs (10000);

    std::unique_ptr<SignalQuit> signal;
    if (row.how == Quit::signal)
        signal = std::make_unique<SignalQuit> (dialog());
    ModalDriver driver;
    dropAndBegin (write ("bank-a.syx", bank), driver);
    ASSERT_TRUE (pumpUntil ([&] { return progress() >= 0.2; }, 60000));
    ASSERT_TRUE (dialog().isBusy());

    juce::StringArray said;
    if (row.how == Quit::close)
    {
        driver.alert ("Dexlin", closeQuestion, AlertIcon::warning);
        EXPECT_TRUE (dialog().confirmClose());
    }
    else
    {
        ASSERT_EQ (::kill (::getpid(), SIGTERM), 0);
        ASSERT_TRUE (pumpUntil ([&] { return signal->ended; }, 10000));
        said = signal->said;
    }
    // Whatever the ticks after the end would still show.
    pumpFor (1500);
    EXPECT_FALSE (dialog().isBusy());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    const auto shown = textsOf (driver.getAlerts()) + " | " + said.joinIntoString (" | ");
    EXPECT_FALSE (shown.contains ("complete")) << shown;
    const juce::String cancelled = "Transfer cancelled!\nNote that some of the presets have been overwritten.";
    if (row.how == Quit::signal)
    {
        EXPECT_EQ (said.joinIntoString (" | "), cancelled);
    }
    else
    {
        EXPECT_EQ (textsOf (driver.getAlerts()), closeQuestion);
    }
    EXPECT_LT (setup->store().presets().size(), 100u);
}

INSTANTIATE_TEST_SUITE_P (Ends, QuitMidSend,
                          ::testing::Values (QuitRow { "Close", Quit::close }, QuitRow { "Signal", Quit::signal }),
                          [] (const ::testing::TestParamInfo<QuitRow>& info) { return std::string (info.param.name); });

//==============================================================================
struct LateCancelRow
{
    const char* name;
    int afterMs; // from the first request's arrival at the device
    Quit how;    // close: the window's close, confirmed after a while; signal stands for Cancel here
};

class CancelDuringLateAnswer : public TransferEnds, public ::testing::WithParamInterface<LateCancelRow>
{
};

// A KT4 bank whose answer comes 7 s late: from the click on Cancel or on the window's close
// button on, the device receives nothing, neither the retry queued behind the wait for the
// late answer nor anything after it, also while the close question is open.
TEST_P (CancelDuringLateAnswer, WritesNothingAfterTheClick)
{
    const auto& row = GetParam();
    const auto& step = kt4Bank3();
    connect (step);
    useReceiveFolder();
    auto first = std::make_shared<bool> (true);
    setup->core.setRule ([first] (size_t, const Frame& f) {
        sim::DeviceCore::Action a;
        if (f.size() > 5 && f[5] == 0x1C && std::exchange (*first, false))
            a.delayMs = 7000;
        return a;
    });

    ModalDriver driver;
    beginBackup (step.choose);
    ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x1C) >= 1; }, 10000));
    juce::uint32 askedAt = 0;
    for (auto& r : setup->core.getReceived())
        if (r.bytes.size() > 5 && r.bytes[5] == 0x1C)
            askedAt = r.atMs;
    ASSERT_TRUE (pumpUntil ([&] { return (juce::int32) (juce::Time::getMillisecondCounter() - askedAt - (juce::uint32) row.afterMs) >= 0; },
                            row.afterMs + 5000));
    ASSERT_TRUE (dialog().isBusy());
    const auto clickedAt = juce::Time::getMillisecondCounter();
    if (row.how == Quit::close)
    {
        // The question stays open a while, as a user reads it: past the end of the wait for
        // the late answer, when a retry queued behind it would go out.
        driver.then ([] (juce::Component& modal) {
            juce::Component::SafePointer<juce::Component> box (&modal);
            juce::Timer::callAfterDelay (1500, [box] {
                if (box != nullptr)
                    for (auto* child : box->getChildren())
                        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "OK")
                            b->triggerClick();
            });
        });
        EXPECT_TRUE (dialog().confirmClose());
        EXPECT_EQ (textsOf (driver.getAlerts()), closeQuestion);
    }
    else
    {
        driver.alertMatching ("Dexlin", "Backup has been cancelled.*", AlertIcon::info);
        click ("btnCancel");
        EXPECT_TRUE (driver.runUntilDone (10000));
    }
    EXPECT_TRUE (pumpUntil ([&] { return ! dialog().isBusy(); }, 10000));
    // The late answer comes and goes by; the device is asked nothing more.
    pumpUntil ([&] { return elapsedMs (askedAt, juce::Time::getMillisecondCounter()) > 9000; }, 15000);
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_EQ (framesFrom (setup->core.getReceived(), clickedAt), juce::String()) << "written after the click";
    if (row.how != Quit::close)
    {
        EXPECT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }, 10000));
    }
}

INSTANTIATE_TEST_SUITE_P (Moments, CancelDuringLateAnswer,
                          ::testing::Values (LateCancelRow { "CancelAt5300", 5300, Quit::signal },
                                             LateCancelRow { "CancelAt5800", 5800, Quit::signal },
                                             LateCancelRow { "CloseAt5300", 5300, Quit::close },
                                             LateCancelRow { "CloseAt5800", 5800, Quit::close }),
                          [] (const ::testing::TestParamInfo<LateCancelRow>& info) { return std::string (info.param.name); });

//==============================================================================
// A close while the KT4 programs the firmware it took in: one box says that the device goes
// on by itself and what to watch for on its screen; the program may then end.
TEST_F (TransferEnds, ACloseWhileTheDeviceProgramsItsFirmwareSaysSoInOneBox)
{
    auto& d = connectForSending ("kt4", "KT4");
    ASSERT_TRUE (dropFile (write ("firmware.syx", fixture::firmwareMessages (0x08))));
    ASSERT_EQ (d.getLoadedKind(), FileKind::Firmware);
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return d.isPostTransferWait(); }, 20000));

    // The signal's route says it on standard error.
    EXPECT_TRUE (d.endTransferWithoutAsking().joinIntoString ("").contains ("\"UPDATE COMPLETE\""));

    ModalDriver driver;
    driver.then ([] (juce::Component& modal) {
        writeSnapshot (modal, pictureFile ("kt4-close-during-firmware-wait.png"));
        modal.exitModalState (0);
    });
    EXPECT_TRUE (d.confirmClose());
    ASSERT_EQ (driver.getAlerts().size(), 1u) << textsOf (driver.getAlerts());
    const auto& box = driver.getAlerts()[0];
    EXPECT_TRUE (box.text.contains ("goes on by itself")) << box.text;
    EXPECT_TRUE (box.text.contains ("\"UPDATE COMPLETE\"")) << box.text;
    // The box said what the firmware notice would: none follows once the wait has run out.
    EXPECT_FALSE (d.isPostTransferWait());
    pumpFor (300);
    EXPECT_EQ (driver.getAlerts().size(), 1u) << textsOf (driver.getAlerts());
}

//==============================================================================
// A Halvex II XL bank cancelled in the middle of its answer: the partial file holds whole
// presets only, so the program loads it on the send tab and sends it back.
TEST_F (TransferEnds, ACancelledBanksPartialFileLoadsAndSendsBack)
{
    const auto& step = xlBankB();
    auto& d = connect (step);
    const auto received = useReceiveFolder();
    setup->core.setReplyGapUs (20000);
    {
        ModalDriver driver;
        driver.alertMatching ("Dexlin", "Backup has been cancelled.\nPartial backup file written to disk*", AlertIcon::info);
        beginBackup (step.choose);
        ASSERT_TRUE (pumpUntil ([&] { return progress() >= 0.3; }, 30000));
        click ("btnCancel");
        EXPECT_TRUE (driver.runUntilDone (10000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    setup->core.setReplyGapUs (0);
    const auto files = received.findChildFiles (juce::File::findFiles, false, "*-partial.syx");
    ASSERT_EQ (files.size(), 1);

    ASSERT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }, 20000));
    d.showTab (DexlinDialog::Tab::send);
    ModalDriver driver;
    driver.then (sendToBank (2)).alertMatching ("Dexlin", "Transfer complete!*", AlertIcon::info);
    d.filesDropped ({ files[0].getFullPathName() }, 5, 5);
    pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 3000);
    ASSERT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }, 3000)) << textsOf (driver.getAlerts());
    click ("btnBegin");
    EXPECT_TRUE (driver.runUntilDone (60000)) << textsOf (driver.getAlerts());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
}

//==============================================================================
enum class BackupEnd
{
    unplug,
    cancel,
    close,
    signal,
    cancelAfterBankA, // Cancel while bank A's last request is answered
};

struct BackupEndRow
{
    const char* name;
    BackupEnd how;
    std::string expected; // the whole text, with the stamps and the cut's place as "*"
};

class EndOfABackupOfSeveralSteps : public TransferEnds, public ::testing::WithParamInterface<BackupEndRow>
{
};

// Halvex III banks A, B and C, ended during B (or just as A's last preset came): whatever
// ended it, the box (the closing notice for a close, standard error for a signal) names
// bank A's file, bank B's partial file and what was never asked, as a time-out's box does.
TEST_P (EndOfABackupOfSeveralSteps, SaysWhatWasWrittenAndWhatWasNeverAsked)
{
    const auto& row = GetParam();
    const BackupStep step { "halvex3", "Halvex III", {}, "", [] (sim::SimulatedSetup&) {},
                            [] (dxBackupPanel& p) {
                                auto& panel = dynamic_cast<HalvexIIIBackupDialog&> (p);
                                clickComponent (*panel.getGroupButton (1)); // Deselect All
                                pumpFor (100);
                                for (int bank = 0; bank < 3; ++bank)
                                    clickComponent (*panel.getBankToggle (bank));
                            } };
    auto& d = connect (step);
    const auto received = useReceiveFolder();
    setup->backend->setFailureReported (true);
    const auto presetAsks = [this] { return receivedOf (0x03); };

    // Bank A's last preset: answered only once the cancel is in, the line's clock held
    // meanwhile, so that the cancel surely comes while it is in flight.
    const auto lastOfA = sim::makeFrame (0x10, 0x03, { 0, 127, 0 });
    const auto lastOfAAnswer = setup->core.receive (lastOfA).frames;
    setup->core.clearReceived();
    const bool holdLastOfA = row.how == BackupEnd::cancelAfterBankA;
    if (holdLastOfA)
        setup->core.setRule ([lastOfA] (size_t, const Frame& f) {
            sim::DeviceCore::Action a;
            a.silent = f == lastOfA;
            return a;
        });
    else
        setup->core.setReplyDelayMs (5);
    struct LetGo
    {
        HeldClock& clock;
        ~LetGo()
        {
            if (clock.held)
                clock.release();
        }
    } letGo { *lineClock };

    std::unique_ptr<SignalQuit> signal;
    if (row.how == BackupEnd::signal)
        signal = std::make_unique<SignalQuit> (d);
    ModalDriver driver;
    juce::String said;
    if (row.how == BackupEnd::unplug || row.how == BackupEnd::cancel || holdLastOfA)
        driver.alertMatching ("Dexlin", juce::String (row.expected), AlertIcon::info);
    beginBackup (step.choose);
    if (holdLastOfA)
    {
        ASSERT_TRUE (pumpUntil ([&] { return presetAsks() >= 128; }, 60000));
        lineClock->hold();
    }
    else
        ASSERT_TRUE (pumpUntil ([&] { return presetAsks() >= 128 + 6; }, 60000));
    ASSERT_TRUE (d.isBusy());

    switch (row.how)
    {
        case BackupEnd::unplug: setup->unplug(); break;
        case BackupEnd::cancel: click ("btnCancel"); break;
        case BackupEnd::cancelAfterBankA:
            click ("btnCancel");
            for (auto& f : lastOfAAnswer)
                setup->midiDevice->sendUnasked (f);
            lineClock->release();
            break;
        case BackupEnd::close:
        {
            driver.alert ("Dexlin", closeQuestion, AlertIcon::warning, "OK");
            ClosingScreen screen (*window, d, "halvex3-closing-during-bank-b.png");
            EXPECT_TRUE (d.confirmClose());
            said = screen.notice;
            break;
        }
        case BackupEnd::signal:
            ASSERT_EQ (::kill (::getpid(), SIGTERM), 0);
            ASSERT_TRUE (pumpUntil ([&] { return signal->ended; }, 10000));
            said = signal->said.joinIntoString (" | ");
            break;
    }
    EXPECT_TRUE (pumpUntil ([&] { return ! d.isBusy(); }, 10000));
    EXPECT_TRUE (driver.runUntilDone (10000)) << textsOf (driver.getAlerts());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    if (row.how == BackupEnd::close || row.how == BackupEnd::signal)
    {
        EXPECT_TRUE (said.matchesWildcard (juce::String (row.expected), false)) << said;
    }
    setup->core.setReplyDelayMs (0);

    // The files are what the box says: bank A whole, bank B's whole presets so far, no bank C.
    const auto files = received.findChildFiles (juce::File::findFiles, true, "*");
    juce::StringArray names;
    for (auto& f : files)
        names.add (f.getFileName());
    names.sort (false);
    const bool cutInB = ! holdLastOfA;
    ASSERT_EQ (names.size(), cutInB ? 2 : 1) << names.joinIntoString (", ");
    EXPECT_TRUE (names[0].matchesWildcard ("III*-bank-A.syx", false)) << names[0];
    if (cutInB)
    {
        EXPECT_TRUE (names[1].matchesWildcard ("III*-bank-B-partial.syx", false)) << names[1];
    }
    juce::MemoryBlock bankA;
    ASSERT_TRUE (received.getChildFile (names[0]).loadFileAsData (bankA));
    size_t headers = 0;
    for (auto& f : fixture::framesIn (fixture::bytesOf (bankA)))
        headers += f[5] == 0x77 ? 1 : 0;
    EXPECT_EQ (headers, 128u) << "bank A whole";
    if (! cutInB)
    {
        EXPECT_EQ (presetAsks(), 128u) << "bank B was asked for after the cancel";
    }
}

const std::string cutInBankB = "\nPartial backup file written to disk:\nIII*-bank-B-partial.syx"
                               "\nBackup files written before it:\nIII*-bank-A.syx"
                               "\nNever asked for:\nBank B, patch * to patch 255\nBank C";
const std::string lostBackup = "The connection to the device was lost; the backup did not complete.";
const std::string cancelled = "Backup has been cancelled.";

INSTANTIATE_TEST_SUITE_P (
    Ends, EndOfABackupOfSeveralSteps,
    ::testing::Values (BackupEndRow { "Unplug", BackupEnd::unplug, lostBackup + cutInBankB },
                       BackupEndRow { "Cancel", BackupEnd::cancel, cancelled + cutInBankB },
                       BackupEndRow { "Close", BackupEnd::close, cancelled + cutInBankB },
                       BackupEndRow { "Signal", BackupEnd::signal, cancelled + cutInBankB },
                       BackupEndRow { "CancelAsBankAEnds", BackupEnd::cancelAfterBankA,
                                      cancelled + "\nBackup files written before it:\nIII*-bank-A.syx\nNever asked for:\nBank B\nBank C" }),
    [] (const ::testing::TestParamInfo<BackupEndRow>& info) { return std::string (info.param.name); });

//==============================================================================
struct RefusedRow
{
    const char* name;
    const BackupStep* step;
    uint8_t asked;                    // the function of the step's request
    std::vector<Frame> (*answer)();   // what the device answers it with, every time
    const char* expected;
};

class AnsweredWithAnotherPlace : public TransferEnds, public ::testing::WithParamInterface<RefusedRow>
{
};

std::vector<Frame> kt4Bank4()
{
    std::vector<Frame> frames;
    for (int n = 24; n < 32; ++n)
        for (auto& f : fixture::framesIn (fixture::presetMessages (0x08, fixture::pattern (64 * 64 * 2, (uint32_t) n), n / 8, n % 8, 64)))
            frames.push_back (Frame (f.begin(), f.end()));
    return frames;
}

std::vector<Frame> halvex3User1Slot10()
{
    // An empty user cab place, as the unit answers one: cab 2048 + 9 is slot 10 of USER 1.
    const int cab = 2048 + 9;
    return { sim::makeFrame (0x10, 0x7A, { (uint8_t) (cab & 0x7F), (uint8_t) (cab >> 7), 0, 0 }),
             sim::makeFrame (0x10, 0x7C, { 0, 0, 0, 0, 0 }) };
}

const BackupStep& halvex3User2Slot10()
{
    static const BackupStep step { "halvex3", "Halvex III", {}, "", [] (sim::SimulatedSetup&) {},
                                   [] (dxBackupPanel& p) {
                                       auto& panel = dynamic_cast<HalvexIIIBackupDialog&> (p);
                                       clickComponent (*panel.getToggle ("UserCabToggle"));
                                       pumpFor (100);
                                       panel.getUserCabBankBox()->setSelectedId (3, juce::sendNotificationSync); // USER 2
                                       panel.getUserCabSlotEntry()->showValue (10);
                                   } };
    return step;
}

// A step whose every answer names another place: the box says what was asked and which
// place the device named, as the backup dialog shows places (banks and presets from 1 on
// the KT4, the user cab banks and slots of the Halvex III), not that it stayed silent.
TEST_P (AnsweredWithAnotherPlace, TheBoxNamesThePlaceAsTheBackupDialogShowsIt)
{
    const auto& row = GetParam();
    connect (*row.step);
    const auto received = useReceiveFolder();
    const auto answer = row.answer;
    setup->core.setResponder (row.asked, [answer] (sim::DeviceCore&, const Frame&) { return answer(); });
    ModalDriver driver;
    const auto picture = "refused-answer-" + juce::String (row.name).toLowerCase() + ".png";
    driver.then ([picture] (juce::Component& box) {
        writeSnapshot (box, pictureFile (picture.toRawUTF8()));
        box.exitModalState (0);
    });
    beginBackup (row.step->choose);
    EXPECT_TRUE (driver.runUntilDone (90000)) << textsOf (driver.getAlerts());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    ASSERT_EQ (driver.getAlerts().size(), 1u) << textsOf (driver.getAlerts());
    EXPECT_EQ (driver.getAlerts()[0].text, juce::String (row.expected));
    EXPECT_EQ (driver.getAlerts()[0].icon, AlertIcon::info);
    EXPECT_EQ (receivedOf (row.asked), 4u);
    EXPECT_TRUE (received.findChildFiles (juce::File::findFiles, true, "*").isEmpty());
}

INSTANTIATE_TEST_SUITE_P (
    Families, AnsweredWithAnotherPlace,
    ::testing::Values (RefusedRow { "KT4Bank", &kt4Bank3(), 0x1C, kt4Bank4,
                                    "Asked for Preset Bank 3, the KT4 answered 4 times with another place: Preset Bank 4, "
                                    "preset 1. Nothing of it was taken.\nNo file was written." },
                       RefusedRow { "Halvex3Cab", &halvex3User2Slot10(), 0x19, halvex3User1Slot10,
                                    "Asked for User Cab, the Halvex III answered 4 times with another place: User Cab Bank 1, "
                                    "slot 10. Nothing of it was taken.\nNo file was written." }),
    [] (const ::testing::TestParamInfo<RefusedRow>& info) { return std::string (info.param.name); });
} // namespace
} // namespace dexlin::test
