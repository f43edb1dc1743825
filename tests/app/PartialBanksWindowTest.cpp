// A KT4 or PL6 bank backup cancelled halfway leaves a partial file of whole presets; the
// program loads it on the send tab as a bank, sends it into another bank (the warning
// counting the presets it overwrites), and a backup of that bank then holds the partial's
// presets, each in its own place, and the bank's other presets as they were. A cut backup
// of all KT4 banks says how many presets it overwrites.
#include "BackupSteps.h"

#include <comm/protocol/SysExParsers.h>
#include <widgets/TVXProgressBar.h>

namespace dexlin::test
{
namespace
{
using fixture::Bytes;

/** A file's presets, each its frames from its header on. */
std::vector<std::vector<Bytes>> presetsIn (const Bytes& file)
{
    std::vector<std::vector<Bytes>> presets;
    for (auto& f : fixture::framesIn (file))
    {
        if (f.size() > 5 && f[5] == 0x77)
            presets.emplace_back();
        if (! presets.empty())
            presets.back().push_back (f);
    }
    return presets;
}

/** The bank and preset fields of a preset's header. */
std::pair<int, int> placeOf (const std::vector<Bytes>& preset)
{
    PresetHeader h;
    if (preset.empty() || ! parsePresetHeader (juce::MidiMessage (preset[0].data(), (int) preset[0].size()), h))
        return { -1, -1 };
    return { h.bank, h.preset };
}

Bytes bytesOfFile (const juce::File& file)
{
    juce::MemoryBlock data;
    EXPECT_TRUE (file.loadFileAsData (data));
    return fixture::bytesOf (data);
}

struct PartialRow
{
    const char* name;
    const BackupStep& (*source)(); // the bank cancelled halfway
    int messagesPerPreset;
    const char* model;
    int targetEntry;               // the bank dialog's entry the partial goes to, from 1
    const char* targetText;        // that bank as the backup panel's editor takes it
    const char* targetFile;        // the pattern of the target bank's backup file
    // The header fields of preset `index` (0-7) of bank entry `entry` (from 1).
    std::pair<int, int> (*headerOf) (int entry, int index);
    // Fills the target bank with presets of its own.
    void (*fillTarget) (sim::SimulatedSetup&);
    // Chooses the target bank in the family's backup panel.
    void (*chooseTarget) (dxBackupPanel&, const char* bank);
};

const PartialRow partialRows[] = {
    { "KT4", kt4Bank3, 66, "KT4", 6, "6", "KT4-*-preset-bank-6.syx",
      [] (int entry, int index) { return std::pair<int, int> { entry - 1, index }; },
      [] (sim::SimulatedSetup& s) {
          for (int n = 40; n < 48; ++n)
              putKT4Preset (s, n, (uint32_t) n + 100);
      },
      [] (dxBackupPanel& p, const char* bank) {
          auto& panel = dynamic_cast<KT4BackupDialog&> (p);
          panel.buttonClicked (panel.getToggle ("backupPresetBankToggle"));
          panel.getSpin ("backupPresetBankSpinControl")->getEditor().setText (bank, false);
      } },
    { "PL6", pl6BankC, 34, "PL6", 6, "F", "PL6-*-bank-F.syx",
      [] (int entry, int index) { return std::pair<int, int> { 0, (entry - 1) * 8 + index }; },
      [] (sim::SimulatedSetup& s) {
          for (int n = 40; n < 48; ++n)
              s.store().putPreset (0, n, joined (fixture::presetMessages (0x05, fixture::pattern (32 * 64 * 2, (uint32_t) n + 100), 0, n, 64)));
      },
      [] (dxBackupPanel& p, const char* bank) {
          auto& panel = dynamic_cast<PL6BackupDialog&> (p);
          panel.buttonClicked (panel.getToggle ("backupPresetBankToggle"));
          panel.getSpin ("backupPresetBankSpinControl")->getEditor().setText (bank, false);
      } },
};

void PrintTo (const PartialRow& row, std::ostream* os) { *os << row.name; }

class PartialBanks : public BackupWindow
{
protected:
    double progress() { return widget<TVXProgressBar> ("progressBar")->progress; }

