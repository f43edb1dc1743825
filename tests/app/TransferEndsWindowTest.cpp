// How a transfer ends when something other than its last answer ends it, through the real
// window against the simulated devices: a close or a signal in the middle of a bank send
// never says that it completed, a cancel or a close while a late answer is awaited writes
// nothing more to the device, a close while the device programs its firmware says that it
// goes on by itself, and a cancelled backup's partial file is one the program sends back.
#include "BackupSteps.h"

#include <app/QuitSignals.h>
#include <comm/protocol/SysExParsers.h>
#include <widgets/TVXProgressBar.h>

#include <atomic>
#include <csignal>
#include <deque>
#include <map>
#include <set>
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

    /** The unit keeps its answer to the next frame it hears of that function (of any, for
        -1) and answers the others: the test sends that answer, if ever, when it says. */
    void keepNextAnswer (int function = -1)
    {
        auto kept = std::make_shared<std::atomic<bool>> (false);
        setup->core.setRule ([kept, function] (size_t, const Frame& f) {
            sim::DeviceCore::Action a;
            a.silent = (function < 0 || (f.size() > 5 && f[5] == function)) && ! kept->exchange (true);
            return a;
        });
    }

    /** The box says what the close question says, and its OK is pressed. */
    static void answerCloseQuestion (juce::Component& box)
    {
        EXPECT_EQ (box.getProperties()[alertProperty::text].toString(), closeQuestion);
        for (auto* child : box.getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "OK")
                return b->triggerClick();
        ADD_FAILURE() << "no OK on the close question";
    }

    void TearDown() override
    {
        // A test that stopped while it held the line's clock does not leave the window's
        // end waiting on it.
        if (lineClock->held)
            lineClock->release();
        BackupWindow::TearDown();
    }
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
    // The send stands still from here, however slowly the close question or the signal is
    // handled: the unit keeps its answer to the next message, and the line's clock holds
    // so that the message cannot time out meanwhile.
    keepNextAnswer();
    lineClock->hold();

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
    bool answeredWhileAsked = false; // close: the late answer comes while the question is open
};

/** Steps on the message thread, one after another, each as soon as its condition holds: a
    box's step waits on them without holding up the timers the program runs on. */
class WhenReady : private juce::Timer
{
public:
    WhenReady& then (std::function<bool()> ready, std::function<void()> act)
    {
        steps.push_back ({ std::move (ready), std::move (act) });
        startTimer (20);
        return *this;
    }

private:
    void timerCallback() override
    {
        while (! steps.empty() && steps.front().first())
        {
            auto act = std::move (steps.front().second);
            steps.pop_front();
            act();
        }
        if (steps.empty())
            stopTimer();
    }

    std::deque<std::pair<std::function<bool()>, std::function<void()>>> steps;
};

class CancelDuringLateAnswer : public TransferEnds, public ::testing::WithParamInterface<LateCancelRow>
{
};

