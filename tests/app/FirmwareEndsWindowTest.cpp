// How a firmware send ends, told as the device lives it, through the real window against the
// simulated devices: once the whole image is on the unit nothing says "cancelled" or
// "reboot" while it programs, a close is never silent about a firmware the unit holds or
// about one it cut, the boxes after an auxiliary image come in an order a user can follow,
// and a quit never leaves the KT4 in its transfer mode.
#include "FirmwareEndsFixture.h"

#include <simulator/KT4Profile.h>

#include <csignal>
#include <unistd.h>

namespace dexlin::test
{
namespace
{
//==============================================================================
/** Ends a send while the unit programs an image, as a row says (Cancel, a close answered OK,
    a signal), and gathers what the program said of the end: every box but the close question,
    and what a signal printed. The boxes it presses are pictured under `picture`. */
class EndWhileProgramming
{
public:
    EndWhileProgramming (DexlinDialog& d, End how, const juce::String& picture) : dialog (d), end (how)
    {
        if (end == End::signal)
            signal = std::make_unique<SignalQuit> (d);
        if (end == End::close)
            driver.alert ("Dexlin", closeQuestion, AlertIcon::warning);
        if (end != End::signal)
            driver.then ([picture] (juce::Component& modal) {
                writeSnapshot (modal, pictureFile (picture.toRawUTF8()));
                press (&modal);
            });
    }

    /** Ends the send now (`cancel` clicks Cancel) and answers what was said of its end. */
    juce::StringArray now (const std::function<void()>& cancel)
    {
        juce::StringArray said;
        switch (end)
        {
            case End::cancel:
                cancel();
                EXPECT_TRUE (pumpUntil ([&] { return ! dialog.isBusy() && ! driver.getAlerts().empty(); }));
                break;
            case End::close:
                EXPECT_TRUE (dialog.confirmClose());
                break;
            case End::signal:
                EXPECT_EQ (::kill (::getpid(), SIGTERM), 0);
                EXPECT_TRUE (pumpUntil ([&] { return signal->ended; }));
                said = signal->said;
                break;
        }
        pumpFor (300); // whatever the ticks after the end would still show
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");

        boxes = driver.getAlerts();
        if (end == End::close)
        {
            EXPECT_FALSE (boxes.empty());
            if (! boxes.empty())
            {
                EXPECT_EQ (boxes.front().text, closeQuestion);
                boxes.erase (boxes.begin());
            }
        }
        for (const auto& box : boxes)
            said.add (box.text);
        return said;
    }

    /** The boxes that said it (none for a signal, which says it on standard error). */
    const std::vector<AlertBox>& getBoxes() const noexcept { return boxes; }

private:
    DexlinDialog& dialog;
    End end;
    std::unique_ptr<SignalQuit> signal;
    ModalDriver driver;
    std::vector<AlertBox> boxes;
};

//==============================================================================
struct LateAnswerRow
{
    const char* name;
    Family family;
    End end;
};

class ClosingAnswerLate : public FirmwareEnds, public ::testing::WithParamInterface<LateAnswerRow>
{
};

// The whole image is on the unit and it answers the closing message 20 s later, once it has
// programmed it: the screen says that it programs, and a Cancel, a close or a signal then
// ends the program's wait with one word that the unit programs by itself, never that the
// transfer was cancelled nor that the unit is to be rebooted.
TEST_P (ClosingAnswerLate, SaysTheDeviceProgramsNeverReboot)
{
    const auto& row = GetParam();
    auto& d = connect (row.family);
    // The answer is held for longer than the test runs (the unit took 20 s), and the
    // program's clock is held once the closing message is out: its own wait for the answer
    // (60 s, 120 s on the RV) never runs out while the test reads the screen and acts.
    ASSERT_TRUE (setup->setFinalAnswerDelayMs (10 * 60 * 1000));
    ASSERT_NO_FATAL_FAILURE (loadFirmware (newerImage (row.family)));

    EndWhileProgramming ending (d, row.end, juce::String ("firmware-end-") + row.name + ".png");
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x7F) == 1; }, 60000));
    lineClock->hold();
    EXPECT_TRUE (pumpUntil ([&] { return progressLine().contains ("programming"); })) << progressLine();
    EXPECT_TRUE (d.isBusy());
    if (row.end == End::cancel)
        snapshot ((juce::String (row.family.family) + "-firmware-programming.png").toRawUTF8());

    // One word, in a box or on standard error.
    const auto said = ending.now ([this] { click ("btnCancel"); });
    EXPECT_FALSE (d.isBusy());
    const auto& boxes = ending.getBoxes();
    EXPECT_EQ (said.size(), 1) << said.joinIntoString (" | ");
    EXPECT_EQ (boxes.size(), row.end == End::signal ? 0u : 1u) << textsOf (boxes);
    const auto text = said.joinIntoString (" | ");
    EXPECT_TRUE (text.contains ("do not switch it off")) << text;
    EXPECT_TRUE (text.contains ("\"UPDATE COMPLETE\"")) << text;
    EXPECT_FALSE (text.containsIgnoreCase ("reboot")) << text;
    EXPECT_FALSE (text.containsIgnoreCase ("cancel")) << text;
    EXPECT_EQ (receivedOf (0x7F), 1u);
}

INSTANTIATE_TEST_SUITE_P (Ends, ClosingAnswerLate,
                          ::testing::Values (LateAnswerRow { "Halvex3Cancel", halvex3, End::cancel },
                                             LateAnswerRow { "Halvex3Close", halvex3, End::close },
                                             LateAnswerRow { "Halvex3Signal", halvex3, End::signal },
                                             LateAnswerRow { "RV2Cancel", rv2, End::cancel },
                                             LateAnswerRow { "RV2Close", rv2, End::close },
                                             LateAnswerRow { "RV2Signal", rv2, End::signal }),
                          [] (const ::testing::TestParamInfo<LateAnswerRow>& info) { return std::string (info.param.name); });

//==============================================================================
class QuestionOpenAtTheEnd : public FirmwareEnds, public ::testing::WithParamInterface<Family>
{
};

// The close question is open while the firmware send finishes (the KT4 then begins its
// "Please wait...", the Halvex III's notice is due at once); OK then ends the program with one
// box, and no notice opens over the question. The KT4, which programs only after the send,
// is said to program by itself; the Halvex III has answered that it has finished programming,
// so its own notice is what is left to say, never that it still programs.
TEST_P (QuestionOpenAtTheEnd, OkShowsThatTheDeviceProgramsByItself)
{
    const auto& family = GetParam();
    auto& d = connect (family);
    ASSERT_NO_FATAL_FAILURE (loadFirmware (family.model == kt4.model ? fixture::firmwareMessages (kt4.model)
                                                                              : newerImage (family)));
    // Slow enough that the question opens while the send runs.
    setup->core.setReplyDelayMs (100);
    click ("btnBegin");
    ASSERT_TRUE (d.isBusy());

    juce::Component::SafePointer<juce::Component> question;
    ModalDriver driver;
    driver
        .then ([&] (juce::Component& modal) {
            EXPECT_EQ (modal.getProperties()[alertProperty::text].toString(), closeQuestion);
            question = &modal;
            setup->core.setReplyDelayMs (0);
        })
        .then ([&] (juce::Component& modal) {
            EXPECT_TRUE (question == nullptr) << "a box opened over the question: "
                                              << modal.getProperties()[alertProperty::text].toString();
            writeSnapshot (modal, pictureFile ((juce::String (family.family) + "-close-question-across-the-end.png").toRawUTF8()));
            press (&modal);
        });
    // The answer waits until the send has ended on the ticks.
    WhenReady answer ([&] { return question != nullptr && ! d.isBusy(); }, [&] { press (question.getComponent()); });

    EXPECT_TRUE (d.confirmClose());
    EXPECT_TRUE (driver.allStepsDone());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    const auto& boxes = driver.getAlerts();
    ASSERT_EQ (boxes.size(), 2u) << textsOf (boxes);
    EXPECT_EQ (boxes[0].text, closeQuestion);
    if (family.model == kt4.model)
        EXPECT_TRUE (boxes[1].text.contains ("goes on by itself")) << boxes[1].text;
    else
    {
        EXPECT_TRUE (boxes[1].text.contains ("The transfer is complete")) << boxes[1].text;
        EXPECT_FALSE (boxes[1].text.contains ("by itself")) << boxes[1].text;
        EXPECT_FALSE (boxes[1].text.contains ("still programming")) << boxes[1].text;
    }
    EXPECT_TRUE (boxes[1].text.contains ("\"UPDATE COMPLETE\"")) << boxes[1].text;
    EXPECT_TRUE (boxes[1].modal);
    EXPECT_FALSE (d.isPostTransferWait());
    pumpFor (300);
    EXPECT_EQ (driver.getAlerts().size(), 2u) << textsOf (driver.getAlerts());
}

