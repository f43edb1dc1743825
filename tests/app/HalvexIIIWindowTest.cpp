// The Halvex III in the real window, built from the shipped skin, against the simulated
// device: files of each kind sent through the family's own dialogs, backups chosen in its
// backup dialog and written into the receive folder, the device unplugged during a
// transfer and plugged in again, and the Show button.
#include "SimulatedWindowFixture.h"
#include "devices/support/SyxFixtures.h"

#include <app/Launcher.h>
#include <comm/syx/CabIrFiles.h>
#include <panels/HalvexIIIBackupDialog.h>
#include <widgets/TVXPaintedDropDown.h>
#include <widgets/TVXSpinControl.h>

#include <optional>
#include <regex>

namespace dexlin::test
{
namespace
{
using fixture::Bytes;
constexpr uint8_t H3 = 0x10;
constexpr uint8_t presetRequest = 0x03;

/** A Halvex III preset of 100 words (in one data message, as the device sends them): the name field after the marker word 0xAA55. */
Bytes namedPreset (const std::string& name, uint32_t seed)
{
    auto bytes = fixture::pattern (200, seed);
    bytes[2] = 0x55;
    bytes[3] = 0xAA;
    for (size_t i = 8; i < 40; ++i)
        bytes[i] = i - 8 < name.size() ? (uint8_t) name[i - 8] : 0;
    return bytes;
}

/** IR words whose first eight words carry the cab's name, four characters a word. */
juce::MemoryBlock namedIr (const std::string& name, uint32_t seed, int count)
{
    juce::MemoryBlock words;
    for (int i = 0; i < count; ++i)
    {
        uint32_t w = seed * 2654435761u + (uint32_t) i * 40503u;
        if (i < 8)
        {
            w = 0;
            for (int k = 0; k < 4; ++k)
            {
                const auto at = (size_t) (i * 4 + k);
                w |= (uint32_t) (at < name.size() ? (uint8_t) name[at] : ' ') << (8 * k);
            }
        }
        words.append (&w, 4);
    }
    return words;
}

Bytes bytesOf (const juce::MemoryBlock& b) { return fixture::bytesOf (b); }
Bytes bytesOf (const Frame& f) { return Bytes (f.begin(), f.end()); }

/** The standard cab file of this IR for user bank 1, slot 1, as firmware 19 writes it. */
bool buildStandardCab (const juce::MemoryBlock& ir, juce::MemoryBlock& cab)
{
    FirmwareVersionReply fw19;
    fw19.major = 19;
    fw19.modelId = H3;
    return buildCabMessages (ir, 1, 0, fw19, nullptr, cab);
}

juce::MemoryBlock wordsOfCab (const Bytes& cab)
{
    juce::MemoryBlock words;
    parseCabIrFile (fixture::block (cab), words);
    return words;
}

/** Ends every modal loop still running when its time is up, as a failure: a dialog that
    no step of the driver closes must not hold the test for ever. */
class ModalWatchdog : private juce::Timer
{
public:
    explicit ModalWatchdog (int ms) { startTimer (ms); }
    ~ModalWatchdog() override { stopTimer(); }

private:
    void timerCallback() override
    {
        stopTimer();
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
        {
            ADD_FAILURE() << "still open: " << modal->getName();
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        }
    }
};

template <typename W = juce::Component>
W* childOf (juce::Component& root, const char* name)
{
    return dynamic_cast<W*> (ModalDriver::findChild (root, name));
}

juce::String labelText (juce::Component& root, const char* name)
{
    auto* c = ModalDriver::findChild (root, name);
    if (auto* label = dynamic_cast<juce::Label*> (c))
        return label->getText();
    if (auto* button = dynamic_cast<TVXDrawableButton*> (c))
        return button->getLabelText();
    return "<" + juce::String (name) + " missing>";
}

/** A box's OK pressed, as a driver step that does more than press it takes it. */
void pressOk (juce::Component& modal)
{
    for (auto* child : modal.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "OK")
            b->triggerClick();
}

class HalvexIIIWindow : public SimulatedWindow
{
protected:
    void loadSkinInto (SkinManager& s) override { loadSkinAsTheProgramDoes (s); }

    void TearDown() override
    {
        setLaunchHandler ({});
        SimulatedWindow::TearDown();
    }

    /** The window on a simulated Halvex III of this firmware and size: the family chosen
        from the device menu, its ports opened by their names, the connection made. */
    DexlinDialog& connect (sim::HalvexIIIProfile::Settings settings = {})
    {
        auto& d = open ("halvex3");
        EXPECT_TRUE (setup->useHalvexIII (settings));

        EXPECT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
        choose ("btnDevice", "Halvex III");
        EXPECT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 10000));
        EXPECT_TRUE (pumpUntil ([this] { return connectionSettled(); }, 5000));
        return d;
    }

