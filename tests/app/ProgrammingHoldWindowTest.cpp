// While the unit programs the first image of a firmware + auxiliary file past the program's own
// wait for its answer, through the real window against the simulated units: what the program
// starts by itself (the rest of the file, once the unit answers) waits while the user has the
// close question open, and the user's answer settles it; every box the unit's answer or an
// unplug makes wrong is closed wherever it was shown; a send after the hold's end says that
// the unit may still be programming, never to reboot it; and a cut resumed send says what the
// whole file's send wrote.
#include "BackupSteps.h"
#include "FirmwareEndsFixture.h"

#include <comm/protocol/SysExFrame.h>

namespace dexlin::test
{
namespace
{
/** What the user does while the unit programs the file's first image and, at some moment of
    it, answers that it has finished. */
enum class Choice
{
    holdThenClose,     // the program's wait over (its box left open), the close button: the question, then OK;
                       // the answer while the closing box is open
    holdThenStay,      // the program's wait over, its box read, the close button: the question, then Cancel; then
                       // the answer
    questionThenStay,  // the close button while the program waits: its wait runs out and the answer comes, both
                       // while the question is open; then Cancel
    questionThenClose, // the same, then OK
    stayThenAnswer     // the close button while the program waits; its wait runs out; Cancel; then the answer
};

struct ChoiceRow
{
    const char* name;
    Family family;
    uint32_t waitMs; // the program's own wait for the closing answer
    Choice choice;
};

class CloseWhileProgramming : public FirmwareEnds, public ::testing::WithParamInterface<ChoiceRow>
{
};

// The user's choice settles what the unit's answer starts: close, and nothing more of the file
// goes (the last box says what the unit answered and that the rest of the file was not sent, and
// the program ends with no send running); stay, and the rest of the file goes as soon as the
// question is answered, as if the answer had come in time. A box that said the unit had not yet
// answered, shown at once or only once the question was answered, is closed by the answer. A
// close in the hold, while the program still owes the rest of the file, asks as a close during
// the send does: one click never drops what the box had just promised to send.
TEST_P (CloseWhileProgramming, TheUsersChoiceSettlesWhatTheAnswerStarts)
{
    const auto& row = GetParam();
    auto& d = connect (row.family);
    ASSERT_TRUE (setup->setFinalAnswerDelayMs (60 * 60 * 1000));
    const TwoImageFile file (row.family, true);
    ASSERT_NO_FATAL_FAILURE (loadFirmware (file.bytes));
    ModalDriver driver;
    driver.oneStepPerComponent();
    bool answerGiven = false;
    // The unit answers the first image at last; the next image's closing message it answers
    // at once, should it be sent.
    const auto giveAnswer = [&] {
        answerGiven = setup->setFinalAnswerDelayMs (0) && setup->giveHeldAnswerNow (setup->core.resultReply (file.firstClosing, 0));
    };
    // The unit is held, and nothing is sent to it, while the line says so.
    const auto held = [&] { return progressLine().contains ("still programming"); };
    const auto holdOver = [&] { return answerGiven && ! held(); };
    ASSERT_NO_FATAL_FAILURE (beginUntilProgramming (file.firstClosing));

    // The box that says the unit has not yet answered, left open; and the close question.
    juce::Component::SafePointer<juce::Component> waitBox, question, closingBox;
    const auto isWaitBox = [] (juce::Component& modal) {
        return modal.getProperties()[alertProperty::text].toString().contains ("has not yet answered");
    };
    std::unique_ptr<WhenReady> act, unblock;
    bool stayed = false;
    const bool closes = row.choice == Choice::holdThenClose || row.choice == Choice::questionThenClose;
    const bool inTheHold = row.choice == Choice::holdThenClose || row.choice == Choice::holdThenStay;
    juce::String closingText;
    if (inTheHold)
    {
        bool waitBoxSeen = false;
        driver.then ([&] (juce::Component& modal) {
            EXPECT_TRUE (isWaitBox (modal));
            EXPECT_TRUE (modal.getProperties()[alertProperty::text].toString().contains ("sends it as soon as the"));
            waitBoxSeen = true;
            waitBox = &modal;
            if (row.choice == Choice::holdThenStay)
                press (&modal);
        });
        advanceLineClock (row.waitMs + 1000);
        ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && waitBoxSeen && held(); }, 20000));
        // Read before the close, as a user must (boxes come one at a time: the close's after it).
        if (waitBox != nullptr)
            press (waitBox.getComponent());
        // No transfer runs, but the program owes the rest of the file: the question is asked.
        driver.then ([&] (juce::Component& modal) {
            const auto text = modal.getProperties()[alertProperty::text].toString();
            EXPECT_EQ (text, closeQuestion);
            if (text == closeQuestion)
                question = &modal;
            else
                press (&modal); // (a closing box in place of the question: the test ends rather than hangs)
        });
        act = std::make_unique<WhenReady> ([&] { return question != nullptr; },
                                           [&] {
                                               // Behind the question the line says what still runs.
                                               EXPECT_TRUE (held()) << progressLine();
                                               stayed = row.choice == Choice::holdThenStay;
                                               press (question.getComponent(), stayed ? "Cancel" : "OK");
                                           });
        // Closing: the box that says the unit goes on by itself after the program has closed,
        // and what was not sent; the unit's answer while it is open.
        if (closes)
            driver.then ([&] (juce::Component& modal) {
                closingBox = &modal;
                closingText = modal.getProperties()[alertProperty::text].toString();
                giveAnswer();
            });
    }
    else
    {
        driver.then ([&] (juce::Component& modal) {
            EXPECT_EQ (modal.getProperties()[alertProperty::text].toString(), closeQuestion);
            question = &modal;
        });
        if (row.choice == Choice::stayThenAnswer)
            act = std::make_unique<WhenReady> ([&] { return question != nullptr && held(); },
                                               [&] {
                                                   stayed = true;
                                                   press (question.getComponent(), "Cancel");
                                               });
        else
            act = std::make_unique<WhenReady> ([&] { return question != nullptr && held(); }, giveAnswer);
        // Once the answer has come, the question is answered.
        if (row.choice != Choice::stayThenAnswer)
            unblock = std::make_unique<WhenReady> ([&] { return question != nullptr && holdOver(); },
                                                   [&] {
                                                       // Behind the question the screen says what the answer settles,
                                                       // and nothing can be begun meanwhile.
                                                       EXPECT_TRUE (progressLine().contains ("the rest of the file follows if you stay"))
                                                           << progressLine();
                                                       EXPECT_FALSE (widget ("btnBegin")->isEnabled());
                                                       stayed = row.choice == Choice::questionThenStay;
                                                       press (question.getComponent(), stayed ? "Cancel" : "OK");
                                                   });
        // The program's own wait runs out while the question is open (asked before the sender's
        // next tick sees the time-out).
        advanceLineClock (row.waitMs + 1000);
    }
    // Left as it once went (the send going on under the closing box), the closing box is pressed
    // so that the test ends rather than hangs.
    WhenReady noHang ([&] { return closingBox != nullptr && holdOver() && (d.isBusy() || receivedOf (0x6D) > 0); },
                      [&] { press (closingBox.getComponent()); });
    // Every later box is read.
    for (int i = 0; i < 3; ++i)
        driver.then ([&] (juce::Component& modal) {
            if (row.choice == Choice::stayThenAnswer && waitBox == nullptr && isWaitBox (modal))
                waitBox = &modal; // shown once the user stays, left open for the answer to close
            else
                press (&modal);
        });

    EXPECT_EQ (d.confirmClose(), closes);
    if (row.choice == Choice::holdThenClose)
    {
        EXPECT_TRUE (closingText.contains ("The auxiliary firmware image that follows in the file was not sent")) << closingText;
    }
    if (row.choice == Choice::holdThenStay)
    {
        // Staying keeps the promise: nothing more goes until the unit answers, then the rest.
        pumpFor (300);
        EXPECT_EQ (receivedOf (file.secondStart), 0u) << "the auxiliary image went before the unit answered";
        EXPECT_TRUE (held()) << progressLine();
        giveAnswer();
    }
    if (row.choice == Choice::stayThenAnswer)
    {
        ASSERT_TRUE (pumpUntil ([&] { return waitBox != nullptr; }, 20000)) << textsOf (driver.getAlerts());
        giveAnswer();
        EXPECT_TRUE (pumpUntil ([&] { return holdOver() && waitBox == nullptr; }, 20000))
            << "the box shown after the question still says the unit has not yet answered";
    }

    if (closes)
    {
        // Nothing new went, nor goes: the last box says so, and what the unit answered.
        pumpFor (500);
        EXPECT_EQ (receivedOf (file.secondStart), 0u) << "the auxiliary image was begun while the program closes";
        EXPECT_FALSE (d.isBusy());
        const auto& boxes = driver.getAlerts();
        ASSERT_FALSE (boxes.empty());
        const auto last = boxes.back();
        EXPECT_TRUE (last.modal) << last.text;
        EXPECT_TRUE (last.text.contains ("has answered that it has finished programming its new firmware")) << textsOf (boxes);
        EXPECT_TRUE (last.text.contains ("The auxiliary firmware image that follows in the file was not sent: send the file again"))
            << textsOf (boxes);
        EXPECT_FALSE (juce::String (textsOf (boxes)).contains ("The transfer is complete")) << textsOf (boxes);
        EXPECT_TRUE (pumpUntil ([&] { return closingBox == nullptr && waitBox == nullptr; }))
            << "a box the answer made wrong is still open";
    }
    else
    {
        // The rest of the file went, and the send ended whole.
        EXPECT_TRUE (stayed);
        ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x6F) == 1 && ! d.isBusy() && ! held(); }, 60000)) << textsOf (driver.getAlerts());
        ASSERT_TRUE (pumpUntil ([&] { return ! driver.getAlerts().empty(); }));
        const auto end = driver.getAlerts().back().text;
        EXPECT_TRUE (end.startsWith ("IMPORTANT!") || end.contains ("Please reboot")) << textsOf (driver.getAlerts());
        EXPECT_FALSE (juce::String (textsOf (driver.getAlerts())).contains ("was not sent:")) << textsOf (driver.getAlerts());
        EXPECT_EQ (receivedOf (file.firstClosing), 1u);
        // Every message of the auxiliary image went: its opening one, its data and its closing one.
        const auto auxMessages = fixture::imageMessages (row.family.model, 0x6D).size();
        size_t aux = 0;
        for (auto& r : setup->core.getReceived())
            aux += r.bytes.size() > 5 && (r.bytes[5] == 0x6D || r.bytes[5] == 0x6E || r.bytes[5] == 0x6F) ? 1 : 0;
        EXPECT_EQ (aux, auxMessages);
    }
    EXPECT_TRUE (pumpUntil ([&] { return openBoxes().empty(); })) << textsOf (driver.getAlerts());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (Hold, CloseWhileProgramming,
                          ::testing::Values (ChoiceRow { "Halvex3HoldThenClose", halvex3, 60000, Choice::holdThenClose },
                                             ChoiceRow { "Halvex3HoldThenStay", halvex3, 60000, Choice::holdThenStay },
                                             ChoiceRow { "Halvex3QuestionThenStay", halvex3, 60000, Choice::questionThenStay },
                                             ChoiceRow { "Halvex3QuestionThenClose", halvex3, 60000, Choice::questionThenClose },
                                             ChoiceRow { "Halvex3StayThenAnswer", halvex3, 60000, Choice::stayThenAnswer },
                                             ChoiceRow { "RV2HoldThenClose", rv2, 120000, Choice::holdThenClose },
                                             ChoiceRow { "RV2HoldThenStay", rv2, 120000, Choice::holdThenStay },
                                             ChoiceRow { "RV2QuestionThenStay", rv2, 120000, Choice::questionThenStay },
                                             ChoiceRow { "RV2QuestionThenClose", rv2, 120000, Choice::questionThenClose },
                                             ChoiceRow { "RV2StayThenAnswer", rv2, 120000, Choice::stayThenAnswer }),
                          [] (const ::testing::TestParamInfo<ChoiceRow>& info) { return std::string (info.param.name); });

