// What a KT4 backup keeps through the real window against the simulated device, whatever
// ends it: a step whose request could not be built, a second backup within the same second,
// a quit while a short request is about to end, a write the disk refuses, and a signal to
// quit in the middle of the answer.
#include "SimulatedWindowFixture.h"
#include "devices/support/SyxFixtures.h"

#include <app/QuitSignals.h>
#include <devices/KT4Device.h>
#include <panels/KT4BackupDialog.h>
#include <simulator/KT4Profile.h>
#include <widgets/TVXProgressBar.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <sys/mount.h>
#include <unistd.h>

namespace dexlin::test
{
namespace
{
// Every backup of these tests carries this stamp: two backups share it as two within one
// second do.
const juce::String stamp = "260102-030405";

class BackupSafety : public SimulatedWindow
{
protected:
    KT4Device* kt4 = nullptr;
    juce::File received;
    std::vector<juce::File> mounted;

    // The backup panel comes from the skin the program ships.
    void loadSkinInto (SkinManager& s) override { ASSERT_TRUE (loadShippedSkin (s)); }

    void TearDown() override
    {
        // Taken away first, so that the test's folder can go with all in it.
        for (auto& m : mounted)
            ::umount2 (m.getFullPathName().toRawUTF8(), MNT_DETACH);
        SimulatedWindow::TearDown();
    }

    void connectKT4()
    {
        open ("kt4").showTab (DexlinDialog::Tab::receive);
        kt4 = connectFromDeviceMenu<KT4Device> ("KT4");
        ASSERT_NE (kt4, nullptr);
        kt4->setClock ([] { return juce::Time (2026, 0, 2, 3, 4, 5, 0, true); });
        // Bank 3 as the device holds it.
        for (int n = 16; n < 24; ++n)
        {
            const auto place = sim::KT4Profile::placeOf (n);
            const auto preset = fixture::presetMessages (0x08, fixture::pattern (64 * 64 * 2, (uint32_t) n + 5), n / 8, n % 8, 64);
            setup->store().putPreset (place.first, place.second, Frame (preset.begin(), preset.end()));
        }
        received = useReceiveFolder();
    }

    /** The device's whole answer to this request, as it gives it. */
    fixture::Bytes answerTo (const Frame& request)
    {
        fixture::Bytes out;
        for (auto& f : setup->core.receive (request).frames)
            out.insert (out.end(), f.begin(), f.end());
        setup->core.clearReceived();
        return out;
    }

    /** A tiny file system of its own as the receive folder; false where none can be mounted. */
    bool mountReceiveFolder (const char* size)
    {
        const auto options = juce::String ("size=") + size;
        if (::mount ("tmpfs", received.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) != 0)
            return false;
        mounted.push_back (received);
        return true;
    }

    static void systemOnly (KT4BackupDialog& panel)
    {
        panel.getToggle ("backupPresetBanksToggle")->setToggleState (false, juce::dontSendNotification);
        panel.getToggle ("backupUserCabBanksToggle")->setToggleState (false, juce::dontSendNotification);
        panel.getToggle ("backupSystemToggle")->setToggleState (true, juce::dontSendNotification);
    }

    static std::function<void (KT4BackupDialog&)> presetBank (int shown, int highest = 64)
    {
        return [=] (KT4BackupDialog& panel) {
            panel.buttonClicked (panel.getToggle ("backupPresetBankToggle"));
            auto* spin = panel.getSpin ("backupPresetBankSpinControl");
            spin->setRange (1, highest);
            spin->getEditor().setText (juce::String (shown), false);
        };
    }

    /** Begin, the panel set up, OK. */
    void begin (const std::function<void (KT4BackupDialog&)>& choose)
    {
        click ("btnBegin");
        auto* panel = dynamic_cast<KT4BackupDialog*> (dialog().getShownBackupPanel());
        ASSERT_NE (panel, nullptr);
        choose (*panel);
        pumpFor (100);
        ASSERT_TRUE (clickComponent (*panel->getOkayButton()));
    }