INSTANTIATE_TEST_SUITE_P (Families, QuestionOpenAtTheEnd, ::testing::Values (kt4, halvex3),
                          [] (const ::testing::TestParamInfo<Family>& info) { return std::string (info.param.family); });

//==============================================================================
// A Halvex II XL auxiliary image: the unit programs it during the 10 s wait that follows.
// Nothing tells the user to reboot meanwhile; one box at the end of the wait says to wait for
// "Programming..." to disappear and then to reboot.
TEST_F (FirmwareEnds, AnAuxiliaryImageIsFollowedByOneBoxAfterTheWait)
{
    auto& d = connectForSending ("halvex2xl", "Halvex II XL");
    Bytes image;
    for (uint32_t i = 0; i < 6; ++i)
        fixture::append (image, fixture::frame (0x06, 0x6A, fixture::pattern (120, i, 128)));
    ASSERT_TRUE (dropFile (writeTestFile ("fpga.syx", image)));
    ASSERT_EQ (d.getLoadedKind(), FileKind::AuxFirmware);

    ModalDriver driver;
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return d.isPostTransferWait(); }, 20000));
    pumpUntil ([&] { return progressLine() == "Please wait..."; });
    EXPECT_TRUE (driver.getAlerts().empty()) << "during the wait: " << textsOf (driver.getAlerts());
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isPostTransferWait(); }, 30000));
    EXPECT_TRUE (pumpUntil ([&] { return ! driver.getAlerts().empty(); }));
    pumpFor (300);
    ASSERT_EQ (driver.getAlerts().size(), 1u) << textsOf (driver.getAlerts());
    const auto text = driver.getAlerts()[0].text;
    const auto programming = text.indexOf ("\"Programming...\" message disappears");
    EXPECT_GE (programming, 0) << text;
    EXPECT_GT (text.indexOfIgnoreCase ("reboot"), programming) << text;
    EXPECT_EQ (text.indexOfIgnoreCase ("reboot"), text.lastIndexOfIgnoreCase ("reboot")) << text;
}

//==============================================================================
// A close that cuts a Halvex III firmware at 70 %: the unit holds part of an image, and the
// one box before the program ends says to reboot it before another attempt.
TEST_F (FirmwareEnds, AFirmwareCutByACloseSaysToRebootBeforeAnotherAttempt)
{
    auto& d = connect (halvex3);
    ASSERT_NO_FATAL_FAILURE (loadFirmware (newerImage (halvex3)));
    setup->core.setReplyDelayMs (100);
    ModalDriver driver;
    driver
        .then ([&] (juce::Component& modal) {
            // The send goes on while the question is open; the unit stops answering so that
            // the answer comes at 70 % however slowly the box is pressed.
            setup->core.setSilent (true);
            lineClock->hold();
            EXPECT_EQ (modal.getProperties()[alertProperty::text].toString(), closeQuestion);
            press (&modal);
        })
        .then ([&] (juce::Component& modal) {
            writeSnapshot (modal, pictureFile ("halvex3-firmware-cut-by-close.png"));
            press (&modal);
        });
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return progress() >= 0.7; }, 60000));
    ASSERT_TRUE (d.isBusy());
    EXPECT_TRUE (d.confirmClose());
    EXPECT_TRUE (driver.allStepsDone()) << textsOf (driver.getAlerts());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    ASSERT_EQ (driver.getAlerts().size(), 2u) << textsOf (driver.getAlerts());
    EXPECT_EQ (driver.getAlerts()[1].text, "Transfer cancelled!\nReboot the Halvex III before attempting another update.");
    EXPECT_TRUE (driver.getAlerts()[1].modal);
    EXPECT_EQ (receivedOf (0x7F), 0u);
}

//==============================================================================
class QuitInTheCancelsTick : public FirmwareEnds, public ::testing::WithParamInterface<End>
{
};

// Cancel ends a KT4 send and a close or a signal comes before the next tick has ended it: the
// unit still hears that the transfer has ended, and is never left in its transfer mode.
TEST_P (QuitInTheCancelsTick, TheKT4LeavesItsTransferMode)
{
    auto& d = connect (kt4);
    ASSERT_NO_FATAL_FAILURE (loadFirmware (fixture::firmwareMessages (kt4.model, 200)));
    setup->core.setReplyDelayMs (5);
    ModalDriver driver; // Cancel's box, if the ending shows it before the program ends
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x7E) > 20; }, 20000));
    ASSERT_TRUE (d.isBusy());

    d.cancelTransfer(); // Cancel's click, and in the same tick:
    if (GetParam() == End::close)
        EXPECT_TRUE (d.confirmClose());
    else
        (void) d.endTransferWithoutAsking();
    // The program ends as the application ends it: the window, then the communication object.
    window.reset();
    comm.reset();
    std::vector<int> switches;
    for (auto& r : setup->core.getReceived())
        if (r.bytes.size() > 6 && r.bytes[5] == 0x3E)
            switches.push_back (r.bytes[6]);
    EXPECT_EQ (switches, (std::vector<int> { 0, 1 }));
    EXPECT_FALSE (setup->kt4->inTransferMode());
}

INSTANTIATE_TEST_SUITE_P (Quits, QuitInTheCancelsTick, ::testing::Values (End::close, End::signal),
                          [] (const ::testing::TestParamInfo<End>& info) {
                              return std::string (info.param == End::close ? "Close" : "Signal");
                          });

//==============================================================================

struct TwoImageRow
{
    const char* name;
    Family family;
    bool firmwareFirst;
    End end;
};

class FirstImageProgramming : public FirmwareEnds, public ::testing::WithParamInterface<TwoImageRow>
{
};

// A file of two images; the unit answers the first image's closing message only once it has
// programmed that image. Meanwhile the screen says which image it programs, and a Cancel, a
// close or a signal ends the program's wait with one word: the unit holds that image whole
// and programs it by itself, the second image was never sent and the file is to be sent again
// once the unit has finished. Nothing says "cancelled" or "reboot".
TEST_P (FirstImageProgramming, SaysWhatWasNotSentNeverReboot)
{
    const auto& row = GetParam();
    auto& d = connect (row.family);
    ASSERT_TRUE (setup->setFinalAnswerDelayMs (10 * 60 * 1000));
    const TwoImageFile file (row.family, row.firmwareFirst);
    ASSERT_NO_FATAL_FAILURE (loadFirmware (file.bytes));

    EndWhileProgramming ending (d, row.end, juce::String ("first-image-end-") + row.name + ".png");
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return receivedOf (file.firstClosing) == 1; }, 60000));
    lineClock->hold();
    EXPECT_TRUE (pumpUntil ([&] { return progressLine().contains ("programming its new " + file.firstName); })) << progressLine();
    EXPECT_TRUE (d.isBusy());
    if (row.end == End::cancel)
        snapshot ((juce::String (row.name) + "-first-image-programming.png").toRawUTF8());

    const auto said = ending.now ([this] { click ("btnCancel"); });
    ASSERT_EQ (said.size(), 1) << said.joinIntoString (" | ");
    const auto text = said[0];
    EXPECT_TRUE (text.contains ("whole of its new " + file.firstName) || text.contains ("programming its new " + file.firstName)) << text;
    EXPECT_TRUE (text.contains ("do not switch it off")) << text;
    EXPECT_TRUE (text.contains ("The " + file.secondName + " image that follows in the file was not sent")) << text;
    EXPECT_TRUE (text.contains ("send the file again")) << text;
    EXPECT_FALSE (text.containsIgnoreCase ("reboot")) << text;
    EXPECT_FALSE (text.containsIgnoreCase ("cancel")) << text;
    EXPECT_EQ (receivedOf (file.firstClosing), 1u);
    EXPECT_EQ (receivedOf (file.secondStart), 0u);
}

INSTANTIATE_TEST_SUITE_P (Ends, FirstImageProgramming,
                          ::testing::Values (TwoImageRow { "Halvex3FirmwareFirstCancel", halvex3, true, End::cancel },
                                             TwoImageRow { "Halvex3FirmwareFirstClose", halvex3, true, End::close },
                                             TwoImageRow { "Halvex3FirmwareFirstSignal", halvex3, true, End::signal },
                                             TwoImageRow { "RV2AuxiliaryFirstCancel", rv2, false, End::cancel },
                                             TwoImageRow { "RV2AuxiliaryFirstClose", rv2, false, End::close },
                                             TwoImageRow { "RV2AuxiliaryFirstSignal", rv2, false, End::signal }),
                          [] (const ::testing::TestParamInfo<TwoImageRow>& info) { return std::string (info.param.name); });