    sim::HalvexIIIProfile& profile() { return *setup->halvexIII; }

    juce::File writeFile (const char* name, const Bytes& bytes)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }

    /** Drops the file on the window, clicks Begin and lets the driver answer the dialogs
        and the box that end the send. */
    void send (const juce::File& file, ModalDriver& driver, int timeoutMs = 30000)
    {
        const ModalWatchdog watchdog (timeoutMs);
        dialog().filesDropped ({ file.getFullPathName() }, 5, 5);
        ASSERT_TRUE (pumpUntil ([&] {
            return widget ("btnBegin")->isEnabled() && widget<juce::TextEditor> ("editorDirectory")->getText() == file.getFileName();
        }, 3000)) << file.getFileName();
        click ("btnBegin");
        EXPECT_TRUE (driver.runUntilDone (timeoutMs)) << file.getFileName();
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_TRUE (pumpUntil ([&] { return ! dialog().isBusy(); }, 3000));
        pumpFor (300); // one box for each end, whatever the ticks after it
    }

    /** A cab file sent to slot 1 of that user bank through the cab dialog (whose name is
        checked when one is given), ended by the cab's completion box. */
    void sendCabToUserSlot (const char* fileName, const juce::MemoryBlock& cab, const char* picture,
                            const juce::String& type, const juce::String& bank, const juce::String& dialogName = {})
    {
        ModalDriver driver;
        driver
            .then ([&] (juce::Component& modal) {
                if (dialogName.isNotEmpty())
                {
                    EXPECT_EQ (modal.getName(), dialogName);
                }
                sendToUserSlot (modal, picture, type, bank, 1);
            })
            .alert ("Dexlin", "Transfer complete!\nThe cab IR has been sent to the Halvex III.", AlertIcon::info);
        send (writeFile (fileName, bytesOf (cab)), driver);
    }

    /** A cab dialog step: the user slot of this bank and slot is shown; Send. */
    static void sendToUserSlot (juce::Component& modal, const char* picture, const juce::String& type,
                                const juce::String& bank, int slot)
    {
        writeSnapshot (modal, pictureFile (picture));
        EXPECT_EQ (labelText (modal, "labelFileType"), type);
        auto* user = childOf<juce::ToggleButton> (modal, "checkUser");
        ASSERT_NE (user, nullptr);
        EXPECT_TRUE (user->getToggleState());
        auto* ddBank = childOf<TVXPaintedDropDown> (modal, "ddBank");
        ASSERT_NE (ddBank, nullptr);
        const auto index = ddBank->getSelectedIndex();
        ASSERT_TRUE (index >= 0 && index < (int) ddBank->getItems().size());
        EXPECT_EQ (ddBank->getItems()[(size_t) index].text, bank);
        EXPECT_EQ (childOf<TVXPaintedDropDown> (modal, "ddSlot")->getEnteredNumber(), slot);
        clickComponent (*ModalDriver::findChild (modal, "btnSend"));
    }

    /** Bank A of 128 named presets put in the device; the bank's bytes as the device sends them. */
    Bytes putBankA (uint32_t seed)
    {
        Bytes bankA;
        for (int i = 0; i < 128; ++i)
        {
            const auto preset = fixture::presetMessages (H3, namedPreset ("Tone " + std::to_string (i), (uint32_t) i + seed), 0, i, 1024);
            profile().store().putPreset (0, i, Frame (preset.begin(), preset.end()));
            fixture::append (bankA, preset);
        }
        return bankA;
    }

    /** A new receive folder of this name chosen, and the receive tab shown. */
    juce::File receiveInto (const char* name)
    {
        const auto receiveFolder = useReceiveFolder (name);
        click ("btnTabRecv");
        return receiveFolder;
    }

    /** The files of the receive folder by name. */
    std::map<juce::String, Bytes> receivedFiles (const juce::File& receiveFolder)
    {
        std::map<juce::String, Bytes> files;
        for (const auto& f : receiveFolder.findChildFiles (juce::File::findFiles, false, "*"))
        {
            juce::MemoryBlock data;
            f.loadFileAsData (data);
            files[f.getFileName()] = bytesOf (data);
        }
        return files;
    }

    /** Begin on the receive tab, the choice made in the backup dialog, OK, and the end box. */
    void backUp (const std::function<void (HalvexIIIBackupDialog&)>& chooseOptions, const char* picture = nullptr)
    {
        click ("btnBegin");
        auto* panel = dynamic_cast<HalvexIIIBackupDialog*> (dialog().getShownBackupPanel());
        ASSERT_NE (panel, nullptr);
        chooseOptions (*panel);
        if (picture != nullptr)
            snapshot (picture);
        ModalDriver driver;
        driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
        ASSERT_TRUE (clickComponent (*ModalDriver::findChild (*panel, "btnOkay")));
        EXPECT_TRUE (driver.runUntilDone (60000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_FALSE (dialog().isPanelShown());
        EXPECT_TRUE (pumpUntil ([&] { return ! dialog().isBusy(); }, 2000));
    }
};

TEST_F (HalvexIIIWindow, SendsBankCabHighResolutionCabAndLateFirmwareThroughItsDialogs)
{
    auto& d = connect();
    EXPECT_EQ (widget<juce::Label> ("labelConnected")->getText(), "Connected (FW: 22.00)");
    snapshot ("halvex3-shipped-connected.png");

    // A bank exported from bank A goes to bank C: the menu of the bank dialog, item C.
    Bytes bankFile;
    std::vector<Bytes> presets;
    for (int i = 0; i < 128; ++i)
    {
        presets.push_back (fixture::presetMessages (H3, namedPreset ("Tone " + std::to_string (i), (uint32_t) i), 0, i, 1024));
        fixture::append (bankFile, presets.back());
    }
    {
        ModalDriver driver;
        juce::String chosenBank;
        juce::StringArray bankMenu;
        driver.then ([&] (juce::Component& modal) {
            EXPECT_EQ (modal.getName(), "Transmit Bank File");
            EXPECT_EQ (labelText (modal, "labelFileType"), "Halvex III Bank file");
            EXPECT_EQ (labelText (modal, "btnBank"), "Please select a destination.");
            writeSnapshot (modal, pictureFile ("halvex3-bank-dialog.png"));
            // The destination menu as btnBank opens it, and the user's choice of item C.
            // (A real popup menu closes itself whenever the program loses the focus, which
            // windows of other tests on the same display take at any moment.)
            auto* device = d.getSelectedDevice();
            const auto menu = device->buildBankMenu();
            bankMenu = itemTexts (menu);
            device->chooseBankEntry (itemWithText (menu, "Bank C (Presets 256 - 383)"));
            chosenBank = labelText (modal, "btnBank");
            writeSnapshot (modal, pictureFile ("halvex3-bank-dialog-chosen.png"));
            clickComponent (*ModalDriver::findChild (modal, "btnSend"));
        })
            .alert ("Dexlin", "Transfer complete!\nThe bank has been sent to the Halvex III.", AlertIcon::info);
        send (writeFile ("bank-a.syx", bankFile), driver, 60000);
        EXPECT_EQ (bankMenu.joinIntoString ("|"),
                   "Bank A (Presets 000 - 127)|Bank B (Presets 128 - 255)|Bank C (Presets 256 - 383)|"
                   "Bank D (Presets 384 - 511)|Bank E (Presets 512 - 639)|Bank F (Presets 640 - 767)|"
                   "Bank G (Presets 768 - 895)|Bank H (Presets 896 - 1023)");
        EXPECT_EQ (chosenBank, "Bank C (Presets 256 - 383)");
    }
    const auto stored = profile().store().presets();
    ASSERT_EQ (stored.size(), 128u);
    for (int i = 0; i < 128; ++i)
    {
        const auto found = stored.find ({ 2, i });
        ASSERT_NE (found, stored.end()) << i;
        // The header renumbered (bank 2, preset i, third field 0), everything after it as sent.
        auto expected = fixture::presetHeader (H3, 2, i, 0);
        expected.insert (expected.end(), presets[(size_t) i].begin() + 13, presets[(size_t) i].end());
        EXPECT_EQ (bytesOf (found->second), expected) << i;
    }

    // A standard cab to user bank 1, slot 1: firmware 22 takes it in the high-resolution
    // form at bank 2, slot 0.
    const auto greenback = namedIr ("Greenback 4x12", 3, 700);
    juce::MemoryBlock standardCab;
    ASSERT_TRUE (buildStandardCab (greenback, standardCab));
    sendCabToUserSlot ("greenback.syx", standardCab, "halvex3-cab-dialog.png", "Halvex III Cab File", "User 1",
                       "Transmit One Cab");
    {
        const auto hiRes = profile().store().hiResCabs();
        ASSERT_EQ (hiRes.count ({ 2, 0 }), 1u);
        EXPECT_EQ (wordsOfCab (bytesOf (hiRes.at ({ 2, 0 }))), greenback);
        EXPECT_TRUE (profile().store().cabs().empty());
    }

    // A high-resolution (Plenar) cab: the device's PN user bank, slot 1 (bank 6, slot 0).
    const auto plenar = namedIr ("Plenar Room", 4, 1100);
    juce::MemoryBlock plenarCab;
    ASSERT_TRUE (buildHiResCabMessages (plenar, H3, 5, 0, plenarCab));
    sendCabToUserSlot ("plenar.syx", plenarCab, "halvex3-plenar-cab-dialog.png", "Halvex III Plenar(tm) Cab File",
                       "User 3 (PN)");
    {
        const auto hiRes = profile().store().hiResCabs();
        ASSERT_EQ (hiRes.count ({ 6, 0 }), 1u);
        EXPECT_EQ (wordsOfCab (bytesOf (hiRes.at ({ 6, 0 }))), plenar);
    }

    // Firmware: the device answers its final message 4 s late, within that message's own
    // 60 s; no dialog, no completion text, and then the firmware notice.
    Bytes firmware = fixture::frame (H3, 0x7D, { 1, 2 });
    for (uint32_t i = 0; i < 40; ++i)
        fixture::append (firmware, fixture::frame (H3, 0x7E, fixture::pattern (120, i, 128)));
    fixture::append (firmware, fixture::frame (H3, 0x7F, { 3 }));
    profile().setLateAnswerMs (4000);
    {
        ModalDriver driver;
        driver.alert ("Dexlin",
                      "IMPORTANT!\n\nThe transfer is complete. The Halvex III may need time to process and program the new "
                      "firmware.\n\nPlease watch the screen of your Halvex III for the \"UPDATE COMPLETE\" message with "
                      "further instructions.",
                      AlertIcon::info);
        const auto start = juce::Time::getMillisecondCounter();
        send (writeFile ("firmware.syx", firmware), driver);
        EXPECT_GE (juce::Time::getMillisecondCounter() - start, 4000u);
        ASSERT_EQ (driver.getAlerts().size(), 1u);
        EXPECT_FALSE (driver.getAlerts()[0].modal);
    }
    size_t finalMessages = 0;
    for (auto& r : setup->core.getReceived())
        finalMessages += r.bytes.size() > 5 && r.bytes[5] == 0x7F ? 1 : 0;
    EXPECT_EQ (finalMessages, 1u); // sent once, answered late, not repeated
    EXPECT_FALSE (d.isPostTransferWait());
    snapshot ("halvex3-shipped-after-firmware.png");
}

class HalvexIIIBackups : public HalvexIIIWindow, public ::testing::WithParamInterface<bool>
{
};

TEST_P (HalvexIIIBackups, SystemBankAPresetAndCabLandInTheReceiveFolder)
{
    const bool markII = GetParam();
    const juce::String prefix = markII ? "IIIMk2-" : "III-";
    sim::HalvexIIIProfile::Settings settings;
    settings.markII = markII;
    auto& d = connect (settings);

    // What the device holds: a system backup and a standard cab sent through the window,
    // bank A put in place.
    Bytes system = fixture::frame (H3, 0x51, fixture::septets (2048, 3));
    fixture::append (system, fixture::frame (H3, 0x52, fixture::pattern (300, 1, 128)));
    fixture::append (system, fixture::frame (H3, 0x52, fixture::pattern (300, 2, 128)));
    fixture::append (system, fixture::frame (H3, 0x53, { 5, 0, 0 }));
    {
        ModalDriver driver;
        driver
            .then ([&] (juce::Component& modal) {
                EXPECT_EQ (modal.getName(), "Transmit System File");
                writeSnapshot (modal, pictureFile (markII ? "halvex3-system-dialog.png" : "halvex3-mk1-system-dialog.png"));
                clickComponent (*ModalDriver::findChild (modal, "btnSend"));
            })
            .alert ("Dexlin", "Transfer complete!\nPlease reboot the Halvex III.", AlertIcon::info);
        send (writeFile ("system.syx", system), driver);
    }
    EXPECT_EQ (bytesOf (profile().store().systemData()), system);

    const auto greenback = namedIr ("Greenback 4x12", 3, 700);
    juce::MemoryBlock standardCab;
    ASSERT_TRUE (buildStandardCab (greenback, standardCab));
    sendCabToUserSlot ("greenback.syx", standardCab, "halvex3-cab-dialog-again.png", "Halvex III Cab File", "User 1");

    const auto bankA = putBankA (50);
    const auto receiveFolder = receiveInto ("received");
    ASSERT_EQ (d.getTab(), DexlinDialog::Tab::receive);

    // The system and bank A, each into a file named with the family prefix and the time.
    const auto before = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (1);
    backUp (
        [] (HalvexIIIBackupDialog& panel) {
            clickComponent (*panel.getGroupButton (1)); // deselect all
            pumpFor (100);
            clickComponent (*panel.getToggle ("SystemToggle"));
            clickComponent (*panel.getBankToggle (0));
            pumpFor (150);
            EXPECT_TRUE (panel.getToggle ("SystemToggle")->getToggleState());
            EXPECT_TRUE (panel.getBankToggle (0)->getToggleState());
            EXPECT_FALSE (panel.getBankToggle (1)->getToggleState());
        },
        markII ? "halvex3-backup-dialog.png" : "halvex3-mk1-backup-dialog.png");
    const auto after = juce::Time::getCurrentTime() + juce::RelativeTime::seconds (1);

    auto files = receivedFiles (receiveFolder);
    ASSERT_EQ (files.size(), 2u);
    const std::regex shape (std::string ("^") + (markII ? "IIIMk2-" : "III-")
                            + "([0-9]{2})([0-9]{2})([0-9]{2})-([0-9]{2})([0-9]{2})([0-9]{2})-(system\\+gb\\+fc|bank-A)\\.syx$");
    juce::String stamp;
    for (const auto& [name, bytes] : files)
    {
        std::smatch m;
        const auto text = name.toStdString();
        ASSERT_TRUE (std::regex_match (text, m, shape)) << text;
        const juce::Time when (2000 + std::stoi (m[1]), std::stoi (m[2]) - 1, std::stoi (m[3]), std::stoi (m[4]),
                               std::stoi (m[5]), std::stoi (m[6]), 0, true);
        EXPECT_TRUE (when >= before - juce::RelativeTime::seconds (1) && when <= after) << text;
        const auto thisStamp = name.fromFirstOccurrenceOf ("-", false, false).upToLastOccurrenceOf ("-", false, false);
        EXPECT_TRUE (stamp.isEmpty() || stamp == thisStamp.substring (0, 13)) << text;
        stamp = thisStamp.substring (0, 13);
        EXPECT_EQ (bytes, m[7] == "bank-A" ? bankA : system) << text;
    }
    for (auto& f : receiveFolder.findChildFiles (juce::File::findFiles, false, "*"))
        f.deleteFile();

    // One preset by its number and one user cab by bank and slot: named from what they hold.
    backUp ([] (HalvexIIIBackupDialog& panel) {
        clickComponent (*panel.getToggle ("PresetToggle"));
        pumpFor (100);
        panel.getPresetEntry()->showValue (5);
    });
    backUp ([] (HalvexIIIBackupDialog& panel) {
        clickComponent (*panel.getToggle ("UserCabToggle"));
        pumpFor (100);
        panel.getUserCabBankBox()->setSelectedId (2, juce::sendNotificationSync); // USER 1
        panel.getUserCabSlotEntry()->showValue (1);
    }, markII ? "halvex3-backup-dialog-user-cab.png" : nullptr);
    files = receivedFiles (receiveFolder);
    ASSERT_EQ (files.size(), 2u);
    const auto preset = files.find (prefix + "Tone 5.syx");
    ASSERT_NE (preset, files.end()) << files.begin()->first;
    EXPECT_EQ (preset->second, bytesOf (profile().store().presets().at ({ 0, 5 })));
    const auto cab = files.find (prefix + "Greenback 4x12.syx");
    ASSERT_NE (cab, files.end()) << files.rbegin()->first;
    // Sent on firmware 22 in the high-resolution form, read back in the standard one.
    EXPECT_EQ (cab->second[5], 0x7A);
    EXPECT_EQ (wordsOfCab (cab->second), greenback);
    snapshot (markII ? "halvex3-shipped-after-backups.png" : "halvex3-mk1-shipped-after-backups.png");
}

INSTANTIATE_TEST_SUITE_P (MarkIAndMarkII, HalvexIIIBackups, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "MarkII" : "MarkI"; });

