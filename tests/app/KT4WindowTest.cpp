// The KT4 in a real window against its simulated device: every send bracketed by the
// transfer mode, the device back out of it after success, cancel, a device error and a
// file with nothing to send; and a backup of all 64 banks in one request of 33792 messages.
#include "SimulatedWindowFixture.h"
#include "devices/support/SyxFixtures.h"

#include <app/QuitSignals.h>
#include <comm/syx/CabIrFiles.h>
#include <devices/KT4Device.h>
#include <panels/KT4BackupDialog.h>
#include <widgets/TVXProgressBar.h>

#include <csignal>
#include <cstring>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace dexlin::test
{
namespace
{
fixture::Bytes kt4AllCabBanks();

class KT4Window : public SimulatedWindow
{
protected:
    void loadSkinInto (SkinManager& s) override
    {
        // The confirmation dialogs and the backup dialog come from the built-in skin.
        ASSERT_TRUE (loadShippedSkin (s));
    }

    KT4Device* connect (DexlinDialog::Tab tab)
    {
        open ("kt4").showTab (tab);
        return connectFromDeviceMenu<KT4Device> ("KT4");
    }

    sim::KT4Profile& device() { return *setup->kt4; }

    /** The mode switches the device received, in order: 0 entered, 1 left. */
    std::vector<int> modeSwitches()
    {
        std::vector<int> values;
        for (auto& r : setup->core.getReceived())
            if (r.bytes.size() > 6 && r.bytes[5] == 0x3E)
                values.push_back (r.bytes[6]);
        return values;
    }

    juce::File writeFile (const char* name, const fixture::Bytes& bytes)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }

    /** Connected on the send tab, an all-cab-banks file sent slowly, and some of it out. */
    void startAllCabBanksSend()
    {
        ASSERT_NE (connect (DexlinDialog::Tab::send), nullptr);
        drop (writeFile ("all-cabs.syx", kt4AllCabBanks()));
        ASSERT_EQ (dialog().getLoadedKind(), FileKind::AllCabBanks);
        setup->core.setReplyDelayMs (5);
        click ("btnBegin");
        ASSERT_TRUE (pumpUntil ([&] { return setup->core.getReceivedCount() > 40; }, 10000));
    }

    void drop (const juce::File& file)
    {
        ASSERT_TRUE (dropFile (file));
    }
};

/** A KT4 bank: eight presets of 66 messages. */
fixture::Bytes kt4Bank()
{
    fixture::Bytes bank;
    for (int i = 0; i < 8; ++i)
        fixture::append (bank, fixture::presetMessages (0x08, fixture::pattern (64 * 64 * 2, (uint32_t) i + 1), 0, i, 64));
    return bank;
}

/** A KT4 file of all cab banks: 129 cab IRs, one more than a bank holds. */
fixture::Bytes kt4AllCabBanks()
{
    FirmwareVersionReply target;
    target.modelId = 0x08;
    fixture::Bytes all;
    for (uint16_t i = 0; i < 129; ++i)
    {
        juce::MemoryBlock built;
        EXPECT_TRUE (buildCabMessages (fixture::cabWords (i + 1u), 2, i, target, nullptr, built));
        fixture::append (all, fixture::bytesOf (built));
    }
    return all;
}

const juce::String closeQuestion = "Closing the application will cancel the current transfer.\nDo you want to close?";
} // namespace

TEST_F (KT4Window, EveryBankSendIsBracketedByTheTransferModeWhateverItsEnd)
{
    auto* kt4 = connect (DexlinDialog::Tab::send);
    ASSERT_NE (kt4, nullptr);
    auto& d = dialog();
    EXPECT_EQ (widget<juce::Label> ("labelConnected")->getText(), "Connected (FW: 9.02)");
    const auto bank = writeFile ("bank.syx", kt4Bank());

    const auto confirmBank5 = [&] (ModalDriver& driver) {
        // One step per dialog: the fifth bank of its menu, then Send.
        driver.then ([kt4] (juce::Component& modal) {
            kt4->chooseBankEntry (5);
            if (auto* send = ModalDriver::findChild (modal, "btnSend"))
                clickComponent (*send);
        });
    };

    // Success: the bank lands in bank 5 (presets 33 to 40), and the device is back out.
    {
        drop (bank);
        ModalDriver driver;
        confirmBank5 (driver);
        driver.alert ("Dexlin", "Transfer complete!\nThe bank has been sent to the KT4.", AlertIcon::info);
        click ("btnBegin");
        EXPECT_TRUE (driver.runUntilDone (30000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && ! device().inTransferMode(); }, 5000));
    }
    EXPECT_EQ (modeSwitches(), (std::vector<int> { 0, 1 }));
    EXPECT_EQ (device().refusedFrames(), 0);
    const auto presets = setup->store().presets();
    EXPECT_EQ (presets.size(), 8u);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (presets.count (sim::KT4Profile::placeOf (32 + k)), 1u) << k;
    {
        const auto received = setup->core.getReceived();
        size_t first = 0, last = 0;
        for (size_t i = 0; i < received.size(); ++i)
            if (received[i].bytes.size() > 5 && received[i].bytes[5] == 0x3E)
                (first == 0 ? first : last) = i;
        EXPECT_EQ (last - first - 1, 8u * 66u); // everything of the bank inside the mode
    }
    snapshot ("simulated-kt4-bank-sent.png");

    // Cancel in the middle: the device is taken out of the mode all the same.
    setup->core.clearReceived();
    setup->core.setReplyDelayMs (5);
    {
        drop (bank);
        ModalDriver driver;
        confirmBank5 (driver);
        driver.alert ("Dexlin", "Transfer cancelled!\nNote that some of the presets have been overwritten.", AlertIcon::info);
        click ("btnBegin");
        ASSERT_TRUE (pumpUntil ([&] { return setup->core.getReceivedCount() > 40; }, 10000));
        click ("btnCancel");
        EXPECT_TRUE (driver.runUntilDone (10000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && modeSwitches().size() == 2; }, 5000));
    }
    setup->core.setReplyDelayMs (0);
    EXPECT_EQ (modeSwitches(), (std::vector<int> { 0, 1 }));
    EXPECT_FALSE (device().inTransferMode());
    EXPECT_LT (setup->core.getReceivedCount(), 8u * 66u);

    // The device refuses a data message with an error code: the send stops, the mode closes.
    setup->core.clearReceived();
    setup->store().setFault (0x78, { sim::Fault::Kind::errorCode, 5, 1 });
    {
        drop (bank);
        ModalDriver driver;
        confirmBank5 (driver);
        // The refusal is told, with what it may have left on the device.
        driver.alert ("Dexlin",
                      "The KT4 refused the transfer (result code 5): it did not complete.\n"
                      "Note that some of the presets have been overwritten.",
                      AlertIcon::info);
        click ("btnBegin");
        EXPECT_TRUE (driver.runUntilDone (10000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && modeSwitches().size() == 2; }, 10000));
    }
    setup->store().clearFaults();
    EXPECT_EQ (modeSwitches(), (std::vector<int> { 0, 1 }));
    EXPECT_FALSE (device().inTransferMode());
    EXPECT_EQ (setup->core.getReceivedCount(), 4u); // mode, header, the refused data, mode
}