//==============================================================================
enum class Away
{
    unplugged,
    noAnswerInTime
};

struct AwayRow
{
    const char* name;
    Family family;
    Away how;
    uint32_t waitMs; // the program's own wait for the closing answer
};

class ProgrammingUnanswered : public FirmwareEnds, public ::testing::WithParamInterface<AwayRow>
{
};

// The whole firmware is on the unit and its closing answer is late; the unit drops its port
// (units often do as they start writing flash), or the program's own wait for the answer
// runs out. One box says that the unit holds the firmware and programs it by itself, never
// "try again" nor "Reboot the ...". Once the port is back, nothing is written to the unit until
// the closing answer's time-out has run, and the screen says why.
TEST_P (ProgrammingUnanswered, SaysTheDeviceProgramsAndLeavesItAlone)
{
    const auto& row = GetParam();
    auto& d = connect (row.family);
    ASSERT_TRUE (setup->setFinalAnswerDelayMs (10 * 60 * 1000));
    ASSERT_NO_FATAL_FAILURE (loadFirmware (newerImage (row.family)));
    ModalDriver driver;
    driver.then ([&] (juce::Component& modal) {
        writeSnapshot (modal, pictureFile ((juce::String ("programming-unanswered-") + row.name + ".png").toRawUTF8()));
        press (&modal);
    });
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x7F) == 1; }, 60000));
    lineClock->hold();
    EXPECT_TRUE (pumpUntil ([&] { return progressLine().contains ("programming"); })) << progressLine();

    if (row.how == Away::unplugged)
    {
        // The communication object checks its ports on its own clock: it runs again.
        lineClock->release();
        setup->unplug();
    }
    else
        advanceLineClock (row.waitMs + 1000);
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && ! driver.getAlerts().empty(); }, 20000));
    pumpFor (300);
    ASSERT_EQ (driver.getAlerts().size(), 1u) << textsOf (driver.getAlerts());
    const auto text = driver.getAlerts()[0].text;
    EXPECT_TRUE (text.contains ("do not switch it off")) << text;
    EXPECT_TRUE (text.contains ("\"UPDATE COMPLETE\"")) << text;
    EXPECT_FALSE (text.contains ("Reboot")) << text;
    EXPECT_FALSE (text.containsIgnoreCase ("try again")) << text;
    EXPECT_FALSE (text.containsIgnoreCase ("cancel")) << text;
    EXPECT_FALSE (text.contains ("did not complete")) << text;
    if (row.how == Away::noAnswerInTime)
    {
        EXPECT_TRUE (text.contains ("several minutes")) << text;
        return;
    }

    // The port is back (its presence is checked on the line's clock, which runs meanwhile)
    // well before the closing answer's time-out has run.
    const auto before = setup->core.getReceived().size();
    setup->plugIn();
    ASSERT_TRUE (pumpUntil ([&] { return comm->isInputPresent() && comm->isOutputPresent(); }, 20000));
    pumpFor (1500);
    lineClock->hold();
    EXPECT_EQ (setup->core.getReceived().size(), before);
    EXPECT_FALSE (d.isConnected());
    EXPECT_TRUE (progressLine().contains ("still programming")) << progressLine();
    EXPECT_FALSE (widget ("btnDevice")->isEnabled());
    EXPECT_FALSE (widget ("btnTabRecv")->isEnabled());
    snapshot ((juce::String (row.name) + "-back-while-programming.png").toRawUTF8());
    // The unit answers nothing (it was unplugged); once the bound for the slowest unit has run
    // past the closing answer's time-out, the connection is made again.
    lineClock->advance (row.waitMs);
    pumpFor (500);
    EXPECT_FALSE (d.isConnected()) << "connected while the unit may still program";
    lineClock->advance (5 * 60 * 1000);
    EXPECT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 15000));
    EXPECT_TRUE (widget ("btnDevice")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P (Ends, ProgrammingUnanswered,
                          ::testing::Values (AwayRow { "Halvex3Unplugged", halvex3, Away::unplugged, 60000 },
                                             AwayRow { "Halvex3NoAnswerInTime", halvex3, Away::noAnswerInTime, 60000 },
                                             AwayRow { "RV2Unplugged", rv2, Away::unplugged, 120000 },
                                             AwayRow { "RV2NoAnswerInTime", rv2, Away::noAnswerInTime, 120000 }),
                          [] (const ::testing::TestParamInfo<AwayRow>& info) { return std::string (info.param.name); });

//==============================================================================
// Cancel once the whole firmware is out, and Begin at once: the unit still programs, and
// nothing is written to it until its closing answer has come; the screen says why, never a
// transfer at 0 %. Then the file can be sent again.
TEST_F (FirmwareEnds, BeginAfterCancelWaitsForTheClosingAnswer)
{
    auto& d = connect (halvex3);
    // The unit's own answer would come in an hour: it answers when the test says, however
    // slowly the machine gets through Cancel's box.
    ASSERT_TRUE (setup->setFinalAnswerDelayMs (60 * 60 * 1000));
    ASSERT_NO_FATAL_FAILURE (loadFirmware (newerImage (halvex3)));
    ModalDriver driver; // Cancel's box, the unit's answer, then the notice after the second send
    for (int i = 0; i < 3; ++i)
        driver.then ([&] (juce::Component& modal) { press (&modal); });
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x7F) == 1; }, 60000));
    lineClock->hold();
    click ("btnCancel");
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && ! driver.getAlerts().empty(); }));
    // Cancel's box says what the line says: the program waits for the unit's answer.
    EXPECT_TRUE (driver.getAlerts()[0].text.contains ("sends it nothing until it has answered")) << driver.getAlerts()[0].text;
    EXPECT_FALSE (driver.getAlerts()[0].text.contains ("no longer waits")) << driver.getAlerts()[0].text;
    const auto before = setup->core.getReceived().size();
    click ("btnBegin");
    EXPECT_TRUE (progressLine().contains ("still programming")) << progressLine();
    EXPECT_FALSE (widget ("btnBegin")->isEnabled());
    snapshot ("halvex3-begin-after-cancel.png");
    // Long enough for the connection's questions, which go by the wall clock, to be due.
    pumpFor (3500);
    EXPECT_EQ (setup->core.getReceived().size(), before);
    EXPECT_FALSE (widget ("btnBegin")->isEnabled());
    EXPECT_EQ (driver.getAlerts().size(), 1u) << textsOf (driver.getAlerts());

    // The unit has programmed the image: its answer frees it, and is told.
    ASSERT_TRUE (setup->giveHeldAnswerNow (setup->core.resultReply (0x7F, 0)));
    ASSERT_TRUE (pumpUntil ([&] { return driver.getAlerts().size() >= 2; }, 20000)) << textsOf (driver.getAlerts());
    EXPECT_TRUE (driver.getAlerts()[1].text.contains ("has answered that it has finished programming")) << driver.getAlerts()[1].text;
    EXPECT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }, 20000));
    EXPECT_EQ (setup->core.getReceived().size(), before);
    EXPECT_EQ (receivedOf (0x7D), 1u);
    EXPECT_FALSE (d.isBusy());

    ASSERT_TRUE (setup->setFinalAnswerDelayMs (0));
    lineClock->release();
    click ("btnBegin");
    EXPECT_TRUE (pumpUntil ([&] { return receivedOf (0x7F) == 2; }, 30000));
    // It goes through to its end, which is told as ever.
    EXPECT_TRUE (pumpUntil ([&] { return ! d.isBusy() && driver.allStepsDone(); }, 30000));
    EXPECT_EQ (driver.getAlerts().size(), 3u) << textsOf (driver.getAlerts());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
}

//==============================================================================
class EndBoxOpen : public FirmwareEnds, public ::testing::WithParamInterface<bool>
{
};

// A signal while a box that ends the send is still open (Cancel's box once the unit holds the
// whole image; the firmware notice once it has answered) prints that box's text on standard
// error before the program ends: the user may never have read it.
TEST_P (EndBoxOpen, ASignalSaysItsText)
{
    const bool cancelled = GetParam();
    auto& d = connect (halvex3);
    if (cancelled)
    {
        ASSERT_TRUE (setup->setFinalAnswerDelayMs (10 * 60 * 1000));
    }
    ASSERT_NO_FATAL_FAILURE (loadFirmware (newerImage (halvex3)));
    SignalQuit signal (d);
    ModalDriver driver;
    juce::Component::SafePointer<juce::Component> box;
    driver.then ([&] (juce::Component& modal) { box = &modal; }); // the box is left open
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x7F) == 1; }, 60000));
    if (cancelled)
    {
        lineClock->hold();
        click ("btnCancel");
    }
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && ! driver.getAlerts().empty(); }));
    ASSERT_EQ (driver.getAlerts().size(), 1u) << textsOf (driver.getAlerts());
    EXPECT_EQ (driver.getAlerts()[0].text.startsWith ("IMPORTANT!"), ! cancelled) << driver.getAlerts()[0].text;
    ASSERT_EQ (::kill (::getpid(), SIGTERM), 0);
    ASSERT_TRUE (pumpUntil ([&] { return signal.ended; }));
    EXPECT_TRUE (signal.said.contains (driver.getAlerts()[0].text)) << signal.said.joinIntoString (" | ") << " / "
                                                                     << driver.getAlerts()[0].text;
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    press (box.getComponent()); // no box outlives the test
}