TEST_F (HalvexIIIWindow, CloseAndOkDuringABankBackupWritesWhatArrivedAsThePartialFile)
{
    auto& d = connect();
    const auto bankA = putBankA (7);
    const auto receiveFolder = receiveInto ("received");

    click ("btnBegin");
    auto* panel = dynamic_cast<HalvexIIIBackupDialog*> (d.getShownBackupPanel());
    ASSERT_NE (panel, nullptr);
    clickComponent (*panel->getGroupButton (1)); // deselect all
    pumpFor (100);
    clickComponent (*panel->getBankToggle (0));
    pumpFor (100);
    setup->core.setReplyDelayMs (5);
    ASSERT_TRUE (clickComponent (*ModalDriver::findChild (*panel, "btnOkay")));
    ASSERT_TRUE (pumpUntil ([&] { return setup->core.getReceivedCount() > 30; }, 20000));
    ASSERT_TRUE (d.isBusy());
    // The backup goes on while the question is open: the device keeps its answer to the
    // next preset request until OK is pressed, so the bank cannot end first however long a
    // loaded machine takes to show the question. That preset and those after it are cut.
    HeldAnswer held (*setup, *lineClock, presetRequest);
    ASSERT_TRUE (pumpUntil ([&] { return held.heard(); }, 10000));
    const auto presetsIn = (int) receivedOf (presetRequest) - 1;
    ASSERT_GT (presetsIn, 0);

    {
        // The question is the one box; the closing window says how the backup ended: the
        // preset held in flight outlasts the cancel's grace.
        ModalDriver driver;
        driver.then ([&] (juce::Component& modal) {
            EXPECT_EQ (modal.getProperties()[alertProperty::text].toString(),
                       "Closing the application will cancel the current transfer.\nDo you want to close?");
            EXPECT_EQ ((int) modal.getProperties()[alertProperty::icon], (int) AlertIcon::warning);
            lineClock->release();
            pressOk (modal);
        });
        ClosingScreen screen (*window, d, "halvex3-closing-during-backup.png");
        EXPECT_TRUE (d.confirmClose());
        EXPECT_TRUE (driver.allStepsDone());
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_EQ (driver.getAlerts().size(), 1u);
        EXPECT_TRUE (screen.notice.matchesWildcard ("Backup has been cancelled.\nPartial backup file written to disk:\nIII*-bank-A-partial.syx"
                                                    "\nNot backed up:\nBank A, patch " + juce::String (presetsIn) + " to patch 127",
                                                    false))
            << screen.notice;
    }

    // What arrived is in the partial file, preset by preset from the first.
    const auto files = receivedFiles (receiveFolder);
    ASSERT_EQ (files.size(), 1u);
    const auto& [name, bytes] = *files.begin();
    EXPECT_TRUE (std::regex_match (name.toStdString(), std::regex ("^III(Mk2)?-[0-9]{6}-[0-9]{6}-bank-A-partial\\.syx$"))) << name;
    EXPECT_EQ (fixture::framesIn (bytes).size(), 3u * (size_t) presetsIn) << "the presets before the one held";
    ASSERT_LT (bytes.size(), bankA.size());
    EXPECT_TRUE (std::equal (bytes.begin(), bytes.end(), bankA.begin()));
    EXPECT_FALSE (d.isBusy());
}

