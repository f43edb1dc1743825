// Backups through the real window against a simulated device that answers the first
// attempt of a step past the request's time-out: it starts late, or pauses inside its
// answer. What it still sends for that attempt belongs to it and to no retry: the step's
// file is the device's answer byte for byte (or the backup ends with the time-out text
// and calls nothing complete), and the next backup is whole. One row per case, across the
// older families (whose bank answers the matching once took message by message for any
// bank request) and the newer one (whose answer announces its own length). A late answer
// that comes whole while the program waits for it completes the step with no retry; one cut
// off by a cancel, an unplug or a pause longer than every wait leaves its whole items in
// the partial file. Realtime bytes on the line hold nothing up.
#include "BackupSteps.h"

namespace dexlin::test
{
namespace
{
using Step = BackupStep;

const Step pl6System { "pl6", "PL6", sim::makeFrame (0x05, 0x43, {}), "PL6-*-system.syx", [] (sim::SimulatedSetup&) {},
    [] (dxBackupPanel& p) {
        auto& panel = dynamic_cast<PL6BackupDialog&> (p);
        panel.buttonClicked (panel.getToggle ("backupPL6Toggle"));
        panel.getToggle ("backupPresetBanksToggle")->setToggleState (false, juce::dontSendNotification);
        panel.getToggle ("backupSystemToggle")->setToggleState (true, juce::dontSendNotification);
    } };

const Step xlSystem { "halvex2xl", "Halvex II XL", sim::makeFrame (0x06, 0x43, {}), "IIXL-*-system.syx",
    [] (sim::SimulatedSetup&) {},
    [] (dxBackupPanel& p) {
        auto& panel = dynamic_cast<HalvexIIXLBackupDialog&> (p);
        clickComponent (*panel.getGroupButton (1)); // Deselect All
        pumpFor (100);
        clickComponent (*panel.getSystemToggle());
    } };

struct TimingRow
{
    const char* name;
    const Step* step;
    int lateMs;          // the first attempt's answer starts this late (0: at once)
    int gapUs;           // a pause after every answer message, so that the answer lasts about 2.5 s
    int pauseAfterFrame; // the first attempt's answer pauses after this message (-1: never)
    int pauseMs;
    bool inTheWait;      // the rest comes well inside the wait after the time-out: no retry is needed
};

std::ostream& operator<< (std::ostream& o, const TimingRow& row) { return o << row.name; }

// 3.6 s: past the 3 s time-out and before the retry would go out 1.5 s later; each late
// answer lasts long enough to run past that moment. 5 s: a pause inside the answer longer
// than the time-out; 6 s for the XL system dump, whose rest would otherwise come just
// before or just after the moment a retry would go out (the window ticks once a second
// while it waits for it).
const TimingRow rows[] = {
    { "PL6BankLate", &pl6BankC(), 3600, 9000, -1, 0, true },
    { "KT4BankLate", &kt4Bank3(), 3600, 4700, -1, 0, true },
    { "XLBankLate", &xlBankB(), 3600, 300, -1, 0, true },
    { "HalvexIIISystemLate", &halvex3System(), 3600, 60000, -1, 0, true },
    { "PL6SystemPause", &pl6System, 0, 0, 0, 5000, true },
    { "XLSystemPause", &xlSystem, 0, 0, 1, 6000, false },
    { "XLBankPause", &xlBankB(), 0, 0, 1000, 5000, true },
    { "HalvexIIISystemPause", &halvex3System(), 0, 0, 10, 5000, true },
};

fixture::Bytes bytesOf (const std::vector<Frame>& frames)
{
    fixture::Bytes out;
    for (auto& f : frames)
        out.insert (out.end(), f.begin(), f.end());
    return out;
}

/** The first request of that function is answered late, or with a pause inside its answer. */
sim::DeviceCore::Rule firstAnswerOff (uint8_t function, int lateMs, int pauseAfterFrame, int pauseMs)
{
    auto first = std::make_shared<bool> (true);
    return [=] (size_t, const Frame& f) {
        sim::DeviceCore::Action a;
        if (f.size() > 5 && f[5] == function && std::exchange (*first, false))
        {
            a.delayMs = lateMs;
            a.pauseAfterFrame = pauseAfterFrame;
            a.pauseMs = pauseMs;
        }
        return a;
    };
}

class LateAnswer : public BackupWindow
{
protected:
    /** Begin (once the line lets it), the step chosen, OK; the box at the end must say `endText`. */
    void backUp (const std::function<void (dxBackupPanel&)>& chooseStep, const juce::String& endText, int timeoutMs = 90000)
    {
        // After a failed attempt the line may still be finishing its answer: Begin waits.
        ASSERT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }, 20000));
        ModalDriver driver;
        driver.alert ("Dexlin", endText, AlertIcon::info);
        beginBackup (chooseStep);
        if (HasFatalFailure())
            return;
        EXPECT_TRUE (driver.runUntilDone (timeoutMs));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_TRUE (pumpUntil ([&] { return ! dialog().isBusy(); }, 3000));
    }

    /** Every file of the folder, by name relative to it. */
    static std::map<juce::String, fixture::Bytes> filesIn (const juce::File& folder)
    {
        std::map<juce::String, fixture::Bytes> out;
        for (auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
        {
            juce::MemoryBlock data;
            EXPECT_TRUE (f.loadFileAsData (data));
            out[f.getRelativePathFrom (folder)] = fixture::bytesOf (data);
        }
        return out;
    }
};

