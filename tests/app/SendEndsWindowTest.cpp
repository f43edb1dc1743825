// Every send ends by saying what happened, and the device takes in only what the user
// meant, through the real window against the simulated devices: cab banks whose empty
// slots (as the device's own backups hold them) come back byte for byte, a single empty
// cab and a file the utility device cannot send are told, a Halvex II bank with a preset
// that cannot be converted is refused whole, a refusal and a silence of the device in the
// middle of a send end with the family's advice, and nothing can be begun or chosen while
// the device programs its firmware.
#include "SimulatedWindowFixture.h"
#include "devices/support/SyxFixtures.h"

#include <comm/syx/CabIrFiles.h>

#include <algorithm>

namespace dexlin::test
{
namespace
{
using fixture::Bytes;

Bytes joinedFrames (const std::vector<Frame>& frames)
{
    Bytes out;
    for (const auto& f : frames)
        out.insert (out.end(), f.begin(), f.end());
    return out;
}

/** A cab IR of 300 words from `seed`, built by the program's own writer. */
Bytes standardCab (uint8_t model, int number, uint32_t seed)
{
    FirmwareVersionReply target;
    target.modelId = model;
    juce::MemoryBlock built;
    EXPECT_TRUE (buildCabMessages (fixture::cabWords (seed), 2, (uint16_t) number, target, nullptr, built));
    return fixture::bytesOf (built);
}

Bytes hiResCab (uint8_t bank, uint16_t slot, uint32_t seed)
{
    juce::MemoryBlock built;
    EXPECT_TRUE (buildHiResCabMessages (fixture::cabWords (seed), 0x10, bank, slot, built));
    return fixture::bytesOf (built);
}

struct CabBankCase
{
    const char* family;
    const char* menuItem;
    int bankEntry; // the entry of the bank dialog's menu
    // The backup's requests, as the device receives them.
    std::function<std::vector<Frame>()> requests;
    // Two IRs put into the bank's places (the rest stay empty); `seed` makes them differ.
    std::function<std::vector<Bytes> (uint32_t seed)> filled;
    int irs;
    int filledCount;
};

std::ostream& operator<< (std::ostream& o, const CabBankCase& c) { return o << c.family << " " << c.bankEntry; }

const CabBankCase cabBankCases[] = {
    { "halvex3", "Halvex III", 2,
      [] {
          std::vector<Frame> r;
          for (int n = 3072; n < 4096; ++n)
              r.push_back (sim::makeFrame (0x10, 0x19, { (uint8_t) (n & 0x7F), (uint8_t) (n >> 7) }));
          return r;
      },
      [] (uint32_t seed) { return std::vector<Bytes> { hiResCab (3, 0, seed), hiResCab (3, 5, seed + 1) }; }, 1024, 2 },
    { "halvex3", "Halvex III", 1,
      [] {
          std::vector<Frame> r;
          for (int s = 0; s < 64; ++s)
              r.push_back (sim::makeFrame (0x10, 0x1A, { 6, (uint8_t) s, 0 }));
          return r;
      },
      [] (uint32_t seed) { return std::vector<Bytes> { hiResCab (6, 1, seed), hiResCab (6, 7, seed + 1) }; }, 64, 2 },
    { "kt4", "KT4", 2, [] { return std::vector<Frame> { sim::makeFrame (0x08, 0x44, { 1 }) }; },
      [] (uint32_t seed) {
          return std::vector<Bytes> { standardCab (0x08, 128 + 3, seed), standardCab (0x08, 128 + 90, seed + 1) };
      },
      128, 2 },
};

class SendEnds : public SimulatedWindow
{
protected:
    void loadSkinInto (SkinManager& s) override { ASSERT_TRUE (loadShippedSkin (s)); }

    DexlinDialog& connect (const char* family, const char* menuItem) { return connectForSending (family, menuItem); }

    juce::File write (const juce::String& name, const Bytes& bytes) { return writeTestFile (name, bytes); }

    /** Puts the frames into the simulated unit as a send would bring them. */
    void putIntoUnit (const Bytes& bytes)
    {
        for (const auto& f : fixture::framesIn (bytes))
            setup->store().answer (setup->core, Frame (f.begin(), f.end()));
    }

