// Backups of one request per step through the real window against the simulated device,
// one row per family: the three families whose answers the older reply matching counts by
// what the request expects (Halvex II, KT4, PL6) and one whose answer announces its own
// length (Halvex III). A device silent for the first attempt gives, after the retry, the
// same file as a backup without the silence; a cancel in the middle of the answer keeps
// the whole messages that came in a partial file named for what it holds.
#include "SimulatedWindowFixture.h"
#include "devices/support/SyxFixtures.h"

#include <devices/HalvexIIDevice.h>
#include <devices/HalvexIIIDevice.h>
#include <panels/HalvexIIBackupDialog.h>
#include <panels/HalvexIIIBackupDialog.h>
#include <panels/KT4BackupDialog.h>
#include <panels/PL6BackupDialog.h>
#include <widgets/TVXProgressBar.h>

#include <simulator/KT4Profile.h>

namespace dexlin::test
{
namespace
{
struct FamilyRow
{
    const char* family;   // the simulator's name
    const char* menuItem; // the device menu's item
    Frame request;        // the step's one request, as the device receives it
    const char* fileName; // the step's file: the pattern of its name, with the stamp as "*"
    // Puts the device's own contents in the simulated unit.
    std::function<void (sim::SimulatedSetup&)> fill;
    // Chooses the step in the family's backup panel.
    std::function<void (dxBackupPanel&)> choose;
    int replyGapUs; // the pause after every answer message for the cancel: about 10 s in all
};

std::ostream& operator<< (std::ostream& o, const FamilyRow& row) { return o << row.family; }

Frame joined (const fixture::Bytes& b) { return Frame (b.begin(), b.end()); }

const FamilyRow rows[] = {
    { "pl6", "PL6", sim::makeFrame (0x05, 0x1C, { 2 }), "PL6-*-bank-C.syx",
      [] (sim::SimulatedSetup& s) {
          for (int k = 0; k < 8; ++k)
              s.store().putPreset (0, 16 + k, joined (fixture::presetMessages (0x05, fixture::pattern (32 * 64 * 2, (uint32_t) k + 3), 0, 16 + k, 64)));
      },
      [] (dxBackupPanel& p) {
          auto& panel = dynamic_cast<PL6BackupDialog&> (p);
          panel.buttonClicked (panel.getToggle ("backupPresetBankToggle"));
          panel.getSpin ("backupPresetBankSpinControl")->getEditor().setText ("C", false);
      },
      37000 },
    { "kt4", "KT4", sim::makeFrame (0x08, 0x1C, { 2 }), "KT4-*-preset-bank-3.syx",
      [] (sim::SimulatedSetup& s) {
          for (int n = 16; n < 24; ++n)
          {
              const auto place = sim::KT4Profile::placeOf (n);
              s.store().putPreset (place.first, place.second,
                                   joined (fixture::presetMessages (0x08, fixture::pattern (64 * 64 * 2, (uint32_t) n + 5), n / 8, n % 8, 64)));
          }
      },
      [] (dxBackupPanel& p) {
          auto& panel = dynamic_cast<KT4BackupDialog&> (p);
          panel.buttonClicked (panel.getToggle ("backupPresetBankToggle"));
          panel.getSpin ("backupPresetBankSpinControl")->getEditor().setText ("3", false);
      },
      19000 },
    { "halvex2xl", "Halvex II XL", sim::makeFrame (0x06, 0x1C, { 1 }), "IIXL-*-bank-B.syx",
      [] (sim::SimulatedSetup& s) {
          for (int slot : { 0, 64, 127 })
              s.store().putPreset (1, slot, joined (fixture::presetMessages (0x06, fixture::pattern (8192, (uint32_t) slot + 40), 1, slot)));
      },
      [] (dxBackupPanel& p) {
          auto& panel = dynamic_cast<HalvexIIXLBackupDialog&> (p);
          clickComponent (*panel.getGroupButton (1)); // Deselect All
          pumpFor (100);
          clickComponent (*panel.getBankToggle (1));
      },
      1200 },
    { "halvex3", "Halvex III", sim::makeFrame (0x10, 0x43, {}), "IIIMk2-*-system+gb+fc.syx",
      [] (sim::SimulatedSetup& s) {
          // A system dump of 40 data messages, taken in as a restore would bring it.
          std::vector<fixture::Bytes> dump { fixture::frame (0x10, 0x51, fixture::septets (40 * 1024, 3)) };
          for (int i = 0; i < 40; ++i)
              dump.push_back (fixture::frame (0x10, 0x52, fixture::pattern (300, (uint32_t) i + 1, 128)));
          dump.push_back (fixture::frame (0x10, 0x53, { 5, 0, 0 }));
          for (auto& f : dump)
              s.store().answer (s.core, joined (f));
      },
      [] (dxBackupPanel& p) {
          auto& panel = dynamic_cast<HalvexIIIBackupDialog&> (p);
          clickComponent (*panel.getGroupButton (1)); // Deselect All
          pumpFor (100);
          clickComponent (*panel.getToggle ("SystemToggle"));
      },
      250000 },
};

class BackupFaults : public SimulatedWindow, public ::testing::WithParamInterface<FamilyRow>
{
protected:
    // The backup panels come from the skin the program ships.
    void loadSkinInto (SkinManager& s) override { ASSERT_TRUE (loadShippedSkin (s)); }