//==============================================================================
struct InTimeRow
{
    const char* name;
    Family family;
    bool close; // OK on the question; else Cancel
};

class InTimeUnderTheQuestion : public FirmwareEnds, public ::testing::WithParamInterface<InTimeRow>
{
};

// The close button while the unit programs the file's first image, and the unit answers within
// the program's own wait, the question still open: the next image does not start under the
// question. OK: nothing more of the file goes, the last box says what the unit answered and
// what was not sent (no reboot: nothing was cut), and the program ends with no send running.
// Cancel: the rest of the file goes at once, whole, and the send ends complete.
TEST_P (InTimeUnderTheQuestion, TheNextImageWaitsForTheUsersAnswer)
{
    const auto& row = GetParam();
    auto& d = connect (row.family);
    ASSERT_TRUE (setup->setFinalAnswerDelayMs (60 * 60 * 1000));
    const TwoImageFile file (row.family, true);
    ASSERT_NO_FATAL_FAILURE (loadFirmware (file.bytes));
    const auto auxMessages = fixture::imageMessages (row.family.model, 0x6D).size();
    ModalDriver driver;
    driver.oneStepPerComponent();
    juce::Component::SafePointer<juce::Component> question;
    driver.then ([&] (juce::Component& modal) {
        EXPECT_EQ (modal.getProperties()[alertProperty::text].toString(), closeQuestion);
        question = &modal;
    });
    for (int i = 0; i < 3; ++i)
        driver.then ([] (juce::Component& modal) { press (&modal); });
    ASSERT_NO_FATAL_FAILURE (beginUntilProgramming (file.firstClosing));

    // The unit answers in time (the line's clock stands), the question open.
    bool answered = false;
    WhenReady answer ([&] { return question != nullptr; },
                      [&] {
                          answered = setup->setFinalAnswerDelayMs (0)
                                     && setup->giveHeldAnswerNow (setup->core.resultReply (file.firstClosing, 0));
                      });
    size_t auxBeforeTheAnswer = 0;
    juce::String lineBehind;
    // Once the answer is in (or, as it once went, the auxiliary image has begun under the
    // question), and a few of the sender's ticks later.
    int polls = 0;
    WhenReady settle ([&] { return answered && (progressLine().contains ("has finished programming") || receivedOf (file.secondStart) > 0)
                                   && ++polls > 15; },
                      [&] {
                          auxBeforeTheAnswer = receivedOf (file.secondStart);
                          lineBehind = progressLine();
                          press (question.getComponent(), row.close ? "OK" : "Cancel");
                      });
    EXPECT_EQ (d.confirmClose(), row.close);
    EXPECT_TRUE (answered);
    EXPECT_EQ (auxBeforeTheAnswer, 0u) << "the auxiliary image began under the close question";
    EXPECT_TRUE (lineBehind.contains ("the rest of the file follows if you stay")) << lineBehind;
    if (row.close)
    {
        pumpFor (500);
        EXPECT_EQ (receivedOf (file.secondStart), 0u) << "the auxiliary image was begun while the program closes";
        EXPECT_FALSE (d.isBusy()) << "a send is running at the quit";
        const auto& boxes = driver.getAlerts();
        ASSERT_FALSE (boxes.empty());
        const auto said = textsOf (boxes);
        EXPECT_FALSE (said.contains ("Reboot the") || said.contains ("reboot the")) << said;
        EXPECT_TRUE (boxes.back().text.contains ("has answered that it has finished programming its new firmware")) << said;
        EXPECT_TRUE (boxes.back().text.contains ("The auxiliary firmware image that follows in the file was not sent: send the file again"))
            << said;
    }
    else
    {
        ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x6F) == 1 && ! d.isBusy(); }, 60000)) << textsOf (driver.getAlerts());
        EXPECT_EQ (receivedOf (file.secondStart), 1u);
        // Every message of the auxiliary image went: its opening one, its data and its closing one.
        size_t aux = 0;
        for (auto& r : setup->core.getReceived())
            aux += r.bytes.size() > 5 && (r.bytes[5] == 0x6D || r.bytes[5] == 0x6E || r.bytes[5] == 0x6F) ? 1 : 0;
        EXPECT_EQ (aux, auxMessages);
        ASSERT_TRUE (pumpUntil ([&] { return ! driver.getAlerts().empty(); }));
        const auto end = driver.getAlerts().back().text;
        EXPECT_TRUE (end.startsWith ("IMPORTANT!")) << textsOf (driver.getAlerts());
        EXPECT_FALSE (juce::String (textsOf (driver.getAlerts())).contains ("was not sent")) << textsOf (driver.getAlerts());
        EXPECT_FALSE (juce::String (textsOf (driver.getAlerts())).contains ("cancelled")) << textsOf (driver.getAlerts());
    }
    EXPECT_TRUE (pumpUntil ([&] { return openBoxes().empty(); })) << textsOf (driver.getAlerts());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (Hold, InTimeUnderTheQuestion,
                          ::testing::Values (InTimeRow { "Halvex3ThenClose", halvex3, true }, InTimeRow { "Halvex3ThenStay", halvex3, false },
                                             InTimeRow { "RV2ThenClose", rv2, true }, InTimeRow { "RV2ThenStay", rv2, false }),
                          [] (const ::testing::TestParamInfo<InTimeRow>& info) { return std::string (info.param.name); });

