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

#include <panels/RVBackupDialog.h>

#include <set>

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
    size_t inTime;  // messages of the first answer that come before its time-out (0: it starts late)
    bool inTheWait; // the rest comes while the line still waits for it; else only once its retry was answered
};

std::ostream& operator<< (std::ostream& o, const TimingRow& row) { return o << row.name; }

// A late start, or a pause after a message or an item; the XL's system dump pauses until its
// retry has been answered.
const TimingRow rows[] = {
    { "PL6BankLate", &pl6BankC(), 0, true },
    { "KT4BankLate", &kt4Bank3(), 0, true },
    { "XLBankLate", &xlBankB(), 0, true },
    { "HalvexIIISystemLate", &halvex3System(), 0, true },
    { "PL6SystemPause", &pl6System, 1, true },
    { "XLSystemPause", &xlSystem, 2, false },
    { "XLBankPause", &xlBankB(), 1001, true },
    { "HalvexIIISystemPause", &halvex3System(), 11, true },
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

/** The first request of that function goes unanswered: the test gives its answer. */
sim::DeviceCore::Rule firstUnanswered (uint8_t function)
{
    auto first = std::make_shared<bool> (true);
    return [=] (size_t, const Frame& f) {
        sim::DeviceCore::Action a;
        a.silent = f.size() > 5 && f[5] == function && std::exchange (*first, false);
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

    /** The backup's first request has been written and timed out with the line's clock
        held; the device gives its answer from message `from` to `upTo`, as if late: in three
        parts, the clock moving on 0.6 s before the first and 1.5 s before each other part,
        each part taken in before the clock moves again. The line is never quiet for its
        wait's 3 s, yet the answer runs past the moment the wait would end. The last part
        is left to the caller's wait; returns false if the line did not take a part. */
    bool giveLate (const std::vector<Frame>& answer, size_t from, size_t upTo)
    {
        const size_t rest = upTo - from;
        size_t given = from;
        for (size_t part = 1; part <= 3; ++part)
        {
            const size_t end = from + (rest * part + 2) / 3;
            if (end == given)
                continue;
            advanceLineClock (part == 1 ? 600 : 1500);
            for (; given < end; ++given)
                setup->midiDevice->sendUnasked (answer[given]);
            if (given < upTo && ! pumpUntil ([&] { return comm->getWithdrawnAnswerMessageCount() >= (int) (given - from); }))
                return false;
        }
        return true;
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

    /** The simulated KT4's answers to its first 16 banks, bank by bank. */
    std::vector<std::vector<Frame>> firstSixteenKT4Banks()
    {
        std::vector<std::vector<Frame>> banks;
        for (std::uint8_t b = 0; b < 16; ++b)
            banks.push_back (setup->core.receive (sim::makeFrame (0x08, 0x1C, { b })).frames);
        setup->core.clearReceived();
        return banks;
    }

    /** The folder holds the set's one file, every bank of it in its place, byte for byte. */
    static void expectTheSetOfBanks (const juce::File& received, const std::vector<std::vector<Frame>>& banks)
    {
        fixture::Bytes set;
        for (const auto& bank : banks)
        {
            const auto bytes = bytesOf (bank);
            set.insert (set.end(), bytes.begin(), bytes.end());
        }
        const auto files = filesIn (received);
        ASSERT_EQ (files.size(), 1u);
        EXPECT_TRUE (files.begin()->first.matchesWildcard ("KT4-*-preset-bank-16.syx", false)) << files.begin()->first;
        const auto& got = files.begin()->second;
        ASSERT_EQ (got.size(), set.size());
        // Bank by bank, so that a failure says which banks moved.
        size_t at = 0;
        for (size_t b = 0; b < banks.size(); ++b)
        {
            const auto bytes = bytesOf (banks[b]);
            EXPECT_TRUE (std::equal (bytes.begin(), bytes.end(), got.begin() + (long) at)) << "bank " << b + 1 << " is not in its place";
            at += bytes.size();
        }
    }
};

class LateOrPausedFirstAnswer : public LateAnswer, public ::testing::WithParamInterface<TimingRow>
{
};
} // namespace

// The device answers the first asking late, or pauses inside its answer past the request's
// time-out; the line's clock is held and moved by the test, so the time-out, the line's wait
// for the rest and the retry fall where it says, at any speed of the machine.
TEST_P (LateOrPausedFirstAnswer, GoesIntoNoRetryAndTheFileIsTheDevicesAnswer)
{
    const auto& row = GetParam();
    const auto& step = *row.step;
    const auto function = step.request[5];
    connect (step);
    const auto answer = deviceAnswer (step);
    const auto whole = bytesOf (answer);
    ASSERT_LT (row.inTime, answer.size());

    setup->core.setRule (firstUnanswered (function));
    const auto first = useReceiveFolder ("first");
    lineClock->hold();
    {
        ModalDriver driver;
        driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
        beginBackup (step.choose);
        ASSERT_FALSE (HasFatalFailure());
        ASSERT_TRUE (pumpUntil ([&] { return receivedOf (function) == 1; }));
        for (size_t i = 0; i < row.inTime; ++i)
            setup->midiDevice->sendUnasked (answer[i]);
        ASSERT_TRUE (pumpUntil ([&] { return dialog().getBackupReplyCount() == row.inTime; })) << "the beginning came in time";
        advanceLineClock (3001);
        ASSERT_TRUE (pumpUntil ([&] { return comm->isFinishingWithdrawnAnswer(); })) << "the attempt timed out; the line waits for the rest";
        if (row.inTheWait)
        {
            ASSERT_TRUE (giveLate (answer, row.inTime, answer.size()));
        }
        else
        {
            // The line's wait ends with nothing more come: the retry goes out, and the device
            // answers it whole.
            advanceLineClock (3001);
            ASSERT_TRUE (pumpUntil ([&] { return receivedOf (function) == 2; }, 10000)) << "asked again";
        }
        EXPECT_TRUE (driver.runUntilDone (90000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_TRUE (pumpUntil ([&] { return ! dialog().isBusy(); }, 3000));
    }
    lineClock->release();
    const auto files = filesIn (first);
    ASSERT_EQ (files.size(), 1u);
    EXPECT_TRUE (files.begin()->first.matchesWildcard (step.fileName, false)) << files.begin()->first;
    const auto& got = files.begin()->second;
    EXPECT_EQ (got.size(), whole.size());
    EXPECT_TRUE (got == whole) << "the file is the device's answer, byte for byte";
    EXPECT_EQ (receivedOf (function), row.inTheWait ? 1u : 2u) << "the answer that came while the program waited for it completed the step";

    // The first answer's rest, when it comes only now, goes to no one; the next backup, with
    // nothing in the way, is whole too: nothing of the failed attempt is left to join it.
    if (! row.inTheWait)
        for (size_t i = row.inTime; i < answer.size(); ++i)
            setup->midiDevice->sendUnasked (answer[i]);
    setup->core.setRule ({});
    const auto next = useReceiveFolder ("next");
    backUp (step.choose, "Backup complete.");
    const auto nextFiles = filesIn (next);
    ASSERT_EQ (nextFiles.size(), 1u);
    EXPECT_TRUE (nextFiles.begin()->second == whole);
}

INSTANTIATE_TEST_SUITE_P (Families, LateOrPausedFirstAnswer, ::testing::ValuesIn (rows),
                          [] (const ::testing::TestParamInfo<TimingRow>& info) { return std::string (info.param.name); });

namespace
{
/** A small preset of its own for every place of a bank: a shifted or repeated preset shows. */
void putSmallBank (sim::SimulatedSetup& s, uint8_t model, int bank, uint32_t seed)
{
    for (int k = 0; k < 128; ++k)
        s.store().putPreset (bank, k, joined (fixture::presetMessages (model, fixture::pattern (16, seed + (uint32_t) k), bank, k, 1024)));
}

// Steps of many requests (a bank asked preset by preset, a set of banks, two banks): the
// answer to the first request starts long after the program gave up on it, once the retry
// has been answered and later requests of the step are out.
const Step halvex3BankA { "halvex3", "Halvex III", sim::makeFrame (0x10, 0x03, { 0, 0, 0 }), "IIIMk2-*-bank-A.syx",
    [] (sim::SimulatedSetup& s) {
        putSmallBank (s, 0x10, 0, 100);
        putSmallBank (s, 0x10, 1, 300);
    },
    [] (dxBackupPanel& p) {
        auto& panel = dynamic_cast<HalvexIIIBackupDialog&> (p);
        clickComponent (*panel.getGroupButton (1)); // Deselect All
        pumpFor (100);
        clickComponent (*panel.getBankToggle (0));
    } };

const auto chooseHalvex3BankB = [] (dxBackupPanel& p) {
    auto& panel = dynamic_cast<HalvexIIIBackupDialog&> (p);
    clickComponent (*panel.getGroupButton (1)); // Deselect All
    pumpFor (100);
    clickComponent (*panel.getBankToggle (1));
};

const Step kt4FirstSet { "kt4", "KT4", sim::makeFrame (0x08, 0x1C, { 0 }), "KT4-*-preset-bank-16.syx",
    [] (sim::SimulatedSetup& s) {
        for (int n = 0; n < 16 * 8; ++n)
            putKT4Preset (s, n, (uint32_t) n + 11);
    },
    [] (dxBackupPanel& p) {
        auto& panel = dynamic_cast<KT4BackupDialog&> (p);
        panel.buttonClicked (panel.getToggle ("backupSetsOfPresetBanksToggle"));
        for (int i = 0; i < panel.getSetToggles().size(); ++i)
            panel.getSetToggles()[i]->setToggleState (i == 0, juce::dontSendNotification);
    } };

const Step xlBanksAB { "halvex2xl", "Halvex II XL", sim::makeFrame (0x06, 0x1C, { 0 }), "IIXL-*-bank-?.syx",
    [] (sim::SimulatedSetup& s) {
        for (int bank : { 0, 1 })
            for (int slot : { 0, 64, 127 })
                s.store().putPreset (bank, slot, joined (fixture::presetMessages (0x06, fixture::pattern (8192, (uint32_t) (bank * 128 + slot)), bank, slot)));
    },
    [] (dxBackupPanel& p) {
        auto& panel = dynamic_cast<HalvexIIXLBackupDialog&> (p);
        clickComponent (*panel.getGroupButton (1)); // Deselect All
        pumpFor (100);
        clickComponent (*panel.getBankToggle (0));
        clickComponent (*panel.getBankToggle (1));
    } };

// Over a serial line as slow as 9600 baud.
const Step rv2BankA { "rv2", "RV2", sim::makeFrame (0x11, 0x03, { 0, 0, 0 }), "RV2-*-bank-A.syx",
    [] (sim::SimulatedSetup& s) { putSmallBank (s, 0x11, 0, 500); },
    [] (dxBackupPanel& p) {
        auto& panel = dynamic_cast<RVBackupDialog&> (p);
        panel.changeListenerCallback (panel.getGroupButton (1)); // Deselect All
        panel.getBankToggle (0)->setToggleState (true, juce::dontSendNotification);
    } };

struct LateStepRow
{
    const char* name;
    const Step* step;
    bool serial;
    int lateMs;
    int gapUs; // a pause after every answer message, so that the step still runs when the late answer comes
};

std::ostream& operator<< (std::ostream& o, const LateStepRow& row) { return o << row.name; }

const LateStepRow lateStepRows[] = {
    { "HalvexIIIBankA7s", &halvex3BankA, false, 7000, 30000 },
    { "HalvexIIIBankA12s", &halvex3BankA, false, 12000, 30000 },
    { "KT4SetOf16Banks7s", &kt4FirstSet, false, 7000, 1500 },
    { "KT4SetOf16Banks12s", &kt4FirstSet, false, 12000, 1500 },
    { "XLBanksAB7s", &xlBanksAB, false, 7000, 200 },
    // Bank A's retry must still be answering when the late answer is due, for it to come
    // in while bank B is asked.
    { "XLBanksAB12s", &xlBanksAB, false, 12000, 800 },
    { "RV2BankASerial7s", &rv2BankA, true, 7000, 0 },
    { "RV2BankASerial12s", &rv2BankA, true, 12000, 0 },
};

/** A file name without its time stamp, which differs from one backup to the next. */
juce::String withoutStamp (const juce::String& name)
{
    const auto tokens = juce::StringArray::fromTokens (name, "-", "");
    juce::StringArray kept;
    for (const auto& t : tokens)
        kept.add (t.length() == 6 && t.containsOnly ("0123456789") ? juce::String ("*") : t);
    return kept.joinIntoString ("-");
}

class LateFirstAnswerOfAStep : public LateAnswer, public ::testing::WithParamInterface<LateStepRow>
{
protected:
    /** The window on the step's device, filled and connected; over a serial line the line
        is picked from both port menus, as the user does. */
    void connectOver (const Step& step, bool serial)
    {
        if (! serial)
        {
            connect (step);
            return;
        }
        auto& d = open (step.family, true);
        step.fill (*setup);
        d.showTab (DexlinDialog::Tab::receive);
        choose ("btnDevice", step.menuItem);
        ASSERT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
        choose ("btnInput", setup->inputPortText);
        choose ("btnOutput", setup->outputPortText);
        ASSERT_TRUE (pumpUntil ([&] { return d.isConnected() && widget ("btnBegin")->isEnabled(); }, 15000));
    }

    /** A backup whatever its end; the text of the box it ended with. */
    juce::String backUpToAnyEnd (const std::function<void (dxBackupPanel&)>& chooseStep, int timeoutMs)
    {
        if (! pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }, 20000))
            return "Begin never enabled";
        ModalDriver driver;
        driver.alertMatching ("Dexlin", "*", AlertIcon::info);
        beginBackup (chooseStep);
        EXPECT_TRUE (driver.runUntilDone (timeoutMs));
        EXPECT_TRUE (pumpUntil ([&] { return ! dialog().isBusy(); }, 3000));
        return driver.getAlerts().empty() ? juce::String() : driver.getAlerts().back().text;
    }

    static std::map<juce::String, fixture::Bytes> byName (const std::map<juce::String, fixture::Bytes>& files)
    {
        std::map<juce::String, fixture::Bytes> out;
        for (const auto& [name, bytes] : files)
            out[withoutStamp (name)] = bytes;
        return out;
    }
};
} // namespace

// Each file is the clean backup's, byte for byte, however late the first answer comes; a
// backup that could not make its files whole does not call itself complete. No item of the
// late answer is taken by a later request: none names what that request asked for.
TEST_P (LateFirstAnswerOfAStep, EveryFileIsTheCleanOneOrTheBackupIsNotCalledComplete)
{
    const auto& row = GetParam();
    connectOver (*row.step, row.serial);
    if (HasFatalFailure())
        return;
    useReceiveFolder ("clean");
    backUp (row.step->choose, "Backup complete.", 120000);
    const auto clean = byName (filesIn (folder.getChildFile ("clean")));
    ASSERT_FALSE (clean.empty());

    setup->core.setReplyGapUs (row.gapUs);
    setup->core.setRule (firstAnswerOff (row.step->request[5], row.lateMs, -1, 0));
    const auto late = useReceiveFolder ("late");
    const auto ended = backUpToAnyEnd (row.step->choose, 240000);
    setup->core.setReplyGapUs (0);
    setup->core.setRule ({});
    EXPECT_GE (receivedOf (row.step->request[5]), 2u);

    const auto got = byName (filesIn (late));
    if (ended == "Backup complete.")
    {
        EXPECT_EQ (got.size(), clean.size());
        for (const auto& [name, bytes] : clean)
        {
            const auto found = got.find (name);
            ASSERT_NE (found, got.end()) << name << " missing";
            EXPECT_EQ (found->second.size(), bytes.size()) << name;
            EXPECT_TRUE (found->second == bytes) << name << " is not the clean file";
        }
    }
    else
    {
        EXPECT_FALSE (ended.contains ("complete")) << ended;
        for (const auto& [name, bytes] : got)
        {
            if (! name.contains ("-partial"))
            {
                EXPECT_TRUE (clean.count (name) != 0 && clean.at (name) == bytes) << name << " is not the clean file";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Families, LateFirstAnswerOfAStep, ::testing::ValuesIn (lateStepRows),
                          [] (const ::testing::TestParamInfo<LateStepRow>& info) { return std::string (info.param.name); });

// A backup cancelled while its first answer is still to come: that answer, 12 s late, comes
// while the next backup (bank B) runs, and none of it is taken there.
TEST_F (LateAnswer, ACancelledBackupsLateAnswerStaysOutOfTheNextBackup)
{
    connect (halvex3BankA);
    useReceiveFolder ("clean");
    backUp (chooseHalvex3BankB, "Backup complete.", 60000);
    const auto clean = filesIn (folder.getChildFile ("clean"));
    ASSERT_EQ (clean.size(), 1u);

    setup->core.setReplyGapUs (40000); // bank B still runs when bank A's answer comes
    setup->core.setRule (firstAnswerOff (0x03, 12000, -1, 0));
    useReceiveFolder ("cancelled");
    {
        ModalDriver driver;
        driver.alertMatching ("Dexlin", "Backup has been cancelled.*", AlertIcon::info);
        beginBackup (halvex3BankA.choose);
        ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x03) >= 1; }, 10000));
        click ("btnCancel");
        EXPECT_TRUE (driver.runUntilDone (30000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }

    const auto next = useReceiveFolder ("next");
    backUp (chooseHalvex3BankB, "Backup complete.", 120000);
    setup->core.setReplyGapUs (0);
    setup->core.setRule ({});
    const auto files = filesIn (next);
    ASSERT_EQ (files.size(), 1u);
    EXPECT_TRUE (files.begin()->first.matchesWildcard ("IIIMk2-*-bank-B.syx", false)) << files.begin()->first;
    EXPECT_EQ (files.begin()->second.size(), clean.begin()->second.size());
    EXPECT_TRUE (files.begin()->second == clean.begin()->second) << "bank B whole, nothing of bank A in it";
}

// A set of 16 KT4 banks, the first answered late: every bank lands in its place in the set's
// file, none shifted by the late answer's tail.
TEST_F (LateAnswer, AKT4SetOfBanksWhoseFirstBankAnswersLateHoldsEveryBankInItsPlace)
{
    connect (kt4Bank3());
    for (int n = 0; n < 16 * 8; ++n)
        putKT4Preset (*setup, n, (uint32_t) n + 11);
    const auto banks = firstSixteenKT4Banks();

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
    expectTheSetOfBanks (received, banks);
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

// The XL's bank B answered 3.6 s late: while it comes in, the line says it is waiting for
// the late answer and no retry has gone out; a cancel or an unplug then keeps the whole
// presets that came in the step's partial file. The line's clock is held and moved by the
// test, and the device gives its answer when the test says.
TEST_P (LateAnswerCutOff, KeepsTheWholeItemsThatCameInThePartialFile)
{
    const auto& row = GetParam();
    const auto& step = xlBankB();
    const auto function = step.request[5];
    connect (step);
    const auto answer = deviceAnswer (step);
    const size_t cut = 401; // inside the sixth preset
    ASSERT_GT (answer.size(), cut + 100);
    const auto expected = wholeItemsAmong (answer, cut, 0x79);
    ASSERT_GE (expected.size(), 300u * 8);
    setup->core.setRule (firstUnanswered (function));
    const auto received = useReceiveFolder();

    ModalDriver driver;
    driver.alertMatching ("Dexlin", (row.unplug ? lostText : juce::String ("Backup has been cancelled.")) + "*Partial backup file written to disk*",
                          AlertIcon::info);
    lineClock->hold();
    beginBackup (step.choose);
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_TRUE (pumpUntil ([&] { return receivedOf (function) == 1; }));
    advanceLineClock (3001);
    ASSERT_TRUE (pumpUntil ([&] { return comm->isFinishingWithdrawnAnswer(); })) << "the attempt timed out";
    ASSERT_TRUE (giveLate (answer, 0, cut));
    ASSERT_TRUE (pumpUntil ([&] { return comm->getWithdrawnAnswerMessageCount() >= (int) cut; })) << "the late answer comes in";
    auto* label = widget<juce::Label> ("labelProgress");
    ASSERT_NE (label, nullptr);
    // A tick writes the line.
    pumpUntil ([&] { return label->getText().contains ("waiting for a late answer"); });
    EXPECT_TRUE (label->getText().startsWith ("Now receiving: Bank B")) << label->getText();
    EXPECT_TRUE (label->getText().contains ("waiting for a late answer")) << label->getText();
    EXPECT_FALSE (label->getText().contains ("retry")) << label->getText();
    EXPECT_EQ (receivedOf (function), 1u) << "no retry went out";

    if (row.unplug)
        setup->unplug();
    else
        click ("btnCancel");
    lineClock->release();
    EXPECT_TRUE (driver.runUntilDone (20000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");

    const auto files = filesIn (received);
    ASSERT_EQ (files.size(), 1u);
    EXPECT_TRUE (files.begin()->first.matchesWildcard ("IIXL-*partial*.syx", false)) << files.begin()->first;
    EXPECT_EQ (files.begin()->second.size(), expected.size());
    EXPECT_TRUE (files.begin()->second == expected) << "the whole presets that came, as the device sent them, no preset without its end";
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
    setup->core.setRule (firstUnanswered (step.request[5]));

    if (row.cancel)
    {
        useReceiveFolder ("cancelled");
        ModalDriver driver;
        driver.alertMatching ("Dexlin", "Backup has been cancelled.*", AlertIcon::info);
        // The cancel must find the request still waiting, however long a loaded machine
        // takes over these steps: the line's clock stands still until the click.
        lineClock->hold();
        beginBackup (step.choose);
        ASSERT_FALSE (HasFatalFailure());
        ASSERT_TRUE (pumpUntil ([&] { return receivedOf (step.request[5]) == 1; }, 5000));
        pumpFor (500);
        click ("btnCancel");
        lineClock->release();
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

// A KT4 bank whose first asking the device answers only after the retry was answered: the
// backup completes with the retry's answer, and the first answer, coming after it, goes to no
// one. While it comes the screen says the device is still sending and nothing new can begin;
// once it is over, a backup of another bank holds that bank, byte for byte.
TEST_F (LateAnswer, AnAnswerStartingAfterItsRetryWasAnsweredIsWaitedForAndTheNextBankIsWhole)
{
    const auto& step = kt4Bank3();
    connect (step);
    const auto answer = deviceAnswer (step);
    ASSERT_EQ (answer.size(), 8u * 66u);
    for (int n = 32; n < 40; ++n)
        putKT4Preset (*setup, n, (uint32_t) n + 900);
    const auto bank5 = sim::makeFrame (0x08, 0x1C, { 4 });
    const auto clean5 = bytesOf (setup->core.receive (bank5).frames);
    setup->core.clearReceived();

    setup->core.setRule (firstUnanswered (0x1C));
    const auto first = useReceiveFolder ("first");
    backUp (step.choose, "Backup complete.");
    ASSERT_EQ (receivedOf (0x1C), 2u) << "asked, then asked again";
    const auto files = filesIn (first);
    ASSERT_EQ (files.size(), 1u);
    EXPECT_TRUE (files.begin()->second == bytesOf (answer)) << "the retry's answer";

    // The device now sends its answer to the first asking: three presets and a little of the
    // fourth first, then, once the screen has been looked at, the rest. The line's clock stands
    // still meanwhile: a loaded machine's slow look cannot make the line go quiet.
    auto* label = widget<juce::Label> ("labelProgress");
    ASSERT_NE (label, nullptr);
    const juce::String waitingText = "Waiting for the device to finish sending...";
    lineClock->hold();
    const size_t firstPart = 3 * 66 + 10;
    for (size_t i = 0; i < firstPart; ++i)
        setup->midiDevice->sendUnasked (answer[i]);
    ASSERT_TRUE (pumpUntil ([&] { return label->isShowing() && label->getText().startsWith (waitingText); }, 5000))
        << "the late answer is not waited for: " << label->getText();
    EXPECT_FALSE (widget ("btnBegin")->isEnabled());
    snapshot ("simulated-kt4-answer-after-its-retry.png");

    for (size_t i = firstPart; i < answer.size(); ++i)
        setup->midiDevice->sendUnasked (answer[i]);
    int arrivedWhenFree = -1;
    ASSERT_TRUE (pumpUntil ([&] {
        if (widget ("btnBegin")->isEnabled())
            arrivedWhenFree = comm->getWithdrawnAnswerMessageCount();
        return arrivedWhenFree >= 0;
    }, 10000));
    EXPECT_EQ (arrivedWhenFree, (int) answer.size()) << "Begin came back before the late answer was over";
    lineClock->release();

    // Bank 5, right after: its own answer, nothing of the late one.
    const auto next = useReceiveFolder ("next");
    backUp ([] (dxBackupPanel& p) {
        auto& panel = dynamic_cast<KT4BackupDialog&> (p);
        panel.buttonClicked (panel.getToggle ("backupPresetBankToggle"));
        panel.getSpin ("backupPresetBankSpinControl")->getEditor().setText ("5", false);
    }, "Backup complete.");
    const auto nextFiles = filesIn (next);
    ASSERT_EQ (nextFiles.size(), 1u);
    EXPECT_TRUE (nextFiles.begin()->first.matchesWildcard ("KT4-*-preset-bank-5.syx", false)) << nextFiles.begin()->first;
    EXPECT_EQ (nextFiles.begin()->second.size(), clean5.size());
    EXPECT_TRUE (nextFiles.begin()->second == clean5) << "bank 5 as the device holds it";
    EXPECT_EQ (receivedOf (0x1C), 3u) << "bank 5 asked once";
}

// A set of KT4 banks: the first bank's first asking is answered only after its retry was
// answered and the second bank was asked, before the second bank's own answer. The second
// bank waits behind it, and the screen says why; every bank lands in its place in the set.
// The line's clock is held and moved by the test, so the time-outs fall where it says.
TEST_F (LateAnswer, ABankAskedBeforeAnEarlierAnswerBeganWaitsBehindIt)
{
    connect (kt4FirstSet);
    const auto banks = firstSixteenKT4Banks();

    // The first asking of each of the first two banks goes unanswered: the test sends those
    // answers itself.
    auto unanswered = std::make_shared<std::set<int>> (std::set<int> { 0, 1 });
    setup->core.setRule ([unanswered] (size_t, const Frame& f) {
        sim::DeviceCore::Action a;
        a.silent = f.size() > 6 && f[5] == 0x1C && unanswered->erase (f[6]) > 0;
        return a;
    });
    const auto received = useReceiveFolder();
    auto* label = widget<juce::Label> ("labelProgress");
    ASSERT_NE (label, nullptr);
    const auto labelSays = [&] (const juce::String& part) {
        return pumpUntil ([&] { return label->isShowing() && label->getText().contains (part); }, 5000);
    };

    lineClock->hold();
    ModalDriver driver;
    driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
    beginBackup (kt4FirstSet.choose);
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x1C) == 1; }));
    // Bank 1 times out, the line waits for its answer until quiet, and it is asked again.
    lineClock->advance (3001);
    ASSERT_TRUE (labelSays ("(waiting for a late answer)")) << label->getText();
    lineClock->advance (3001);
    ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x1C) == 3; }, 10000)) << "bank 1 asked again, then bank 2";

    // Bank 1's first answer begins now, before bank 2's.
    const auto& late = banks[0];
    const size_t firstPart = 2 * 66 + 5;
    for (size_t i = 0; i < firstPart; ++i)
        setup->midiDevice->sendUnasked (late[i]);
    ASSERT_TRUE (labelSays ("(waiting for the device to finish an earlier answer)")) << label->getText();
    EXPECT_TRUE (label->getText().startsWith ("Now receiving: Preset Bank 2")) << label->getText();
    snapshot ("simulated-kt4-bank-waiting-behind-an-earlier-answer.png");

    for (size_t i = firstPart; i < late.size(); ++i)
        setup->midiDevice->sendUnasked (late[i]);
    for (const auto& f : banks[1])
        setup->midiDevice->sendUnasked (f);
    EXPECT_TRUE (driver.runUntilDone (60000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    lineClock->release();
    EXPECT_EQ (receivedOf (0x1C), 17u) << "every bank asked once, bank 1 twice";
    expectTheSetOfBanks (received, banks);
}
} // namespace dexlin::test

namespace dexlin::test
{
namespace
{
/** Waits for `done` without running the window's message loop: nothing of the window moves
    meanwhile (no tick, no retry), while the line's thread and the device go on. */
template <typename Predicate>
bool waitOffTheLoop (Predicate done)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) hangLimitMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (2);
    return done();
}
} // namespace