class LateOrPausedFirstAnswer : public LateAnswer, public ::testing::WithParamInterface<TimingRow>
{
};
} // namespace

TEST_P (LateOrPausedFirstAnswer, GoesIntoNoRetryAndTheFileIsTheDevicesAnswer)
{
    const auto& row = GetParam();
    const auto& step = *row.step;
    connect (step);
    const auto answer = deviceAnswer (step);
    const auto whole = bytesOf (answer);
    ASSERT_GE (answer.size(), 2u);

    setup->core.setReplyGapUs (row.gapUs);
    setup->core.setRule (firstAnswerOff (step.request[5], row.lateMs, row.pauseAfterFrame, row.pauseMs));
    const auto first = useReceiveFolder ("first");
    backUp (step.choose, "Backup complete.");
    const auto files = filesIn (first);
    ASSERT_EQ (files.size(), 1u);
    EXPECT_TRUE (files.begin()->first.matchesWildcard (step.fileName, false)) << files.begin()->first;
    const auto& got = files.begin()->second;
    EXPECT_EQ (got.size(), whole.size());
    EXPECT_TRUE (got == whole) << "the file is the device's answer, byte for byte";
    if (row.inTheWait)
    {
        EXPECT_EQ (receivedOf (step.request[5]), 1u) << "the answer that came while the program waited for it completed the step";
    }

    // The next backup, with nothing in the way, is whole too: nothing of the failed attempt
    // is left to join it.
    setup->core.setReplyGapUs (0);
    setup->core.setRule ({});
    const auto next = useReceiveFolder ("next");
    backUp (step.choose, "Backup complete.");
    const auto nextFiles = filesIn (next);
    ASSERT_EQ (nextFiles.size(), 1u);
    EXPECT_TRUE (nextFiles.begin()->second == whole);
}

INSTANTIATE_TEST_SUITE_P (Families, LateOrPausedFirstAnswer, ::testing::ValuesIn (rows),
                          [] (const ::testing::TestParamInfo<TimingRow>& info) { return std::string (info.param.name); });

