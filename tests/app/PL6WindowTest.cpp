// The PL6 in a real window against its simulated device: a PL6 MK II bank sent into bank
// C of a PL6 and read back by a bank backup, and a system restore of the other PL6 model
// whose answers come later than the usual time-out allows.
#include "SimulatedWindowFixture.h"
#include "devices/support/SyxFixtures.h"

#include <devices/PL6Device.h>
#include <panels/PL6BackupDialog.h>

namespace dexlin::test
{
namespace
{
class PL6Window : public SimulatedWindow
{
protected:
    void loadSkinInto (SkinManager& s) override
    {
        // The confirmation dialogs and the backup dialog come from the built-in skin.
        ASSERT_TRUE (loadShippedSkin (s));
    }

    PL6Device* connect()
    {
        open ("pl6");
        return connectFromDeviceMenu<PL6Device> ("PL6");
    }

    void send (const char* name, const fixture::Bytes& bytes, std::function<void (juce::Component&)> confirm, const juce::String& text,
               int timeoutMs)
    {
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        ASSERT_TRUE (dropFile (file));
        ModalDriver driver;
        driver.then (confirm);
        driver.alert ("Dexlin", text, AlertIcon::info);
        click ("btnBegin");
        EXPECT_TRUE (driver.runUntilDone (timeoutMs));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_TRUE (pumpUntil ([&] { return ! dialog().isBusy(); }, 2000));
    }
};
} // namespace

TEST_F (PL6Window, AnMkIIBankGoesIntoBankCAndASlowSystemRestoreCompletes)
{
    auto* pl6 = connect();
    ASSERT_NE (pl6, nullptr);
    EXPECT_EQ (widget<juce::Label> ("labelConnected")->getText(), "Connected (FW: 3.12)");

    // Eight presets of 34 messages made on a PL6 MK II.
    fixture::Bytes bank;
    for (int i = 0; i < 8; ++i)
        fixture::append (bank, fixture::presetMessages (0x0A, fixture::pattern (32 * 64 * 2, (uint32_t) i + 1), 0, i, 64));
    send ("mk2-bank.syx", bank, [pl6] (juce::Component& modal) {
        pl6->chooseBankEntry (3); // Bank C
        if (auto* b = ModalDriver::findChild (modal, "btnSend"))
            clickComponent (*b);
    }, "Transfer complete!\nThe bank has been sent to the PL6.", 30000);
    const auto presets = setup->store().presets();
    ASSERT_EQ (presets.size(), 8u);
    for (int k = 0; k < 8; ++k)
    {
        const auto found = presets.find ({ 0, 16 + k });
        ASSERT_NE (found, presets.end()) << k;
        EXPECT_EQ (found->second[4], 0x05); // the PL6's own model id
    }

    // The answers of a system restore come after 3.5 s each: past the usual 3 s.
    setup->pl6->setSystemReplyDelayMs (3500);
    const auto system = fixture::cat ({ fixture::frame (0x0A, 0x61, { 64, 0, 0 }), fixture::frame (0x0A, 0x62, { 1, 2, 3 }),
                                        fixture::frame (0x0A, 0x63, { 0, 0, 0 }) });
    setup->core.clearReceived();
    send ("mk2-system.syx", system, [] (juce::Component& modal) {
        if (auto* b = ModalDriver::findChild (modal, "btnSend"))
            clickComponent (*b);
    }, "Transfer complete!\nPlease reboot the PL6.", 20000);
    ASSERT_EQ (setup->core.getReceivedCount(), 3u);
    for (auto& r : setup->core.getReceived())
        EXPECT_EQ (r.bytes[4], 0x05);
    setup->pl6->setSystemReplyDelayMs (0);

    // A backup of bank C reads the eight presets back.
    auto& d = dialog();
    const auto received = useReceiveFolder();
    d.showTab (DexlinDialog::Tab::receive);
    ASSERT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }));
    click ("btnBegin");
    ASSERT_TRUE (d.isPanelShown());
    auto* panel = dynamic_cast<PL6BackupDialog*> (pl6->getBackupPanel());
    ASSERT_NE (panel, nullptr);
    panel->buttonClicked (panel->getToggle ("backupPresetBankToggle"));
    panel->getSpin ("backupPresetBankSpinControl")->getEditor().setText ("C", false);
    snapshot ("simulated-pl6-backup-panel.png");
    {
        ModalDriver driver;
        driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
        ASSERT_TRUE (clickComponent (*panel->getOkayButton()));
        EXPECT_TRUE (driver.runUntilDone (20000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    const auto files = received.findChildFiles (juce::File::findFiles, false, "PL6-*-bank-C.syx");
    ASSERT_EQ (files.size(), 1);
    juce::MemoryBlock data;
    ASSERT_TRUE (files[0].loadFileAsData (data));
    const auto frames = fixture::framesIn (fixture::bytesOf (data));
    EXPECT_EQ (frames.size(), 8u * 34u);
    fixture::Bytes sent;
    for (int k = 0; k < 8; ++k)
        fixture::append (sent, presets.at ({ 0, 16 + k }));
    EXPECT_EQ (fixture::bytesOf (data), sent);
}
} // namespace dexlin::test