// An empty user cab place answers in two messages (a header announcing no words and its
// closing message) where the request allows for a full cab. The first slot's answer comes
// only after the attempt timed out, whole, before its retry; a Cancel then keeps it in the
// partial file, and the box names the slot nowhere: the file holds all of it. The attempt
// times out on the line's clock, which jumps, and the window's loop stands still until the
// Cancel, so that no retry can take the answer first, however loaded the machine.
TEST_F (LateAnswer, AShortCabAnswerTakenWholeAfterItsTimeOutIsNotNamedIncomplete)
{
    const Step userCabBank1 { "halvex3", "Halvex III", {}, "", [] (sim::SimulatedSetup&) {},
        [] (dxBackupPanel& p) {
            auto& panel = dynamic_cast<HalvexIIIBackupDialog&> (p);
            clickComponent (*panel.getGroupButton (1)); // Deselect All
            pumpFor (100);
            clickComponent (*panel.getToggle ("CabBank1Toggle"));
        } };
    connect (userCabBank1);
    setup->core.setRule (firstUnanswered (0x19));
    const auto received = useReceiveFolder();
    lineClock->hold();
    ModalDriver driver;
    driver.alertMatching ("Dexlin",
                          "Backup has been cancelled.\nPartial backup file written to disk:\nIII*-user-cab-bank-1-partial.syx"
                          "\nNot backed up:\nUser Cab Bank 1: slot 2 to slot 1024",
                          AlertIcon::info);
    beginBackup (userCabBank1.choose);
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_TRUE (pumpUntil ([&] { return receivedOf (0x19) == 1; }));

    // What the device holds in that slot, as it answers the request.
    const auto asked = setup->core.getReceived().back().bytes;
    ASSERT_EQ (asked[5], 0x19);
    const auto answer = setup->core.receive (asked).frames;
    ASSERT_EQ (answer.size(), 2u);

    lineClock->advance (hangLimitMs);
    ASSERT_TRUE (waitOffTheLoop ([&] { return comm->isFinishingWithdrawnAnswer(); })) << "the attempt timed out";
    for (auto& f : answer)
        setup->midiDevice->sendUnasked (f);
    ASSERT_TRUE (waitOffTheLoop ([&] { return ! comm->isFinishingWithdrawnAnswer(); })) << "the late answer came whole";
    click ("btnCancel");
    lineClock->release();
    EXPECT_TRUE (driver.runUntilDone (20000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_EQ (receivedOf (0x19), 2u) << "the one asked, and the test's look at the slot: no retry";

    const auto files = filesIn (received);
    ASSERT_EQ (files.size(), 1u);
    EXPECT_TRUE (files.begin()->second == bytesOf (answer)) << "the slot's whole answer";
}
} // namespace dexlin::test
