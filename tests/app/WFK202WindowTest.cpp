// The WFK-202 in the real program with the shipped skin, against the simulated foot
// controller: a dump file sent after the instructions, paced by the buffer delay (as the
// controller recorded the arrivals), and a dump recorded while the controller sends it,
// with the byte count shown and the file equal to what the controller sent.
#include "SimulatedWindowFixture.h"

#include <devices/WFK202Device.h>
#include <panels/WFK202BackupDialog.h>

namespace dexlin::test
{
namespace
{
using sim::Frame;
using sim::WFK202Profile;

Frame bytesOf (const juce::MemoryBlock& b)
{
    const auto* p = static_cast<const uint8_t*> (b.getData());
    return Frame (p, p + b.getSize());
}

class WFK202Window : public WindowOnSimulator
{
protected:
    juce::File receiveFolder = folder.getChildFile ("received");

    void loadSkinInto (SkinManager& s) override { loadSkinAsTheProgramDoes (s); }

    void SetUp() override
    {
        WindowOnSimulator::SetUp();
        receiveFolder.createDirectory();
    }

    /** The program against the simulated controller of that family, the model chosen in
        the device menu and both ports chosen by hand (the controller's entries name none). */
    DexlinDialog& open (const std::string& family, const juce::String& modelName, DexlinDialog::Tab tab)
    {
        auto& d = WindowOnSimulator::open (family);
        d.showTab (tab);
        if (tab == DexlinDialog::Tab::receive)
            d.setDirectory (DexlinDialog::Tab::receive, receiveFolder.getFullPathName());
        choose ("btnDevice", modelName);
        // The port buttons follow the chosen device on the dialog's next tick.
        EXPECT_TRUE (pumpUntil ([this] { return widget ("btnInput")->isEnabled() && widget ("btnOutput")->isEnabled(); }, 5000));
        EXPECT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
        choose ("btnInput", setup->inputPortText);
        choose ("btnOutput", setup->outputPortText);
        EXPECT_TRUE (pumpUntil ([this] { return comm->isRunning() && comm->isInputPresent() && comm->isOutputPresent(); }, 8000));
        pumpFor (200);
        return d;
    }

    WFK202BackupDialog* recorder()
    {
        auto* wfk = findDevice<WFK202Device>();
        return wfk != nullptr ? dynamic_cast<WFK202BackupDialog*> (wfk->getRecorder()) : nullptr;
    }

    juce::Array<juce::File> dumpFiles (const juce::String& prefix)
    {
        return receiveFolder.findChildFiles (juce::File::findFiles, false, prefix + "*-dump*.syx");
    }

    /** A dump file of six messages for the original model, dropped on the send tab and
        loaded once Begin is enabled; its messages. */
    std::vector<Frame> loadDumpFile (DexlinDialog& d)
    {
        std::vector<Frame> frames;
        juce::MemoryBlock file;
        for (int i = 0; i < 6; ++i)
        {
            Frame payload;
            for (int k = 0; k < 20 + i * 9; ++k)
                payload.push_back ((uint8_t) ((i * 13 + k) & 0x7F));
            frames.push_back (sim::makeFrame (WFK202Profile::originalModelId, WFK202Profile::dumpFunction, payload));
            file.append (frames.back().data(), frames.back().size());
        }
        const auto path = folder.getChildFile ("wfk-backup.syx");
        EXPECT_TRUE (path.replaceWithData (file.getData(), file.getSize()));
        d.filesDropped ({ path.getFullPathName() }, 10, 10);
        EXPECT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }, 3000));
        return frames;
    }

    /** Begin, READY, the controller's dump, and the count shown until it holds all of it. */
    void recordDump (const std::vector<WFK202Profile::Event>& dump)
    {
        click (widget ("btnBegin"));
        ASSERT_TRUE (dialog().getShownBackupPanel() != nullptr);
        auto* panel = recorder();
        ASSERT_NE (panel, nullptr);
        ASSERT_EQ (dialog().getShownBackupPanel(), panel);
        click (panel->getReadyButton());
        ASSERT_TRUE (panel->isRecording());
        setup->wfk202->startDump (dump);
        ASSERT_TRUE (setup->wfk202->waitUntilDumpSent (20000));
        const auto shown = juce::String ((int) WFK202Profile::joined (dump).size()) + " bytes received";
        EXPECT_TRUE (pumpUntil ([&] { return panel->getProgressBar()->getText() == shown; }, 3000))
            << panel->getProgressBar()->getText().toStdString() << " / " << shown;
    }
};