TEST_F (HalvexIIIWindow, AQuitWhoseBackupFileCannotBeWrittenSaysSoOnceTheQuestionIsAnswered)
{
    auto& d = connect();
    putBankA (11);
    receiveInto ("received");
    // The receive folder lies under a file: nothing can be written there.
    const auto blocker = folder.getChildFile ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("a file"));
    const auto blocked = blocker.getChildFile ("received");
    d.setDirectory (DexlinDialog::Tab::receive, blocked.getFullPathName());

    const struct
    {
        const char* what;
        bool unplug;          // the device goes away before the quit: the quit ends the backup itself
        bool answerOnceEnded; // the question stays open until the backup has ended by itself
    } cases[] = {
        { "the cancel's partial file", false, false },
        { "the file of a bank that ended while the question was open", false, true },
        { "the partial file of a backup whose device went away", true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        click ("btnBegin");
        auto* panel = dynamic_cast<HalvexIIIBackupDialog*> (d.getShownBackupPanel());
        ASSERT_NE (panel, nullptr);
        clickComponent (*panel->getGroupButton (1)); // deselect all
        pumpFor (100);
        clickComponent (*panel->getBankToggle (0));
        pumpFor (100);
        setup->core.clearReceived();
        setup->core.setReplyDelayMs (5);
        ASSERT_TRUE (clickComponent (*ModalDriver::findChild (*panel, "btnOkay")));
        ASSERT_TRUE (pumpUntil ([&] { return setup->core.getReceivedCount() > 30; }, 20000));
        ASSERT_TRUE (d.isBusy());
        if (c.unplug)
            setup->unplug();
        // The question must find the backup's request written and in flight: one still
        // waiting in the queue is taken back when the question opens and asked again only
        // once it is answered, so the backup could not end while the question is open. The
        // device keeps its answer to the next preset request until the question is open.
        std::optional<HeldAnswer> held;
        if (c.answerOnceEnded)
        {
            held.emplace (*setup, *lineClock, presetRequest);
            ASSERT_TRUE (pumpUntil ([&] { return held->heard(); }, 10000));
        }

        juce::Component::SafePointer<juce::Component> question;
        bool shownOverQuestion = false;
        juce::String endText;
        int endIcon = -1;
        ModalDriver driver;
        driver
            .then ([&] (juce::Component& modal) {
                EXPECT_EQ (modal.getProperties()[alertProperty::text].toString(),
                           "Closing the application will cancel the current transfer.\nDo you want to close?");
                question = &modal;
                if (c.answerOnceEnded)
                {
                    setup->core.setReplyDelayMs (0);
                    held->answer();
                }
                else
                    pressOk (modal);
            })
            .then ([&] (juce::Component& modal) {
                shownOverQuestion = question != nullptr;
                if (c.unplug)
                    writeSnapshot (modal, pictureFile ("halvex3-quit-backup-not-written.png"));
                endText = modal.getProperties()[alertProperty::text].toString();
                endIcon = (int) modal.getProperties()[alertProperty::icon];
                pressOk (modal);
            });
        struct Answer : juce::Timer
        {
            std::function<void()> step;
            void timerCallback() override { step(); }
        } answer;
        answer.step = [&] {
            if (question == nullptr || d.isBusy())
                return;
            answer.stopTimer();
            lineClock->release();
            pressOk (*question);
        };
        if (c.answerOnceEnded)
            answer.startTimer (50);

        const ModalWatchdog watchdog (untilHangMs (5000)); // a question or box left open fails the case
        EXPECT_TRUE (d.confirmClose());
        EXPECT_TRUE (driver.runUntilDone (5000));
        answer.stopTimer();
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        // One box, after the question, saying where the file could not go.
        EXPECT_FALSE (shownOverQuestion) << "the box opened over the question";
        EXPECT_EQ (endIcon, (int) AlertIcon::warning) << endText;
        EXPECT_TRUE (endText.contains ("could not be written")) << endText;
        EXPECT_TRUE (endText.contains (blocked.getFullPathName())) << endText;
        EXPECT_FALSE (endText.contains ("written to disk")) << endText;
        EXPECT_FALSE (d.isBusy());
        EXPECT_FALSE (blocked.exists());
    }
}