    /** `matching`: "*" in the end text stands for any text. */
    void backUpAndSee (const std::function<void (KT4BackupDialog&)>& choose, const juce::String& endText,
                       AlertIcon icon = AlertIcon::info, bool matching = false)
    {
        ModalDriver driver;
        if (matching)
            driver.alertMatching ("Dexlin", endText, icon);
        else
            driver.alert ("Dexlin", endText, icon);
        begin (choose);
        EXPECT_TRUE (driver.runUntilDone (60000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_TRUE (pumpUntil ([&] { return ! dialog().isBusy(); }, 3000));
    }

    /** Every file under the folder, by its path there, with its bytes. */
    static std::map<juce::String, fixture::Bytes> filesIn (const juce::File& folder)
    {
        std::map<juce::String, fixture::Bytes> files;
        for (auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
        {
            juce::MemoryBlock data;
            f.loadFileAsData (data);
            files[f.getRelativePathFrom (folder)] = fixture::bytesOf (data);
        }
        return files;
    }

    double progress() { return widget<TVXProgressBar> ("progressBar")->progress; }
};

const Frame systemRequest = sim::makeFrame (0x08, 0x43, {});
const Frame bank3Request = sim::makeFrame (0x08, 0x1C, { 2 });
} // namespace

TEST_F (BackupSafety, NoBackupWritesOverAnotherAndAStepThatCannotBeAskedForIsNeverDone)
{
    ASSERT_NO_FATAL_FAILURE (connectKT4());
    const auto system = answerTo (systemRequest);
    ASSERT_FALSE (system.empty());
    const auto name = "KT4-" + stamp + "-system.syx";

    // Two backups within one second: the second takes the next free name.
    backUpAndSee (systemOnly, "Backup complete.");
    backUpAndSee (systemOnly, "Backup complete.");
    const std::map<juce::String, fixture::Bytes> both { { name, system }, { "KT4-" + stamp + "-system(2).syx", system } };
    EXPECT_EQ (filesIn (received), both);

    // A bank the device does not have, let through by a widened entry: the device builds no
    // request for it, the step is never done and nothing is written (before, it was
    // "complete" after the retries and an empty file replaced the last backup's).
    backUpAndSee (presetBank (65, 65), "Message timeout: Preset Bank 65\nNo file was written.");
    EXPECT_EQ (filesIn (received), both);
    EXPECT_EQ (receivedOf (0x1C), 0u);

    // The next backup is whole.
    backUpAndSee (presetBank (3), "Backup complete.");
    const auto files = filesIn (received);
    EXPECT_EQ (files.size(), 3u);
    EXPECT_TRUE (files.count ("KT4-" + stamp + "-preset-bank-3.syx") == 1
                 && files.at ("KT4-" + stamp + "-preset-bank-3.syx") == answerTo (bank3Request));
}

TEST_F (BackupSafety, AQuitGivesTheRequestInFlightTheGraceOfCancelAndSaysHowItEndedWithoutASecondBox)
{
    // The request must still be in flight when the close is confirmed, however long a loaded
    // machine takes to answer the question: the line's clock stands still from the backup's
    // start until the answer is in, so its time-out cannot run out first.
    ASSERT_NO_FATAL_FAILURE (connectKT4());
    const auto system = answerTo (systemRequest);
    // The device keeps its answer until the close has been asked and its ending is under
    // way. It is sent from the message thread as the closing window shows that line, and the
    // message thread goes on only once the program has the whole answer: the tick that weighs
    // the cancel's grace cannot come first, however loaded the machine.
    ASSERT_NE (setup->midiDevice, nullptr);
    setup->core.setRule ([] (size_t, const Frame& f) {
        sim::DeviceCore::Action a;
        a.silent = f.size() > 5 && f[5] == 0x43;
        return a;
    });
    bool answered = false;
    const auto sendHeldAnswer = [&, frames = fixture::framesIn (system)] {
        for (auto& f : frames)
            setup->backend->deliver (setup->midiDevice->getInputPortName(), juce::MidiMessage (f.data(), (int) f.size()));
        const auto start = juce::Time::getMillisecondCounter();
        while (! (answered = dialog().isBackupRequestAnswered())
               && juce::Time::getMillisecondCounter() - start < (juce::uint32) hangLimitMs)
            juce::Thread::sleep (1);
        lineClock->release();
    };

    // The question is the one box: the user has chosen to close, and the ending is said on
    // the closing window, which goes by itself.
    ModalDriver driver;
    driver.alert ("Dexlin", "Closing the application will cancel the current transfer.\nDo you want to close?", AlertIcon::warning);
    lineClock->hold();
    begin (systemOnly);
    ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x43) == 1; }, 5000));
    ASSERT_TRUE (dialog().isBusy());
    ClosingScreen screen (*window, dialog(), "simulated-kt4-closing-during-backup.png", false);
    screen.onNewLine = [&] (const juce::String& line) {
        if (line == "Ending the backup before closing...")
            sendHeldAnswer();
    };
    EXPECT_TRUE (dialog().confirmClose());
    EXPECT_TRUE (answered) << "the program did not take the whole answer within 30 s; asked " << receivedOf (0x43) << " times; lines: " << screen.lines.joinIntoString (" | ");
    EXPECT_TRUE (driver.allStepsDone());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_EQ (driver.getAlerts().size(), 1u);
    // The answer came in the grace and was the backup's last: the backup completed, it says
    // so on the closing window, the step's file is whole and no second box comes.
    EXPECT_TRUE (screen.lines.contains ("Ending the backup before closing...")) << screen.lines.joinIntoString (" | ");
    EXPECT_EQ (screen.notice, "Backup complete.");
    EXPECT_FALSE (screen.lines.joinIntoString (" | ").contains ("Cancel pending")) << screen.lines.joinIntoString (" | ");
    const std::map<juce::String, fixture::Bytes> whole { { "KT4-" + stamp + "-system.syx", system } };
    EXPECT_EQ (filesIn (received), whole);
}

