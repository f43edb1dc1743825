// The RV2 and RV7 in the real window against their simulated devices: the RV2 over a
// serial line as slow as a 9600-baud line (a paced pseudo-terminal) picked from the port
// lists, its sends read back by backups byte for byte, a slow firmware final, and the line
// unplugged and plugged back; the RV7 over virtual MIDI with its preset numbering.
#include "SimulatedWindowFixture.h"
#include "devices/support/SyxFixtures.h"

#include <app/DexlinApplication.h>
#include <comm/syx/CabIrFiles.h>
#include <app/DeviceAlertRoute.h>
#include <devices/RVDevice.h>
#include <panels/RVBackupDialog.h>

namespace dexlin::test
{
namespace
{
constexpr uint8_t RV2 = 0x11, RV7 = 0x12;

fixture::Bytes tinyPreset (uint8_t model, int bank, int slot, uint32_t seed)
{
    return fixture::presetMessages (model, fixture::pattern (16, seed), bank, slot, 1024);
}

fixture::Bytes cabFile (uint8_t model)
{
    juce::MemoryBlock words;
    for (uint32_t i = 0; i < 300; ++i)
    {
        const uint32_t w = i < 8 ? 0x20202020u + ('A' + i) : 2654435761u * i;
        words.append (&w, 4);
    }
    FirmwareVersionReply target;
    target.major = 3;
    target.modelId = model;
    juce::MemoryBlock out;
    buildCabMessages (words, 1, 0, target, nullptr, out);
    return fixture::bytesOf (out);
}

class RVWindow : public SimulatedWindow
{
protected:
    juce::File receiveFolder;

    void loadSkinInto (SkinManager& s) override { ASSERT_TRUE (loadShippedSkin (s)); }

    template <typename Device>
    Device& device()
    {
        if (auto* found = findDevice<Device>())
            return *found;
        throw std::runtime_error ("family not registered");
    }

    juce::File write (const char* name, const fixture::Bytes& bytes)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    /** Drops the file on the send tab and clicks Begin, the driver answering the modal
        dialogs; true once the send is over and a box has followed. */
    bool send (const juce::File& file, ModalDriver& driver, int timeoutMs)
    {
        auto& d = dialog();
        d.showTab (DexlinDialog::Tab::send);
        if (! dropFile (file, 3000))
            return false;
        click ("btnBegin");
        const bool over = pumpUntil ([&] { return ! d.isBusy() && ! driver.getAlerts().empty(); }, timeoutMs);
        // The notice after the send is closed by the driver (a box no step expects).
        pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 3000);
        return over;
    }

    /** Runs a backup with the choice the step makes in the family's dialog; the files written. */
    juce::Array<juce::File> backup (const std::function<void (RVBackupDialog&)>& choose, int timeoutMs)
    {
        auto& d = dialog();
        for (auto& f : receiveFolder.findChildFiles (juce::File::findFiles, false))
            f.deleteFile();
        d.showTab (DexlinDialog::Tab::receive);
        click ("btnBegin");
        auto* panel = dynamic_cast<RVBackupDialog*> (d.getSelectedDevice()->getBackupPanel());
        EXPECT_TRUE (d.isPanelShown());
        if (panel == nullptr)
            return {};
        choose (*panel);
        ModalDriver driver;
        driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
        d.panelOkayClicked();
        EXPECT_TRUE (driver.runUntilDone (timeoutMs));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        return receiveFolder.findChildFiles (juce::File::findFiles, false, "*.syx");
    }

    static fixture::Bytes contentOf (const juce::File& f)
    {
        juce::MemoryBlock b;
        f.loadFileAsData (b);
        return fixture::bytesOf (b);
    }
};
} // namespace