//==============================================================================
/** What the unit has done when it answers, the close question open. */
enum class AnswerUnder
{
    oneImageInTime,    // a file of one image, answered within the program's own wait
    oneImageInTheHold, // a file of one image, answered past the program's wait
    resumedLastImage,  // the last image of a file whose rest went on after the first image's late answer, in time
    afterAnUnplug      // the first of two images, past the wait; then the unit is unplugged, taking the file
};

struct LineRow
{
    const char* name;
    AnswerUnder when;
    juce::uint8 code;  // the result the unit answers with
    const char* line;  // the line behind the question once the unit has answered
    const char* told;  // the last box, once the question is answered by staying, says this in part
};

const char* const finished = "The Halvex III has finished programming.";

class LineBehindTheQuestion : public FirmwareEnds, public ::testing::WithParamInterface<LineRow>
{
};

// The unit answers that it has finished programming while the close question is open: the line
// behind the question says so (never blank, the bar never at 0 %; an answer of failure, what
// ended the send) and promises the rest of the file only while there is a rest to follow. A file of one image, or the last image of a
// resumed send, has none; a file the unit's unplugging took has none to send. Staying, nothing
// more goes, and the box says what the unit answered.
TEST_P (LineBehindTheQuestion, SaysWhatIsTrue)
{
    const auto& row = GetParam();
    const bool twoImages = row.when == AnswerUnder::resumedLastImage || row.when == AnswerUnder::afterAnUnplug;
    const bool inTime = row.when == AnswerUnder::oneImageInTime || row.when == AnswerUnder::resumedLastImage;
    const auto closing = row.when == AnswerUnder::resumedLastImage ? 0x6F : 0x7F;
    auto& d = connect (halvex3);
    ASSERT_TRUE (setup->setFinalAnswerDelayMs (60 * 60 * 1000));
    ASSERT_NO_FATAL_FAILURE (loadFirmware (twoImages ? TwoImageFile (halvex3, true).bytes : newerImage (halvex3)));
    ModalDriver driver;
    driver.oneStepPerComponent();
    if (row.when == AnswerUnder::resumedLastImage)
        driver.then ([] (juce::Component& modal) { press (&modal); }); // the box of the program's wait
    juce::Component::SafePointer<juce::Component> question;
    driver.then ([&] (juce::Component& modal) {
        EXPECT_EQ (modal.getProperties()[alertProperty::text].toString(), closeQuestion);
        question = &modal;
    });
    for (int i = 0; i < 4; ++i)
        driver.then ([] (juce::Component& modal) { press (&modal); });
    ASSERT_NO_FATAL_FAILURE (beginUntilProgramming());
    const auto held = [&] { return progressLine().contains ("still programming"); };
    if (row.when == AnswerUnder::resumedLastImage)
    {
        // The first image answered late: the rest goes on, and the unit programs the last image.
        advanceLineClock (60000 + 1000);
        ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && held(); }, 20000));
        ASSERT_TRUE (setup->giveHeldAnswerNow (setup->core.resultReply (0x7F, 0)));
        ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x6F) == 1 && progressLine().contains ("programming its new auxiliary"); }, 60000))
            << progressLine();
    }
    bool answered = false, unplugDone = false;
    juce::StringArray lines;
    std::vector<double> bars;
    const auto read = [&] {
        lines.add (progressLine());
        bars.push_back (progress());
        EXPECT_TRUE (widget ("labelProgress")->isVisible()) << lines.joinIntoString (" | ");
    };
    WhenReady answer ([&] { return question != nullptr && (inTime || held()); },
                      [&] { answered = setup->giveHeldAnswerNow (setup->core.resultReply ((juce::uint8) closing, row.code)); });
    // Once the answer is in and a few of the window's ticks later.
    // (The steps poll: a wait inside a timer's callback would hold the window's own ticks.)
    int polls = 0;
    WhenReady settle ([&] { return answered && ! held() && ! d.isBusy() && ++polls > 15; },
                      [&] {
                          read();
                          if (row.when == AnswerUnder::afterAnUnplug)
                          {
                              // (The line's clock goes again: the ports are checked on it.)
                              lineClock->release();
                              setup->unplug();
                              unplugDone = true;
                          }
                          else
                              press (question.getComponent(), "Cancel");
                      });
    int pollsAfter = 0;
    WhenReady afterTheUnplug ([&] { return unplugDone && d.getLoadedData().isEmpty() && ++pollsAfter > 15; },
                              [&] {
                                  read();
                                  press (question.getComponent(), "Cancel");
                              });
    // The program's own wait runs out while the question is open.
    if (! inTime)
        advanceLineClock (60000 + 1000);
    EXPECT_FALSE (d.confirmClose());
    EXPECT_TRUE (answered);
    ASSERT_EQ (lines.size(), row.when == AnswerUnder::afterAnUnplug ? 2 : 1);
    if (row.when == AnswerUnder::afterAnUnplug)
    {
        EXPECT_TRUE (lines[0].contains ("the rest of the file follows if you stay")) << lines[0];
    }
    EXPECT_EQ (lines[lines.size() - 1], row.line) << lines.joinIntoString (" | ");
    EXPECT_EQ (bars.back(), row.code == 0 ? 1.0 : 0.0);

    EXPECT_TRUE (pumpUntil ([&] { return ! driver.getAlerts().empty() && driver.getAlerts().back().text.contains (row.told); }, 20000))
        << textsOf (driver.getAlerts());
    const auto said = juce::String (textsOf (driver.getAlerts()));
    EXPECT_EQ (said.contains ("was not sent: load the file again and send it"), row.when == AnswerUnder::afterAnUnplug) << said;
    pumpFor (300);
    EXPECT_EQ (receivedOf (0x6D), row.when == AnswerUnder::resumedLastImage ? 1u : 0u);
    EXPECT_FALSE (d.isBusy());
    if (row.when == AnswerUnder::afterAnUnplug)
        setup->plugIn();
    EXPECT_TRUE (pumpUntil ([&] { return openBoxes().empty(); })) << textsOf (driver.getAlerts());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (Hold, LineBehindTheQuestion,
                          ::testing::Values (LineRow { "OneImageInTime", AnswerUnder::oneImageInTime, 0, finished, "IMPORTANT!" },
                                             LineRow { "OneImageInTheHold", AnswerUnder::oneImageInTheHold, 0, finished,
                                                       "has answered that it has finished programming its new firmware." },
                                             LineRow { "ResumedLastImage", AnswerUnder::resumedLastImage, 0, finished, "IMPORTANT!" },
                                             LineRow { "AfterAnUnplug", AnswerUnder::afterAnUnplug, 0, finished,
                                                       "has answered that it has finished programming its new firmware." },
                                             LineRow { "OneImageRefusedInTime", AnswerUnder::oneImageInTime, 3,
                                                       "The transfer has ended.", "refused the transfer (result code 3)" },
                                             LineRow { "OneImageFailedInTheHold", AnswerUnder::oneImageInTheHold, 3,
                                                       "The Halvex III has answered that programming failed.",
                                                       "programming its new firmware failed (result code 3)" }),
                          [] (const ::testing::TestParamInfo<LineRow>& info) { return std::string (info.param.name); });

