// Backups of one request per step through the real window against the simulated device,
// one row per family: the three families whose answers the older reply matching counts by
// what the request expects (Halvex II, KT4, PL6) and one whose answer announces its own
// length (Halvex III). A device silent for the first attempt gives, after the retry, the
// same file as a backup without the silence; a cancel in the middle of the answer keeps
// the whole items that came in a partial file named for what it holds.
#include "BackupSteps.h"

#include <comm/runtime/MidiProcessing.h>
#include <devices/HalvexIIDevice.h>
#include <devices/HalvexIIIDevice.h>

#include <cmath>

namespace dexlin::test
{
namespace
{
struct FamilyRow : BackupStep
{
    int replyGapUs;          // the pause after every answer message for the cancel: about 10 s in all
    const char* description; // the step as the time-out box names it
    const char* lastPlace;   // the step's last item, as the box names what a partial file lacks
};

std::ostream& operator<< (std::ostream& o, const FamilyRow& row) { return o << row.family; }

const FamilyRow rows[] = {
    { pl6BankC(), 37000, "Preset Bank C", "preset C8" },
    { kt4Bank3(), 19000, "Preset Bank 3", "preset 8" },
    { xlBankB(), 1200, "Bank B", "preset 255" },
    { halvex3System(), 250000, "System + Global Blocks + FC", "" },
};

class BackupFaults : public BackupWindow, public ::testing::WithParamInterface<FamilyRow>
{
protected:
    DexlinDialog& connect() { return BackupWindow::connect (GetParam()); }
    std::vector<Frame> deviceAnswer() { return BackupWindow::deviceAnswer (GetParam()); }
    void startBackup() { beginBackup (GetParam().choose); }

    // "*" in the end text stands for any text (the stamp in a file name).
    void backUpAndSee (const juce::String& endText, int timeoutMs = 90000)
    {
        ModalDriver driver;
        driver.alertMatching ("Dexlin", endText, AlertIcon::info);
        startBackup();
        EXPECT_TRUE (driver.runUntilDone (timeoutMs));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_TRUE (pumpUntil ([&] { return ! dialog().isBusy(); }, 3000));
    }

