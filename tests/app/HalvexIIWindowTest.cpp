// The real program in a window against the simulated Halvex II XL: it connects, reads the
// display offset and relabels both backup dialogs; a compact preset dropped on it arrives
// in the XL's own format; a system restore that the unit answers slowly completes; a bank
// backup takes the legacy reply counts and writes a file that reads back byte for byte;
// all user cabs of an Original go into one folder, one file each.
#include "SimulatedWindowFixture.h"
#include "devices/support/SyxFixtures.h"

#include <comm/syx/CabIrFiles.h>
#include <panels/HalvexIIBackupDialog.h>

namespace dexlin::test
{
namespace
{
using sim::Frame;

/** The words of the presets in a run of frames, as the test reads them. */
std::vector<fixture::Bytes> presetBytesIn (const std::vector<Frame>& frames, size_t* messages = nullptr)
{
    std::vector<fixture::Bytes> out;
    for (const auto& f : frames)
    {
        if (f.size() < 8)
            continue;
        if (f[5] == 0x77)
            out.emplace_back();
        if (f[5] != 0x78 || out.empty())
            continue;
        const int count = f[6] | (f[7] << 7);
        for (int w = 0; w < count; ++w)
        {
            const size_t at = 8 + 3 * (size_t) w;
            const auto word = (uint16_t) (f[at] | (f[at + 1] << 7) | (f[at + 2] << 14));
            out.back().push_back ((uint8_t) (word & 0xFF));
            out.back().push_back ((uint8_t) (word >> 8));
        }
    }
    if (messages != nullptr)
        *messages = frames.size();
    return out;
}

class HalvexIIWindow : public WindowOnSimulator
{
protected:
    void loadSkinInto (SkinManager& s) override { ASSERT_TRUE (loadShippedSkin (s)); }

    /** The program against a simulated XL whose display starts at `offset`, connected. */
    DexlinDialog& connectXL (int offset)
    {
        return connect ("halvex2xl", "Halvex II XL", [this, offset] { setup->halvexII->setDisplayOffset (offset); });
    }

    /** The program against the simulated family, chosen in the device menu and connected;
        `prepare` sets the simulated unit up before the program sees it. */
    DexlinDialog& connect (const char* family, const juce::String& menuText, const std::function<void()>& prepare)
    {
        auto& d = open (family, false, [this, &prepare] {
            EXPECT_NE (setup->halvexII, nullptr);
            if (prepare)
                prepare();
        });
        EXPECT_EQ (choose ("btnDevice", menuText)[0], "Halvex II Original/MK II");
        EXPECT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 10000));
        EXPECT_TRUE (pumpUntil ([this] { return connectionSettled(); }, 5000));
        return d;
    }

    HalvexIIDevice& device()
    {
        if (auto* h = findDevice<HalvexIIDevice>())
            return *h;
        throw std::runtime_error ("no Halvex II device");
    }
};
} // namespace

TEST_F (HalvexIIWindow, XLConnectsReadsItsDisplayOffsetAndRelabelsBothDialogs)
{
    auto& d = connectXL (1);
    EXPECT_EQ (widget<juce::Label> ("labelConnected")->getText(), "Connected (FW: Nimbo 1.02)");
    EXPECT_EQ (d.getInputPortName(), "HALVEX II MIDI");
    EXPECT_EQ (d.getOutputPortName(), "HALVEX II MIDI");
    ASSERT_TRUE (pumpUntil ([&] { return device().getPresetNumberOffset() == 1; }, 5000));
    EXPECT_EQ (receivedOf (0x35), 1u); // once per connection

    auto* xl = dynamic_cast<HalvexIIXLBackupDialog*> (device().getChooser (true));
    auto* ii = dynamic_cast<HalvexIIBackupDialog*> (device().getChooser (false));
    ASSERT_NE (xl, nullptr);
    ASSERT_NE (ii, nullptr);
    EXPECT_EQ (ii->getBankToggle (0)->getButtonText(), "Preset Bank A (001-128)");
    EXPECT_EQ (ii->getPresetSpin()->getMinimum(), 1);
    EXPECT_EQ (ii->getPresetSpin()->getMaximum(), 384);
    EXPECT_EQ (xl->getBankToggle (3)->getButtonText(), "Preset Bank D (385-512)");

    // The receive tab's Begin lays the XL dialog over the window, with the unit's replies:
    // 31.02 offers banks E and F, cab banks E to H and 768 presets from 1.
    d.showTab (DexlinDialog::Tab::receive);
    ASSERT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }));
    click ("btnBegin");
    ASSERT_TRUE (d.isPanelShown());
    EXPECT_EQ (d.getShownBackupPanel(), static_cast<dxBackupPanel*> (xl));
    EXPECT_TRUE (xl->getBankToggle (5)->isEnabled() && xl->getBankToggle (5)->getToggleState());
    EXPECT_TRUE (xl->getCabBankToggle (7)->isEnabled());
    EXPECT_EQ (xl->getPresetSpin()->getMinimum(), 1);
    EXPECT_EQ (xl->getPresetSpin()->getMaximum(), 768);
    EXPECT_EQ (xl->getUserCabSpin()->getMaximum(), 1024);
    EXPECT_EQ (xl->getBankToggle (5)->getButtonText(), "Preset Bank F (641-768)");
    snapshot ("halvex2xl-connected-backup.png");
    d.panelCancelClicked();
    EXPECT_FALSE (d.isPanelShown());
}