//==============================================================================
class UnplugInTheHold : public FirmwareEnds, public ::testing::WithParamInterface<bool>
{
};

// The unit is unplugged while it programs, the box of the program's own wait still open: the
// loaded file goes with the connection. The box that said what to do with it (send the rest by
// itself, or the file again) is closed, and one box says what is true now: the unit still
// programs (do not switch it off), the file is no longer loaded, and until when at the latest
// nothing new goes: Browse stays off once the unit is back, until it answers that it has
// finished; its answer closes that box and brings Browse back at once.
TEST_P (UnplugInTheHold, LeavesNoBoxThatPromisesTheFile)
{
    const bool twoImages = GetParam();
    auto& d = connect (halvex3);
    ASSERT_TRUE (setup->setFinalAnswerDelayMs (60 * 60 * 1000));
    ASSERT_NO_FATAL_FAILURE (loadFirmware (twoImages ? TwoImageFile (halvex3, true).bytes : newerImage (halvex3)));
    ModalDriver driver;
    driver.oneStepPerComponent();
    juce::Component::SafePointer<juce::Component> waitBox, lostBox;
    driver.then ([&] (juce::Component& modal) { waitBox = &modal; });
    driver.then ([&] (juce::Component& modal) { lostBox = &modal; });
    for (int i = 0; i < 2; ++i)
        driver.then ([] (juce::Component& modal) { press (&modal); });
    ASSERT_NO_FATAL_FAILURE (beginUntilProgramming());
    advanceLineClock (60000 + 1000);
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && waitBox != nullptr; }, 20000));
    lineClock->release();
    setup->unplug();
    ASSERT_TRUE (pumpUntil ([&] { return d.getLoadedData().isEmpty(); }, 20000));
    ASSERT_TRUE (pumpUntil ([&] { return driver.getAlerts().size() == 2; }, 20000)) << textsOf (driver.getAlerts());
    const auto lost = driver.getAlerts()[1].text;
    EXPECT_TRUE (lost.contains ("is no longer loaded")) << lost;
    EXPECT_TRUE (lost.contains ("do not switch it off")) << lost;
    EXPECT_TRUE (lost.contains ("takes no new file, until it answers that it has finished, or until ")) << lost;
    EXPECT_TRUE (lost.contains (" at the latest.")) << lost;
    EXPECT_FALSE (lost.contains ("send the file again")) << lost;
    EXPECT_TRUE (pumpUntil ([&] { return waitBox == nullptr; })) << "the box of the program's wait, which names the file, is still open";
    EXPECT_EQ (openBoxes().size(), 1u) << textsOf (driver.getAlerts());

    // Back, and still programming: nothing new is taken until it answers.
    setup->plugIn();
    ASSERT_TRUE (pumpUntil ([&] { return portsListed() && comm->isRunning() && comm->isOutputPresent(); }, 20000));
    pumpFor (1500);
    EXPECT_FALSE (widget ("btnBrowse")->isEnabled());
    // It finishes, and answers the closing message (an answer it kept over the unplugging goes
    // out now; one it dropped with its ports, it gives afresh).
    if (! setup->giveHeldAnswerNow (setup->core.resultReply (0x7F, 0)))
        setup->sendUnasked (setup->core.resultReply (0x7F, 0));
    ASSERT_TRUE (pumpUntil ([&] { return widget ("btnBrowse")->isEnabled(); }, 20000)) << textsOf (driver.getAlerts());
    ASSERT_TRUE (pumpUntil ([&] { return driver.getAlerts().size() == 3; }, 20000)) << textsOf (driver.getAlerts());
    const auto told = driver.getAlerts()[2].text;
    EXPECT_TRUE (told.contains ("has answered that it has finished programming")) << told;
    EXPECT_EQ (told.contains ("was not sent: load the file again and send it"), twoImages) << told;
    EXPECT_TRUE (pumpUntil ([&] { return lostBox == nullptr; })) << "the box that says the unit still programs is still open";
    EXPECT_TRUE (pumpUntil ([&] { return openBoxes().empty(); })) << textsOf (driver.getAlerts());
}