// A KT4 bank whose answer comes late, after its request timed out and while a retry waits
// behind the wait for that answer: from the click on Cancel or on the window's close button
// on, the device receives nothing, neither the retry nor anything after it, also while the
// close question is open.
TEST_P (CancelDuringLateAnswer, WritesNothingAfterTheClick)
{
    const auto& row = GetParam();
    const auto& step = kt4Bank3();
    connect (step);
    useReceiveFolder();
    // The unit keeps its answer to the first request, and the line's clock stands from before
    // that request is written (it cannot time out before the test moves the clock, however
    // late the test sees it written): the answer comes late when the test sends it, the
    // line's waits end when the test moves its clock, however slowly the machine gets to the
    // click.
    const auto lateAnswer = setup->core.receive (step.request).frames;
    setup->core.clearReceived();
    keepNextAnswer (0x1C);
    const auto sendLateAnswer = [&] {
        for (auto& f : lateAnswer)
            setup->sendUnasked (f);
    };
    const auto lateAnswerTakenIn = [&] {
        return comm->getWithdrawnAnswerMessageCount() >= (int) lateAnswer.size() && ! comm->isFinishingWithdrawnAnswer();
    };

    ModalDriver driver;
    lineClock->hold();
    beginBackup (step.choose);
    ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x1C) >= 1; }, 10000));
    juce::uint32 askedAt = 0;
    for (auto& r : setup->core.getReceived())
        if (r.bytes.size() > 5 && r.bytes[5] == 0x1C)
            askedAt = r.atMs;
    // The moment on the line's clock: the request timed out, and the line has waited for its
    // late answer since. The retry waits 1.5 s on the wall clock: the moment on that clock
    // too, well past it.
    const auto timeout = KT4Device::requestTimeoutMs;
    advanceLineClock (timeout + 1);
    advanceLineClock ((juce::uint32) row.afterMs - timeout - 1);
    ASSERT_TRUE (pumpUntil ([&] { return elapsedMs (askedAt, juce::Time::getMillisecondCounter()) >= (juce::uint32) row.afterMs; },
                            row.afterMs + 5000));
    ASSERT_TRUE (comm->isFinishingWithdrawnAnswer());
    ASSERT_TRUE (dialog().isBusy());
    const auto clickedAt = juce::Time::getMillisecondCounter();
    WhenReady answer;
    if (row.how == Quit::close)
    {
        // The question stays open, as a user reads it, past the end of the wait for the late
        // answer, when a retry queued behind it would go out; the late answer may come
        // meanwhile too.
        driver.then ([&] (juce::Component& box) {
            lineClock->advance (timeout);
            juce::Component::SafePointer<juce::Component> question (&box);
            answer.then ([&] { return ! comm->isFinishingWithdrawnAnswer(); }, [&] {
                if (row.answeredWhileAsked)
                    sendLateAnswer();
            });
            answer.then ([&] { return ! row.answeredWhileAsked || lateAnswerTakenIn(); }, [question] {
                if (question != nullptr)
                    answerCloseQuestion (*question);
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
    // The late answer comes and goes by; the device is asked nothing more, also once the
    // line's clock goes on.
    if (! row.answeredWhileAsked)
        sendLateAnswer();
    EXPECT_TRUE (pumpUntil (lateAnswerTakenIn, 10000));
    lineClock->release();
    EXPECT_TRUE (lineClock->seenByTheLine());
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
                                             LateCancelRow { "CloseAt5800", 5800, Quit::close, true }),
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

    // Bank A's last preset: answered only once the cancel is in, the line's clock held from
    // the moment the unit hears it (not once the test sees it heard, which a loaded machine
    // may leave until the request has timed out), so that the cancel surely comes while it
    // is in flight.
    const auto lastOfA = sim::makeFrame (0x10, 0x03, { 0, 127, 0 });
    const auto lastOfAAnswer = setup->core.receive (lastOfA).frames;
    setup->core.clearReceived();
    const bool holdLastOfA = row.how == BackupEnd::cancelAfterBankA;
    if (holdLastOfA)
        setup->core.setRule ([lastOfA, clock = lineClock] (size_t, const Frame& f) {
            sim::DeviceCore::Action a;
            a.silent = f == lastOfA;
            if (a.silent)
                clock->hold();
            return a;
        });
    else
        setup->core.setReplyDelayMs (5);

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
        ASSERT_TRUE (pumpUntil ([&] { return presetAsks() >= 128 && lineClock->held; }, 60000));
    }
    else
    {
        ASSERT_TRUE (pumpUntil ([&] { return presetAsks() >= 128 + 6; }, 60000));
    }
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
            // Bank B stands still from here, however slowly the question opens and is
            // answered: the unit keeps its answer to the next preset request, and the line's
            // clock holds so that the request cannot time out. The clock goes on as OK is
            // pressed, since the cancel's grace for that request runs on it.
            keepNextAnswer (0x03);
            lineClock->hold();
            driver.then ([this] (juce::Component& box) {
                lineClock->release();
                answerCloseQuestion (box);
            });
            ClosingScreen screen (*window, d, "halvex3-closing-during-bank-b.png");
            EXPECT_TRUE (d.confirmClose());
            said = screen.notice;
            ASSERT_EQ (driver.getAlerts().size(), 1u) << textsOf (driver.getAlerts());
            EXPECT_EQ (driver.getAlerts()[0].title, "Dexlin");
            EXPECT_EQ (driver.getAlerts()[0].icon, AlertIcon::warning);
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
                               "\nNot backed up:\nBank B, patch * to patch 255\nBank C";
const std::string lostBackup = "The connection to the device was lost; the backup did not complete.";
const std::string cancelled = "Backup has been cancelled.";

INSTANTIATE_TEST_SUITE_P (
    Ends, EndOfABackupOfSeveralSteps,
    ::testing::Values (BackupEndRow { "Unplug", BackupEnd::unplug, lostBackup + cutInBankB },
                       BackupEndRow { "Cancel", BackupEnd::cancel, cancelled + cutInBankB },
                       BackupEndRow { "Close", BackupEnd::close, cancelled + cutInBankB },
                       BackupEndRow { "Signal", BackupEnd::signal, cancelled + cutInBankB },
                       BackupEndRow { "CancelAsBankAEnds", BackupEnd::cancelAfterBankA,
                                      cancelled + "\nBackup files written before it:\nIII*-bank-A.syx\nNot backed up:\nBank B\nBank C" }),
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
                                    "preset 1. Nothing of it was taken.\nNo file was written.\nNot backed up:\nPreset Bank 3" },
                       RefusedRow { "Halvex3Cab", &halvex3User2Slot10(), 0x19, halvex3User1Slot10,
                                    "Asked for User Cab, the Halvex III answered 4 times with another place: User Cab Bank 1, "
                                    "slot 10. Nothing of it was taken.\nNo file was written.\nNot backed up:\nUser Cab" }),
    [] (const ::testing::TestParamInfo<RefusedRow>& info) { return std::string (info.param.name); });

//==============================================================================
/** Where a preset of a backup file belongs, by its header. */
using Place = std::pair<int, int>;

/** A file's presets by place, each its frames from its header on. */
std::map<Place, std::vector<Bytes>> presetsByPlace (const juce::File& file)
{
    juce::MemoryBlock data;
    EXPECT_TRUE (file.loadFileAsData (data));
    std::map<Place, std::vector<Bytes>> presets;
    std::vector<Bytes>* into = nullptr;
    for (auto& f : fixture::framesIn (fixture::bytesOf (data)))
    {
        if (f.size() > 5 && f[5] == 0x77)
        {
            PresetHeader h;
            EXPECT_TRUE (parsePresetHeader (juce::MidiMessage (f.data(), (int) f.size()), h));
            into = &presets[{ (int) h.bank, (int) h.preset }];
            into->clear();
        }
        if (into != nullptr)
            into->push_back (f);
    }
    return presets;
}

/** The places one line of the box names, as the family's backup dialog names them. */
using NamedPlaces = std::set<Place> (*) (const juce::String& line);

/** "X to Y" of two names that end in a number or a letter: every name from X to Y. */
juce::StringArray expanded (const juce::String& line)
{
    const auto from = line.upToFirstOccurrenceOf (" to ", false, false), to = line.fromFirstOccurrenceOf (" to ", false, false);
    const auto stem = from.upToLastOccurrenceOf (" ", false, false);
    if (! line.contains (" to ") || line.containsAnyOf (",:(") || stem != to.upToLastOccurrenceOf (" ", false, false))
        return { line };
    const auto a = from.fromLastOccurrenceOf (" ", false, false), b = to.fromLastOccurrenceOf (" ", false, false);
    juce::StringArray names;
    if (a.containsOnly ("0123456789"))
        for (int n = a.getIntValue(); n <= b.getIntValue(); ++n)
            names.add (stem + " " + juce::String (n));
    else
        for (auto c = a[0]; c <= b[0]; ++c)
            names.add (stem + " " + juce::String::charToString (c));
    return names;
}

/** "Bank B", "Bank B, patch 164" or "Bank B, patch 164 to patch 255": patches numbered from
    0 over all banks, 128 to a bank. */
std::set<Place> halvex3Places (const juce::String& line)
{
    std::set<Place> places;
    const int bank = line.fromFirstOccurrenceOf ("Bank ", false, false)[0] - 'A';
    if (! line.contains (", patch "))
    {
        for (int p = 0; p < 128; ++p)
            places.insert ({ bank, p });
        return places;
    }
    const auto span = line.fromFirstOccurrenceOf (", patch ", false, false);
    const int first = span.getIntValue();
    const int last = span.contains (" to patch ") ? span.fromFirstOccurrenceOf (" to patch ", false, false).getIntValue() : first;
    for (int n = first; n <= last; ++n)
        places.insert ({ n / 128, n % 128 });
    return places;
}

/** "Preset Bank 3", "Preset Bank 3 to Preset Bank 16" or "Preset Bank 2 (incomplete):
    preset 4 to preset 8": banks and presets numbered from 1, eight to a bank. */
std::set<Place> kt4Places (const juce::String& line)
{
    std::set<Place> places;
    if (line.contains ("(incomplete): preset "))
    {
        const int bank = line.fromFirstOccurrenceOf ("Preset Bank ", false, false).getIntValue() - 1;
        const auto span = line.fromFirstOccurrenceOf ("(incomplete): preset ", false, false);
        const int first = span.getIntValue();
        const int last = span.contains (" to preset ") ? span.fromFirstOccurrenceOf (" to preset ", false, false).getIntValue() : first;
        for (int p = first; p <= last; ++p)
            places.insert ({ bank, p - 1 });
        return places;
    }
    for (auto& name : expanded (line))
        for (int p = 0; p < 8; ++p)
            places.insert ({ name.fromFirstOccurrenceOf ("Preset Bank ", false, false).getIntValue() - 1, p });
    return places;
}

enum class Cut
{
    cancel,
    unplug,
};

struct CutRow
{
    const char* name;
    const char* family;
    const char* menuItem;
    void (*fill) (sim::SimulatedSetup&);
    void (*choose) (dxBackupPanel&);
    Frame cutRequest;        // the request whose answer the cut comes in
    int messagesBeforeCut;   // of that answer, taken in before the cut
    Cut how;
    std::string expected;    // the box's whole text, the stamps as "*"
    NamedPlaces named;       // what a line of the box names; null: the text alone is checked
    size_t presets;          // in a clean backup of the same choice
};

void PrintTo (const CutRow& row, std::ostream* os) { *os << row.name; }

class CutBackup : public TransferEnds, public ::testing::WithParamInterface<CutRow>
{
protected:
    /** The folder's files, presets by place; each place in one file only. */
    std::map<Place, std::vector<Bytes>> presetsIn (const juce::File& received)
    {
        std::map<Place, std::vector<Bytes>> all;
        for (auto& file : received.findChildFiles (juce::File::findFiles, false, "*.syx"))
            for (auto& [place, preset] : presetsByPlace (file))
                EXPECT_TRUE (all.emplace (place, preset).second) << "twice: " << place.first << "/" << place.second;
        return all;
    }
};

// A backup cut while an item is being received, by a Cancel or an unplug: the box names
// every item that is in none of the files written, the one in flight among them (a bank
// whose partial file holds some of its presets as incomplete, with the places it lacks),
// so that what the box names, backed up again and added to the files, is every preset of a
// clean backup. The list is whole, however long: ranges fold it, nothing cuts it short.
TEST_P (CutBackup, TheBoxNamesEveryItemNoFileHolds)
{
    const auto& row = GetParam();
    const BackupStep step { row.family, row.menuItem, {}, "", row.fill, row.choose };
    auto& d = connect (step);

    // A clean backup first: what every file of the cut one is checked against.
    std::map<Place, std::vector<Bytes>> clean;
    if (row.named != nullptr)
    {
        const auto folder = useReceiveFolder ("clean");
        ModalDriver driver;
        driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
        beginBackup (row.choose);
        EXPECT_TRUE (driver.runUntilDone (60000)) << textsOf (driver.getAlerts());
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        clean = presetsIn (folder);
        ASSERT_EQ (clean.size(), row.presets);
        ASSERT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }, 20000));
    }

    // The cut request's answer stops after the messages that come before the cut until the
    // device is gone, and the line's clock stands still until the cut, so that neither the
    // rest of the answer nor the request's time-out can come first, however loaded the
    // machine.
    auto first = std::make_shared<bool> (true);
    const auto cutRequest = row.cutRequest;
    const int pauseAfter = row.messagesBeforeCut - 1;
    setup->core.setRule ([first, cutRequest, pauseAfter] (size_t, const Frame& f) {
        sim::DeviceCore::Action a;
        if (f == cutRequest && std::exchange (*first, false))
        {
            a.pauseAfterFrame = pauseAfter;
            a.pauseMs = hangLimitMs;
        }
        return a;
    });
    setup->backend->setFailureReported (true);
    lineClock->hold();
    const auto received = useReceiveFolder ("cut");
    ModalDriver driver;
    driver.then ([picture = juce::String ("cut-backup-") + row.name + ".png"] (juce::Component& box) {
        writeSnapshot (box, pictureFile (picture.toLowerCase().toRawUTF8()));
        box.exitModalState (0);
    });
    beginBackup (row.choose);
    ASSERT_TRUE (pumpUntil ([&] { return ! *first && d.getBackupReplyCount() >= (size_t) row.messagesBeforeCut; }, 60000));
    if (row.how == Cut::cancel)
        click ("btnCancel");
    else
        setup->unplug();
    lineClock->release();
    EXPECT_TRUE (driver.runUntilDone (20000)) << textsOf (driver.getAlerts());
    setup->core.setRule ({});
    ASSERT_EQ (driver.getAlerts().size(), 1u) << textsOf (driver.getAlerts());
    const auto text = driver.getAlerts()[0].text;
    EXPECT_TRUE (text.matchesWildcard (juce::String (row.expected), false)) << text;
    EXPECT_FALSE (text.contains (" more")) << text;
    if (row.named == nullptr)
        return;

    // What the files hold is the clean backup's, preset for preset; what they lack, the box
    // names, and nothing more.
    const auto kept = presetsIn (received);
    std::set<Place> named;
    for (auto& line : juce::StringArray::fromLines (text.fromFirstOccurrenceOf ("\nNot backed up:\n", false, false)))
        for (auto& place : row.named (line))
            EXPECT_TRUE (named.insert (place).second) << "named twice: " << line;
    for (auto& [place, preset] : kept)
    {
        SCOPED_TRACE (juce::String (place.first) + "/" + juce::String (place.second));
        ASSERT_EQ (clean.count (place), 1u);
        EXPECT_TRUE (clean.at (place) == preset) << "the file's preset is the clean backup's";
        EXPECT_EQ (named.count (place), 0u) << "named, though a file holds it";
    }
    for (auto& [place, preset] : clean)
        EXPECT_TRUE (kept.count (place) + named.count (place) == 1) << "in no file and not named: " << place.first << "/"
                                                                   << place.second;
    EXPECT_EQ (kept.size() + named.size(), clean.size());
}