TEST_F (HalvexIIWindow, ACompactPresetSentToAnXLArrivesConverted)
{
    auto& d = connectXL (0);
    const auto parameters = fixture::pattern (8124, 5, 3);
    const auto second = fixture::pattern (2048, 6);
    const auto compact = fixture::compactPreset ("Crunch", fixture::huffmanEncode (parameters), second);
    const auto file = folder.getChildFile ("crunch.syx");
    const auto messages = fixture::presetMessages (0x03, compact, 2, 17);
    ASSERT_TRUE (file.replaceWithData (messages.data(), messages.size()));

    d.showTab (DexlinDialog::Tab::send);
    ASSERT_TRUE (dropFile (file));
    EXPECT_EQ (d.getLoadedKind(), FileKind::Preset);
    ModalDriver driver;
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && ! driver.getAlerts().empty(); }, 20000));
    pumpFor (300);
    ASSERT_EQ (driver.getAlerts().size(), 1u);
    EXPECT_TRUE (driver.getAlerts()[0].text.contains ("edit buffer of the Halvex II XL")) << driver.getAlerts()[0].text;
    snapshot ("halvex2xl-preset-sent.png");

    // The unit holds a large preset of its own model in its edit buffer: 66 messages, the
    // decoded parameters, the name, and the compact preset's second half at 4096.
    const auto stored = setup->store().editBuffer();
    std::vector<Frame> frames;
    for (auto b : stored)
    {
        if (b == 0xF0)
            frames.emplace_back();
        frames.back().push_back (b);
    }
    size_t count = 0;
    const auto presets = presetBytesIn (frames, &count);
    EXPECT_EQ (count, 66u);
    for (const auto& f : frames)
        EXPECT_EQ (f[4], 0x06);
    ASSERT_EQ (presets.size(), 1u);
    ASSERT_EQ (presets[0].size(), 8192u);
    fixture::Bytes expected (8192);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = i < 68 ? compact[i] : (i >= 4096 && i < 6144) ? second[i - 4096] : parameters[i - 68];
    EXPECT_TRUE (presets[0] == expected);
    EXPECT_EQ (setup->store().presets().count ({ 2, 17 }), 0u); // not where the file came from
}