    DexlinDialog& connect()
    {
        const auto& row = GetParam();
        auto& d = open (row.family);
        row.fill (*setup);
        d.showTab (DexlinDialog::Tab::receive);
        EXPECT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
        choose ("btnDevice", row.menuItem);
        EXPECT_TRUE (pumpUntil ([&] { return d.isConnected() && widget ("btnBegin")->isEnabled(); }, 10000));
        return d;
    }

    /** The whole answer to the step's request, message by message, as the device gives it. */
    std::vector<Frame> deviceAnswer()
    {
        auto frames = setup->core.receive (GetParam().request).frames;
        setup->core.clearReceived();
        return frames;
    }

    /** Begin, the step chosen in the family's panel, OK; the driver answers the end box. */
    void startBackup()
    {
        click ("btnBegin");
        auto* panel = dialog().getShownBackupPanel();
        ASSERT_NE (panel, nullptr);
        GetParam().choose (*panel);
        pumpFor (100);
        ASSERT_NE (panel->getOkayButton(), nullptr);
        ASSERT_TRUE (clickComponent (*panel->getOkayButton()));
    }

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
} // namespace

TEST_P (BackupFaults, ARetryAfterASilentAttemptWritesTheSameFileAndACancelKeepsTheWholeMessagesSoFar)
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

    // A cancel once about 40% of the answer is in: the whole messages received so far are
    // kept, in a partial file named after the step whose messages it holds.
    auto* progress = widget<TVXProgressBar> ("progressBar");
    ASSERT_NE (progress, nullptr);
    const auto partialFolder = useReceiveFolder ("cancelled");
    const auto partialName = juce::String (row.fileName).replace (".syx", "-partial.syx");
    setup->core.setReplyGapUs (row.replyGapUs);
    {
        ModalDriver driver;
        driver.alertMatching ("Dexlin", "Backup has been cancelled.\nPartial backup file written to disk:\n" + partialName,
                              AlertIcon::info);
        startBackup();
        ASSERT_TRUE (pumpUntil ([&] { return progress->progress >= 0.4; }, 60000));
        click ("btnCancel");
        EXPECT_TRUE (driver.runUntilDone (20000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    EXPECT_FALSE (d.isBusy());
    const auto partial = onlyFile (partialFolder, partialName);
    const auto frames = fixture::framesIn (partial);
    EXPECT_GE ((double) frames.size(), 0.4 * (double) answer.size());
    EXPECT_LT (frames.size(), answer.size());
    EXPECT_TRUE (partial == bytesOfFrames (answer, frames.size())) << "whole messages, as the device sent them";
    setup->core.setReplyGapUs (0);
}

INSTANTIATE_TEST_SUITE_P (Families, BackupFaults, ::testing::ValuesIn (rows),
                          [] (const ::testing::TestParamInfo<FamilyRow>& info) { return std::string (info.param.family); });

// An answer one message short on every attempt is never a whole step: the request is sent
// four times and the backup ends with the time-out text, the messages that came kept apart.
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
    const auto received = useReceiveFolder();
    backUpAndSee ("Message timeout: Preset Bank C\nPartial backup file written to disk:\nPL6-*-bank-C-partial.syx");
    EXPECT_EQ (receivedOf (function), 4u);
    const auto partial = onlyFile (received, juce::String (row.fileName).replace (".syx", "-partial.syx"));
    EXPECT_TRUE (partial == bytesOfFrames (answer, answer.size() - 1));
}

INSTANTIATE_TEST_SUITE_P (Families, ShortAnswer, ::testing::Values (rows[0]),
                          [] (const ::testing::TestParamInfo<FamilyRow>& info) { return std::string (info.param.family); });
} // namespace dexlin::test