TEST_F (RVWindow, RV2OverASlowSerialLineSendsAndReadsBackItsPresetsBankAndCab)
{
    auto& d = open ("rv2", true);
    ASSERT_TRUE (setup->isSerial());
    auto& rv2 = device<RV2Device>();
    receiveFolder = useReceiveFolder();

    // The RV2 lists the serial ports: its line is picked from both port menus.
    choose ("btnDevice", "RV2");
    ASSERT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
    choose ("btnInput", setup->inputPortText);
    choose ("btnOutput", setup->outputPortText);
    ASSERT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 15000));
    // The tick that would ask for the display offset has run once the connection settles.
    EXPECT_TRUE (pumpUntil ([this] { return connectionSettled(); }, 5000));
    pumpFor (300); // long enough for a query that should not come
    EXPECT_EQ (widget<juce::Label> ("labelConnected")->getText(), "Connected (FW: 3.01)");
    EXPECT_EQ (sim::RVProfile::offsetQueriesReceived (setup->core), 0); // the RV2 is never asked
    snapshot ("simulated-rv2-connected.png");

    // One preset into the edit buffer, read back from there.
    const auto preset = tinyPreset (RV2, 1, 7, 99);
    {
        ModalDriver driver;
        ASSERT_TRUE (send (write ("one.syx", preset), driver, 20000));
        EXPECT_FALSE (driver.getAlerts()[0].text.startsWith ("No response received")) << driver.getAlerts()[0].text;
    }
    auto inEditBuffer = preset;
    inEditBuffer[6] = 0x7F;
    inEditBuffer[11] = fixture::checksum (inEditBuffer.data(), 11);
    auto files = backup ([] (RVBackupDialog& p) { p.selectChoice (RVBackupDialog::Mode::current); }, 20000);
    ASSERT_EQ (files.size(), 1);
    EXPECT_TRUE (files[0].getFileName().startsWith ("RV2-")) << files[0].getFileName();
    EXPECT_EQ (contentOf (files[0]), inEditBuffer);

    // A bank of 128 to bank B, and bank B backed up: the same bytes, numbered 128 to 255.
    fixture::Bytes bank, renumbered;
    for (int i = 0; i < 128; ++i)
    {
        fixture::append (bank, tinyPreset (RV2, 0, 0, (uint32_t) i));
        fixture::append (renumbered, tinyPreset (RV2, 1, i, (uint32_t) i));
    }
    {
        ModalDriver driver;
        bool confirmed = false;
        driver.then ([&] (juce::Component& modal) {
            rv2.chooseBankEntry (2);
            if (auto* sendButton = ModalDriver::findChild (modal, "btnSend"))
                confirmed = clickComponent (*sendButton);
        });
        ASSERT_TRUE (send (write ("bank.syx", bank), driver, 90000));
        EXPECT_TRUE (confirmed);
        EXPECT_FALSE (driver.getAlerts().back().text.startsWith ("No response received"));
    }
    files = backup ([] (RVBackupDialog& p) {
        p.changeListenerCallback (p.getGroupButton (1));
        p.getBankToggle (1)->setToggleState (true, juce::dontSendNotification);
    }, 90000);
    ASSERT_EQ (files.size(), 1);
    EXPECT_TRUE (files[0].getFileName().endsWith ("-bank-B.syx")) << files[0].getFileName();
    EXPECT_EQ (contentOf (files[0]), renumbered);

    // A cab to user slot 5 (cab number 2052), and that user cab backed up.
    const auto cab = cabFile (RV7); // another model's cab: rebuilt for the RV2
    rv2.setCabDestination ({ 0, 5, true });
    {
        ModalDriver driver;
        driver.click ("btnSend");
        ASSERT_TRUE (send (write ("cab.syx", cab), driver, 30000));
        EXPECT_FALSE (driver.getAlerts().back().text.startsWith ("No response received"));
    }
    ASSERT_EQ (setup->store().cabs().count (2052), 1u);
    files = backup ([] (RVBackupDialog& p) {
        p.selectChoice (RVBackupDialog::Mode::userCab);
        p.getUserCabSlotEntry()->showValue (5);
    }, 30000);
    ASSERT_EQ (files.size(), 1);
    const auto readBack = contentOf (files[0]);
    EXPECT_EQ (readBack, setup->store().cabs().at (2052));
    juce::MemoryBlock sentWords, readWords;
    ASSERT_TRUE (parseCabIrFile (fixture::block (cab), sentWords));
    ASSERT_TRUE (parseCabIrFile (fixture::block (readBack), readWords));
    EXPECT_EQ (sentWords, readWords);
    EXPECT_EQ (readBack[4], RV2);
}