// A write refused in a backup of several steps ends it, and the box says, as the time-out
// box does, which steps were never asked of the device.
TEST_F (BackupSafety, AWriteRefusedInABackupOfSeveralStepsNamesTheStepsNeverAsked)
{
    ASSERT_NO_FATAL_FAILURE (connectKT4());
    // The receive folder lies under a file: nothing can be written there.
    const auto blocker = folder.getChildFile ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("a file"));
    const auto blocked = blocker.getChildFile ("received");
    dialog().setDirectory (DexlinDialog::Tab::receive, blocked.getFullPathName());
    const auto name = "KT4-" + stamp + "-system.syx";
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    backUpAndSee ([] (KT4BackupDialog& panel) {
        systemOnly (panel);
        panel.getToggle ("backupUserCabBanksToggle")->setToggleState (true, juce::dontSendNotification);
        panel.getToggle ("backupPresetBanksToggle")->setToggleState (true, juce::dontSendNotification);
    }, "The backup file could not be written:\n" + blocked.getChildFile (name).getFullPathName() + "\n\n*\n\n"
       "The received data was saved instead to:\n" + documents.getChildFile (name).getFullPathName() + "\n\n"
       "Not backed up:\nCab Banks\nPreset Banks", AlertIcon::warning, true);
    EXPECT_EQ (receivedOf (0x44), 0u);
    EXPECT_EQ (receivedOf (0x1C), 0u);
    EXPECT_EQ (filesIn (documents).count (name), 1u);
}

// A write the system refuses keeps the data in a file of the same name in the user's
// documents folder, and the box names the reason once and where the data went.
struct WriteFault
{
    const char* name;
    const char* size;       // of the receive folder's own file system
    bool readOnlyMidBackup; // the folder stops taking files once a third of the answer is in
    const char* reason;
};

class BackupWriteFaults : public BackupSafety, public ::testing::WithParamInterface<WriteFault>
{
};