TEST_F (HalvexIIIWindow, UnplugDuringATransferEndsItClosesThePanelsAndReplugReconnects)
{
    auto& d = connect();
    const auto versionQueries = [this] { return receivedOf (0x08); };
    ASSERT_EQ (versionQueries(), 1u);

    // A long firmware send, cut by the unplug.
    Bytes firmware = fixture::frame (H3, 0x7D, { 1, 2 });
    for (uint32_t i = 0; i < 600; ++i)
        fixture::append (firmware, fixture::frame (H3, 0x7E, fixture::pattern (120, i, 128)));
    fixture::append (firmware, fixture::frame (H3, 0x7F, { 3 }));
    const auto file = writeFile ("firmware.syx", firmware);
    setup->core.setReplyDelayMs (5);
    ModalDriver driver; // one box: the send broke off
    driver.alert ("Dexlin",
                  "The connection to the device was lost; the transfer did not complete.\n"
                  "Reboot the Halvex III before attempting another update.\n"
                  "Load the file again once the device is connected.",
                  AlertIcon::info);
    ASSERT_TRUE (dropFile (file, 3000));
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return comm->sender.progress > 0.1; }, 10000));
    ASSERT_EQ (comm->sender.getState(), MultiMsgState::running);

    setup->unplug();
    bool finishedSeen = false;
    const auto ended = [&] {
        const auto state = comm->sender.getState();
        finishedSeen = finishedSeen || state == MultiMsgState::finished;
        return state != MultiMsgState::running && ! comm->isOutputPresent();
    };
    ASSERT_TRUE (pumpUntil (ended, 8000));
    EXPECT_FALSE (finishedSeen);
    pumpUntil ([&] {
        return ! d.isConnected() && ! widget ("labelConnected")->isVisible() && ! widget ("checkOutput")->isVisible()
               && ! d.isBusy() && ! widget ("labelProgress")->isVisible() && widget ("btnDevice")->isEnabled()
               && widget ("btnTabRecv")->isEnabled();
    }, 3000);
    // The window shows the lost output: no connection, no output port, the file forgotten.
    EXPECT_FALSE (d.isConnected());
    EXPECT_FALSE (widget ("labelConnected")->isVisible());
    EXPECT_FALSE (widget ("checkOutput")->isVisible());
    EXPECT_EQ (buttonLabel ("btnOutput"), "Select an Output Port");
    EXPECT_TRUE (d.getLoadedData().isEmpty());
    // The send has ended: the screen no longer shows one, and another device can be chosen.
    EXPECT_FALSE (d.isBusy());
    EXPECT_FALSE (widget ("labelProgress")->isVisible());
    EXPECT_TRUE (widget ("btnDevice")->isEnabled());
    EXPECT_TRUE (widget ("btnTabRecv")->isEnabled());
    snapshot ("halvex3-shipped-unplugged.png");

    // Plugged in again: the ports reopen by their names and the device is asked again.
    setup->core.setReplyDelayMs (0);
    setup->plugIn();
    ASSERT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 10000));
    EXPECT_TRUE (pumpUntil ([&] { return ! d.isBusy(); }, 2000));
    pumpUntil ([&] {
        return widget<juce::Label> ("labelConnected")->getText() == "Connected (FW: 22.00)" && widget ("labelConnected")->isVisible();
    }, 3000);
    pumpFor (300); // long enough for a query that should not come
    EXPECT_EQ (versionQueries(), 2u);
    EXPECT_EQ (widget<juce::Label> ("labelConnected")->getText(), "Connected (FW: 22.00)");
    EXPECT_TRUE (widget ("labelConnected")->isVisible());
    EXPECT_TRUE (driver.allStepsDone());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_EQ (driver.getAlerts().size(), 1u);

    // A backup dialog open when the device goes: it is closed and the main screen is back.
    click ("btnTabRecv");
    click ("btnBegin");
    ASSERT_TRUE (d.isPanelShown());
    EXPECT_FALSE (widget ("btnBegin")->isVisible());
    setup->unplug();
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isPanelShown(); }, 5000));
    EXPECT_TRUE (widget ("btnBegin")->isVisible());
    setup->plugIn();
    ASSERT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 10000));
    EXPECT_EQ (driver.getAlerts().size(), 1u);
}