INSTANTIATE_TEST_SUITE_P (Signal, EndBoxOpen, ::testing::Values (true, false),
                          [] (const ::testing::TestParamInfo<bool>& info) { return info.param ? "CancelsBox" : "FirmwareNotice"; });

//==============================================================================
/** Where a close finds the send, and the box it then opens before the program ends. */
enum class AtTheClose
{
    unitProgramming, // the unit holds the whole image and programs it: OK on the question
    kt4Cut,          // a KT4 firmware midway: OK on the question cuts it
    kt4Wait          // the KT4's "Please wait..." after a whole firmware: no question
};

struct ClosingBoxRow
{
    const char* name;
    Family family;
    AtTheClose when;
    const char* says; // what the box says, in part
};

class ClosingBoxOpen : public FirmwareEnds, public ::testing::WithParamInterface<ClosingBoxRow>
{
};

// The last box a close opens before the program ends is open (whichever way it opened) and a
// signal comes: the box's text goes to standard error before the program ends, for the quit
// takes the box away unread.
TEST_P (ClosingBoxOpen, ASignalSaysItsText)
{
    const auto& row = GetParam();
    auto& d = connect (row.family);
    if (row.when == AtTheClose::unitProgramming)
    {
        ASSERT_TRUE (setup->setFinalAnswerDelayMs (10 * 60 * 1000));
        ASSERT_NO_FATAL_FAILURE (loadFirmware (newerImage (row.family)));
    }
    else
    {
        const bool cut = row.when == AtTheClose::kt4Cut;
        ASSERT_NO_FATAL_FAILURE (loadFirmware (fixture::firmwareMessages (kt4.model, cut ? 200 : 8)));
        if (cut)
            setup->core.setReplyDelayMs (10);
    }

    SignalQuit signal (d);
    ModalDriver driver;
    bool heldAtTheQuestion = false;
    if (row.when != AtTheClose::kt4Wait)
        driver.then ([&] (juce::Component& modal) {
            const auto& shown = modal.getProperties();
            EXPECT_EQ (shown[alertProperty::text].toString(), closeQuestion);
            EXPECT_EQ ((int) shown[alertProperty::icon], (int) AlertIcon::warning);
            if (row.when == AtTheClose::kt4Cut)
            {
                // The KT4 send goes on while the question is open: the unit keeps its answer to
                // the block in flight, and the line's clock stands, until the question has been
                // answered, so that OK cuts the firmware however slowly the box is pressed.
                setup->core.setSilent (true);
                lineClock->hold();
                heldAtTheQuestion = true;
            }
            press (&modal);
        });
    WhenReady answerTheHeldBlock ([&] { return heldAtTheQuestion && juce::Component::getCurrentlyModalComponent() == nullptr; },
                                  [&] {
                                      const auto heard = setup->core.getReceived();
                                      setup->core.setSilent (false);
                                      for (const auto& f : setup->core.receive (heard.back().bytes).frames)
                                          setup->sendUnasked (f);
                                      lineClock->release();
                                  });
    // The box stays open until the signal has been taken, then closes as the quit closes it.
    juce::Component::SafePointer<juce::Component> box;
    driver.then ([&] (juce::Component& modal) {
        writeSnapshot (modal, pictureFile ((juce::String ("closing-box-") + row.name + ".png").toRawUTF8()));
        box = &modal;
    });
    WhenReady signalWhileOpen ([&] { return box != nullptr; }, [] { ::kill (::getpid(), SIGTERM); });
    WhenReady closeBox ([&] { return signal.ended; }, [&] { press (box.getComponent()); });

    click ("btnBegin");
    switch (row.when)
    {
        case AtTheClose::unitProgramming:
            ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x7F) == 1; }, 60000));
            lineClock->hold();
            break;
        case AtTheClose::kt4Cut: ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x7E) > 20; }, 20000)); break;
        case AtTheClose::kt4Wait: ASSERT_TRUE (pumpUntil ([&] { return d.isPostTransferWait(); }, 60000)); break;
    }
    EXPECT_TRUE (d.confirmClose());
    EXPECT_TRUE (driver.allStepsDone()) << textsOf (driver.getAlerts());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    ASSERT_TRUE (signal.ended);
    const auto& boxes = driver.getAlerts();
    ASSERT_FALSE (boxes.empty());
    const auto text = boxes.back().text;
    EXPECT_TRUE (text.contains (row.says)) << text;
    EXPECT_TRUE (signal.said.contains (text)) << signal.said.joinIntoString (" | ") << " / " << text;
}

INSTANTIATE_TEST_SUITE_P (Signal, ClosingBoxOpen,
                          ::testing::Values (ClosingBoxRow { "UnitProgramming", halvex3, AtTheClose::unitProgramming,
                                                             "goes on by itself after Dexlin has closed" },
                                             ClosingBoxRow { "KT4FirmwareCut", kt4, AtTheClose::kt4Cut,
                                                             "Transfer cancelled!\nReboot the KT4" },
                                             ClosingBoxRow { "KT4PleaseWait", kt4, AtTheClose::kt4Wait,
                                                             "goes on by itself after Dexlin has closed" }),
                          [] (const ::testing::TestParamInfo<ClosingBoxRow>& info) { return std::string (info.param.name); });

//==============================================================================
class HoldAfterCancelsBox : public FirmwareEnds, public ::testing::WithParamInterface<End>
{
};

// Cancel's box has been read and closed, and the unit still programs the image whose closing
// answer nothing waits for any more. A close or a signal then ends the program with the word
// that the unit goes on programming and must not be switched off, as during the programming.
TEST_P (HoldAfterCancelsBox, AQuitSaysTheUnitStillPrograms)
{
    auto& d = connect (halvex3);
    ASSERT_TRUE (setup->setFinalAnswerDelayMs (10 * 60 * 1000));
    ASSERT_NO_FATAL_FAILURE (loadFirmware (newerImage (halvex3)));
    ModalDriver driver;
    driver.then ([&] (juce::Component& modal) { press (&modal); }); // Cancel's box, read and closed
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x7F) == 1; }, 60000));
    lineClock->hold();
    click ("btnCancel");
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && ! d.isPostTransferWait() && driver.allStepsDone(); }));
    ASSERT_EQ (driver.getAlerts().size(), 1u) << textsOf (driver.getAlerts());
    EXPECT_FALSE (widget ("btnBegin")->isEnabled()); // held while the unit programs

    juce::StringArray said;
    if (GetParam() == End::close)
    {
        driver.then ([&] (juce::Component& modal) {
            writeSnapshot (modal, pictureFile ("halvex3-close-while-held.png"));
            press (&modal);
        });
        EXPECT_TRUE (d.confirmClose());
        const auto& boxes = driver.getAlerts();
        ASSERT_EQ (boxes.size(), 2u) << textsOf (boxes);
        EXPECT_TRUE (boxes[1].modal);
        said.add (boxes[1].text);
    }
    else
    {
        SignalQuit signal (d);
        ASSERT_EQ (::kill (::getpid(), SIGTERM), 0);
        ASSERT_TRUE (pumpUntil ([&] { return signal.ended; }));
        said = signal.said;
        EXPECT_EQ (driver.getAlerts().size(), 1u) << textsOf (driver.getAlerts());
    }
    ASSERT_EQ (said.size(), 1) << said.joinIntoString (" | ");
    EXPECT_TRUE (said[0].contains ("is still programming its new firmware, and goes on by itself")) << said[0];
    EXPECT_TRUE (said[0].contains ("do not switch it off")) << said[0];
    EXPECT_FALSE (said[0].containsIgnoreCase ("reboot")) << said[0];
    EXPECT_EQ (receivedOf (0x7F), 1u);
}

INSTANTIATE_TEST_SUITE_P (Quits, HoldAfterCancelsBox, ::testing::Values (End::close, End::signal),
                          [] (const ::testing::TestParamInfo<End>& info) {
                              return std::string (info.param == End::close ? "Close" : "Signal");
                          });
} // namespace
} // namespace dexlin::test