TEST_F (HalvexIIWindow, ABankBackupTakesTheLegacyCountsAndReadsBackByteForByte)
{
    auto& d = connectXL (0);
    // Bank B holds two presets of the unit's own; the rest are blank places.
    const auto own = [] (int slot) {
        const auto m = fixture::presetMessages (0x06, fixture::pattern (8192, (uint32_t) slot + 40), 1, slot);
        return Frame (m.begin(), m.end());
    };
    setup->store().putPreset (1, 0, own (0));
    setup->store().putPreset (1, 127, own (127));

    const auto receiveFolder = useReceiveFolder();
    d.showTab (DexlinDialog::Tab::receive);
    ASSERT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }));
    click ("btnBegin");
    ASSERT_TRUE (d.isPanelShown());
    auto* xl = dynamic_cast<HalvexIIXLBackupDialog*> (device().getChooser (true));
    ASSERT_NE (xl, nullptr);
    ASSERT_TRUE (clickComponent (*xl->getGroupButton (1))); // Deselect All
    pumpFor (100);
    ASSERT_TRUE (clickComponent (*xl->getBankToggle (1)));
    pumpFor (100);
    HalvexIIBackupOptions chosen;
    xl->getOptions (chosen);
    ASSERT_TRUE (chosen.bankB);
    ASSERT_FALSE (chosen.bankA || chosen.systemSettings || chosen.cabBankA);
    snapshot ("halvex2xl-backup-bank-b.png");

    setup->core.clearReceived();
    {
        ModalDriver driver;
        driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
        clickComponent (*xl->getOkayButton());
        EXPECT_TRUE (driver.runUntilDone (60000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    EXPECT_FALSE (d.isBusy());
    EXPECT_EQ (receivedOf (0x1C), 1u); // one request for the whole bank, answered in full the first time

    const auto files = receiveFolder.findChildFiles (juce::File::findFiles, false, "IIXL-*-bank-B.syx");
    ASSERT_EQ (files.size(), 1);
    juce::MemoryBlock written;
    ASSERT_TRUE (files[0].loadFileAsData (written));

    // What the unit answers to that request, message by message, is the file.
    const auto request = sim::makeFrame (0x06, 0x1C, { 1 });
    const auto answer = setup->store().answer (setup->core, request);
    EXPECT_EQ (answer.size(), 128u * 66u);
    // Joined in a stream: a block grown to the exact size message by message is copied
    // whole at each of the 8,448 steps, which under the address checker took minutes.
    juce::MemoryOutputStream expected;
    for (const auto& f : answer)
        expected.write (f.data(), f.size());
    EXPECT_EQ (written.getSize(), expected.getDataSize());
    EXPECT_TRUE (written == expected.getMemoryBlock());

    // And the program takes the file back as a bank of 128 presets.
    juce::String error;
    EXPECT_EQ (device().identifyFile (written, error), (int) FileKind::PresetBank);
    EXPECT_EQ (device().countOfFunction (0x77), 128);
}

TEST_F (HalvexIIWindow, ASystemRestoreTheUnitTakesLongOverCompletes)
{
    auto& d = connectXL (0);
    setup->halvexII->setSlowSystemAnswerMs (4000); // longer than the usual 3000 ms time-out
    auto frames = sim::HalvexIIProfile::blankSystemDump (0x06, 256);
    frames[2][20] = 0x55;
    std::uint8_t x = 0;
    for (size_t i = 0; i + 2 < frames[2].size(); ++i)
        x ^= frames[2][i];
    frames[2][frames[2].size() - 2] = (std::uint8_t) (x & 0x7F);
    Frame joined;
    for (const auto& f : frames)
        joined.insert (joined.end(), f.begin(), f.end());
    const auto file = folder.getChildFile ("system.syx");
    ASSERT_TRUE (file.replaceWithData (joined.data(), joined.size()));

    d.showTab (DexlinDialog::Tab::send);
    ASSERT_TRUE (dropFile (file));
    EXPECT_EQ (d.getLoadedKind(), FileKind::SystemBackup);
    ModalDriver driver;
    driver.click ("btnSend");
    driver.alert ("Dexlin", "Transfer complete!\nPlease reboot the Halvex II XL.", AlertIcon::info);
    const auto start = juce::Time::getMillisecondCounter();
    click ("btnBegin");
    EXPECT_TRUE (driver.runUntilDone (20000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 3900u);
    EXPECT_EQ (setup->store().systemData(), joined);
}

TEST_F (HalvexIIWindow, AllUserCabsOfAnOriginalGoIntoAFolderOneFileEach)
{
    // A unit at 31.02 that counts three user cabs; the second one holds a named IR.
    auto& d = connect ("halvex2", "Halvex II Original/MK II", [this] { setup->core.setStatus ({ 0, 0, 3, 0, 0 }); });
    juce::MemoryBlock words;
    const char name[] = "Greenback                       ";
    words.append (name, 32);
    for (std::uint32_t i = 0; i < 2040; ++i) // a whole IR: 2048 words, 66 messages
        words.append (&i, 4);
    FirmwareVersionReply unit;
    unit.modelId = 0x03;
    unit.major = 31;
    unit.minor = 2;
    StatusQueryReply status;
    status.userCabCount = 3;
    juce::MemoryBlock cab;
    ASSERT_TRUE (buildCabMessages (words, 2, 1, unit, &status, cab));
    Frame joined (static_cast<const std::uint8_t*> (cab.getData()), static_cast<const std::uint8_t*> (cab.getData()) + cab.getSize());
    for (size_t at = 0; at < joined.size();)
    {
        auto end = std::find (joined.begin() + (long) at, joined.end(), (std::uint8_t) 0xF7);
        setup->store().answer (setup->core, Frame (joined.begin() + (long) at, end + 1));
        at = (size_t) (end - joined.begin()) + 1;
    }
    ASSERT_EQ (setup->store().cabs().count (1), 1u);

    const auto receiveFolder = useReceiveFolder();
    d.showTab (DexlinDialog::Tab::receive);
    ASSERT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }));
    click ("btnBegin");
    auto* ii = dynamic_cast<HalvexIIBackupDialog*> (device().getChooser (false));
    ASSERT_NE (ii, nullptr);
    ASSERT_EQ (d.getShownBackupPanel(), static_cast<dxBackupPanel*> (ii));
    ASSERT_TRUE (clickComponent (*ii->getGroupButton (1))); // Deselect All
    pumpFor (100);
    ASSERT_TRUE (clickComponent (*ii->getAllUserCabsToggle()));
    pumpFor (100);
    snapshot ("halvex2-backup-usercabs.png");
    {
        ModalDriver driver;
        driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
        clickComponent (*ii->getOkayButton());
        EXPECT_TRUE (driver.runUntilDone (30000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    EXPECT_EQ (receivedOf (0x19), 3u);

    const auto folders = receiveFolder.findChildFiles (juce::File::findDirectories, false, "II-*-usercabs");
    ASSERT_EQ (folders.size(), 1);
    juce::StringArray names;
    for (const auto& f : folders[0].findChildFiles (juce::File::findFiles, false, "*.syx"))
        names.add (f.getFileName());
    names.sort (false);
    EXPECT_EQ (names.joinIntoString ("|"), "001-Unnamed.syx|002-Greenback.syx|003-Unnamed.syx");
    juce::MemoryBlock second;
    ASSERT_TRUE (folders[0].getChildFile ("002-Greenback.syx").loadFileAsData (second));
    EXPECT_TRUE (second == juce::MemoryBlock (joined.data(), joined.size()));
}
} // namespace dexlin::test