    /** The device's whole answer to the requests, as a backup writes it to its file. */
    Bytes backupOf (const std::vector<Frame>& requests)
    {
        std::vector<Frame> frames;
        for (const auto& r : requests)
            for (auto& f : setup->core.receive (r).frames)
                frames.push_back (std::move (f));
        setup->core.clearReceived();
        return joinedFrames (frames);
    }

    /** Drops the file and, when it is loaded, begins its send, choosing `bankEntry` and Send
        in a confirmation dialog if one opens; every box of the load and the send, until the
        send has ended. */
    std::vector<AlertBox> dropAndBegin (const juce::File& file, int bankEntry = 1)
    {
        auto& d = dialog();
        ModalDriver driver;
        driver.then ([this, bankEntry] (juce::Component& modal) {
            auto* send = ModalDriver::findChild (modal, "btnSend");
            if (send == nullptr) // a box, not a confirmation dialog: recorded and closed
            {
                modal.exitModalState (0);
                return;
            }
            if (auto* device = dialog().getSelectedDevice())
                device->chooseBankEntry (bankEntry);
            clickComponent (*send);
        });
        d.filesDropped ({ file.getFullPathName() }, 5, 5);
        pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 3000);
        if (! d.getLoadedData().isEmpty() && pumpUntil ([this] { return widget ("btnBegin")->isEnabled(); }, 3000))
        {
            const auto before = driver.getAlerts().size();
            click ("btnBegin");
            pumpUntil ([&] { return ! d.isBusy() && driver.getAlerts().size() > before; }, 20000);
            pumpFor (300);
        }
        pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 3000);
        return driver.getAlerts();
    }

    static juce::String textsOf (const std::vector<AlertBox>& boxes)
    {
        juce::StringArray texts;
        for (const auto& b : boxes)
            texts.add (b.text);
        return texts.joinIntoString ("\n---\n");
    }
};

class CabBanksWithEmptySlots : public SendEnds, public ::testing::WithParamInterface<CabBankCase>
{
};
} // namespace

TEST_P (CabBanksWithEmptySlots, ComeBackAsTheyWereWithOneBoxThatNamesTheEmptySlotsLeftInPlace)
{
    const auto& c = GetParam();
    auto& d = connect (c.family, c.menuItem);
    (void) d;
    for (const auto& cab : c.filled (100))
        putIntoUnit (cab);
    const auto requests = c.requests();
    const auto backup = backupOf (requests);

    // A place of the bank changes after the backup: the restore must bring it back.
    putIntoUnit (c.filled (500)[0]);
    ASSERT_NE (backupOf (requests), backup);

    const auto boxes = dropAndBegin (write ("cab-bank-backup.syx", backup), c.bankEntry);
    ASSERT_EQ (boxes.size(), 1u) << textsOf (boxes);
    EXPECT_TRUE (boxes[0].text.startsWith ("Transfer complete!\nThe cab bank has been sent to the " + juce::String (c.menuItem) + "."))
        << boxes[0].text;
    EXPECT_TRUE (boxes[0].text.contains (juce::String (c.irs - c.filledCount) + " of the " + juce::String (c.irs) + " cab IRs"))
        << boxes[0].text;
    EXPECT_EQ (receivedOf (juce::String (c.family) == "kt4" ? 0x7A : 0x5A), (size_t) c.filledCount);
    EXPECT_TRUE (backupOf (requests) == backup) << "the bank backed up again differs from its backup";
}

INSTANTIATE_TEST_SUITE_P (Banks, CabBanksWithEmptySlots, ::testing::ValuesIn (cabBankCases),
                          [] (const ::testing::TestParamInfo<CabBankCase>& info) {
                              return std::string (info.param.family) + "_" + std::to_string (info.param.irs);
                          });

namespace
{
struct EmptyCabCase
{
    const char* family;
    const char* menuItem;
    Frame request; // the backup request of one empty user cab place
};

std::ostream& operator<< (std::ostream& o, const EmptyCabCase& c) { return o << c.family; }

const EmptyCabCase emptyCabCases[] = {
    { "halvex2", "Halvex II Original/MK II", sim::makeFrame (0x03, 0x19, { 5 }) },
    { "halvex3", "Halvex III", sim::makeFrame (0x10, 0x19, { 0, 16 }) },
    { "kt4", "KT4", sim::makeFrame (0x08, 0x19, { 0, 5 }) },
    { "rv2", "RV2", sim::makeFrame (0x11, 0x19, { 0, 16 }) },
};

class AnEmptyCab : public SendEnds, public ::testing::WithParamInterface<EmptyCabCase>
{
};
} // namespace