namespace dexlin::test
{
namespace
{
//==============================================================================
struct HoldRow
{
    const char* name;
    Family family;
    uint32_t waitMs; // the program's own wait for the closing answer
    bool twoImages;  // a firmware image, then an auxiliary one
    int answer;      // the unit's result code once it has programmed; -1: it never answers
    bool secondLate = false; // the auxiliary image, sent on after the first's late answer, is answered late too
};

class AfterTheProgramsWait : public FirmwareEnds, public ::testing::WithParamInterface<HoldRow>
{
protected:
    // The controls that start something without reaching the device.
    static constexpr const char* starters[] = { "checkHideLegacyDevices", "labelCheckUpdate", "labelCopyright",
                                                "btnManual", "btnVideo", "btnForum", "btnSupport", "btnShowFile" };
    juce::StringArray enabledStarters()
    {
        juce::StringArray enabled;
        for (const auto* name : starters)
            if (widget (name)->isEnabled())
                enabled.add (name);
        return enabled;
    }
};

// The unit answers the closing message only once it has programmed the image, later than the
// program waits for it. The program's own time-out ends its wait, not the unit's work: Begin and
// the receive tab pressed at once after its box reach nothing, nothing at all is written to the
// unit (not even the connection's questions) and nothing starts, until the unit answers. That
// answer ends the hold, is told as the unit gave it and completes nothing sent later; a unit
// that never answers can be used again once a bound for the slowest unit has run.
TEST_P (AfterTheProgramsWait, NothingReachesTheUnitUntilItAnswers)
{
    const auto& row = GetParam();
    auto& d = connect (row.family);
    // The unit's own answer would come in an hour: it answers when the test says.
    ASSERT_TRUE (setup->setFinalAnswerDelayMs (60 * 60 * 1000));
    const auto file = row.twoImages ? TwoImageFile (row.family, true).bytes : newerImage (row.family);
    ASSERT_NO_FATAL_FAILURE (loadFirmware (file));
    ModalDriver driver;
    for (int i = 0; i < (row.secondLate ? 4 : 3); ++i)
        driver.then ([] (juce::Component& modal) { press (&modal); });
    ASSERT_NO_FATAL_FAILURE (beginUntilProgramming());
    EXPECT_EQ (enabledStarters().joinIntoString (", "), "") << "while the unit programs";

    advanceLineClock (row.waitMs + 1000);
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && driver.getAlerts().size() == 1; }, 20000));
    EXPECT_TRUE (driver.getAlerts()[0].text.contains ("has not yet answered")) << driver.getAlerts()[0].text;
    const auto before = setup->core.getReceivedCount();
    click ("btnBegin");
    click ("btnTabRecv");
    EXPECT_EQ (d.getTab(), DexlinDialog::Tab::send);
    EXPECT_FALSE (widget ("btnBegin")->isEnabled());
    EXPECT_FALSE (widget ("btnDevice")->isEnabled());
    EXPECT_TRUE (progressLine().contains ("still programming")) << progressLine();
    EXPECT_TRUE (progressLine().contains ("until it answers (by ")) << progressLine();
    {
        // The time on the line is the latest the hold lasts (five minutes past the program's
        // wait for the answer, from the closing message's writing on the held line clock):
        // never before it.
        const auto closing = comm->sender.getCurrentMessage();
        const auto left = (juce::int64) closing.timeoutMs + 5 * 60 * 1000 - (juce::int64) (lineClock->now() - closing.sentAt);
        const auto line = progressLine();
        const auto at = line.fromFirstOccurrenceOf ("(by ", false, false).upToFirstOccurrenceOf (")", false, false);
        const auto now = juce::Time::getCurrentTime();
        juce::Time shown (now.getYear(), now.getMonth() , now.getDayOfMonth(), at.upToFirstOccurrenceOf (":", false, false).getIntValue(),
                          at.fromFirstOccurrenceOf (":", false, false).getIntValue());
        if (shown < now)
            shown += juce::RelativeTime::days (1);
        // (Less a few seconds: the line was written by a tick before this reading.)
        EXPECT_GE (shown.toMilliseconds(), (now + juce::RelativeTime::milliseconds (left - 5000)).toMilliseconds())
            << line << " read at " << now.formatted ("%H:%M:%S") << ", " << left << " ms left";
    }
    {
        auto* line = widget<juce::Label> ("labelProgress");
        // The line squeezes its text no narrower than its least scale, then cuts it.
        const auto room = (float) line->getBorderSize().subtractedFrom (line->getLocalBounds()).getWidth();
        const auto scale = line->getMinimumHorizontalScale() > 0.0f ? line->getMinimumHorizontalScale()
                                                                    : juce::Font::getDefaultMinimumHorizontalScaleFactor();
        EXPECT_LE (line->getFont().getStringWidthFloat (line->getText()) * scale, room)
            << "the line is cut (least scale " << scale << "): " << line->getText();
    }
    // Long enough for the connection's questions, which go by the wall clock, to be due.
    pumpFor (3500);
    EXPECT_EQ (setup->core.getReceivedCount(), before);
    EXPECT_EQ (enabledStarters().joinIntoString (", "), "") << "while the unit is held";
    snapshot ((juce::String ("held-after-wait-") + row.name + ".png").toRawUTF8());
    EXPECT_EQ (receivedOf (0x6D), 0u) << "the auxiliary image was begun";

    if (row.answer < 0)
    {
        // The bound for the slowest unit runs out: the unit can be used again, and one box says
        // so and what to look for on it.
        lineClock->advance (5 * 60 * 1000);
        EXPECT_TRUE (pumpUntil ([&] { return d.isConnected() && widget ("btnBegin")->isEnabled(); }, 20000));
        EXPECT_TRUE (pumpUntil ([&] { return driver.getAlerts().size() == 2; })) << textsOf (driver.getAlerts());
        EXPECT_TRUE (driver.getAlerts().back().text.contains ("has not answered that it has finished programming"))
            << textsOf (driver.getAlerts());
        // That box is read before the test ends: left open, it would outlive the window.
        EXPECT_TRUE (pumpUntil ([&] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        return;
    }

    if (row.twoImages && row.answer == 0)
    {
        // The first image answered within the hold, at the unit's own pace: the send goes on with
        // the auxiliary image as if the answer had come in time, and ends whole.
        if (! row.secondLate)
        {
            ASSERT_TRUE (setup->setFinalAnswerDelayMs (0));
        }
        lineClock->release();
        {
            // The line and the bar say so: the transfer goes on, the first image counted as sent.
            HeldAnswer auxiliaryStart (*setup, *lineClock, 0x6D);
            ASSERT_TRUE (setup->giveHeldAnswerNow (setup->core.resultReply (0x7F, 0)));
            ASSERT_TRUE (pumpUntil ([&] { return auxiliaryStart.heard(); }, 20000));
            EXPECT_TRUE (pumpUntil ([&] { return progressLine() == "Transferring sysex..."; })) << progressLine();
            EXPECT_GT (progress(), 0.4);
            EXPECT_LT (progress(), 1.0);
            EXPECT_TRUE (d.isBusy());
            auxiliaryStart.answer();
        }
        if (row.secondLate)
        {
            // The unit takes its time over the auxiliary image too: its answer comes in the hold.
            // The file has gone whole all the same, and the send ends as a whole send does: the
            // answer, then the notice of what to watch for on the unit's screen.
            ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x6F) == 1 && progressLine().contains ("programming"); }, 60000))
                << progressLine();
            lineClock->hold();
            advanceLineClock (row.waitMs + 1000);
            ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && driver.getAlerts().size() == 2; }, 20000)) << textsOf (driver.getAlerts());
            ASSERT_TRUE (setup->giveHeldAnswerNow (setup->core.resultReply (0x6F, 0)));
            ASSERT_TRUE (pumpUntil ([&] { return driver.getAlerts().size() == 4; }, 20000)) << textsOf (driver.getAlerts());
            EXPECT_TRUE (driver.getAlerts()[2].text.contains ("has answered that it has finished programming its new auxiliary firmware"))
                << textsOf (driver.getAlerts());
            EXPECT_TRUE (driver.getAlerts()[3].text.startsWith ("IMPORTANT!")) << textsOf (driver.getAlerts());
            EXPECT_TRUE (driver.getAlerts()[3].text.contains ("Please watch the screen of your " + juce::String (row.family.menuItem)))
                << textsOf (driver.getAlerts());
            EXPECT_FALSE (juce::String (textsOf (driver.getAlerts())).contains ("was not sent:")) << textsOf (driver.getAlerts());
            EXPECT_TRUE (pumpUntil ([&] { return driver.allStepsDone() && juce::Component::getCurrentlyModalComponent() == nullptr; }));
            return;
        }
        ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x6F) == 1 && ! d.isBusy() && driver.getAlerts().size() == 2; }, 60000))
            << textsOf (driver.getAlerts());
        EXPECT_EQ (receivedOf (0x6D), 2u) << "(once: the record of an answer held lists its request twice)";
        EXPECT_EQ (receivedOf (0x7F), 1u);
        const auto end = driver.getAlerts()[1].text;
        EXPECT_TRUE (end.startsWith ("IMPORTANT!") || end.contains ("Please reboot")) << textsOf (driver.getAlerts());
        EXPECT_FALSE (juce::String (textsOf (driver.getAlerts())).contains ("was not sent:")) << textsOf (driver.getAlerts());
        // The last box is read before the test ends.
        EXPECT_TRUE (pumpUntil ([&] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
        return;
    }

    // The unit answers the first closing message at last: the answer ends the hold, told once.
    ASSERT_TRUE (setup->giveHeldAnswerNow (setup->core.resultReply (0x7F, (std::uint8_t) row.answer)));
    ASSERT_TRUE (pumpUntil ([&] { return driver.getAlerts().size() == 2; }, 20000)) << textsOf (driver.getAlerts());
    const auto told = driver.getAlerts()[1].text;
    if (row.answer == 0)
        EXPECT_TRUE (told.contains ("has answered that it has finished programming its new firmware")) << told;
    else
        EXPECT_TRUE (told.contains ("failed (result code " + juce::String (row.answer) + ")")) << told;
    // The second image of the file is still to be sent.
    EXPECT_EQ (told.contains ("The auxiliary firmware image that follows in the file was not sent"), row.twoImages) << told;
    EXPECT_TRUE (pumpUntil ([&] { return d.isConnected() && widget ("btnBegin")->isEnabled(); }, 20000));
    EXPECT_EQ (enabledStarters().size(), (int) std::size (starters));

    // The file again, answered at once: the send waits for its own answers and ends whole.
    ASSERT_TRUE (setup->setFinalAnswerDelayMs (0));
    lineClock->release();
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && driver.getAlerts().size() == 3; }, 60000)) << textsOf (driver.getAlerts());
    EXPECT_EQ (receivedOf (0x7F), 2u);
    EXPECT_EQ (receivedOf (0x6F), row.twoImages ? 1u : 0u);
    EXPECT_TRUE (driver.getAlerts()[2].text.startsWith ("IMPORTANT!") || driver.getAlerts()[2].text.contains ("Please reboot"))
        << driver.getAlerts()[2].text;
    // The last box is read before the test ends: left open, it would outlive the window.
    EXPECT_TRUE (pumpUntil ([&] { return driver.allStepsDone(); }));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n") << "\n" << textsOf (driver.getAlerts());
}