TEST_P (BackupWriteFaults, KeepTheDataElsewhereAndSayWhy)
{
    const auto& row = GetParam();
    ASSERT_NO_FATAL_FAILURE (connectKT4());
    const auto bank = answerTo (bank3Request);
    if (! mountReceiveFolder (row.size))
        GTEST_SKIP() << "no file system of its own can be mounted here";
    // The folder is made read-only between the answer's first third and the rest: the
    // device keeps the rest until then, however long a loaded machine takes.
    std::optional<HeldAnswer> held;
    if (row.readOnlyMidBackup)
        held.emplace (*setup, *lineClock, bank3Request[5]);

    const auto fileName = "KT4-" + stamp + "-preset-bank-3.syx";
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    ASSERT_TRUE (documents.isAChildOf (home.getHome()));
    const auto text = "The backup file could not be written:\n" + received.getChildFile (fileName).getFullPathName() + "\n\n"
                      + row.reason + "\n\nThe received data was saved instead to:\n"
                      + documents.getChildFile (fileName).getFullPathName();
    ModalDriver driver;
    driver.alert ("Dexlin", text, AlertIcon::warning);
    begin (presetBank (3));
    if (row.readOnlyMidBackup)
    {
        const auto third = fixture::framesIn (bank).size() / 3;
        ASSERT_TRUE (pumpUntil ([&] { return held->heard(); }, 5000));
        held->answer (third);
        ASSERT_TRUE (pumpUntil ([&] { return dialog().getBackupReplyCount() == third; }));
        ASSERT_EQ (::mount ("tmpfs", received.getFullPathName().toRawUTF8(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
        held->answer();
    }
    EXPECT_TRUE (driver.runUntilDone (60000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_TRUE (pumpUntil ([&] { return ! dialog().isBusy(); }, 3000));

    EXPECT_TRUE (filesIn (received).empty());
    const std::map<juce::String, fixture::Bytes> kept { { fileName, bank } };
    EXPECT_EQ (filesIn (documents), kept);
}

const WriteFault writeFaults[] = {
    { "FullDisk", "16k", false, "No space left on device" },
    { "FolderMadeReadOnly", "4m", true, "Read-only file system" },
};

INSTANTIATE_TEST_SUITE_P (Faults, BackupWriteFaults, ::testing::ValuesIn (writeFaults),
                          [] (const ::testing::TestParamInfo<WriteFault>& info) { return std::string (info.param.name); });

TEST_F (BackupSafety, ASignalToQuitEndsTheBackupAsAQuitDoesKeepingWhatCame)
{
    ASSERT_NO_FATAL_FAILURE (connectKT4());
    const auto bank = answerTo (bank3Request);
    // Where each preset of the answer ends, counted in its messages and in its bytes.
    const auto messages = fixture::framesIn (bank);
    std::vector<size_t> presetEndMessage, presetEndByte;
    size_t bytes = 0;
    for (size_t i = 0; i < messages.size(); ++i)
    {
        bytes += messages[i].size();
        if (messages[i][5] == 0x79)
        {
            presetEndMessage.push_back (i + 1);
            presetEndByte.push_back (bytes);
        }
    }
    ASSERT_EQ (presetEndMessage.size(), 8u);
    ASSERT_EQ (presetEndByte.back(), bank.size());
    // The rest of the answer takes seconds after the signal: a loaded machine's lag between
    // the progress the test reads and the signal cannot let it all come within the cancel's
    // grace, which would complete the backup.
    setup->core.setReplyGapUs (20000);

    // The program's own route: the signal reaches the message thread, which ends the
    // transfer without a question.
    SignalQuit quit (dialog());
    ASSERT_TRUE (quit.signals.isInstalled());

    ModalDriver driver; // no box is expected: a logout leaves nobody to close one
    begin (presetBank (3));
    ASSERT_TRUE (pumpUntil ([&] { return progress() >= 0.3; }, 30000));
    // The bar shows the share of the answer's messages the program had taken by its last
    // tick: the presets among them had come whole by the signal, whatever comes after it.
    const auto taken = (size_t) (progress() * (double) messages.size() + 1e-6);
    ASSERT_EQ (::kill (::getpid(), SIGTERM), 0);
    const auto wholeBySignal = (size_t) std::count_if (presetEndMessage.begin(), presetEndMessage.end(),
                                                       [&] (size_t end) { return end <= taken; });
    ASSERT_GE (wholeBySignal, 2u);
    ASSERT_TRUE (pumpUntil ([&] { return quit.ended; }, 10000));
    EXPECT_FALSE (dialog().isBusy());
    EXPECT_TRUE (driver.getAlerts().empty());
    const auto files = filesIn (received);
    ASSERT_EQ (files.size(), 1u);
    const auto partialName = "KT4-" + stamp + "-preset-bank-3-partial.syx";
    // What the box would have said, the partial file named, is handed back instead.
    ASSERT_EQ (quit.said.size(), 1);
    EXPECT_TRUE (quit.said[0].startsWith ("Backup has been cancelled.\nPartial backup file written to disk")) << quit.said[0];
    EXPECT_TRUE (quit.said[0].contains (partialName)) << quit.said[0];
    ASSERT_EQ (files.count (partialName), 1u);
    // Whole presets only, as the device sent them: every one that had come whole by the
    // signal, and any that came whole within the cancel's grace, never part of one.
    const auto& partial = files.at (partialName);
    const auto kept = std::find (presetEndByte.begin(), presetEndByte.end(), partial.size());
    ASSERT_NE (kept, presetEndByte.end()) << partial.size() << " bytes: not a run of whole presets";
    const auto presetsKept = (size_t) (kept - presetEndByte.begin()) + 1;
    EXPECT_GE (presetsKept, wholeBySignal) << "a preset that had come whole by the signal is missing";
    EXPECT_LT (presetsKept, 8u);
    EXPECT_TRUE (std::equal (partial.begin(), partial.end(), bank.begin()));
}
} // namespace dexlin::test