TEST_F (KT4Window, ACabThatCannotBeRebuiltOpensAndClosesTheModeAndSaysNothingWasSent)
{
    auto* kt4 = connect (DexlinDialog::Tab::send);
    ASSERT_NE (kt4, nullptr);
    auto& d = dialog();

    // A whole cab IR followed by a message that is no part of an IR: the file passes the
    // whole-file check, but the IR reader takes no message it does not know.
    juce::MemoryBlock words, built;
    for (uint32_t i = 0; i < 64; ++i)
        words.append (&i, 4);
    FirmwareVersionReply target;
    target.modelId = 0x08;
    ASSERT_TRUE (buildCabMessages (words, 2, 0, target, nullptr, built));
    auto damaged = fixture::bytesOf (built);
    fixture::append (damaged, fixture::frame (0x08, 0x33, { 1 }));

    setup->core.clearReceived();
    drop (writeFile ("damaged-cab.syx", damaged));
    ModalDriver driver;
    driver.click ("btnSend");
    driver.alert ("Dexlin", "Nothing was sent: the file held nothing that could be prepared for the KT4.", AlertIcon::info);
    click ("btnBegin");
    EXPECT_TRUE (driver.runUntilDone (10000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    ASSERT_TRUE (pumpUntil ([&] { return modeSwitches().size() == 2; }, 5000));
    EXPECT_EQ (modeSwitches(), (std::vector<int> { 0, 1 }));
    EXPECT_FALSE (device().inTransferMode());
    EXPECT_FALSE (d.isBusy());
    EXPECT_EQ (setup->core.getReceivedCount(), 2u);
}

TEST_F (KT4Window, AllBanksBackupTakesAll33792MessagesInOneRequest)
{
    auto* kt4 = connect (DexlinDialog::Tab::receive);
    ASSERT_NE (kt4, nullptr);
    auto& d = dialog();
    const auto received = useReceiveFolder();

    // One preset of bank 64 as the device holds it, to be found in its place in the file.
    const auto stored = fixture::presetMessages (0x08, fixture::pattern (64 * 64 * 2, 99), 63, 7, 64);
    std::vector<Frame> storedFrames;
    for (auto& f : fixture::framesIn (stored))
        storedFrames.push_back (f);
    sim::Frame joined (stored.begin(), stored.end());
    const auto place = sim::KT4Profile::placeOf (511);
    setup->store().putPreset (place.first, place.second, joined);

    click ("btnBegin");
    ASSERT_TRUE (d.isPanelShown());
    auto* panel = dynamic_cast<KT4BackupDialog*> (kt4->getBackupPanel());
    ASSERT_NE (panel, nullptr);
    panel->getToggle ("backupUserCabBanksToggle")->setToggleState (false, juce::dontSendNotification);
    panel->getToggle ("backupSystemToggle")->setToggleState (false, juce::dontSendNotification);
    snapshot ("simulated-kt4-backup-panel.png");

    setup->core.clearReceived();
    {
        ModalDriver driver;
        driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
        ASSERT_NE (panel->getOkayButton(), nullptr);
        ASSERT_TRUE (clickComponent (*panel->getOkayButton()));
        EXPECT_TRUE (driver.runUntilDone (120000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    EXPECT_FALSE (d.isBusy());
    ASSERT_EQ (setup->core.getReceivedCount(), 1u); // one request for all 64 banks
    EXPECT_EQ (setup->core.getReceived()[0].bytes, sim::makeFrame (0x08, 0x1C, { 127 }));

    const auto files = received.findChildFiles (juce::File::findFiles, false, "KT4-*-All-Preset-Banks.syx");
    ASSERT_EQ (files.size(), 1);
    juce::MemoryBlock data;
    ASSERT_TRUE (files[0].loadFileAsData (data));
    const auto frames = fixture::framesIn (fixture::bytesOf (data));
    ASSERT_EQ (frames.size(), 33792u);
    int headers = 0;
    for (auto& f : frames)
        headers += f[5] == 0x77 ? 1 : 0;
    EXPECT_EQ (headers, 512);
    EXPECT_EQ (std::vector<fixture::Bytes> (frames.end() - 66, frames.end()), storedFrames);
    snapshot ("simulated-kt4-backup-done.png");
}

TEST_F (KT4Window, QuitAndOkDuringASendNeedsNoSecondBoxAndTakesTheDeviceOutOfItsTransferMode)
{
    ASSERT_NO_FATAL_FAILURE (startAllCabBanksSend());
    auto& d = dialog();

    {
        // The user asked to quit: the question is the only box.
        ModalDriver driver;
        driver.alert ("Dexlin", closeQuestion, AlertIcon::warning, "OK");
        EXPECT_TRUE (d.confirmClose());
        EXPECT_TRUE (driver.allStepsDone());
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_EQ (driver.getAlerts().size(), 1u);
    }
    // The program ends as the application ends it: the window, then the communication object.
    window.reset();
    comm.reset();
    EXPECT_TRUE (pumpUntil ([&] { return modeSwitches().size() >= 2; }, 3000));
    EXPECT_EQ (modeSwitches(), (std::vector<int> { 0, 1 }));
    EXPECT_FALSE (device().inTransferMode());
}

TEST_F (KT4Window, ADeviceThatNeverAnswersIsShownSoAndItsQuestionsDoNotPileUpBeforeASend)
{
   #if defined(__SANITIZE_ADDRESS__)
    // A device that never answers leaves the program's questions pending when the test
    // ends; the communication thread may still fill them, so they are left to the
    // process's end on purpose, as the program leaves them: not a leak to report here.
    __lsan::ScopedDisabler leftToTheProcessEnd;
   #endif
    auto& d = open ("kt4", false, [this] { setup->store().setSink (true); });
    ASSERT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
    choose ("btnDevice", "KT4");

    // The ports are there and ticked, but the questions go unanswered: the line says so.
    auto* line = widget<juce::Label> ("labelConnected");
    EXPECT_TRUE (pumpUntil ([&] { return line->isVisible(); }, 10000));
    EXPECT_EQ (line->getText(), "Device not answering");
    // Not in the skin's green of a good connection, beside its tick.
    const auto colour = line->findColour (juce::Label::textColourId);
    EXPECT_GT (colour.getRed(), colour.getGreen()) << colour.toDisplayString (true);
    EXPECT_FALSE (d.isConnected());
    // No tick of a good connection beside it.
    EXPECT_FALSE (widget ("checkConnected")->isVisible());
    snapshot ("kt4-not-answering.png");

    // Left alone for five of its time-outs, it is never asked the same question twice at once.
    size_t mostQueued = 0;
    const auto start = juce::Time::getMillisecondCounter();
    while (juce::Time::getMillisecondCounter() - start < 15000)
    {
        pumpFor (100);
        mostQueued = std::max (mostQueued, d.getQueuedCount());
    }
    EXPECT_LE (mostQueued, 2u);
    EXPECT_GE (receivedOf (0x08), 3u); // still asked, one question after the other
    EXPECT_TRUE (line->isVisible());

    // A preset then waits behind no more than the question out and the other one, before
    // its own time-out: the device hears at most those before the transfer mode.
    const auto heardBefore = setup->core.getReceivedCount();
    ASSERT_TRUE (dropFile (writeFile ("one.syx", fixture::presetMessages (0x08, fixture::pattern (64 * 64 * 2, 7), 0, 0, 64))));
    ModalDriver driver;
    driver.alert ("Dexlin", "No response received.\nPlease ensure the device is connected and powered on, then try again.",
                  AlertIcon::info);
    click ("btnBegin");
    EXPECT_TRUE (driver.runUntilDone (60000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    const auto received = setup->core.getReceived();
    size_t questionsFirst = 0;
    for (size_t i = heardBefore; i < received.size() && ! (received[i].bytes.size() > 5 && received[i].bytes[5] == 0x3E); ++i)
        ++questionsFirst;
    // Counted, not timed: a pile of questions ahead of the preset would each be heard
    // first, however fast or slow the machine.
    EXPECT_LE (questionsFirst, 2u);
}

TEST_F (KT4Window, ASignalToQuitDuringASendTakesTheDeviceOutOfItsTransferModeWithoutABox)
{
    ASSERT_NO_FATAL_FAILURE (startAllCabBanksSend());

    // Ctrl+C in the terminal, by the program's own route: the send ends as a quit ends it,
    // and what its end says is handed back rather than shown to someone who may be gone.
    SignalQuit quit (dialog());
    ASSERT_TRUE (quit.signals.isInstalled());
    ModalDriver driver;
    ASSERT_EQ (::kill (::getpid(), SIGINT), 0);
    ASSERT_TRUE (pumpUntil ([&] { return quit.ended; }, 15000));
    // A quit's send needs no box; what Cancel would have said (the cab IRs already
    // overwritten) is handed back for the terminal, and never that the send completed.
    EXPECT_TRUE (driver.getAlerts().empty());
    EXPECT_EQ (quit.said.joinIntoString ("\n"), "Transfer cancelled!\nNote that some of the cab IRs have been overwritten");

    window.reset();
    comm.reset();
    EXPECT_TRUE (pumpUntil ([&] { return modeSwitches().size() >= 2; }, 3000));
    EXPECT_EQ (modeSwitches(), (std::vector<int> { 0, 1 }));
    EXPECT_FALSE (device().inTransferMode());
}

TEST_F (KT4Window, ADeviceThatStopsAnsweringHoldsTheQuitOnlyAFewSecondsWithTheWindowShowingWhy)
{
    ASSERT_NO_FATAL_FAILURE (startAllCabBanksSend());
    auto& d = dialog();
    // From here on the device hears but never answers. The line's clock stands still until
    // the window has ended the cancelled send and been looked at: the message in flight,
    // which the quit waits for, cannot time out meanwhile, however long a loaded machine
    // takes to show the question and press OK.
    lineClock->hold();
    setup->core.setSilent (true);

    // While the quit waits the window is looked at as the user sees it.
    struct Look : juce::Timer
    {
        std::function<void()> take;
        void timerCallback() override { take(); }
    } look;
    int looks = 0, greyed = 0, beginReady = 0;
    juce::StringArray progressTexts;
    juce::String lineOnceTheSendHadEnded;
    look.take = [&] {
        ++looks;
        greyed += d.isEnabled() ? 0 : 1;
        beginReady += widget ("btnBegin")->isEnabled() ? 1 : 0;
        auto* label = widget<juce::Label> ("labelProgress");
        const auto line = label->isVisible() ? label->getText() : juce::String ("<hidden>");
        progressTexts.addIfNotAlreadyThere (line);
        // The send has ended for the window (the sender is idle again) while its message in
        // flight still waits: the quit waits for it, and the line says so.
        if (lineClock->held && comm->sender.getState() == MultiMsgState::idle)
        {
            lineOnceTheSendHadEnded = line;
            lineClock->release();
        }
    };

    ModalDriver driver;
    driver.then ([&] (juce::Component& modal) {
        EXPECT_EQ (modal.getProperties()[alertProperty::text].toString(), closeQuestion);
        look.startTimer (100);
        for (auto* child : modal.getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "OK")
                b->triggerClick();
    });
    const auto start = juce::Time::getMillisecondCounter();
    {
       #if defined(__SANITIZE_ADDRESS__)
        // The end-of-mode request that a silent device never answers is left to the
        // process's end on purpose (the communication thread may still fill it); the
        // program ends right after this, the test does not: not a leak to report here.
        __lsan::ScopedDisabler leftToTheProcessEnd;
       #endif
        EXPECT_TRUE (d.confirmClose());
    }
    look.stopTimer();
    if (lineClock->held)
        lineClock->release();
    // The message in flight times out (3 s), then the end of the mode goes out; its own
    // answer is not awaited past the quit's bound (5 s in all). The upper bound is six
    // times that, the margin of a sanitizer build on a loaded machine; a quit held until a
    // device that never answers answers would never end.
    const auto waited = juce::Time::getMillisecondCounter() - start;
    EXPECT_GE (waited, 3000u) << "the end was not awaited";
    EXPECT_LT (waited, 30000u);
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_EQ (driver.getAlerts().size(), 1u) << "a second box after the question";

    // Meanwhile the window was drawn as it is, not greyed, said what it waited for, and
    // offered nothing to start.
    EXPECT_GE (looks, 10);
    EXPECT_EQ (greyed, 0);
    EXPECT_EQ (beginReady, 0);
    EXPECT_TRUE (progressTexts.contains ("Ending the transfer before closing...")) << progressTexts.joinIntoString (" | ");
    EXPECT_EQ (lineOnceTheSendHadEnded, juce::String ("Ending the transfer before closing..."));
    EXPECT_TRUE (pumpUntil ([&] { return modeSwitches().size() >= 2; }, 3000));
    EXPECT_EQ (modeSwitches(), (std::vector<int> { 0, 1 }));
}

TEST_F (KT4Window, ACancelBeforeAnythingOfTheFileWentOutSaysSoAndNothingOfItGoesOutLater)
{
   #if defined(__SANITIZE_ADDRESS__)
    // A device that never answers leaves the program's questions pending when the test
    // ends; the communication thread may still fill them, so they are left to the
    // process's end on purpose, as the program leaves them: not a leak to report here.
    __lsan::ScopedDisabler leftToTheProcessEnd;
   #endif
    // A device that takes in everything and answers nothing: the program's own questions
    // wait in the queue before the file's first message, which never leaves it.
    open ("kt4", false, [this] { setup->store().setSink (true); });
    auto& d = dialog();
    ASSERT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
    choose ("btnDevice", "KT4");
    ASSERT_TRUE (pumpUntil ([&] { return widget ("checkOutput")->isVisible(); }, 5000));
    drop (writeFile ("bank.syx", kt4Bank()));

    const auto begin = [&] {
        ModalDriver driver;
        driver.then ([&] (juce::Component& modal) {
            d.getSelectedDevice()->chooseBankEntry (5);
            if (auto* send = ModalDriver::findChild (modal, "btnSend"))
                clickComponent (*send);
        });
        click ("btnBegin");
        EXPECT_TRUE (driver.runUntilDone (5000));
        EXPECT_TRUE (pumpUntil ([&] { return d.isBusy(); }, 2000));
    };

    // Cancel: the box does not claim that presets were overwritten.
    begin();
    {
        ModalDriver driver;
        driver.alert ("Dexlin", "Transfer cancelled!\nNothing of the file was sent to the KT4.", AlertIcon::info);
        click ("btnCancel");
        EXPECT_TRUE (driver.runUntilDone (5000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    // Once the queue has drained (the device leaves its transfer mode last), still no
    // message of the file has reached the device.
    EXPECT_TRUE (pumpUntil ([&] { return modeSwitches().size() >= 2; }, 20000));
    EXPECT_EQ (receivedOf (0x77), 0u);
    EXPECT_EQ (receivedOf (0x78), 0u);

    // A quit at the same point: the question only.
    begin();
    ModalDriver driver;
    driver.alert ("Dexlin", closeQuestion, AlertIcon::warning, "OK");
    {
       #if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler leftToTheProcessEnd; // as above: unanswered requests left to the process's end
       #endif
        EXPECT_TRUE (d.confirmClose());
    }
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_EQ (driver.getAlerts().size(), 1u);
    EXPECT_EQ (receivedOf (0x77), 0u);
}

TEST_F (KT4Window, ASendThatEndsWhileTheQuitQuestionIsOpenNeedsNoCancelAndKeepsItsBox)
{
    ASSERT_NO_FATAL_FAILURE (startAllCabBanksSend());
    auto& d = dialog();

    // The question stays open until the send has ended on the ticks; then the user answers OK.
    juce::Component::SafePointer<juce::Component> question;
    bool completeShownOverQuestion = false;
    ModalDriver driver;
    driver
        .then ([&] (juce::Component& modal) {
            EXPECT_EQ (modal.getProperties()[alertProperty::text].toString(), closeQuestion);
            question = &modal;
            setup->core.setReplyDelayMs (0);
        })
        .then ([&] (juce::Component& modal) {
            completeShownOverQuestion = question != nullptr;
            EXPECT_EQ (modal.getProperties()[alertProperty::text].toString(),
                       "Transfer complete!\nThe cab bank has been sent to the KT4.");
            if (auto* ok = dynamic_cast<juce::AlertWindow*> (&modal))
                for (auto* child : ok->getChildren())
                    if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "OK")
                        b->triggerClick();
        });
    struct Answer : juce::Timer
    {
        std::function<void()> step;
        void timerCallback() override { step(); }
    } answer;
    answer.step = [&] {
        if (question == nullptr || d.isBusy() || modeSwitches().size() < 2)
            return;
        answer.stopTimer();
        if (auto* box = dynamic_cast<juce::AlertWindow*> (question.getComponent()))
            for (auto* child : box->getChildren())
                if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "OK")
                    b->triggerClick();
    };
    answer.startTimer (50);

    EXPECT_TRUE (d.confirmClose());
    EXPECT_TRUE (driver.runUntilDone (5000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_FALSE (completeShownOverQuestion) << "the completion box opened over the question";
    for (const auto& box : driver.getAlerts())
        EXPECT_FALSE (box.text.startsWith ("Transfer could not be canceled")) << box.text;
    EXPECT_EQ (modeSwitches(), (std::vector<int> { 0, 1 }));
    EXPECT_FALSE (device().inTransferMode());
}

TEST_F (KT4Window, AFileWithNothingToSendIsToldWhenLoaded)
{
    ASSERT_NE (connect (DexlinDialog::Tab::send), nullptr);
    auto& d = dialog();
    const auto notes = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("Set list for Friday:\n1. Intro\n2. Lead\n"));
    const auto empty = folder.getChildFile ("empty.syx");
    ASSERT_TRUE (empty.create().wasOk());
    // The program's own backup of banks 1 to 16: 128 presets, neither a bank nor all banks.
    fixture::Bytes bankSet;
    for (int i = 0; i < 128; ++i)
        fixture::append (bankSet, fixture::presetMessages (0x08, fixture::pattern (128, (uint32_t) i + 1), i / 8, i % 8, 64));
    const auto setOfBanks = writeFile ("KT4-240517-203015-preset-bank-16.syx", bankSet);
    // Another maker's SysEx: well-formed messages, none with this maker's header.
    fixture::Bytes foreignBytes;
    for (uint8_t i = 0; i < 4; ++i)
        fixture::append (foreignBytes, { 0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, i, 0x40, 0xF7 });
    const auto foreign = writeFile ("chorus-patch.syx", foreignBytes);

    const struct
    {
        juce::File file;
        juce::String text;
        const char* picture;
    } cases[] = {
        { notes, "The file \"notes.txt\" holds no SysEx messages: there is nothing in it to send.",
          "simulated-kt4-file-without-sysex.png" },
        { empty, "The file \"empty.syx\" is empty: there is nothing in it to send.", "simulated-kt4-empty-file.png" },
        { setOfBanks,
          "The file \"KT4-240517-203015-preset-bank-16.syx\" holds 128 presets, which the KT4 takes neither as one "
          "bank nor as all banks: it cannot be sent as it is.",
          "simulated-kt4-set-of-banks.png" },
        { foreign, "The file \"chorus-patch.syx\" holds no message the KT4 knows: there is nothing in it to send.",
          "simulated-kt4-foreign-sysex.png" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        drop (writeFile ("bank.syx", kt4Bank())); // a file loaded before is dropped with it
        ModalDriver driver;
        driver.then ([&] (juce::Component& modal) {
            // The drop has ended: its highlight is not left drawn behind the box.
            EXPECT_FALSE (d.isDropHighlighted());
            writeSnapshot (modal, pictureFile (c.picture));
            writeSnapshot (*window, pictureFile ((juce::String ("behind-") + c.picture).toRawUTF8()));
            if (auto* box = dynamic_cast<juce::AlertWindow*> (&modal))
            {
                EXPECT_EQ (box->getProperties()[alertProperty::text].toString(), c.text);
                EXPECT_EQ ((int) box->getProperties()[alertProperty::icon], (int) AlertIcon::info);
                box->exitModalState (1);
            }
        });
        ASSERT_TRUE (d.isInterestedInFileDrag ({ c.file.getFullPathName() }));
        d.fileDragEnter ({ c.file.getFullPathName() }, 5, 5);
        d.filesDropped ({ c.file.getFullPathName() }, 5, 5);
        EXPECT_TRUE (driver.runUntilDone (5000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        pumpUntil ([&] {
            return widget<juce::TextEditor> ("editorDirectory")->getText().isEmpty() && ! widget ("btnBegin")->isEnabled();
        }, 3000);
        EXPECT_TRUE (d.getLoadedData().isEmpty());
        EXPECT_EQ (widget<juce::TextEditor> ("editorDirectory")->getText(), "");
        EXPECT_FALSE (widget ("btnBegin")->isEnabled());
    }
}

// The program's own bank backup (528 messages) behind one stray byte is damaged, as it is
// with the byte after it: never a file that holds nothing the KT4 knows.
TEST_F (KT4Window, ABankBehindAStrayByteIsToldDamagedNotEmpty)
{
    ASSERT_NE (connect (DexlinDialog::Tab::send), nullptr);
    auto& d = dialog();
    const auto file = writeFile ("KT4-240517-203015-preset-bank-1.syx", fixture::cat ({ { 0x00 }, kt4Bank() }));
    const auto before = setup->core.getReceivedCount();
    ModalDriver driver;
    juce::String shown;
    driver.then ([&] (juce::Component& modal) {
        writeSnapshot (modal, pictureFile ("simulated-kt4-stray-byte-before-a-bank.png"));
        if (auto* box = dynamic_cast<juce::AlertWindow*> (&modal))
        {
            shown = box->getProperties()[alertProperty::text].toString();
            box->exitModalState (1);
        }
    });
    d.filesDropped ({ file.getFullPathName() }, 5, 5);
    EXPECT_TRUE (driver.runUntilDone (5000));
    EXPECT_EQ (shown, "The selected file is damaged: 1 byte before its first message belongs to no message.\n\nOnly whole "
                      "files can be sent: nothing will be sent to the KT4.");
    pumpUntil ([&] { return ! widget ("btnBegin")->isEnabled(); }, 3000);
    EXPECT_TRUE (d.getLoadedData().isEmpty());
    EXPECT_FALSE (widget ("btnBegin")->isEnabled());
    EXPECT_EQ (setup->core.getReceivedCount(), before) << "the unit received part of a refused file";
}

TEST_F (KT4Window, ATypedBankAndPresetBacksUpThatPreset)
{
    auto* kt4 = connect (DexlinDialog::Tab::receive);
    ASSERT_NE (kt4, nullptr);
    auto& d = dialog();
    const auto received = useReceiveFolder();
    for (int n = 500; n < 512; ++n)
    {
        const auto preset = fixture::presetMessages (0x08, fixture::pattern (64 * 64 * 2, (uint32_t) n + 3), n / 8, n % 8, 64);
        const auto place = sim::KT4Profile::placeOf (n);
        setup->store().putPreset (place.first, place.second, Frame (preset.begin(), preset.end()));
    }

    click ("btnBegin");
    ASSERT_TRUE (d.isPanelShown());
    auto* panel = dynamic_cast<KT4BackupDialog*> (kt4->getBackupPanel());
    ASSERT_NE (panel, nullptr);
    auto* entry = panel->getSpin ("backupPresetSpinControl");
    ASSERT_NE (entry, nullptr);
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);

    // A click on the disabled entry chooses it and gives it the keys, its text selected.
    const auto at = window->getLocalPoint (&entry->getEditorOverlay(), entry->getEditorOverlay().getLocalBounds().getCentre()).toFloat();
    for (auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    ASSERT_TRUE (pumpUntil ([&] {
        return entry->getEditor().hasKeyboardFocus (true) && panel->getToggle ("backupPresetToggle")->getToggleState();
    }, 3000));

    // The separator is part of the location, not a step down: "64-4" is bank 64, preset 4.
    for (auto c : { '6', '4', '-', '4' })
        peer->handleKeyPress (juce::KeyPress (c, {}, c));
    EXPECT_EQ (entry->getText(), "64-4");
    snapshot ("simulated-kt4-backup-preset-typed.png");
    // Each entry shows the whole of the widest text it takes: as many of its widest
    // character as it admits.
    const struct
    {
        const char* name;
        const char* characters;
        int most;
    } entries[] = {
        { "backupPresetSpinControl", "1234567890-*+/,.;:", 4 },
        { "backupPresetBankSpinControl", "1234567890", 2 },
        { "backupUserCabBankSpinControl", "1234567890", 1 },
        { "backupUserCabSpinControl", "1234567890", 3 },
    };
    for (const auto& e : entries)
    {
        auto& editor = panel->getSpin (e.name)->getEditor();
        const auto room = (float) (editor.getWidth() - editor.getLeftIndent() - editor.getBorder().getLeftAndRight());
        const auto width = [&] (juce::juce_wchar c) { return editor.getFont().getStringWidthFloat (juce::String::charToString (c)); };
        juce::juce_wchar widest = '0';
        for (auto c : juce::String (e.characters))
            widest = width (c) > width (widest) ? c : widest;
        const auto text = juce::String::repeatedString (juce::String::charToString (widest), e.most);
        EXPECT_LE (editor.getFont().getStringWidthFloat (text), room) << e.name << ": \"" << text << "\" does not fit";
    }

    setup->core.clearReceived();
    {
        ModalDriver driver;
        driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
        ASSERT_TRUE (clickComponent (*panel->getOkayButton()));
        EXPECT_TRUE (driver.runUntilDone (30000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    EXPECT_FALSE (d.isBusy());
    const auto files = received.findChildFiles (juce::File::findFiles, true, "*.syx");
    ASSERT_EQ (files.size(), 1);
    juce::MemoryBlock data;
    ASSERT_TRUE (files[0].loadFileAsData (data));
    const auto place = sim::KT4Profile::placeOf ((64 - 1) * 8 + (4 - 1));
    const auto stored = setup->store().presets().at (place);
    EXPECT_EQ (fixture::bytesOf (data), fixture::Bytes (stored.begin(), stored.end())) << files[0].getFileName();
}

TEST_F (KT4Window, CancelInTheMiddleOfTheAllBanksRequestEndsAtOnceAndTheNextBackupIsWhole)
{
    auto* kt4 = connect (DexlinDialog::Tab::receive);
    ASSERT_NE (kt4, nullptr);
    auto& d = dialog();
    const auto received = useReceiveFolder();

    // Every preset different, so that an answer counted toward the wrong request shows.
    for (int n = 0; n < 512; ++n)
    {
        const auto preset = fixture::presetMessages (0x08, fixture::pattern (64 * 64 * 2, (uint32_t) n + 7), n / 8, n % 8, 64);
        const auto place = sim::KT4Profile::placeOf (n);
        setup->store().putPreset (place.first, place.second, Frame (preset.begin(), preset.end()));
    }
    const auto allBanks = sim::makeFrame (0x08, 0x1C, { 127 });
    const auto expected = blockOf (setup->core.receive (allBanks).frames); // what the device answers

    auto* panel = dynamic_cast<KT4BackupDialog*> (kt4->getBackupPanel());
    ASSERT_NE (panel, nullptr);
    const auto begin = [&] {
        click ("btnBegin");
        ASSERT_TRUE (d.isPanelShown());
        panel->getToggle ("backupUserCabBanksToggle")->setToggleState (false, juce::dontSendNotification);
        panel->getToggle ("backupSystemToggle")->setToggleState (false, juce::dontSendNotification);
        ASSERT_TRUE (clickComponent (*panel->getOkayButton()));
    };

    // The device answers at a steady pace; Cancel once 1,000 of the 33,792 answers are in.
    // From there on it is ten times slower, so that it is still sending well after the
    // cancel has ended and its box is closed, however slow the machine: what follows the
    // cancel is over in seconds, the rest of the answer would take a minute and more.
    setup->core.setReplyGapUs (300);
    auto* progress = widget<TVXProgressBar> ("progressBar");
    ASSERT_NE (progress, nullptr);
    {
        ModalDriver driver;
        // What the partial file lacks is named after the last preset it holds.
        driver.alertMatching ("Dexlin",
                              "Backup has been cancelled.\nPartial backup file written to disk:\nKT4-*-All-Preset-Banks-partial.syx"
                              "\nNot backed up:\nPreset Banks (incomplete): all after Preset Bank *, preset *",
                              AlertIcon::info);
        begin();
        ASSERT_TRUE (pumpUntil ([&] { return progress->progress * 33792.0 >= 1000.0; }, 60000));
        setup->core.setReplyGapUs (3000);
        EXPECT_LT (progress->progress, 0.5);
        snapshot ("simulated-kt4-backup-cancel-pending.png");
        click ("btnCancel");
        ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy(); }, 20000));
        EXPECT_TRUE (driver.runUntilDone (10000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        // The cancel waits up to 0.8 s for the request in flight, then takes it back; one
        // that waited for the request's end would sit out the other 32,792 answers. That
        // the end comes first is shown below, where no machine's pace can move it: the
        // device is still sending once the end is on screen.
    }
    // The device still sends the rest of the cancelled answer: the screen says so, and Begin
    // waits until the line is free.
    auto* waiting = widget<juce::Label> ("labelProgress");
    ASSERT_NE (waiting, nullptr);
    // The label shows the cancel's text until the next tick puts this one in its place. It
    // counts the messages still coming, so that a long wait is seen to move.
    const auto arrivedSoFar = [&] {
        const juce::String head = "Waiting for the device to finish sending... (";
        const auto text = waiting->getText();
        return waiting->isVisible() && text.startsWith (head) && text.endsWith (" messages received)")
                   ? text.substring (head.length()).getIntValue()
                   : -1;
    };
    ASSERT_TRUE (pumpUntil ([&] { return arrivedSoFar() > 0; }, 3000)) << waiting->getText();
    const auto first = arrivedSoFar();
    EXPECT_TRUE (pumpUntil ([&] { return arrivedSoFar() > first; }, 5000)) << waiting->getText();
    EXPECT_FALSE (widget ("btnBegin")->isEnabled());
    snapshot ("simulated-kt4-backup-waiting-for-the-line.png");

    // What came of the answer is kept: its whole messages, as the device sent them, in the
    // step's partial file.
    const auto partials = received.findChildFiles (juce::File::findFiles, false, "*.syx");
    EXPECT_EQ (partials.size(), 1);
    for (const auto& partial : partials)
    {
        EXPECT_TRUE (partial.getFileName().matchesWildcard ("KT4-*-All-Preset-Banks-partial.syx", false)) << partial.getFileName();
        juce::MemoryBlock kept;
        ASSERT_TRUE (partial.loadFileAsData (kept));
        const auto keptFrames = fixture::framesIn (fixture::bytesOf (kept));
        EXPECT_GE (keptFrames.size(), 1000u);
        EXPECT_LT (keptFrames.size(), 33792u);
        ASSERT_LE (kept.getSize(), expected.getSize());
        EXPECT_EQ (std::memcmp (kept.getData(), expected.getData(), kept.getSize()), 0);
        partial.deleteFile();
    }

    // The rest now comes at full speed; once it is in, Begin is back.
    setup->core.setReplyGapUs (0);
    bool waitingWhileBeginEnabled = false;
    ASSERT_TRUE (pumpUntil ([&] {
        waitingWhileBeginEnabled = waitingWhileBeginEnabled || (waiting->isVisible() && widget ("btnBegin")->isEnabled());
        return widget ("btnBegin")->isEnabled();
    }, 60000));
    EXPECT_FALSE (waitingWhileBeginEnabled);
    EXPECT_FALSE (waiting->isVisible());

    // The next backup's file holds its own answer, byte for byte.
    setup->core.clearReceived();
    {
        ModalDriver driver;
        driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
        begin();
        EXPECT_TRUE (driver.runUntilDone (120000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    EXPECT_FALSE (d.isBusy());
    // Once as a rule; a loaded machine may leave the simulated device quiet past the
    // request's time-out while it builds its 33,792 answers, and the retry then asks again.
    // Either way the file must be the whole answer.
    EXPECT_GE (setup->core.getReceivedCount(), 1u);
    const auto files = received.findChildFiles (juce::File::findFiles, false, "KT4-*-All-Preset-Banks.syx");
    ASSERT_EQ (files.size(), 1);
    juce::MemoryBlock data;
    ASSERT_TRUE (files[0].loadFileAsData (data));
    EXPECT_EQ (data.getSize(), expected.getSize());
    EXPECT_TRUE (data == expected);
}
} // namespace dexlin::test

namespace dexlin::test
{
// The partial file of a set of banks is named for the first and the last bank it holds.
TEST_F (KT4Window, ABankSetCancelledWhileABankGoesUnansweredIsNamedForTheBanksItHolds)
{
    auto* kt4 = connect (DexlinDialog::Tab::receive);
    ASSERT_NE (kt4, nullptr);
    auto& d = dialog();
    const auto received = useReceiveFolder();

    // What the device answers for banks 1 to 14; it does not answer the request for bank 15.
    juce::MemoryBlock banks1to14;
    for (std::uint8_t b = 0; b < 14; ++b)
    {
        const auto bank = blockOf (setup->core.receive (sim::makeFrame (0x08, 0x1C, { b })).frames);
        banks1to14.append (bank.getData(), bank.getSize());
    }
    setup->core.clearReceived();
    const auto bank15 = sim::makeFrame (0x08, 0x1C, { 14 });
    setup->core.setRule ([bank15] (size_t, const Frame& f) {
        sim::DeviceCore::Action a;
        a.silent = f == bank15;
        return a;
    });

    click ("btnBegin");
    auto* panel = dynamic_cast<KT4BackupDialog*> (kt4->getBackupPanel());
    ASSERT_TRUE (d.isPanelShown() && panel != nullptr);
    panel->buttonClicked (panel->getToggle ("backupSetsOfPresetBanksToggle"));
    for (int i = 0; i < panel->getSetToggles().size(); ++i)
        panel->getSetToggles()[i]->setToggleState (i == 0, juce::dontSendNotification);
    {
        ModalDriver driver;
        driver.alertMatching ("Dexlin",
                              "Backup has been cancelled.\nPartial backup file written to disk:\nKT4-*-preset-bank-1-to-14-partial.syx"
                              "\nNot backed up:\nPreset Bank 15 to Preset Bank 16",
                              AlertIcon::info);
        ASSERT_TRUE (clickComponent (*panel->getOkayButton()));
        ASSERT_TRUE (pumpUntil ([&] {
            for (auto& r : setup->core.getReceived())
                if (r.bytes == bank15)
                    return true;
            return false;
        }, 60000));
        click ("btnCancel");
        EXPECT_TRUE (driver.runUntilDone (20000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    setup->core.setRule ({});

    const auto files = received.findChildFiles (juce::File::findFiles, false, "*");
    ASSERT_EQ (files.size(), 1);
    EXPECT_TRUE (files[0].getFileName().matchesWildcard ("KT4-*-preset-bank-1-to-14-partial.syx", false)) << files[0].getFileName();
    juce::MemoryBlock kept;
    ASSERT_TRUE (files[0].loadFileAsData (kept));
    EXPECT_EQ (kept.getSize(), banks1to14.getSize());
    EXPECT_TRUE (kept == banks1to14);
}

// A whole-unit preset backup, sent back to the unit and backed up again, is the same file
// byte for byte: the unit names its presets in its answers as it places them when they come
// in (banks of eight), so every preset lands in its own place, the empty ones included.
TEST_F (KT4Window, AWholeUnitPresetBackupSentBackAndBackedUpAgainIsTheSameFile)
{
    auto* kt4 = connect (DexlinDialog::Tab::receive);
    ASSERT_NE (kt4, nullptr);
    auto& d = dialog();
    // A few presets of its own among the empty places, one of them in the last bank.
    for (int n : { 0, 9, 130, 300, 511 })
    {
        const auto place = sim::KT4Profile::placeOf (n);
        const auto preset = fixture::presetMessages (0x08, fixture::pattern (64 * 64 * 2, (uint32_t) n + 17), n / 8, n % 8, 64);
        setup->store().putPreset (place.first, place.second, Frame (preset.begin(), preset.end()));
    }

    const auto backUpAllPresets = [&] (const char* folderName) {
        const auto received = useReceiveFolder (folderName);
        d.showTab (DexlinDialog::Tab::receive);
        click ("btnBegin");
        auto* panel = dynamic_cast<KT4BackupDialog*> (kt4->getBackupPanel());
        EXPECT_NE (panel, nullptr);
        if (panel == nullptr)
            return fixture::Bytes();
        panel->getToggle ("backupUserCabBanksToggle")->setToggleState (false, juce::dontSendNotification);
        panel->getToggle ("backupSystemToggle")->setToggleState (false, juce::dontSendNotification);
        ModalDriver driver;
        driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
        EXPECT_TRUE (clickComponent (*panel->getOkayButton()));
        EXPECT_TRUE (driver.runUntilDone (120000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        const auto files = received.findChildFiles (juce::File::findFiles, false, "KT4-*-All-Preset-Banks.syx");
        EXPECT_EQ (files.size(), 1);
        juce::MemoryBlock data;
        if (files.size() == 1)
            files[0].loadFileAsData (data);
        return fixture::bytesOf (data);
    };

    const auto first = backUpAllPresets ("first");
    ASSERT_EQ (fixture::framesIn (first).size(), 33792u);

    // Sent back to a unit emptied meanwhile.
    setup->store().clearStore();
    d.showTab (DexlinDialog::Tab::send);
    drop (writeFile ("all-presets.syx", first));
    ASSERT_EQ (d.getLoadedKind(), FileKind::AllPresetBanks);
    {
        ModalDriver driver;
        driver.click ("btnSend").alert ("Dexlin", "Transfer complete!\nAll banks have been sent to the KT4.", AlertIcon::info);
        click ("btnBegin");
        EXPECT_TRUE (driver.runUntilDone (240000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && ! device().inTransferMode(); }, 5000));
    }
    EXPECT_EQ (setup->store().presets().size(), 512u) << "every preset in a place of its own";
    for (int n = 0; n < 512; n += 73)
    {
        const auto stored = setup->store().presets().at (sim::KT4Profile::placeOf (n));
        EXPECT_EQ (stored[6], n / 8) << "preset " << n;
        EXPECT_EQ (stored[7], n % 8) << "preset " << n;
    }

    const auto again = backUpAllPresets ("again");
    ASSERT_EQ (again.size(), first.size());
    EXPECT_TRUE (again == first) << "the second backup is the first, byte for byte";
}
} // namespace dexlin::test