INSTANTIATE_TEST_SUITE_P (Hold, UnplugInTheHold, ::testing::Values (true, false),
                          [] (const ::testing::TestParamInfo<bool>& info) { return info.param ? "TwoImages" : "OneImage"; });

//==============================================================================
// The unit answers the first image's closing message after the program's wait, and the send
// goes on with the auxiliary image; Cancel comes before the first message of that image is
// written. The unit took and programmed the firmware image: the box says what a cut firmware
// send says, never that nothing of the file was sent.
TEST_F (FirmwareEnds, ACutResumedSendSaysWhatTheWholeFileWrote)
{
    auto& d = connect (halvex3);
    ASSERT_TRUE (setup->setFinalAnswerDelayMs (60 * 60 * 1000));
    const TwoImageFile file (halvex3, true);
    ASSERT_NO_FATAL_FAILURE (loadFirmware (file.bytes));
    ModalDriver driver;
    for (int i = 0; i < 2; ++i)
        driver.then ([] (juce::Component& modal) { press (&modal); });
    ASSERT_NO_FATAL_FAILURE (beginUntilProgramming());
    advanceLineClock (60000 + 1000);
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && driver.getAlerts().size() == 1; }, 20000));

    // A question of the test's own goes out behind the closing message, and the unit keeps its
    // answer to it: what the resumed send queues waits behind it, unwritten.
    HeldAnswer version (*setup, *lineClock, 0x08);
    const juce::uint8 empty[] = { 0xf0, 0xf7 };
    juce::MidiMessage message (empty, 2);
    buildSysEx (message, 0x08, nullptr, 0, halvex3.model);
    SysExRequest query (message);
    query.setTimeout (60 * 60 * 1000);
    ASSERT_TRUE (comm->enqueueRequest (&query));
    ASSERT_TRUE (setup->giveHeldAnswerNow (setup->core.resultReply (0x7F, 0)));
    ASSERT_TRUE (pumpUntil ([&] { return version.heard() && d.isBusy(); }, 20000));
    EXPECT_EQ (receivedOf (0x6D), 0u);
    click ("btnCancel");
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && driver.getAlerts().size() == 2; }, 20000)) << textsOf (driver.getAlerts());
    const auto said = driver.getAlerts()[1].text;
    EXPECT_TRUE (said.startsWith ("Transfer cancelled!")) << said;
    EXPECT_FALSE (said.contains ("Nothing of the file was sent")) << said;
    EXPECT_EQ (receivedOf (0x6D), 0u);
    EXPECT_TRUE (comm->withdrawRequest (&query));
    EXPECT_TRUE (pumpUntil ([&] { return driver.allStepsDone() && openBoxes().empty(); }));
}