TEST_F (RVWindow, RV2FirmwareFinalAnsweredLateAndTheLineReplugged)
{
    auto& d = open ("rv2", true);
    setup->rv->setFinalDelayMs (5000);
    choose ("btnDevice", "RV2");
    ASSERT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
    choose ("btnInput", setup->inputPortText);
    choose ("btnOutput", setup->outputPortText);
    ASSERT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 15000));

    // The final message is answered after 5 s, beyond the 3000 ms a reply otherwise gets.
    const auto firmware = fixture::cat ({ fixture::frame (RV2, 0x7D, { 1, 2, 3 }), fixture::frame (RV2, 0x7E, { 4, 5 }),
                                          fixture::frame (RV2, 0x7F, { 6 }) });
    {
        // The firmware-complete notice is the one box, and no time-out text comes.
        ModalDriver driver;
        driver.alertMatching ("Dexlin", "IMPORTANT!*", AlertIcon::info);
        const auto start = juce::Time::getMillisecondCounter();
        ASSERT_TRUE (dropFile (write ("fw.syx", firmware), 3000));
        click ("btnBegin");
        EXPECT_TRUE (pumpUntil ([&] { return ! d.isBusy() && ! driver.getAlerts().empty(); }, 20000));
        EXPECT_GT (juce::Time::getMillisecondCounter() - start, 5000u);
        EXPECT_TRUE (driver.runUntilDone());
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        const auto boxes = driver.getAlerts();
        ASSERT_EQ (boxes.size(), 1u) << textsOf (boxes);
        EXPECT_TRUE (boxes[0].text.startsWith ("IMPORTANT!")) << boxes[0].text;
        const auto finals = setup->core.getReceived();
        ASSERT_FALSE (finals.empty());
        EXPECT_EQ (finals.back().bytes, fixture::frame (RV2, 0x7F, { 6 }));
    }

    // The line is unplugged (its link points nowhere) and plugged back: connected again.
    setup->unplug();
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isConnected(); }, 8000));
    snapshot ("simulated-rv2-unplugged.png");
    setup->core.clearReceived();
    setup->plugIn();
    ASSERT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 15000));
    EXPECT_GE (setup->core.getReceivedCount(), 1u); // asked again
    EXPECT_EQ (buttonLabel ("btnOutput"), setup->outputPortText);
}

TEST_F (RVWindow, RV2PresetCutOffMidSendTimesOutOneTimeOutAfterTheDevicesLastAnswer)
{
    // The terminal takes the bytes as fast as they come: the device answers long before a
    // 9600-baud line could have carried them, and each answer proves they arrived.
    auto& d = open ("rv2");
    choose ("btnDevice", "RV2");
    ASSERT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
    choose ("btnInput", setup->inputPortText);
    choose ("btnOutput", setup->outputPortText);
    ASSERT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 15000));
    ASSERT_TRUE (pumpUntil ([this] { return connectionSettled(); }, 5000));

    // Eight data messages of some 3 KB (the most an RV2 preset takes): about 26 s of line
    // time. The device stops answering at the last one.
    const auto preset = fixture::presetMessages (RV2, fixture::pattern (16384, 5), 1, 7, 1024);
    std::atomic<int> dataHeard { 0 };
    setup->core.setRule ([&] (size_t, const sim::Frame& f) {
        sim::DeviceCore::Action a;
        a.silent = f.size() > 5 && f[5] == 0x78 && ++dataHeard >= 8;
        return a;
    });

    ModalDriver driver;
    driver.alert ("Dexlin", "No response received.\nPlease ensure the device is connected and powered on, then try again.",
                  AlertIcon::info);
    d.showTab (DexlinDialog::Tab::send);
    ASSERT_TRUE (dropFile (write ("cut.syx", preset), 3000));
    click ("btnBegin");
    EXPECT_TRUE (driver.runUntilDone (60000));
    const auto ended = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_EQ (dataHeard.load(), 8);
    // The send ends one time-out (3 s) after the line has carried the message the device
    // left unanswered: that message's own line time still counts, the line time of the
    // messages already answered does not (counted, it would hold the end for some 20 s more).
    // The margin (15 s) is for a loaded machine under a sanitizer, and stays below what the
    // fault adds (over 18 s, checked below), which a loaded machine only lengthens.
    juce::uint32 lastHeard = 0;
    size_t lastSize = 0, allSizes = 0;
    for (auto& r : setup->core.getReceived())
        if (r.bytes.size() > 5 && r.bytes[5] == 0x78)
        {
            lastHeard = r.atMs;
            lastSize = r.bytes.size();
            allSizes += r.bytes.size();
        }
    ASSERT_GT (lastHeard, 0u);
    const auto lineMs = [] (size_t bytes) { return (juce::uint32) (bytes * 10000 / 9600); };
    ASSERT_GT (lineMs (allSizes - lastSize), 18000u); // what the fault would add
    EXPECT_LT (ended - lastHeard, 3000u + lineMs (lastSize) + 15000u);
    setup->core.setRule ({});
}