// A set of 16 KT4 banks, the first answered late: every bank lands in its place in the set's
// file, none shifted by the late answer's tail.
TEST_F (LateAnswer, AKT4SetOfBanksWhoseFirstBankAnswersLateHoldsEveryBankInItsPlace)
{
    connect (kt4Bank3());
    for (int n = 0; n < 16 * 8; ++n)
    {
        const auto place = sim::KT4Profile::placeOf (n);
        setup->store().putPreset (place.first, place.second,
                                  joined (fixture::presetMessages (0x08, fixture::pattern (64 * 64 * 2, (uint32_t) n + 11), n / 8, n % 8, 64)));
    }
    fixture::Bytes set;
    for (std::uint8_t b = 0; b < 16; ++b)
    {
        const auto bank = bytesOf (setup->core.receive (sim::makeFrame (0x08, 0x1C, { b })).frames);
        set.insert (set.end(), bank.begin(), bank.end());
    }
    setup->core.clearReceived();

    setup->core.setReplyGapUs (3000); // a bank lasts about 1.6 s: the late one runs past the retry's moment
    setup->core.setRule (firstAnswerOff (0x1C, 3600, -1, 0));
    const auto received = useReceiveFolder();
    backUp ([] (dxBackupPanel& p) {
        auto& panel = dynamic_cast<KT4BackupDialog&> (p);
        panel.buttonClicked (panel.getToggle ("backupSetsOfPresetBanksToggle"));
        for (int i = 0; i < panel.getSetToggles().size(); ++i)
            panel.getSetToggles()[i]->setToggleState (i == 0, juce::dontSendNotification);
    }, "Backup complete.", 180000);
    setup->core.setReplyGapUs (0);

    const auto files = filesIn (received);
    ASSERT_EQ (files.size(), 1u);
    EXPECT_TRUE (files.begin()->first.matchesWildcard ("KT4-*-preset-bank-16.syx", false)) << files.begin()->first;
    const auto& got = files.begin()->second;
    ASSERT_EQ (got.size(), set.size());
    // Bank by bank, so that a failure says which banks moved.
    const auto perBank = set.size() / 16;
    for (size_t b = 0; b < 16; ++b)
        EXPECT_TRUE (std::equal (set.begin() + (long) (b * perBank), set.begin() + (long) ((b + 1) * perBank), got.begin() + (long) (b * perBank)))
            << "bank " << b + 1 << " is not in its place";
}
namespace
{
/** Of the device's answer, the messages before `frames` up to the end of their last whole
    item (its closing message has function `closing`). */
fixture::Bytes wholeItemsAmong (const std::vector<Frame>& answer, size_t frames, uint8_t closing)
{
    size_t end = 0;
    for (size_t i = 0; i < frames && i < answer.size(); ++i)
        if (answer[i].size() > 5 && answer[i][5] == closing)
            end = i + 1;
    return bytesOf (std::vector<Frame> (answer.begin(), answer.begin() + (std::ptrdiff_t) end));
}

/** The index of the `n`th message (from 0) of that function in the answer. */
size_t indexOfNth (const std::vector<Frame>& answer, uint8_t function, int n)
{
    for (size_t i = 0; i < answer.size(); ++i)
        if (answer[i].size() > 5 && answer[i][5] == function && n-- == 0)
            return i;
    return answer.size();
}

/** Every request of that function after the first is left unanswered; the first is answered
    by `first`'s action. */
sim::DeviceCore::Rule onlyTheFirstAnswered (uint8_t function, sim::DeviceCore::Action first)
{
    auto firstDue = std::make_shared<bool> (true);
    return [=] (size_t, const Frame& f) {
        sim::DeviceCore::Action a;
        if (f.size() > 5 && f[5] == function)
        {
            if (std::exchange (*firstDue, false))
                a = first;
            else
                a.silent = true;
        }
        return a;
    };
}

const juce::String lostText = "The connection to the device was lost; the backup did not complete.";

struct CutRow
{
    const char* name;
    bool unplug; // else Cancel
};

std::ostream& operator<< (std::ostream& o, const CutRow& row) { return o << row.name; }

class LateAnswerCutOff : public LateAnswer, public ::testing::WithParamInterface<CutRow>
{
};

struct RealtimeRow
{
    const char* name;
    uint8_t byte;
    bool cancel; // a cancel while the request waits for its answer; else a retried bank
};

std::ostream& operator<< (std::ostream& o, const RealtimeRow& row) { return o << row.name; }

class RealtimeOnTheLine : public LateAnswer, public ::testing::WithParamInterface<RealtimeRow>
{
};

struct LongPauseRow
{
    const char* name;
    const Step* step;
    uint8_t header, closing; // the functions of an item's first and last message
    int itemsBefore;         // the pause comes inside the item after this many whole items
};

std::ostream& operator<< (std::ostream& o, const LongPauseRow& row) { return o << row.name; }

class LongPauseInsideTheAnswer : public LateAnswer, public ::testing::WithParamInterface<LongPauseRow>
{
};
} // namespace