TEST_F (WFK202Window, ADumpFileGoesOutAfterTheInstructionsPacedByTheBufferDelay)
{
    auto& d = open ("wfk", "WFK-202 Original/MK II", DexlinDialog::Tab::send);
    EXPECT_FALSE (widget ("labelConnected")->isVisible()); // the controller never answers
    auto* slider = widget<juce::Slider> ("sliderBufDelay");
    ASSERT_NE (slider, nullptr);
    EXPECT_TRUE (slider->isVisible());
    EXPECT_EQ ((int) slider->getValue(), WFK202Device::originalBufferDelayMs);

    const auto frames = loadDumpFile (d);

    setup->core.clearReceived();
    {
        ModalDriver driver;
        driver
            .then ([] (juce::Component& modal) {
                writeSnapshot (modal, pictureFile ("wfk202-instructions.png"));
                auto* send = ModalDriver::findChild (modal, "btnSend");
                ASSERT_NE (send, nullptr);
                clickComponent (*send);
            })
            .alert ("Dexlin",
                    "Transfer complete!\n\nAfter the WFK-202 successfully receives a backup file, it again displays "
                    "\"SysEx Data LOAD!\"\n\nPlease restart the unit.",
                    AlertIcon::info);
        click (widget ("btnBegin"));
        EXPECT_TRUE (driver.runUntilDone (20000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    EXPECT_FALSE (d.isBusy());

    const auto received = setup->core.getReceived();
    ASSERT_EQ (received.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ (received[i].bytes, frames[i]) << i;

    // One message per buffer delay, as the controller saw them arrive: none before its
    // tick, and no tick far behind.
    const auto delay = (juce::uint32) WFK202Device::originalBufferDelayMs;
    for (size_t i = 1; i < received.size(); ++i)
        EXPECT_GE (received[i].atMs - received[0].atMs, (juce::uint32) i * delay * 9 / 10) << i;
    auto gaps = WFK202Profile::gapsMs (setup->core);
    std::sort (gaps.begin(), gaps.end());
    const auto median = gaps[gaps.size() / 2];
    EXPECT_GE (median, (int) delay * 9 / 10);
    // Ticks come late on a loaded machine; far behind means paced by something else, such
    // as a reply time-out (3 s) the controller never answers.
    EXPECT_LE (median, generousLimitMs ((int) delay * 2));
}

TEST_F (WFK202Window, BeginPressedAfterTheConnectionDroppedTheFileSendsNothing)
{
    // A reset connection (a port lost or chosen again) forgets the loaded file, and Begin
    // can be pressed before the dialog's next tick disables it: the device, which still
    // knows the file's kind, shows its instructions and is handed an empty block.
    auto& d = open ("wfk", "WFK-202 Original/MK II", DexlinDialog::Tab::send);
    loadDumpFile (d);
    ASSERT_TRUE (widget ("btnBegin")->isEnabled());
    setup->core.clearReceived();
    d.resetConnectionState();
    {
        ModalDriver driver;
        driver.click ("btnSend");
        d.beginClicked();
        EXPECT_TRUE (driver.runUntilDone (10000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_TRUE (driver.getAlerts().empty());
    }
    EXPECT_FALSE (d.isBusy());
    pumpUntil ([&] { return ! widget ("btnBegin")->isEnabled(); }, 3000);
    pumpFor (300); // long enough for a message that should not go out
    EXPECT_EQ (setup->core.getReceivedCount(), 0u);
    EXPECT_FALSE (widget ("btnBegin")->isEnabled());
}

TEST_F (WFK202Window, ADumpIsRecordedWithItsByteCountAndWrittenAsTheControllerSentIt)
{
    auto& d = open ("wfkmk3", "WFK-202 MK3", DexlinDialog::Tab::receive);

    // A dump of twelve sections with other MIDI events mixed in: the file holds all of it.
    const auto dump = WFK202Profile::makeDump (WFK202Profile::mk3ModelId, 12, 25, true);
    recordDump (dump);
    snapshot ("wfk202-recording.png");
    {
        ModalDriver driver;
        driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
        click (recorder()->getOkayButton());
        EXPECT_TRUE (driver.runUntilDone (10000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    EXPECT_FALSE (d.isBusy());
    auto files = dumpFiles ("WFKMk2-");
    ASSERT_EQ (files.size(), 1);
    EXPECT_TRUE (files[0].getFileName().matchesWildcard ("WFKMk2-" + juce::String::repeatedString ("?", 6) + "-" + juce::String::repeatedString ("?", 6) + "-dump.syx", false)) << files[0].getFileName();
    juce::MemoryBlock written;
    ASSERT_TRUE (files[0].loadFileAsData (written));
    EXPECT_EQ (bytesOf (written), setup->wfk202->sentBytes());
    EXPECT_EQ (bytesOf (written), WFK202Profile::joined (dump));
    files[0].deleteFile();
}

// The program's own recording, with the program and control changes and the active sensing
// the port brought between its messages, sent back: the controller receives the dump's
// messages alone, each whole and on its own. A dump whose last message is cut is refused
// at load, with the box that names the damage, and nothing is sent.
TEST_F (WFK202Window, ARecordingSentBackReachesTheControllerAsItsDumpAloneAndACutDumpIsRefused)
{
    auto& d = open ("wfk", "WFK-202 Original/MK II", DexlinDialog::Tab::receive);
    const auto dump = WFK202Profile::makeDump (WFK202Profile::originalModelId, 8, 10, true);
    std::vector<Frame> messages;
    for (const auto& e : dump)
        if (e.bytes.front() == 0xF0)
            messages.push_back (e.bytes);
    ASSERT_LT (messages.size(), dump.size()) << "the dump has events among its messages";
    recordDump (dump);
    {
        ModalDriver driver;
        driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
        click (recorder()->getOkayButton());
        EXPECT_TRUE (driver.runUntilDone (10000));
    }
    const auto files = dumpFiles ("WFK-");
    ASSERT_EQ (files.size(), 1);
    juce::MemoryBlock recording;
    ASSERT_TRUE (files[0].loadFileAsData (recording));
    EXPECT_EQ (bytesOf (recording), WFK202Profile::joined (dump)) << "the file keeps all the port brought";

    d.showTab (DexlinDialog::Tab::send);
    d.filesDropped ({ files[0].getFullPathName() }, 10, 10);
    ASSERT_TRUE (pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }, 3000));
    setup->core.clearReceived();
    {
        ModalDriver driver;
        driver.click ("btnSend").alert ("Dexlin",
                                        "Transfer complete!\n\nAfter the WFK-202 successfully receives a backup file, it again "
                                        "displays \"SysEx Data LOAD!\"\n\nPlease restart the unit.",
                                        AlertIcon::info);
        click (widget ("btnBegin"));
        EXPECT_TRUE (driver.runUntilDone (20000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    const auto received = setup->core.getReceived();
    ASSERT_EQ (received.size(), messages.size());
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ (received[i].bytes, messages[i]) << i;

    // The same dump without its last byte: refused at load, nothing sent.
    setup->core.clearReceived();
    const auto whole = WFK202Profile::joined (dump);
    const auto cut = folder.getChildFile ("cut-dump.syx");
    ASSERT_TRUE (cut.replaceWithData (whole.data(), whole.size() - 1));
    {
        ModalDriver driver;
        driver.alert ("Dexlin",
                      "The selected file is damaged: its last message is cut off (the file ends before the message does)."
                      "\n\nOnly whole files can be sent: nothing will be sent to the WFK-202 Original/MK II.",
                      AlertIcon::info);
        d.filesDropped ({ cut.getFullPathName() }, 10, 10);
        EXPECT_TRUE (driver.runUntilDone (5000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    EXPECT_TRUE (d.getLoadedData().isEmpty());
    EXPECT_TRUE (pumpUntil ([&] { return ! widget ("btnBegin")->isEnabled(); }, 3000));
    pumpFor (300);
    EXPECT_EQ (setup->core.getReceivedCount(), 0u);
    files[0].deleteFile();
}

TEST_F (WFK202Window, AnEmptyOrCancelledRecordingNeverReachesABackupFile)
{
    open ("wfk", "WFK-202 Original/MK II", DexlinDialog::Tab::receive);

    // OK without a recording: the backup ends at once with the step's time-out, no file.
    click (widget ("btnBegin"));
    ASSERT_NE (recorder(), nullptr);
    {
        ModalDriver driver;
        driver.alert ("Dexlin", "Message timeout: WFK-202 Data Dump\nNo file was written.", AlertIcon::info);
        click (recorder()->getOkayButton());
        EXPECT_TRUE (driver.runUntilDone (5000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    EXPECT_FALSE (dialog().isBusy());
    EXPECT_TRUE (dumpFiles ("WFK-").isEmpty());

    // A recording cancelled half way, then a new one: the file holds the new one only.
    const auto cancelled = WFK202Profile::makeDump (WFK202Profile::originalModelId, 3, 10);
    recordDump (cancelled);
    click (recorder()->getCancelButton());
    EXPECT_EQ (dialog().getShownBackupPanel(), nullptr);
    EXPECT_FALSE (recorder()->isRecording());

    setup->wfk202->clearSent();
    const auto kept = WFK202Profile::makeDump (WFK202Profile::originalModelId, 4, 10, true);
    recordDump (kept);
    {
        ModalDriver driver;
        driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
        click (recorder()->getOkayButton());
        EXPECT_TRUE (driver.runUntilDone (10000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    const auto files = dumpFiles ("WFK-");
    ASSERT_EQ (files.size(), 1);
    juce::MemoryBlock written;
    ASSERT_TRUE (files[0].loadFileAsData (written));
    EXPECT_EQ (bytesOf (written), WFK202Profile::joined (kept));
    EXPECT_EQ (bytesOf (written), setup->wfk202->sentBytes());
}
} // namespace
} // namespace dexlin::test