    /** The one file of the folder, which must match the pattern. */
    static fixture::Bytes onlyFile (const juce::File& folder, const juce::String& pattern)
    {
        const auto all = folder.findChildFiles (juce::File::findFiles, true, "*");
        juce::StringArray names;
        for (auto& f : all)
            names.add (f.getRelativePathFrom (folder));
        EXPECT_EQ (all.size(), 1) << names.joinIntoString (", ") << " in " << folder.getFullPathName();
        const auto files = folder.findChildFiles (juce::File::findFiles, false, pattern);
        if (files.size() != 1)
        {
            ADD_FAILURE() << "no file " << pattern << " in " << folder.getFullPathName() << ", only " << names.joinIntoString (", ");
            return {};
        }
        juce::MemoryBlock data;
        EXPECT_TRUE (files[0].loadFileAsData (data));
        return fixture::bytesOf (data);
    }
};

fixture::Bytes bytesOfFrames (const std::vector<Frame>& frames, size_t count)
{
    fixture::Bytes out;
    for (size_t i = 0; i < count && i < frames.size(); ++i)
        out.insert (out.end(), frames[i].begin(), frames[i].end());
    return out;
}
/** How many of the first `count` frames make whole items (a preset with its closing
    message, a whole dump), as the program keeps them. */
size_t wholeItemFrames (const std::vector<Frame>& frames, size_t count)
{
    std::vector<juce::MidiMessage> messages;
    for (size_t i = 0; i < count && i < frames.size(); ++i)
        messages.emplace_back (frames[i].data(), (int) frames[i].size());
    return MidiProcessing::wholeItemsOf (messages).size();
}
} // namespace

TEST_P (BackupFaults, ARetryAfterASilentAttemptWritesTheSameFileAndACancelKeepsTheWholeItemsSoFar)
{
    const auto& row = GetParam();
    auto& d = connect();
    const auto answer = deviceAnswer();
    ASSERT_GT (answer.size(), 10u);
    const auto whole = bytesOfFrames (answer, answer.size());

    // A backup without a fault: the step's file is the device's answer.
    useReceiveFolder ("plain");
    backUpAndSee ("Backup complete.");
    const auto plain = onlyFile (folder.getChildFile ("plain"), row.fileName);
    EXPECT_EQ (plain.size(), whole.size());
    EXPECT_TRUE (plain == whole);

    // The device does not answer the first attempt; the same request is sent again, expecting
    // the same answer, and the file is the same byte for byte.
    const auto function = row.request[5];
    auto silent = std::make_shared<int> (1);
    setup->core.setRule ([function, silent] (size_t, const Frame& f) {
        sim::DeviceCore::Action a;
        a.silent = f.size() > 5 && f[5] == function && (*silent)-- > 0;
        return a;
    });
    setup->core.clearReceived();
    useReceiveFolder ("retried");
    backUpAndSee ("Backup complete.");
    EXPECT_EQ (receivedOf (function), 2u);
    const auto retried = onlyFile (folder.getChildFile ("retried"), row.fileName);
    EXPECT_EQ (retried.size(), whole.size());
    EXPECT_TRUE (retried == plain);
    setup->core.setRule ({});

    // A cancel once about 40% of the answer is in: the whole items received so far are kept,
    // in a partial file named after the step whose messages it holds, which the program can
    // send back; an answer that is one item (a system dump) leaves no partial file. The
    // answer stops there until the device is gone, whatever a loaded machine does meanwhile,
    // and the line's clock stands still until the click, so that the request cannot time
    // out first: the cancel finds exactly those messages in.
    const auto partialFolder = useReceiveFolder ("cancelled");
    const auto partialName = juce::String (row.fileName).replace (".syx", "-partial.syx");
    setup->core.setReplyGapUs (row.replyGapUs);
    const auto beforeCancel = (size_t) std::ceil (0.4 * (double) answer.size());
    const auto atLeast = wholeItemFrames (answer, beforeCancel);
    setup->core.setRule ([pauseAfter = (int) beforeCancel - 1] (size_t, const Frame&) {
        sim::DeviceCore::Action a;
        a.pauseAfterFrame = pauseAfter;
        a.pauseMs = hangLimitMs;
        return a;
    });
    lineClock->hold();
    {
        ModalDriver driver;
        // The box names what the partial file lacks: the step's items from the first that
        // did not come whole.
        driver.alertMatching ("Dexlin", atLeast > 0 ? "Backup has been cancelled.\nPartial backup file written to disk:\n" + partialName
                                                          + "\nNot backed up:\n" + row.description + " (incomplete): * to " + row.lastPlace
                                                    : juce::String ("Backup has been cancelled.*"),
                              AlertIcon::info);
        startBackup();
        ASSERT_TRUE (pumpUntil ([&] { return d.getBackupReplyCount() >= beforeCancel; }, 60000));
        click ("btnCancel");
        lineClock->release();
        EXPECT_TRUE (driver.runUntilDone (20000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    EXPECT_FALSE (d.isBusy());
    setup->core.setReplyGapUs (0);
    if (atLeast == 0)
    {
        EXPECT_TRUE (partialFolder.findChildFiles (juce::File::findFiles, true, "*").isEmpty());
        return;
    }
    const auto partial = onlyFile (partialFolder, partialName);
    const auto frames = fixture::framesIn (partial);
    EXPECT_EQ (frames.size(), atLeast) << "the whole items before the cancel";
    EXPECT_TRUE (partial == bytesOfFrames (answer, frames.size())) << "whole items, as the device sent them";
}

INSTANTIATE_TEST_SUITE_P (Families, BackupFaults, ::testing::ValuesIn (rows),
                          [] (const ::testing::TestParamInfo<FamilyRow>& info) { return std::string (info.param.family); });

// An answer one message short on every attempt is never a whole step: the request is sent
// four times and the backup ends with the time-out text, the whole items that came kept
// apart (the last, without its closing message, is no item); every family's box has the
// same form.
class ShortAnswer : public BackupFaults
{
};

TEST_P (ShortAnswer, IsRetriedAndEndsWithTheTimeOutTextNotAsComplete)
{
    const auto& row = GetParam();
    connect();
    const auto answer = deviceAnswer();
    const auto function = row.request[5];
    setup->core.setResponder (function, [answer] (sim::DeviceCore&, const Frame&) {
        return std::vector<Frame> (answer.begin(), answer.end() - 1);
    });
    // The whole items are those before the last one's header: every item of an answer
    // starts with a header of the first message's function.
    auto lastHeader = answer.size() - 1;
    while (lastHeader > 0 && answer[lastHeader][5] != answer[0][5])
        --lastHeader;
    const auto received = useReceiveFolder();
    const auto partialName = juce::String (row.fileName).replace (".syx", "-partial.syx");
    if (lastHeader == 0)
    {
        // One item only, and it is cut: nothing whole came, so nothing is written.
        backUpAndSee (juce::String ("Message timeout: ") + row.description + "\nNo file was written.\nNot backed up:\n" + row.description);
        EXPECT_EQ (receivedOf (function), 4u);
        EXPECT_TRUE (received.findChildFiles (juce::File::findFiles, true, "*").isEmpty());
        return;
    }
    backUpAndSee (juce::String ("Message timeout: ") + row.description + "\nPartial backup file written to disk:\n" + partialName
                  + "\nNot backed up:\n" + row.description + " (incomplete): " + row.lastPlace);
    EXPECT_EQ (receivedOf (function), 4u);
    const auto partial = onlyFile (received, partialName);
    EXPECT_TRUE (partial == bytesOfFrames (answer, lastHeader));
}

INSTANTIATE_TEST_SUITE_P (Families, ShortAnswer, ::testing::ValuesIn (rows),
                          [] (const ::testing::TestParamInfo<FamilyRow>& info) { return std::string (info.param.family); });
} // namespace dexlin::test