//==============================================================================
struct ResumedEndRow
{
    const char* name;
    Family family;
    uint32_t waitMs;       // the program's own wait for each closing answer
    bool underTheQuestion; // the auxiliary image's wait runs out and its answer comes while the close question is open
};

class ResumedSendEnd : public FirmwareEnds, public ::testing::WithParamInterface<ResumedEndRow>
{
};

// Firmware + auxiliary image, each answered by the unit only after the program's own wait: the
// auxiliary image goes on by itself once the firmware image is answered, and its own late
// answer ends the send with two boxes, that answer and the firmware notice. They come one at a
// time, each alone on the screen and the one that takes the keys, closed by a click of the
// mouse on its OK; the notice follows the answer's box once that is closed. So too when both
// were held back behind the close question and the user stays.
TEST_P (ResumedSendEnd, ItsBoxesComeOneAtATime)
{
    const auto& row = GetParam();
    auto& d = connect (row.family);
    ASSERT_TRUE (setup->setFinalAnswerDelayMs (60 * 60 * 1000));
    const TwoImageFile file (row.family, true);
    ASSERT_NO_FATAL_FAILURE (loadFirmware (file.bytes));
    ASSERT_NO_FATAL_FAILURE (beginUntilProgramming (file.firstClosing));
    const auto held = [&] { return progressLine().contains ("still programming"); };

    // The program's wait for the firmware image runs out: its box is read; then the unit
    // answers, and the auxiliary image goes on by itself.
    advanceLineClock (row.waitMs + 1000);
    ASSERT_NO_FATAL_FAILURE (readAndClickOk ("has not yet answered"));
    lineClock->release();
    ASSERT_TRUE (setup->giveHeldAnswerNow (setup->core.resultReply (file.firstClosing, 0)));
    ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x6F) == 1 && progressLine().contains ("programming"); }, 60000)) << progressLine();
    lineClock->hold();

    if (row.underTheQuestion)
    {
        // The close button while the unit programs the auxiliary image: the program's wait runs
        // out and the unit answers, both under the question; then the user stays.
        juce::Component::SafePointer<juce::Component> question;
        bool answered = false;
        int polls = 0;
        WhenReady answer ([&] {
                              auto* top = juce::Component::getCurrentlyModalComponent();
                              if (top != nullptr && top->getProperties()[alertProperty::text].toString() == closeQuestion)
                                  question = top;
                              return question != nullptr && held();
                          },
                          [&] { answered = setup->giveHeldAnswerNow (setup->core.resultReply (0x6F, 0)); });
        WhenReady stay ([&] { return answered && ! held() && ++polls > 15; }, [&] { press (question.getComponent(), "Cancel"); });
        advanceLineClock (row.waitMs + 1000);
        EXPECT_FALSE (d.confirmClose());
        EXPECT_TRUE (answered);
    }
    else
    {
        advanceLineClock (row.waitMs + 1000);
        ASSERT_NO_FATAL_FAILURE (readAndClickOk ("has not yet answered"));
        ASSERT_TRUE (setup->giveHeldAnswerNow (setup->core.resultReply (0x6F, 0)));
    }
    ASSERT_NO_FATAL_FAILURE (readAndClickOk ("has answered that it has finished programming its new auxiliary firmware."));
    ASSERT_NO_FATAL_FAILURE (readAndClickOk ("IMPORTANT!"));
    pumpFor (300);
    EXPECT_TRUE (openBoxes().empty());
    EXPECT_FALSE (d.isBusy());
}