TEST_F (RVWindow, RV7ShowsEveryPresetNumberAfterTheDevicesNumbering)
{
    auto& d = open ("rv7");
    ASSERT_FALSE (setup->isSerial());
    setup->rv->setDisplayOffset (1);
    receiveFolder = useReceiveFolder();

    ASSERT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
    d.showTab (DexlinDialog::Tab::receive);
    choose ("btnDevice", "RV7");
    ASSERT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 10000));
    auto& rv7 = device<RV7Device>();
    ASSERT_TRUE (pumpUntil ([&] { return rv7.getPresetNumberOffset() == 1; }, 5000));
    EXPECT_EQ (sim::RVProfile::offsetQueriesReceived (setup->core), 1);

    click ("btnBegin");
    auto* panel = dynamic_cast<RV7BackupDialog*> (rv7.getBackupPanel());
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (d.isPanelShown());
    const juce::StringArray labels { "Preset Bank A (1-128)", "Preset Bank B (129-256)", "Preset Bank C (257-384)",
                                     "Preset Bank D (385-512)" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (panel->getBankToggle (i)->getButtonText(), labels[i]);
    EXPECT_EQ (panel->getPresetEntry()->getMinimum(), 1);
    EXPECT_EQ (panel->getPresetEntry()->getMaximum(), 512);
    EXPECT_EQ (panel->getPresetEntry()->getValue(), 1);
    snapshot ("simulated-rv7-backup-numbered-from-1.png");

    // Preset 1 as shown is the device's first: bank 0, patch 0; its step says "Preset".
    panel->selectChoice (RVBackupDialog::Mode::preset);
    setup->core.clearReceived();
    {
        ModalDriver driver;
        driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
        d.panelOkayClicked();
        EXPECT_TRUE (driver.runUntilDone (15000));
    }
    bool asked = false;
    for (const auto& r : setup->core.getReceived())
        asked = asked || r.bytes == fixture::frame (RV7, 0x03, { 0, 0, 1 });
    EXPECT_TRUE (asked);

    // A bank's steps count from 1 as well: the first request of bank B is patch 129.
    rv7.setBackupDialogFactory ({});
    panel->selectChoice (RVBackupDialog::Mode::all);
    panel->changeListenerCallback (panel->getGroupButton (1));
    panel->getBankToggle (1)->setToggleState (true, juce::dontSendNotification);
    rv7.beginBackup();
    juce::String prefix, file, description;
    double progress;
    bool done;
    ASSERT_NE (rv7.nextBackupRequest (prefix, file, description, progress, done), nullptr);
    EXPECT_EQ (description, "Bank B, patch 129 (1 of 128)");
}
} // namespace dexlin::test