TEST_P (AnEmptyCab, FromTheDevicesOwnBackupPreparesNothingAndTheFamilySaysSo)
{
    const auto& c = GetParam();
    connect (c.family, c.menuItem);
    const auto blank = backupOf ({ c.request });
    ASSERT_FALSE (blank.empty());
    const auto boxes = dropAndBegin (write ("User Cab 6.syx", blank));
    ASSERT_EQ (boxes.size(), 1u) << textsOf (boxes);
    EXPECT_TRUE (boxes[0].text.startsWith ("Nothing was sent")) << boxes[0].text;
    EXPECT_TRUE (boxes[0].text.contains ("empty")) << boxes[0].text;
    EXPECT_EQ (receivedOf (0x7A) + receivedOf (0x5A), 0u);
    EXPECT_FALSE (dialog().isBusy());
    if (setup->kt4 != nullptr)
    {
        EXPECT_FALSE (setup->kt4->inTransferMode());
    }
}

INSTANTIATE_TEST_SUITE_P (Families, AnEmptyCab, ::testing::ValuesIn (emptyCabCases),
                          [] (const ::testing::TestParamInfo<EmptyCabCase>& info) { return std::string (info.param.family); });

TEST_F (SendEnds, AFileOfAnotherMakersSysExIsToldForTheUtilityDevice)
{
    auto& d = open ("utility");
    d.showTab (DexlinDialog::Tab::send);
    choose ("btnDevice", "Utility");
    ASSERT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
    choose ("btnOutput", setup->outputPortText);
    ASSERT_TRUE (pumpUntil ([this] { return widget ("btnBrowse")->isEnabled(); }, 8000));

    const Bytes foreign { 0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7, 0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7F, 0x01, 0xF7 };
    const auto boxes = dropAndBegin (write ("other-maker.syx", foreign));
    ASSERT_EQ (boxes.size(), 1u) << textsOf (boxes);
    EXPECT_TRUE (boxes[0].text.contains ("other-maker.syx")) << boxes[0].text;
    EXPECT_TRUE (boxes[0].text.contains ("F0 00 5E 2A")) << boxes[0].text;
    EXPECT_EQ (setup->core.getReceivedCount(), 0u);
}

TEST_F (SendEnds, AHalvexIIBankWithAPresetThatCannotBeConvertedIsRefusedWholeNamingThePreset)
{
    connect ("halvex2xlplus", "Halvex II XL+");
    const auto compact = [] (int k, size_t size) {
        auto preset = fixture::compactPreset ("Tone " + std::to_string (k), {}, fixture::pattern (2048, (uint32_t) k + 3));
        preset.resize (size);
        return fixture::presetMessages (0x03, preset, 0, k);
    };
    const auto bankWith = [&] (const std::function<Bytes (int)>& third) {
        Bytes bank;
        for (int k = 0; k < 5; ++k)
            fixture::append (bank, k == 2 ? third (k) : compact (k, 4096));
        return bank;
    };

    struct Row
    {
        const char* what;
        Bytes file;
    };
    const Row rows[] = {
        // Every message whole and true, but not the 4096 bytes of a compact preset.
        { "a preset of the wrong size", bankWith ([&] (int k) { return compact (k, 4000); }) },
        { "a wrong closing check value", bankWith ([&] (int k) {
              auto frames = fixture::framesIn (compact (k, 4096));
              auto& footer = frames.back();
              footer[6] ^= 0x01;
              footer[footer.size() - 2] = fixture::checksum (footer.data(), footer.size() - 2);
              Bytes out;
              for (auto& f : frames)
                  fixture::append (out, f);
              return out;
          }) },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        setup->core.clearReceived();
        const auto boxes = dropAndBegin (write ("original-bank.syx", r.file));
        ASSERT_EQ (boxes.size(), 1u) << textsOf (boxes);
        EXPECT_TRUE (boxes[0].text.containsIgnoreCase ("preset 3")) << boxes[0].text;
        EXPECT_TRUE (boxes[0].text.containsIgnoreCase ("nothing")) << boxes[0].text;
        EXPECT_EQ (receivedOf (0x77), 0u) << "presets went to the device";
        EXPECT_TRUE (setup->store().presets().empty());
    }
}

