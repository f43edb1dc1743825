// Backups through the real window against a simulated device that answers the first
// attempt of a step past the request's time-out: it starts late, or pauses inside its
// answer. What it still sends for that attempt belongs to it and to no retry: the step's
// file is the device's answer byte for byte (or the backup ends with the time-out text
// and calls nothing complete), and the next backup is whole. One row per case, across the
// older families (whose bank answers the matching once took message by message for any
// bank request) and the newer one (whose answer announces its own length).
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
};

std::ostream& operator<< (std::ostream& o, const TimingRow& row) { return o << row.name; }

// 3.6 s: past the 3 s time-out and before the retry would go out 1.5 s later; each late
// answer lasts long enough to run past that moment. 5 s: a pause inside the answer longer
// than the time-out; 6 s for the XL system dump, whose rest would otherwise come just
// before or just after the moment a retry would go out (the window ticks once a second
// while it waits for it).
const TimingRow rows[] = {
    { "PL6BankLate", &pl6BankC(), 3600, 9000, -1, 0 },
    { "KT4BankLate", &kt4Bank3(), 3600, 4700, -1, 0 },
    { "XLBankLate", &xlBankB(), 3600, 300, -1, 0 },
    { "HalvexIIISystemLate", &halvex3System(), 3600, 60000, -1, 0 },
    { "PL6SystemPause", &pl6System, 0, 0, 0, 5000 },
    { "XLSystemPause", &xlSystem, 0, 0, 1, 6000 },
    { "XLBankPause", &xlBankB(), 0, 0, 1000, 5000 },
    { "HalvexIIISystemPause", &halvex3System(), 0, 0, 10, 5000 },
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
    EXPECT_GE (receivedOf (step.request[5]), 2u) << "the first attempt failed and was retried";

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
} // namespace dexlin::test