INSTANTIATE_TEST_SUITE_P (Hold, ResumedSendEnd,
                          ::testing::Values (ResumedEndRow { "Halvex3", halvex3, 60000, false },
                                             ResumedEndRow { "RV2", rv2, 120000, false },
                                             ResumedEndRow { "Halvex3StayingUnderTheQuestion", halvex3, 60000, true },
                                             ResumedEndRow { "RV2StayingUnderTheQuestion", rv2, 120000, true }),
                          [] (const ::testing::TestParamInfo<ResumedEndRow>& info) { return std::string (info.param.name); });

//==============================================================================
class UnplugInTime : public FirmwareEnds, public ::testing::WithParamInterface<bool>
{
};

// The unit is unplugged while it programs an image within the program's own wait: the send ends
// with one box, which says that the unit goes on by itself (do not switch it off), that the file
// is no longer loaded, and until when at the latest nothing new is taken; the image never sent
// is to be loaded again. The unit's answer, once it is back, closes that box.
TEST_P (UnplugInTime, SaysTheFileIsGoneAndUntilWhen)
{
    const bool twoImages = GetParam();
    auto& d = connect (halvex3);
    ASSERT_TRUE (setup->setFinalAnswerDelayMs (60 * 60 * 1000));
    ASSERT_NO_FATAL_FAILURE (loadFirmware (twoImages ? TwoImageFile (halvex3, true).bytes : newerImage (halvex3)));
    ModalDriver driver;
    driver.oneStepPerComponent();
    juce::Component::SafePointer<juce::Component> lostBox;
    driver.then ([&] (juce::Component& modal) { lostBox = &modal; });
    driver.then ([] (juce::Component& modal) { press (&modal); });
    ASSERT_NO_FATAL_FAILURE (beginUntilProgramming());
    lineClock->release();
    setup->unplug();
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && d.getLoadedData().isEmpty() && lostBox != nullptr; }, 20000))
        << textsOf (driver.getAlerts());
    pumpFor (300);
    ASSERT_EQ (driver.getAlerts().size(), 1u) << textsOf (driver.getAlerts());
    const auto lost = driver.getAlerts()[0].text;
    EXPECT_TRUE (lost.contains ("the file \"firmware.syx\" is no longer loaded")) << lost;
    EXPECT_TRUE (lost.contains ("do not switch it off")) << lost;
    EXPECT_TRUE (lost.contains ("takes no new file, until it answers that it has finished, or until ")) << lost;
    EXPECT_TRUE (lost.endsWith (" at the latest.")) << lost;
    EXPECT_EQ (lost.contains ("was not sent: load the file again and send it once the Halvex III shows that it has finished"), twoImages)
        << lost;

    setup->plugIn();
    ASSERT_TRUE (pumpUntil ([&] { return portsListed() && comm->isRunning() && comm->isOutputPresent(); }, 20000));
    if (! setup->giveHeldAnswerNow (setup->core.resultReply (0x7F, 0)))
        setup->sendUnasked (setup->core.resultReply (0x7F, 0));
    ASSERT_TRUE (pumpUntil ([&] { return driver.getAlerts().size() == 2; }, 20000)) << textsOf (driver.getAlerts());
    EXPECT_TRUE (driver.getAlerts()[1].text.contains ("has answered that it has finished programming")) << textsOf (driver.getAlerts());
    EXPECT_TRUE (pumpUntil ([&] { return lostBox == nullptr; })) << "the box that says the unit still programs is still open";
    EXPECT_TRUE (pumpUntil ([&] { return openBoxes().empty(); })) << textsOf (driver.getAlerts());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (Hold, UnplugInTime, ::testing::Values (true, false),
                          [] (const ::testing::TestParamInfo<bool>& info) { return info.param ? "TwoImages" : "OneImage"; });

//==============================================================================
/** A Halvex III that never answers the first closing message it hears, on the shipped skin
    (its backup panel comes from it). */
class StillProgramming : public FirmwareEnds
{
protected:
    void loadSkinInto (SkinManager& s) override { ASSERT_TRUE (loadShippedSkin (s)); }