TEST_F (HalvexIIIWindow, ShowRevealsTheLoadedFileOrTheReceiveFolderAndNamesAFirmwareHeldInMemory)
{
    auto& d = connect();
    juce::StringArray launched;
    setLaunchHandler ([&] (const juce::String& target) {
        launched.add (target);
        return true;
    });

    const auto sendFolder = folder.getChildFile ("presets");
    sendFolder.createDirectory();
    const auto preset = fixture::presetMessages (H3, namedPreset ("Lead", 9), 0, 3, 1024);
    const auto file = sendFolder.getChildFile ("lead.syx");
    ASSERT_TRUE (file.replaceWithData (preset.data(), preset.size()));
    const auto receiveFolder = folder.getChildFile ("received");
    receiveFolder.createDirectory();
    const auto emptyFile = sendFolder.getChildFile ("empty.syx");
    ASSERT_TRUE (emptyFile.create().wasOk());

    const struct
    {
        const char* what;
        std::function<void()> arrange;
        juce::String expected; // empty: nothing is opened
    } cases[] = {
        { "send tab, a loaded file: its folder",
          [&] { d.filesDropped ({ file.getFullPathName() }, 5, 5); }, sendFolder.getFullPathName() },
        { "send tab, an empty file dropped: the remembered folder",
          [&] {
              ModalDriver driver; // an empty file is told and not kept
              driver.alert ("Dexlin", "The file \"empty.syx\" is empty: there is nothing in it to send.", AlertIcon::info);
              d.filesDropped ({ emptyFile.getFullPathName() }, 5, 5);
              EXPECT_TRUE (driver.runUntilDone (5000));
              pumpUntil ([&] { return widget<juce::TextEditor> ("editorDirectory")->getText().isEmpty(); }, 3000);
              EXPECT_EQ (widget<juce::TextEditor> ("editorDirectory")->getText(), "");
              d.setDirectory (DexlinDialog::Tab::send, receiveFolder.getFullPathName());
          },
          receiveFolder.getFullPathName() },
        { "send tab, no file, a remembered folder that is gone",
          [&] { d.setDirectory (DexlinDialog::Tab::send, folder.getChildFile ("gone").getFullPathName()); }, {} },
        { "receive tab: the receive folder",
          [&] {
              click ("btnTabRecv");
              d.setDirectory (DexlinDialog::Tab::receive, receiveFolder.getFullPathName());
          },
          receiveFolder.getFullPathName() },
        { "receive tab: a receive folder that is a file is not opened",
          [&] { d.setDirectory (DexlinDialog::Tab::receive, file.getFullPathName()); }, {} },
        { "receive tab: a relative path is not opened",
          [&] { d.setDirectory (DexlinDialog::Tab::receive, "received"); }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.arrange();
        pumpFor (200);
        launched.clear();
        click ("btnShowFile");
        pumpFor (100);
        EXPECT_EQ (launched.joinIntoString ("|"), c.expected);
    }

    // A firmware downloaded into memory has no file to show: the box says so.
    click ("btnTabSend");
    Bytes firmware = fixture::frame (H3, 0x7D, { 1, 2 });
    fixture::append (firmware, fixture::frame (H3, 0x7F, { 3 }));
    d.loadDownloadedFirmware (fixture::block (firmware));
    ASSERT_TRUE (d.isDownloadedFirmwareLoaded());
    launched.clear();
    ModalDriver driver;
    driver.alert ("Dexlin", "The downloaded firmware file is contained in Dexlin memory. It is not written to disk.",
                  AlertIcon::info);
    click ("btnShowFile");
    EXPECT_TRUE (driver.runUntilDone (5000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    ASSERT_EQ (driver.getAlerts().size(), 1u);
    EXPECT_TRUE (driver.getAlerts()[0].modal);
    EXPECT_TRUE (launched.isEmpty());
}
} // namespace
} // namespace dexlin::test