INSTANTIATE_TEST_SUITE_P (Ends, AfterTheProgramsWait,
                          ::testing::Values (HoldRow { "Halvex3OneImage", halvex3, 60000, false, 0 },
                                             HoldRow { "Halvex3FirmwareThenAuxiliary", halvex3, 60000, true, 0 },
                                             HoldRow { "Halvex3AnswersAFailure", halvex3, 60000, false, 3 },
                                             HoldRow { "RV2OneImage", rv2, 120000, false, 0 },
                                             HoldRow { "RV2FirmwareThenAuxiliary", rv2, 120000, true, 0 },
                                             HoldRow { "RV2NeverAnswers", rv2, 120000, false, -1 },
                                             HoldRow { "Halvex3ResumedAnsweredLateAgain", halvex3, 60000, true, 0, true },
                                             HoldRow { "RV2ResumedAnsweredLateAgain", rv2, 120000, true, 0, true }),
                          [] (const ::testing::TestParamInfo<HoldRow>& info) { return std::string (info.param.name); });
} // namespace
} // namespace dexlin::test

namespace dexlin::test
{
namespace
{
//==============================================================================

const Family pl6 { "pl6", "PL6", 0x05 };
const Family halvex2 { "halvex2", "Halvex II Original/MK II", 0x03 };

struct AsTakenRow
{
    const char* name;
    Family family;
    bool answered; // the unit answers the file's last message at last; otherwise never
};

class AnsweredAsTaken : public FirmwareEnds, public ::testing::WithParamInterface<AsTakenRow>
{
};

// A KT4, PL6 or Halvex II answers each message of its firmware as it takes it, and programs the
// firmware only once it holds all of it. Cancel after the file's last message is written and
// before its answer has nothing left to take back: the send ends as a whole send of the family
// does (its wait and its notice, or the text for a unit that did not answer), the KT4 leaves its
// transfer mode, and nothing says that the unit has finished programming, nor holds the unit for
// minutes waiting for an answer it has no reason to give.
TEST_P (AnsweredAsTaken, CancelAtTheLastMessageEndsAsTheWholeSend)
{
    const auto& row = GetParam();
    auto& d = connect (row.family);
    const auto file = fixture::firmwareMessages (row.family.model, 8);
    ASSERT_NO_FATAL_FAILURE (loadFirmware (file));
    // The unit keeps its answer to the file's last message, and the line's clock stands, until
    // the test says.
    const Bytes last (file.end() - (std::ptrdiff_t) fixture::frame (row.family.model, 0x7F, { 3 }).size(), file.end());
    HeldAnswer held (*setup, *lineClock, [last] (const Frame& f) { return f == last; });
    ModalDriver driver;
    for (int i = 0; i < 4; ++i)
        driver.then ([] (juce::Component& modal) { press (&modal); });

    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return held.heard(); }, 60000));
    EXPECT_FALSE (progressLine().contains ("programming")) << progressLine();
    click ("btnCancel");
    pumpFor (300);
    // The unit takes the last message in: the send waits for its answer, whatever Cancel asked.
    EXPECT_TRUE (d.isBusy());

    if (row.answered)
    {
        held.answer();
        ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy(); }, 20000));
        // The family's wait while the unit programs, then its notice.
        EXPECT_TRUE (d.isPostTransferWait());
        EXPECT_FALSE (widget ("btnBegin")->isEnabled());
        ASSERT_TRUE (pumpUntil ([&] { return ! driver.getAlerts().empty() && widget ("btnBegin")->isEnabled(); }, 60000))
            << textsOf (driver.getAlerts());
        EXPECT_TRUE (driver.getAlerts().back().text.startsWith ("IMPORTANT!")) << textsOf (driver.getAlerts());
    }
    else
    {
        // Its own time-out ends the wait, as for a whole send whose last answer never came.
        advanceLineClock (30000);
        ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && ! driver.getAlerts().empty(); }, 20000));
        EXPECT_TRUE (driver.getAlerts()[0].text.startsWith ("No response received.")) << textsOf (driver.getAlerts());
        lineClock->release();
        EXPECT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }, 30000));
    }
    pumpFor (300);
    const auto texts = textsOf (driver.getAlerts());
    EXPECT_EQ (driver.getAlerts().size(), 1u) << texts;
    EXPECT_FALSE (juce::String (texts).contains ("finished programming")) << texts;
    EXPECT_FALSE (juce::String (texts).contains ("by itself")) << texts;
    EXPECT_FALSE (juce::String (texts).contains ("Transfer cancelled")) << texts;
    EXPECT_FALSE (progressLine().contains ("still programming")) << progressLine();
    if (setup->kt4 != nullptr)
    {
        EXPECT_TRUE (pumpUntil ([&] { return ! setup->kt4->inTransferMode(); }, 20000));
    }
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (Ends, AnsweredAsTaken,
                          ::testing::Values (AsTakenRow { "KT4Answered", kt4, true }, AsTakenRow { "KT4NeverAnswers", kt4, false },
                                             AsTakenRow { "PL6Answered", pl6, true }, AsTakenRow { "PL6NeverAnswers", pl6, false },
                                             AsTakenRow { "HalvexIIAnswered", halvex2, true },
                                             AsTakenRow { "HalvexIINeverAnswers", halvex2, false }),
                          [] (const ::testing::TestParamInfo<AsTakenRow>& info) { return std::string (info.param.name); });

//==============================================================================
class AnswerRightAfterTheWait : public FirmwareEnds, public ::testing::WithParamInterface<int>
{
};