// The XL's bank B answered 3.6 s late and slowly: while it streams in, the line says it is
// waiting for the late answer and no retry has gone out; a cancel or an unplug then keeps
// the whole presets that came in the step's partial file.
TEST_P (LateAnswerCutOff, KeepsTheWholeItemsThatCameInThePartialFile)
{
    const auto& row = GetParam();
    const auto& step = xlBankB();
    connect (step);
    const auto answer = deviceAnswer (step);
    setup->core.setReplyGapUs (9000);
    setup->core.setRule (firstAnswerOff (step.request[5], 3600, -1, 0));
    const auto received = useReceiveFolder();

    ModalDriver driver;
    driver.alertMatching ("Dexlin", (row.unplug ? lostText : juce::String ("Backup has been cancelled.")) + "*Partial backup file written to disk*",
                          AlertIcon::info);
    beginBackup (step.choose);
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_TRUE (pumpUntil ([&] { return comm->getWithdrawnAnswerMessageCount() > 300; }, 20000))
        << "the late answer streams in after the time-out";
    pumpFor (250);
    auto* label = widget<juce::Label> ("labelProgress");
    ASSERT_NE (label, nullptr);
    EXPECT_TRUE (label->getText().startsWith ("Now receiving: Bank B")) << label->getText();
    EXPECT_TRUE (label->getText().contains ("waiting for a late answer")) << label->getText();
    EXPECT_FALSE (label->getText().contains ("retry")) << label->getText();
    EXPECT_EQ (receivedOf (step.request[5]), 1u) << "no retry went out";

    if (row.unplug)
        setup->unplug();
    else
        click ("btnCancel");
    EXPECT_TRUE (driver.runUntilDone (20000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");

    const auto files = filesIn (received);
    ASSERT_EQ (files.size(), 1u);
    EXPECT_TRUE (files.begin()->first.matchesWildcard ("IIXL-*partial*.syx", false)) << files.begin()->first;
    const auto& got = files.begin()->second;
    const auto whole = bytesOf (answer);
    ASSERT_GE (got.size(), 300u * 8);
    ASSERT_LT (got.size(), whole.size());
    EXPECT_TRUE (std::equal (got.begin(), got.end(), whole.begin())) << "the answer's beginning, as the device sent it";
    // Whole presets only: the file ends where an item of the answer ends.
    size_t at = 0, end = 0;
    for (auto& f : answer)
    {
        at += f.size();
        if (f[5] == 0x79 && at <= got.size())
            end = at;
    }
    EXPECT_EQ (got.size(), end) << "no preset without its end";
}

INSTANTIATE_TEST_SUITE_P (Endings, LateAnswerCutOff, ::testing::Values (CutRow { "Cancel", false }, CutRow { "Unplug", true }),
                          [] (const ::testing::TestParamInfo<CutRow>& info) { return std::string (info.param.name); });

// Active sensing or clock every 250 ms, as many units and interfaces send, says nothing of
// an answer: a KT4 bank whose first request goes unanswered is asked again and comes whole,
// and a cancel while the request waits for its answer ends, after which the next backup runs.
TEST_P (RealtimeOnTheLine, HoldsUpNeitherARetryNorACancel)
{
    const auto& row = GetParam();
    const auto& step = kt4Bank3();
    connect (step);
    const auto whole = bytesOf (deviceAnswer (step));
    setup->core.setRealtime (row.byte, 250);
    auto firstDue = std::make_shared<bool> (true);
    setup->core.setRule ([firstDue, function = step.request[5]] (size_t, const Frame& f) {
        sim::DeviceCore::Action a;
        a.silent = f.size() > 5 && f[5] == function && std::exchange (*firstDue, false);
        return a;
    });

    if (row.cancel)
    {
        useReceiveFolder ("cancelled");
        ModalDriver driver;
        driver.alertMatching ("Dexlin", "Backup has been cancelled.*", AlertIcon::info);
        beginBackup (step.choose);
        ASSERT_FALSE (HasFatalFailure());
        ASSERT_TRUE (pumpUntil ([&] { return receivedOf (step.request[5]) == 1; }, 5000));
        pumpFor (500);
        click ("btnCancel");
        EXPECT_TRUE (driver.runUntilDone (15000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }

    const auto received = useReceiveFolder ("whole");
    backUp (step.choose, "Backup complete.", 40000);
    const auto files = filesIn (received);
    ASSERT_EQ (files.size(), 1u);
    EXPECT_TRUE (files.begin()->second == whole);
    EXPECT_EQ (receivedOf (step.request[5]), 2u) << "asked once more: the retry, or the next backup";
    setup->core.setRealtime (row.byte, 0);
}

INSTANTIATE_TEST_SUITE_P (Kinds, RealtimeOnTheLine,
                          ::testing::Values (RealtimeRow { "ActiveSensingRetry", 0xFE, false }, RealtimeRow { "ClockRetry", 0xF8, false },
                                             RealtimeRow { "ActiveSensingCancel", 0xFE, true }, RealtimeRow { "ClockCancel", 0xF8, true }),
                          [] (const ::testing::TestParamInfo<RealtimeRow>& info) { return std::string (info.param.name); });

// The first answer pauses inside an item for longer than the time-out, the wait and every
// retry together, and the retries go unanswered: the backup ends with the time-out text, and
// the partial file holds the whole items that came before the pause, never a header alone;
// with no whole item there is no file.
TEST_P (LongPauseInsideTheAnswer, LeavesTheWholeItemsInThePartialFile)
{
    const auto& row = GetParam();
    const auto& step = *row.step;
    connect (step);
    const auto answer = deviceAnswer (step);
    const auto pauseAfter = indexOfNth (answer, row.header, row.itemsBefore) + 1;
    ASSERT_LT (pauseAfter + 1, answer.size());
    const auto expected = wholeItemsAmong (answer, pauseAfter + 1, row.closing);

    sim::DeviceCore::Action paused;
    paused.pauseAfterFrame = (int) pauseAfter;
    paused.pauseMs = 27000;
    setup->core.setRule (onlyTheFirstAnswered (step.request[5], paused));
    const auto received = useReceiveFolder();
    ModalDriver driver;
    driver.alertMatching ("Dexlin", "Message timeout: *", AlertIcon::info);
    beginBackup (step.choose);
    ASSERT_FALSE (HasFatalFailure());
    EXPECT_TRUE (driver.runUntilDone (60000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_EQ (receivedOf (step.request[5]), 4u);

    const auto files = filesIn (received);
    if (expected.empty())
    {
        EXPECT_TRUE (files.empty()) << "a header alone is no partial file";
        return;
    }
    ASSERT_EQ (files.size(), 1u);
    EXPECT_TRUE (files.begin()->first.matchesWildcard ("*partial*.syx", false)) << files.begin()->first;
    EXPECT_EQ (files.begin()->second.size(), expected.size());
    EXPECT_TRUE (files.begin()->second == expected) << "the whole items before the pause";
}

INSTANTIATE_TEST_SUITE_P (Families, LongPauseInsideTheAnswer,
                          ::testing::Values (LongPauseRow { "PL6Bank", &pl6BankC(), 0x77, 0x79, 3 },
                                             LongPauseRow { "XLBank", &xlBankB(), 0x77, 0x79, 2 },
                                             LongPauseRow { "HalvexIIISystem", &halvex3System(), 0x51, 0x53, 0 }),
                          [] (const ::testing::TestParamInfo<LongPauseRow>& info) { return std::string (info.param.name); });
} // namespace dexlin::test