    /** The firmware sent, the program's wait and the hold's bound over, both boxes read: the
        unit still owes its answer, and can be used again. */
    void leaveProgramming (ModalDriver& driver)
    {
        auto& d = connect (halvex3);
        ASSERT_NO_FATAL_FAILURE (loadFirmware (newerImage (halvex3)));
        setup->core.setRule ([unit = hung] (size_t, const Frame& f) {
            sim::DeviceCore::Action a;
            bool fine = false;
            if (f.size() > 5 && f[5] == 0x7F)
                unit->compare_exchange_strong (fine, true);
            a.silent = unit->load();
            return a;
        });
        ASSERT_NO_FATAL_FAILURE (beginUntilProgramming());
        advanceLineClock (60000 + 1000);
        ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && driver.getAlerts().size() == 1; }, 20000)) << textsOf (driver.getAlerts());
        lineClock->advance (5 * 60 * 1000);
        ASSERT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled() && driver.getAlerts().size() == 2; }, 20000))
            << textsOf (driver.getAlerts());
    }

    /** The unit finishes and answers the closing message it owes. */
    void answerAtLast()
    {
        hung->store (false);
        setup->sendUnasked (setup->core.resultReply (0x7F, 0));
    }

    std::shared_ptr<std::atomic<bool>> hung = std::make_shared<std::atomic<bool>> (false);
};

// A send to a unit that still owes the closing answer of the firmware it was sent ends
// unanswered: its box says, apart from "No response received.", that the unit may still be
// programming, never to reboot it at once; the old answer, when it comes, closes it.
TEST_F (StillProgramming, ASendSaysTheUnitMayStillBeProgramming)
{
    ModalDriver driver;
    driver.then ([] (juce::Component& modal) { press (&modal); }).then ([] (juce::Component& modal) { press (&modal); });
    juce::Component::SafePointer<juce::Component> sendBox;
    driver.then ([&] (juce::Component& modal) { sendBox = &modal; });
    driver.then ([] (juce::Component& modal) { press (&modal); });
    ASSERT_NO_FATAL_FAILURE (leaveProgramming (driver));
    auto& d = dialog();
    click ("btnBegin");
    // The first message's wait runs out on the line's clock.
    ASSERT_TRUE (pumpUntil ([&] {
        lineClock->advance (500);
        return ! d.isBusy() && driver.getAlerts().size() == 3;
    }, 60000)) << textsOf (driver.getAlerts());
    const auto said = driver.getAlerts()[2].text;
    EXPECT_TRUE (said.startsWith ("No response received.\n\nThe Halvex III may still be programming its new firmware, the whole of "
                                  "which it was sent at "))
        << said;
    EXPECT_FALSE (said.contains ("Reboot the")) << said;

    answerAtLast();
    ASSERT_TRUE (pumpUntil ([&] { return driver.getAlerts().size() == 4; }, 20000)) << textsOf (driver.getAlerts());
    EXPECT_TRUE (driver.getAlerts()[3].text.contains ("has answered that it has finished programming")) << driver.getAlerts()[3].text;
    EXPECT_TRUE (pumpUntil ([&] { return sendBox == nullptr; })) << "the send's box still says the unit may be programming";
    EXPECT_TRUE (pumpUntil ([&] { return driver.allStepsDone() && openBoxes().empty(); }));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
}

// A backup asked of a unit that still owes the closing answer of the firmware it was sent ends
// unanswered, and its box says that the unit may still be programming, not only that no file
// was written; the old answer, when it comes, closes that box.
TEST_F (StillProgramming, ABackupSaysTheUnitMayStillBeProgramming)
{
    ModalDriver driver;
    driver.then ([] (juce::Component& modal) { press (&modal); }).then ([] (juce::Component& modal) { press (&modal); });
    juce::Component::SafePointer<juce::Component> backupBox;
    driver.then ([&] (juce::Component& modal) { backupBox = &modal; });
    driver.then ([] (juce::Component& modal) { press (&modal); });
    ASSERT_NO_FATAL_FAILURE (leaveProgramming (driver));
    useReceiveFolder();
    auto& d = dialog();
    d.showTab (DexlinDialog::Tab::receive);
    click ("btnBegin");
    auto* panel = d.getShownBackupPanel();
    ASSERT_NE (panel, nullptr);
    halvex3System().choose (*panel);
    // A step after it, which the time-out leaves unasked.
    clickComponent (*dynamic_cast<HalvexIIIBackupDialog&> (*panel).getToggle ("PresetBankAToggle"));
    pumpFor (100);
    ASSERT_TRUE (clickComponent (*panel->getOkayButton()));
    // Each attempt runs out on the line's clock.
    ASSERT_TRUE (pumpUntil ([&] {
        lineClock->advance (500);
        return ! d.isBusy() && driver.getAlerts().size() == 3;
    }, 60000)) << textsOf (driver.getAlerts());
    const auto said = driver.getAlerts()[2].text;
    EXPECT_TRUE (said.startsWith ("Message timeout:")) << said;
    EXPECT_TRUE (said.contains ("may still be programming its new firmware, the whole of which it was sent at ")) << said;
    EXPECT_FALSE (said.contains ("Reboot the")) << said;
    // The paragraph stands apart from the list of what was not backed up.
    EXPECT_TRUE (said.contains ("reboot the Halvex III.\n\nNot backed up:\n")) << said;

    answerAtLast();
    ASSERT_TRUE (pumpUntil ([&] { return driver.getAlerts().size() == 4; }, 20000)) << textsOf (driver.getAlerts());
    EXPECT_TRUE (driver.getAlerts()[3].text.contains ("has answered that it has finished programming")) << driver.getAlerts()[3].text;
    EXPECT_TRUE (pumpUntil ([&] { return backupBox == nullptr; })) << "the backup's box still says the unit may be programming";
    EXPECT_TRUE (pumpUntil ([&] { return driver.allStepsDone() && openBoxes().empty(); }));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
}
} // namespace
} // namespace dexlin::test