    /** Begin, the step chosen, OK: the backup runs to "Backup complete."; its one file. */
    juce::File backUp (const std::function<void (dxBackupPanel&)>& choose, const char* folderName, const char* pattern)
    {
        dialog().showTab (DexlinDialog::Tab::receive);
        const auto received = useReceiveFolder (folderName);
        EXPECT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }, 20000));
        ModalDriver driver;
        driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
        beginBackup (choose);
        EXPECT_TRUE (driver.runUntilDone (60000)) << textsOf (driver.getAlerts());
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        const auto files = received.findChildFiles (juce::File::findFiles, false, pattern);
        EXPECT_EQ (files.size(), 1) << pattern;
        return files.isEmpty() ? juce::File() : files[0];
    }
};

class PartialBankSentBack : public PartialBanks, public ::testing::WithParamInterface<PartialRow>
{
};

TEST_P (PartialBankSentBack, IntoAnotherBankEachPresetToItsOwnPlace)
{
    const auto& row = GetParam();
    const auto& step = row.source();
    auto& d = connect (step);
    row.fillTarget (*setup);
    const auto targetBefore = presetsIn (fixture::bytesOf (blockOf (setup->core.receive (
        sim::makeFrame (step.request[4], 0x1C, { (std::uint8_t) (row.targetEntry - 1) })).frames)));
    setup->core.clearReceived();
    ASSERT_EQ (targetBefore.size(), 8u);

    // The bank's answer stops in the middle of its fifth preset, as a user's Cancel finds it
    // halfway: the unit gives the rest only if the test has it (it never does), and the
    // line's clock stands still until the click, so that neither the answer's end nor the
    // request's time-out can come before the Cancel, however slowly a loaded machine clicks.
    const int pauseAfter = 4 * row.messagesPerPreset + row.messagesPerPreset / 2;
    const auto cancelled = useReceiveFolder ("cancelled");
    {
        HeldAnswer held (*setup, *lineClock, 0x1C);
        ModalDriver driver;
        driver.alertMatching ("Dexlin", "Backup has been cancelled.\nPartial backup file written to disk*", AlertIcon::info);
        beginBackup (step.choose);
        ASSERT_TRUE (pumpUntil ([&] { return held.heard(); }, 30000));
        held.answer ((size_t) pauseAfter);
        ASSERT_TRUE (pumpUntil ([&] { return progress() * 8 * row.messagesPerPreset >= pauseAfter - 0.5; }, 30000));
        click ("btnCancel");
        lineClock->release();
        EXPECT_TRUE (driver.runUntilDone (20000)) << textsOf (driver.getAlerts());
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    const auto partials = cancelled.findChildFiles (juce::File::findFiles, false, "*-partial.syx");
    ASSERT_EQ (partials.size(), 1);
    const auto partial = presetsIn (bytesOfFile (partials[0]));
    ASSERT_EQ (partial.size(), 4u) << "the whole presets that came before the cancel";

    // Sent into the target bank from the send tab.
    ASSERT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }, 30000));
    d.showTab (DexlinDialog::Tab::send);
    {
        ModalDriver refusals; // a box on loading is recorded and closed
        d.filesDropped ({ partials[0].getFullPathName() }, 5, 5);
        EXPECT_TRUE (refusals.getAlerts().empty()) << textsOf (refusals.getAlerts());
    }
    ASSERT_EQ (d.getLoadedKind(), FileKind::PresetBank);
    ASSERT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }, 10000));
    juce::String warning;
    {
        ModalDriver driver;
        driver
            .then ([&] (juce::Component& modal) {
                if (auto* info = dynamic_cast<juce::Label*> (ModalDriver::findChild (modal, "labelInfo")))
                    warning = info->getText();
                if (auto* device = dialog().getSelectedDevice())
                    device->chooseBankEntry (row.targetEntry);
                writeSnapshot (modal, pictureFile ((juce::String ("partial-bank-confirmation-") + row.name + ".png").toRawUTF8()));
                if (auto* send = ModalDriver::findChild (modal, "btnSend"))
                    clickComponent (*send);
                else
                    modal.exitModalState (0);
            })
            .alert ("Dexlin", juce::String ("Transfer complete!\n4 presets have been sent to the ") + row.model + ".", AlertIcon::info);
        click ("btnBegin");
        EXPECT_TRUE (driver.runUntilDone (60000)) << textsOf (driver.getAlerts());
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    EXPECT_EQ (warning, juce::String ("Warning!\n\nIf you continue, you will permanently overwrite 4 presets in your ") + row.model + ".");

    // The target bank backed up: the partial's presets in their own places, data for data;
    // the other places as they were.
    const auto after = presetsIn (bytesOfFile (backUp ([&] (dxBackupPanel& p) { row.chooseTarget (p, row.targetText); }, "after",
                                                       row.targetFile)));
    ASSERT_EQ (after.size(), 8u);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (placeOf (after[(size_t) i]), row.headerOf (row.targetEntry, i));
        const auto& expected = i < 4 ? partial[(size_t) i] : targetBefore[(size_t) i];
        ASSERT_EQ (after[(size_t) i].size(), expected.size());
        EXPECT_TRUE (std::equal (after[(size_t) i].begin() + 1, after[(size_t) i].end(), expected.begin() + 1))
            << (i < 4 ? "the partial's preset" : "the bank's own preset");
    }
    // The partial held the cancelled bank's first presets, each unlike every other.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (placeOf (partial[(size_t) i]), row.headerOf (3, i));
        EXPECT_NE (partial[(size_t) i][1], targetBefore[(size_t) i][1]);
        if (i > 0)
        {
            EXPECT_NE (partial[(size_t) i][1], partial[(size_t) i - 1][1]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Families, PartialBankSentBack, ::testing::ValuesIn (partialRows),
                          [] (const ::testing::TestParamInfo<PartialRow>& info) { return std::string (info.param.name); });

//==============================================================================
// A backup of all 64 KT4 banks cut after 198 presets loads as all banks, and its warning
// says it overwrites those 198 presets, not the unit's 512.
TEST_F (PartialBanks, ACutKT4AllBanksFileSaysHowManyPresetsItOverwrites)
{
    auto& d = connectForSending ("kt4", "KT4");
    Bytes cut;
    for (int n = 0; n < 198; ++n)
        fixture::append (cut, fixture::presetMessages (0x08, fixture::pattern (128, (uint32_t) n + 1), n / 8, n % 8, 64));
    ASSERT_TRUE (dropFile (writeTestFile ("KT4-261212-170409-All-Preset-Banks-partial.syx", cut)));
    ASSERT_EQ (d.getLoadedKind(), FileKind::AllPresetBanks);

    juce::String warning, title;
    ModalDriver driver;
    driver.then ([&] (juce::Component& modal) {
        if (auto* info = dynamic_cast<juce::Label*> (ModalDriver::findChild (modal, "labelInfo")))
            warning = info->getText();
        if (auto* type = dynamic_cast<juce::Label*> (ModalDriver::findChild (modal, "labelFileType")))
            title = type->getText();
        writeSnapshot (modal, pictureFile ("cut-kt4-all-banks-confirmation.png"));
        modal.exitModalState (0);
    });
    click ("btnBegin");
    EXPECT_TRUE (driver.runUntilDone (20000)) << textsOf (driver.getAlerts());
    EXPECT_EQ (warning, "Warning!\n\nIf you continue, you will permanently overwrite 198 presets in your KT4.");
    EXPECT_EQ (title, "KT4 'All Preset Banks' file");
    // Cancelled there: nothing of it went out.
    EXPECT_TRUE (pumpUntil ([&] { return ! d.isBusy() && widget ("btnBegin")->isEnabled(); }, 20000));
    EXPECT_EQ (receivedOf (0x77), 0u);
}
} // namespace
} // namespace dexlin::test