// The program's own wait for the closing answer runs out and the answer comes at once after,
// before the window's next tick: it is taken all the same, and told as the unit gave it.
TEST_P (AnswerRightAfterTheWait, IsTakenAndTold)
{
    const auto code = GetParam();
    auto& d = connect (halvex3);
    ASSERT_TRUE (setup->setFinalAnswerDelayMs (60 * 60 * 1000));
    ASSERT_NO_FATAL_FAILURE (loadFirmware (newerImage (halvex3)));
    ModalDriver driver;
    ASSERT_NO_FATAL_FAILURE (beginUntilProgramming());

    // The window's tick stands while the line's wait runs out and the answer comes.
    d.stopTimer();
    advanceLineClock (60000 + 100);
    ASSERT_TRUE (pumpUntil ([&] { return comm->sender.getCurrentMessage().ended; }));
    ASSERT_TRUE (setup->giveHeldAnswerNow (setup->core.resultReply (0x7F, (std::uint8_t) code)));
    EXPECT_TRUE (lineClock->seenByTheLine());
    pumpFor (300);
    d.startTimer (100);

    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && ! driver.getAlerts().empty(); }, 20000));
    pumpFor (500);
    // The unit's answer, and nothing that it makes wrong.
    const auto& boxes = driver.getAlerts();
    ASSERT_FALSE (boxes.empty());
    const auto told = boxes.back().text;
    if (code == 0)
        EXPECT_TRUE (told.contains ("has answered that it has finished programming its new firmware")) << textsOf (boxes);
    else
        EXPECT_TRUE (told.contains ("failed (result code " + juce::String (code) + ")")) << textsOf (boxes);
    for (auto* open : openBoxes())
        EXPECT_FALSE (open->getProperties()[alertProperty::text].toString().contains ("has not yet answered")) << textsOf (boxes);
    EXPECT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }, 20000));
}

INSTANTIATE_TEST_SUITE_P (Ends, AnswerRightAfterTheWait, ::testing::Values (0, 3),
                          [] (const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "Finished" : "Failed"; });

//==============================================================================
struct OwedRow
{
    const char* name;
    Family family;
    uint32_t waitMs; // the program's own wait for the closing answer
    bool twoImages;  // a firmware image, then an auxiliary one
    bool rebooted;   // rebooted with its ports kept once the hold's bound has run; else still programming
};

class OwedAnswer : public FirmwareEnds, public ::testing::WithParamInterface<OwedRow>
{
};

// The unit never answers the first closing message it hears: the program's wait and then the
// hold's bound run out, and one box advises a reboot. A unit rebooted as advised, its ports
// kept, answers afresh: the file sent again is completed by its own answers, whole, and no box
// speaks of the first send's answer. A unit still programming answers nothing sent meanwhile:
// the next send ends at its first message, and the old answer, when it comes, is told in its
// own box naming that send, closes the bound's box it makes wrong, and completes nothing.
TEST_P (OwedAnswer, IsTakenOnlyWhileTheUnitCanStillOweIt)
{
    const auto& row = GetParam();
    auto& d = connect (row.family);
    const auto file = row.twoImages ? TwoImageFile (row.family, true).bytes : newerImage (row.family);
    ASSERT_NO_FATAL_FAILURE (loadFirmware (file));
    // 0: answers as usual; 1: hung on the first closing message, answering nothing; 2: rebooted.
    auto unit = std::make_shared<std::atomic<int>> (0);
    setup->core.setRule ([unit] (size_t, const Frame& f) {
        sim::DeviceCore::Action a;
        int fine = 0;
        if (f.size() > 5 && f[5] == 0x7F)
            unit->compare_exchange_strong (fine, 1);
        a.silent = unit->load() == 1;
        return a;
    });
    ModalDriver driver;
    driver.oneStepPerComponent();
    // The box of the program's wait is read; the bound's: read at once after a reboot, left open
    // on a unit still programming.
    juce::Component::SafePointer<juce::Component> waitBox, boundBox;
    driver.then ([&] (juce::Component& modal) {
        waitBox = &modal;
        press (&modal);
    });
    driver.then ([&] (juce::Component& modal) {
        boundBox = &modal;
        if (row.rebooted)
            press (&modal);
    });
    for (int i = 0; i < (row.rebooted ? 1 : 2); ++i)
        driver.then ([] (juce::Component& modal) { press (&modal); });

    ASSERT_NO_FATAL_FAILURE (beginUntilProgramming());
    advanceLineClock (row.waitMs + 1000);
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && driver.getAlerts().size() == 1; }, 20000)) << textsOf (driver.getAlerts());
    lineClock->advance (5 * 60 * 1000);
    ASSERT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled() && driver.getAlerts().size() == 2; }, 20000))
        << textsOf (driver.getAlerts());
    const auto bound = driver.getAlerts()[1].text;
    EXPECT_TRUE (bound.contains ("has not answered that it has finished programming")) << bound;
    // The image the file still holds is named, as the answer's box names it.
    EXPECT_EQ (bound.contains ("The auxiliary firmware image that follows in the file was not sent"), row.twoImages) << bound;
    lineClock->release();
    const auto firstSend = setup->core.getReceivedCount();

    if (row.rebooted)
    {
        setup->reboot();
        unit->store (2);
        click ("btnBegin");
        ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && driver.getAlerts().size() == 3; }, 60000)) << textsOf (driver.getAlerts());
        EXPECT_EQ (receivedOf (0x7F), 2u);
        EXPECT_EQ (receivedOf (0x6D), row.twoImages ? 1u : 0u);
        EXPECT_EQ (receivedOf (0x6F), row.twoImages ? 1u : 0u);
        const auto end = driver.getAlerts()[2].text;
        EXPECT_TRUE (end.startsWith ("IMPORTANT!") || end.contains ("Please reboot")) << textsOf (driver.getAlerts());
        pumpFor (500);
        EXPECT_FALSE (juce::String (textsOf (driver.getAlerts())).contains ("has answered")) << textsOf (driver.getAlerts());
        EXPECT_FALSE (progressLine().contains ("programming")) << progressLine();
        EXPECT_TRUE (pumpUntil ([&] { return driver.allStepsDone(); }));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        return;
    }

    // Still programming: the next send ends at its first message, as a send to a unit that does
    // not answer. Its box (it says that the unit may still be programming) waits its turn behind
    // the bound's box, left open: one box at a time.
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy(); }, 60000)) << textsOf (driver.getAlerts());
    pumpFor (300);
    EXPECT_EQ (driver.getAlerts().size(), 2u) << textsOf (driver.getAlerts());
    EXPECT_EQ (openBoxes().size(), 1u) << textsOf (driver.getAlerts());
    EXPECT_EQ (setup->core.getReceivedCount(), firstSend + 1);

    // It finishes at last and answers in order: the old closing message, then what came since.
    unit->store (2);
    setup->sendUnasked (setup->core.resultReply (0x7F, 0));
    setup->sendUnasked (setup->core.resultReply (0x7D, 0));
    ASSERT_TRUE (pumpUntil ([&] { return driver.getAlerts().size() == 3; }, 20000)) << textsOf (driver.getAlerts());
    const auto told = driver.getAlerts()[2].text;
    EXPECT_TRUE (told.contains ("has answered that it has finished programming its new firmware, the whole of which it was sent at "))
        << told;
    EXPECT_EQ (told.contains ("The auxiliary firmware image that follows in the file was not sent: send the file again"), row.twoImages)
        << told;
    // The bound's box, open, and the unanswered send's, still waiting its turn, are closed by it:
    // the latter is never shown.
    EXPECT_TRUE (pumpUntil ([&] { return boundBox == nullptr && waitBox == nullptr; })) << "a box the answer makes wrong is still open under it";
    EXPECT_FALSE (textsOf (driver.getAlerts()).contains ("No response received")) << textsOf (driver.getAlerts());
    EXPECT_FALSE (d.isBusy());

    // Nothing was completed by it; the file again is completed by the unit's own answers.
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && driver.getAlerts().size() == 4; }, 60000)) << textsOf (driver.getAlerts());
    EXPECT_EQ (receivedOf (0x7F), 2u);
    EXPECT_EQ (receivedOf (0x6F), row.twoImages ? 1u : 0u);
    const auto end = driver.getAlerts()[3].text;
    EXPECT_TRUE (end.startsWith ("IMPORTANT!") || end.contains ("Please reboot")) << textsOf (driver.getAlerts());
    EXPECT_TRUE (pumpUntil ([&] { return driver.allStepsDone(); }));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n") << "\n" << textsOf (driver.getAlerts());
}

INSTANTIATE_TEST_SUITE_P (Ends, OwedAnswer,
                          ::testing::Values (OwedRow { "Halvex3OneImageRebooted", halvex3, 60000, false, true },
                                             OwedRow { "Halvex3TwoImagesRebooted", halvex3, 60000, true, true },
                                             OwedRow { "Halvex3OneImageStillProgramming", halvex3, 60000, false, false },
                                             OwedRow { "Halvex3TwoImagesStillProgramming", halvex3, 60000, true, false },
                                             OwedRow { "RV2OneImageRebooted", rv2, 120000, false, true },
                                             OwedRow { "RV2TwoImagesRebooted", rv2, 120000, true, true },
                                             OwedRow { "RV2OneImageStillProgramming", rv2, 120000, false, false },
                                             OwedRow { "RV2TwoImagesStillProgramming", rv2, 120000, true, false }),
                          [] (const ::testing::TestParamInfo<OwedRow>& info) { return std::string (info.param.name); });