void halvex3BankB (dxBackupPanel& p)
{
    auto& panel = dynamic_cast<HalvexIIIBackupDialog&> (p);
    clickComponent (*panel.getGroupButton (1)); // Deselect All
    pumpFor (100);
    clickComponent (*panel.getBankToggle (1));
}

void kt4Banks1To128 (sim::SimulatedSetup& s)
{
    for (int n = 0; n < 128; ++n)
        putKT4Preset (s, n, (uint32_t) n * 7 + 1);
}

void kt4FirstSet (dxBackupPanel& p)
{
    auto& panel = dynamic_cast<KT4BackupDialog&> (p);
    clickComponent (*panel.getToggle ("backupSetsOfPresetBanksToggle"));
    pumpFor (100);
    for (auto* set : { "backupPresetBanks2Toggle", "backupPresetBanks3Toggle", "backupPresetBanks4Toggle" })
        panel.getToggle (set)->setToggleState (false, juce::sendNotificationSync);
}

void xlEverything (dxBackupPanel& p)
{
    auto& panel = dynamic_cast<HalvexIIXLBackupDialog&> (p);
    clickComponent (*panel.getGroupButton (0)); // Select All
}

void halvex2AllUserCabs (dxBackupPanel& p)
{
    auto& panel = dynamic_cast<HalvexIIBackupDialog&> (p);
    clickComponent (*panel.getGroupButton (1)); // Deselect All
    pumpFor (100);
    clickComponent (*panel.getAllUserCabsToggle());
}