TEST_F (SendEnds, ASendTheDeviceRefusesOrStopsAnsweringEndsWithABoxAndTheFamilysAdvice)
{
    connect ("kt4", "KT4");
    const auto preset = [] (int k) { return fixture::presetMessages (0x08, fixture::pattern (64 * 64 * 2, (uint32_t) k + 1), 0, k, 64); };
    const juce::String advice = "Note that some of the presets have been overwritten.";

    // The transfer mode closed after the fourth preset: the device refuses the fifth.
    {
        Bytes bank;
        for (int k = 0; k < 8; ++k)
        {
            fixture::append (bank, preset (k));
            if (k == 3)
                fixture::append (bank, fixture::frame (0x08, 0x3E, { 1 }));
        }
        const auto boxes = dropAndBegin (write ("mode-off-bank.syx", bank), 1);
        ASSERT_EQ (boxes.size(), 1u) << textsOf (boxes);
        EXPECT_TRUE (boxes[0].text.contains ("refused")) << boxes[0].text;
        EXPECT_TRUE (boxes[0].text.endsWith (advice)) << boxes[0].text;
        EXPECT_EQ (setup->store().presets().size(), 4u);
        EXPECT_FALSE (setup->kt4->inTransferMode());
    }

    // The device stops answering after the first preset's header.
    setup->store().setFault (0x78, { sim::Fault::Kind::silence, 0, 1 });
    {
        Bytes bank;
        for (int k = 0; k < 8; ++k)
            fixture::append (bank, preset (k));
        const auto boxes = dropAndBegin (write ("bank.syx", bank), 1);
        ASSERT_EQ (boxes.size(), 1u) << textsOf (boxes);
        EXPECT_EQ (boxes[0].text, "No response received.\nPlease ensure the device is connected and powered on, then try again.\n" + advice);
    }
    setup->store().clearFaults();
}

TEST_F (SendEnds, NothingCanBeBegunOrChosenWhileTheDeviceProgramsItsFirmware)
{
    auto& d = connect ("kt4", "KT4");
    ASSERT_TRUE (dropFile (write ("firmware.syx", fixture::firmwareMessages (0x08))));
    ASSERT_EQ (d.getLoadedKind(), FileKind::Firmware);

    ModalDriver driver;
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return d.isPostTransferWait(); }, 20000));
    // A tick brings the controls into line.
    const char* const controls[] = { "btnBegin", "btnBrowse", "btnDevice", "btnInput", "btnOutput", "btnTabRecv" };
    const auto controlsEnabled = [&] (bool enabled) {
        return std::all_of (std::begin (controls), std::end (controls),
                            [&] (const char* name) { return widget (name)->isEnabled() == enabled; });
    };
    pumpUntil ([&] { return controlsEnabled (false); });
    // The wait ends on a tick once its time has passed by the wall clock: the tick is held back
    // until Begin has been tried, however slowly a loaded machine takes the picture and the click.
    d.stopTimer();
    ASSERT_TRUE (d.isPostTransferWait());
    for (const auto* name : { "btnBegin", "btnBrowse", "btnDevice", "btnInput", "btnOutput", "btnTabRecv" })
        EXPECT_FALSE (widget (name)->isEnabled()) << name << " is enabled during \"Please wait...\"";
    snapshot ("kt4-firmware-please-wait.png");
    const auto heard = setup->core.getReceivedCount();
    click ("btnBegin");
    pumpFor (300);
    EXPECT_EQ (setup->core.getReceivedCount(), heard) << "Begin sent again during the wait";
    d.startTimer (100); // the dialog's own tick

    ASSERT_TRUE (pumpUntil ([&] { return ! d.isPostTransferWait(); }, 20000));
    pumpUntil ([&] { return controlsEnabled (true); });
    pumpFor (300); // no second box after the notice
    for (const auto* name : { "btnBegin", "btnBrowse", "btnDevice", "btnInput", "btnOutput", "btnTabRecv" })
        EXPECT_TRUE (widget (name)->isEnabled()) << name;
    EXPECT_EQ (driver.getAlerts().size(), 1u) << textsOf (driver.getAlerts());
}
} // namespace dexlin::test