//==============================================================================
class AnswerBeforeTheCancelsTick : public FirmwareEnds, public ::testing::WithParamInterface<int>
{
};

// Cancel while the unit programs, and its answer comes before the window's next tick: that
// answer is what the user is told (its code too), never that the unit goes on by itself.
TEST_P (AnswerBeforeTheCancelsTick, IsToldAsTheAnswer)
{
    const auto code = GetParam();
    auto& d = connect (halvex3);
    ASSERT_TRUE (setup->setFinalAnswerDelayMs (60 * 60 * 1000));
    ASSERT_NO_FATAL_FAILURE (loadFirmware (newerImage (halvex3)));
    ModalDriver driver;
    driver.then ([] (juce::Component& modal) { press (&modal); });
    ASSERT_NO_FATAL_FAILURE (beginUntilProgramming());

    d.stopTimer();
    click ("btnCancel");
    ASSERT_TRUE (setup->giveHeldAnswerNow (setup->core.resultReply (0x7F, (std::uint8_t) code)));
    ASSERT_TRUE (pumpUntil ([&] { return comm->sender.getCurrentMessage().answered; }));
    d.startTimer (100);

    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && ! driver.getAlerts().empty(); }, 20000));
    pumpFor (500);
    const auto texts = juce::String (textsOf (driver.getAlerts()));
    EXPECT_EQ (driver.getAlerts().size(), 1u) << texts;
    if (code == 0)
        EXPECT_TRUE (texts.contains ("has answered that it has finished programming its new firmware")) << texts;
    else
        EXPECT_TRUE (texts.contains ("failed (result code " + juce::String (code) + ")")) << texts;
    EXPECT_FALSE (texts.contains ("goes on")) << texts;
    EXPECT_FALSE (progressLine().contains ("programming")) << progressLine();
    EXPECT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }, 20000));
}

INSTANTIATE_TEST_SUITE_P (Ends, AnswerBeforeTheCancelsTick, ::testing::Values (0, 3),
                          [] (const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "Finished" : "Failed"; });

//==============================================================================
enum class AfterTheTimeOutBox
{
    answerWhileOpen, // the unit answers while the box that says it has not yet answered is open
    unplug,          // the port goes once that box has been read
    unplugOneImage   // the same, the file's only image on the unit
};

class TimeOutBox : public FirmwareEnds, public ::testing::WithParamInterface<AfterTheTimeOutBox>
{
};

// The box after the program's own wait for the closing answer says what is true until the unit
// does something else: its answer closes the box, which it makes wrong, and an unplug that
// takes away the file the box said to send again says so.
TEST_P (TimeOutBox, SaysWhatIsTrueWhenItIsRead)
{
    const bool unplug = GetParam() != AfterTheTimeOutBox::answerWhileOpen;
    const bool twoImages = GetParam() == AfterTheTimeOutBox::unplug;
    auto& d = connect (halvex3);
    ASSERT_TRUE (setup->setFinalAnswerDelayMs (60 * 60 * 1000));
    // (Of a file of two images, an answer within the hold sends the second: the answer's own
    // box is that of a file of one.)
    ASSERT_NO_FATAL_FAILURE (loadFirmware (twoImages ? TwoImageFile (halvex3, true).bytes : newerImage (halvex3)));
    ModalDriver driver;
    if (unplug)
        driver.then ([] (juce::Component& modal) { press (&modal); });
    // Otherwise the box is left open, and the answer's box is read: what is open under it then?
    juce::String timeOutText;
    bool openUnderTheAnswer = false;
    if (! unplug)
        driver.then ([] (juce::Component&) {}).then ([&] (juce::Component& modal) {
            for (auto* open : openBoxes())
                openUnderTheAnswer = openUnderTheAnswer || open->getProperties()[alertProperty::text].toString() == timeOutText;
            press (&modal);
        });
    ASSERT_NO_FATAL_FAILURE (beginUntilProgramming());
    advanceLineClock (60000 + 1000);
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && driver.getAlerts().size() == 1; }, 20000));
    timeOutText = driver.getAlerts()[0].text;
    EXPECT_TRUE (timeOutText.contains ("has not yet answered")) << timeOutText;
    EXPECT_EQ (timeOutText.contains ("was not sent"), twoImages) << timeOutText;
    if (twoImages)
    {
        EXPECT_TRUE (timeOutText.contains ("sends it as soon as the Halvex III answers")) << timeOutText;
    }

    if (! unplug)
    {
        ASSERT_TRUE (setup->giveHeldAnswerNow (setup->core.resultReply (0x7F, 0)));
        ASSERT_TRUE (pumpUntil ([&] { return driver.getAlerts().size() == 2; }, 20000)) << textsOf (driver.getAlerts());
        EXPECT_TRUE (driver.getAlerts()[1].text.contains ("has answered that it has finished programming")) << textsOf (driver.getAlerts());
        EXPECT_TRUE (pumpUntil ([&] { return driver.allStepsDone(); }));
        EXPECT_FALSE (openUnderTheAnswer) << "the box that says the unit has not yet answered is still open under its answer";
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        return;
    }

    ASSERT_TRUE (pumpUntil ([&] { return driver.allStepsDone() && openBoxes().empty(); }));
    lineClock->release();
    setup->unplug();
    if (! twoImages)
    {
        // The unit holds the whole file: the file dropped with the connection is needed no more,
        // and nothing tells the user to program the unit a second time.
        ASSERT_TRUE (pumpUntil ([&] { return d.getLoadedData().isEmpty(); }, 20000));
        pumpFor (500);
        EXPECT_EQ (driver.getAlerts().size(), 1u) << textsOf (driver.getAlerts());
        return;
    }
    ASSERT_TRUE (pumpUntil ([&] { return driver.getAlerts().size() == 2; }, 20000)) << textsOf (driver.getAlerts());
    EXPECT_TRUE (driver.getAlerts()[1].text.contains ("is no longer loaded")) << driver.getAlerts()[1].text;
    EXPECT_TRUE (driver.getAlerts()[1].text.contains ("Load the file again")) << driver.getAlerts()[1].text;
    EXPECT_TRUE (d.getLoadedData().isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Ends, TimeOutBox,
                          ::testing::Values (AfterTheTimeOutBox::answerWhileOpen, AfterTheTimeOutBox::unplug,
                                             AfterTheTimeOutBox::unplugOneImage),
                          [] (const ::testing::TestParamInfo<AfterTheTimeOutBox>& info) {
                              return std::string (info.param == AfterTheTimeOutBox::unplug           ? "Unplug"
                                                  : info.param == AfterTheTimeOutBox::unplugOneImage ? "UnplugOneImage"
                                                                                                     : "AnswerWhileOpen");
                          });

//==============================================================================
// A signal while the close question is open, after the send behind it has finished: the
// finished send's text, held while the question was open, goes to standard error before the
// program ends.
TEST_F (FirmwareEnds, ASignalAtTheCloseQuestionSaysTheSendThatEndedBehindIt)
{
    auto& d = connect (halvex3);
    ASSERT_NO_FATAL_FAILURE (loadFirmware (newerImage (halvex3)));
    setup->core.setReplyDelayMs (100);
    SignalQuit signal (d);
    juce::Component::SafePointer<juce::Component> question;
    ModalDriver driver;
    driver.then ([&] (juce::Component& modal) {
        EXPECT_EQ (modal.getProperties()[alertProperty::text].toString(), closeQuestion);
        question = &modal;
        setup->core.setReplyDelayMs (0);
    });
    driver.then ([] (juce::Component& modal) { press (&modal); });
    // The send ends behind the question, its notice due at once; then the signal.
    WhenReady signalAfterTheEnd ([&] { return question != nullptr && ! d.isBusy() && ! d.isPostTransferWait(); },
                                 [] { ::kill (::getpid(), SIGTERM); });
    WhenReady closeQuestionAfterTheSignal ([&] { return signal.ended; }, [&] { press (question.getComponent(), "Cancel"); });
    click ("btnBegin");
    ASSERT_TRUE (d.isBusy());
    (void) d.confirmClose();
    ASSERT_TRUE (signal.ended);
    EXPECT_TRUE (signal.said.joinIntoString (" | ").contains ("The transfer is complete")) << signal.said.joinIntoString (" | ");
    // The question closed, the window shows what it held back (the test's program goes on
    // after the signal): that box is read before the test ends, or it would outlive it.
    EXPECT_TRUE (pumpUntil ([&] { return driver.allStepsDone(); })) << textsOf (driver.getAlerts());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
}
} // namespace
} // namespace dexlin::test