const std::string halvex3CutInB = "\nPartial backup file written to disk:\nIII*-bank-B-partial.syx"
                                  "\nNot backed up:\nBank B, patch 164 to patch 255";

INSTANTIATE_TEST_SUITE_P (
    Ends, CutBackup,
    ::testing::Values (
        CutRow { "Halvex3Cancel", "halvex3", "Halvex III", [] (sim::SimulatedSetup&) {}, halvex3BankB,
                 sim::makeFrame (0x10, 0x03, { 1, 36, 0 }), 2, Cut::cancel, cancelled + halvex3CutInB, halvex3Places, 128 },
        CutRow { "Halvex3Unplug", "halvex3", "Halvex III", [] (sim::SimulatedSetup&) {}, halvex3BankB,
                 sim::makeFrame (0x10, 0x03, { 1, 36, 0 }), 2, Cut::unplug, lostBackup + halvex3CutInB, halvex3Places, 128 },
        CutRow { "KT4SetInSecondBank", "kt4", "KT4", kt4Banks1To128, kt4FirstSet, sim::makeFrame (0x08, 0x1C, { 1 }),
                 3 * 66 + 33, Cut::cancel,
                 cancelled + "\nPartial backup file written to disk:\nKT4-*-preset-bank-1-to-2-partial.syx"
                             "\nNot backed up:\nPreset Bank 2 (incomplete): preset 4 to preset 8\nPreset Bank 3 to Preset Bank 16",
                 kt4Places, 128 },
        CutRow { "XLEverything", "halvex2xl", "Halvex II XL", [] (sim::SimulatedSetup&) {}, xlEverything,
                 sim::makeFrame (0x06, 0x1C, { 0 }), 40, Cut::cancel,
                 cancelled + "\nBackup files written before it:\nIIXL-*-system.syx\nNot backed up:\nBank A to Bank F\nCab Bank A to Cab Bank H",
                 nullptr, 0 },
        // Nine files before the cut, each named; the cab bank's 33 whole cabs are in its
        // partial file, and its missing cabs are named as the dialog numbers user cabs.
        CutRow { "XLEverythingCutInCabBankC", "halvex2xl", "Halvex II XL", [] (sim::SimulatedSetup&) {}, xlEverything,
                 sim::makeFrame (0x06, 0x44, { 2 }), 33 * 66 + 20, Cut::cancel,
                 cancelled + "\nPartial backup file written to disk:\nIIXL-*-cab-bank-C-partial.syx"
                             "\nBackup files written before it:\nIIXL-*-system.syx\nIIXL-*-bank-A.syx to IIXL-*-bank-F.syx"
                             "\nIIXL-*-cab-bank-A.syx\nIIXL-*-cab-bank-B.syx"
                             "\nNot backed up:\nCab Bank C (incomplete): user cab 290 to user cab 384\nCab Bank D to Cab Bank H",
                 nullptr, 0 },
        // A file and a step for each cab: the ten files before the cut, numbered in the
        // backup's folder, and the cabs never asked for are each named as one run.
        CutRow { "HalvexIIUserCabsCutInCab11", "halvex2", "Halvex II Original/MK II", [] (sim::SimulatedSetup&) {},
                 halvex2AllUserCabs, sim::makeFrame (0x03, 0x19, { 10 }), 20, Cut::cancel,
                 cancelled + "\nBackup files written before it:\nII-*-usercabs/001-*.syx to II-*-usercabs/010-*.syx"
                             "\nNot backed up:\nUser Cab 11/1024 to User Cab 1024/1024",
                 nullptr, 0 }),
    [] (const ::testing::TestParamInfo<CutRow>& info) { return std::string (info.param.name); });
} // namespace
} // namespace dexlin::test
