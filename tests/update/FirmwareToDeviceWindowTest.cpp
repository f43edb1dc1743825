// A newer firmware from the feed, end to end into the device: the real main window from the
// shipped skin, connected to the simulated Halvex III over its virtual MIDI ports, the
// loopback feed server's firmware feed, the download into memory, and Begin sending the
// downloaded firmware to the device. Also the user's way of bringing back a skipped
// firmware: choosing the model again with Ctrl held.
#include <app/DeviceAlertRoute.h>
#include <app/DexlinApplication.h>
#include <comm/runtime/DeviceLock.h>
#include <comm/runtime/MidiProcessing.h>
#include <devices/dxDevice.h>
#include <panels/dxFirmwarePanel.h>
#include <simapp/SimulatedSetup.h>

#include "FeedServer.h"
#include "devices/support/SyxFixtures.h"
#include "Responsiveness.h"
#include "ShippedLook.h"
#include "UpdateWindowFixture.h"
#include "app/AppTestSupport.h"
#include "support/ui/WindowManager.h"

#include <X11/keysym.h>

using namespace dexlin;
using namespace dexlin::test;

namespace
{
/** A firmware file of the Halvex III (model 16) as the device takes it: a header (0x7D),
    data messages (0x7E) and the final message (0x7F), each checksummed. */
std::vector<sim::Frame> firmwareFrames()
{
    std::vector<sim::Frame> frames { sim::makeFrame (0x10, 0x7D, { 24, 3, 0, 0 }) };
    for (int m = 0; m < 30; ++m)
    {
        sim::Frame payload;
        for (int i = 0; i < 96; ++i)
            payload.push_back ((std::uint8_t) ((m * 11 + i * 3) & 0x7f));
        frames.push_back (sim::makeFrame (0x10, 0x7E, payload));
    }
    frames.push_back (sim::makeFrame (0x10, 0x7F, { 0x21 }));
    return frames;
}

juce::MemoryBlock joined (const std::vector<sim::Frame>& frames)
{
    juce::MemoryBlock b;
    for (auto& f : frames)
        b.append (f.data(), f.size());
    return b;
}

const juce::String firmwareNotice = "IMPORTANT!\n\nThe transfer is complete. The Halvex III may need time to process and "
                                    "program the new firmware.\n\nPlease watch the screen of your Halvex III for the "
                                    "\"UPDATE COMPLETE\" message with further instructions.";

class FirmwareToDevice : public ::testing::Test
{
protected:
    TestHome home;
    FeedServer server;
    juce::File folder = juce::File::createTempFile ("fwdevice");
    ShippedLook look;
    std::unique_ptr<sim::SimulatedSetup> setup;
    std::unique_ptr<MidiProcessing> comm;
    std::unique_ptr<MainAppWindow> window;

    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning());
        folder.createDirectory();
        // Device locks of this test's own, so that tests side by side never hold each other's device.
        folder.getChildFile ("locks").createDirectory();
        setDeviceLockFolder (folder.getChildFile ("locks"));
        ASSERT_TRUE (look.install());
        // The device objects' boxes are the program's own boxes, as the application sets up.
        routeDeviceAlerts ([] (bool warning, const juce::String& title, const juce::String& text, bool blocking) {
            showAlert (warning ? AlertBox::warning (title, text, blocking) : AlertBox::information (title, text, blocking));
        });

        server.put ("fw/halvex3-2403.syx", joined (firmwareFrames()));
        server.put ("fw/notes.txt", "Tuner is faster.\nNew amp models.");
        putFeed ("fw/halvex3-2403.syx");
    }

    /** The firmware feed offering 24.03 for the Halvex III, its firmware at that path. */
    void putFeed (const juce::String& firmwarePath)
    {
        server.put ("rss/firmware/firmware.xml",
                    "<FEED><PRODUCT modelID=\"16\" name=\"Halvex III\"><VERSION major=\"24\" revision=\"3\" "
                    "compatibility=\"true\"><FIRMWARE url=\""
                        + server.address (firmwarePath) + "\"/><RELEASENOTES url=\"" + server.address ("fw/notes.txt")
                        + "\"/><EOLNOTES url=\"" + server.address ("fw/notes.txt") + "\"/></VERSION></PRODUCT></FEED>");
    }

    void TearDown() override
    {
        setMenuAnswerer ({});
        window.reset();
        comm.reset();
        setup.reset();
        routeDeviceAlerts ({});
        setDeviceLockFolder ({});
        look.remove();
        folder.deleteRecursively();
    }

    /** The window against a simulated Halvex III that runs firmware 24.02. */
    DexlinDialog& open()
    {
        setup = sim::makeSimulatedSetup ("halvex3", folder);
        setup->core.setFirmwareVersion (24, 2);
        comm = std::make_unique<MidiProcessing> (setup->environment());
        window = std::make_unique<MainAppWindow> (comm.get(), &look.skin);
        EXPECT_TRUE (pumpUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }));
        EXPECT_TRUE (pumpUntil ([this] { return ! dialog().isStartupUpdateCheckPending(); }, 15000));
        EXPECT_TRUE (pumpUntil ([this] { return portsListed(); }, 10000));
        return dialog();
    }

    DexlinDialog& dialog() { return *window->getDialog(); }

    bool portsListed() { return setup->isListedBy (*comm); }

    /** Chooses the Halvex III in the device menu (with Ctrl held when asked) and waits
        for the connection and the firmware check that follows it. */
    void connect (bool ctrlHeld = false)
    {
        const auto peer = (unsigned long) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle();
        if (ctrlHeld)
        {
            // Waits on the key state the window's key events keep: asking the X server
            // meanwhile would read the event off the connection unseen by the event loop.
            sendKey (peer, XK_Control_L, true);
            ASSERT_TRUE (pumpUntil ([] { return juce::ModifierKeys::currentModifiers.isCtrlDown(); }, 10000));
        }
        const bool listed = chooseDevice ("Halvex III");
        if (ctrlHeld)
        {
            sendKey (peer, XK_Control_L, false);
            EXPECT_TRUE (pumpUntil ([] { return ! juce::ModifierKeys::currentModifiers.isCtrlDown(); }, 10000));
        }
        ASSERT_TRUE (listed);
        ASSERT_TRUE (pumpUntil ([&] { return dialog().isConnected(); }, 10000));
        // The firmware check and the display-offset query start on the tick after the
        // connection, the one that shows the label: waited for until both have ended,
        // so that an offer is known and nothing the device is sent later comes from them.
        EXPECT_TRUE (pumpUntil ([&] {
            auto& d = dialog();
            return d.findWidget ("labelConnected")->isVisible() && d.getQueuedCount() == 0 && ! d.isFirmwareCheckPending();
        }, 10000));
    }

    /** The window connected with the firmware offered, its download held until the test
        releases it, and a bank of eight presets loaded to be sent. */
    void offerHeldFirmwareAndLoadABank()
    {
        server.hold ("fw/halvex3-2403.syx");
        putFeed ("held/fw/halvex3-2403.syx");
        auto& d = open();
        connect();
        ASSERT_TRUE (pumpUntil ([&] { return d.isFirmwareOffered(); }, 10000));

        fixture::Bytes bank;
        for (int i = 0; i < 8; ++i)
            fixture::append (bank, fixture::presetMessages (0x10, fixture::pattern (200, (uint32_t) i + 1), 0, i, 1024));
        const auto bankFile = folder.getChildFile ("bank.syx");
        ASSERT_TRUE (bankFile.replaceWithData (bank.data(), bank.size()));
        d.filesDropped ({ bankFile.getFullPathName() }, 5, 5);
        ASSERT_EQ (d.getLoadedKind(), FileKind::PresetBank);
    }

    /** With the download's window open, Begin sends the bank through the driver's steps;
        the download then ends during the send, which goes on and holds it for its end. */
    void sendWhileTheDownloadEnds (ModalDriver& driver, const bool& downloadWindowSeen)
    {
        auto& d = dialog();
        auto* updater = d.getFirmwareUpdater();
        ASSERT_NE (updater, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return downloadWindowSeen; }, 10000));
        click ("btnBegin");
        EXPECT_TRUE (driver.runUntilDone (10000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        ASSERT_TRUE (pumpUntil ([&] { return d.isBusy(); }, 10000));

        server.release ("fw/halvex3-2403.syx");
        ASSERT_TRUE (pumpUntil ([&] { return updater->getDownloadResult() == 1 && ! updater->isShowing(); }, 10000));
        pumpFor (300);
        ASSERT_TRUE (d.isBusy()) << "the send ended before the download: nothing was shown";
    }

    /** Chooses the device of that name in the device menu; false when the menu lacks it. */
    bool chooseDevice (const char* name)
    {
        bool listed = false;
        setMenuAnswerer ([&] (const juce::PopupMenu& menu, juce::Component*) {
            const auto id = itemWithText (menu, name);
            listed = id != 0;
            return id;
        });
        click ("btnDevice");
        setMenuAnswerer ({});
        return listed;
    }

    void click (const char* name)
    {
        auto* c = dialog().findWidget (name);
        ASSERT_NE (c, nullptr) << name;
        ASSERT_TRUE (clickComponent (*c)) << name;
        handlePosted();
    }

    juce::String buttonText (const char* name)
    {
        auto* b = dynamic_cast<TVXPaintedButton*> (dialog().findWidget (name));
        return b != nullptr ? b->getLabelText() : "<missing>";
    }

    bool shown (const char* name) { return dialog().findWidget (name)->isVisible(); }

    dxFirmwarePanel* panel() { return dynamic_cast<dxFirmwarePanel*> (dialog().getFirmwarePanel()); }

    std::vector<sim::Frame> receivedFrames() const
    {
        std::vector<sim::Frame> frames;
        for (auto& r : setup->core.getReceived())
            frames.push_back (r.bytes);
        return frames;
    }
};

TEST_F (FirmwareToDevice, NewerFirmwareIsDownloadedAndBeginSendsItToTheDevice)
{
    auto& d = open();
    connect();
    EXPECT_EQ (dynamic_cast<juce::Label*> (d.findWidget ("labelConnected"))->getText(), "Connected (FW: 24.02)");
    ASSERT_TRUE (pumpUntil ([&] { return d.isFirmwareOffered(); }, 10000));
    EXPECT_EQ (buttonText ("btnFirmwareAvailable"), "A new firmware update is available.\nClick here for more on 24.03");
    EXPECT_TRUE (shown ("btnFirmwareAvailable"));
    writeSnapshot (*window, pictureFile ("firmware-device-offered.png"));

    click ("btnFirmwareAvailable");
    ASSERT_NE (panel(), nullptr);
    EXPECT_EQ (panel()->getVersionLabel()->getText(), "Firmware version 24.03 is available. You have version 24.02 installed.");
    {
        ModalDriver driver;
        auto* download = ModalDriver::findChild (*panel(), "btnDownload");
        ASSERT_NE (download, nullptr);
        clickComponent (*download);
        EXPECT_TRUE (driver.runUntilDone (15000));
        ASSERT_TRUE (pumpUntil ([&] { return d.isDownloadedFirmwareLoaded(); }, 10000));
        EXPECT_TRUE (driver.getAlerts().empty());
    }
    EXPECT_TRUE (d.getLoadedData() == joined (firmwareFrames()));
    EXPECT_EQ (d.getLoadedKind(), FileKind::Firmware);
    EXPECT_EQ (dynamic_cast<juce::TextEditor*> (d.findWidget ("editorDirectory"))->getText(), "Halvex III firmware 24.03");
    pumpUntil ([&] { return shown ("btnFirmwareReady") && ! shown ("btnFirmwareAvailable"); }, 10000);
    EXPECT_EQ (buttonText ("btnFirmwareReady"), "Firmware update 24.03 is now ready to install. Click Begin to continue.");
    EXPECT_TRUE (shown ("btnFirmwareReady"));
    EXPECT_FALSE (shown ("btnFirmwareAvailable"));
    ASSERT_TRUE (d.findWidget ("btnBegin")->isEnabled());
    writeSnapshot (*window, pictureFile ("firmware-device-ready.png"));

    // Begin: the device receives the downloaded messages, in order, and nothing else; a
    // firmware has no completion text of its own, so the firmware notice ends the send.
    setup->core.clearReceived();
    {
        ModalDriver driver;
        driver.then ([] (juce::Component& box) {
            writeSnapshot (*box.getTopLevelComponent(), pictureFile ("firmware-device-notice.png"));
            for (auto* child : box.getChildren())
                if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "OK")
                    b->triggerClick();
        });
        click ("btnBegin");
        EXPECT_TRUE (driver.runUntilDone (20000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        pumpFor (400);
        ASSERT_EQ (driver.getAlerts().size(), 1u);
        EXPECT_EQ (driver.getAlerts()[0].text, firmwareNotice);
        EXPECT_EQ (driver.getAlerts()[0].icon, AlertIcon::info);
        EXPECT_FALSE (driver.getAlerts()[0].modal);
    }
    EXPECT_FALSE (d.isBusy());
    EXPECT_FALSE (d.isPostTransferWait());
    const auto received = receivedFrames();
    const auto expected = firmwareFrames();
    ASSERT_EQ (received.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (received[i], expected[i]) << i;

    // Sent: the banner that asks to install it is gone, and nothing else is offered.
    pumpUntil ([&] { return ! shown ("btnFirmwareReady"); }, 10000);
    pumpFor (250);
    EXPECT_FALSE (shown ("btnFirmwareReady"));
    EXPECT_FALSE (shown ("btnFirmwareAvailable"));
    writeSnapshot (*window, pictureFile ("firmware-device-sent.png"));
}

TEST_F (FirmwareToDevice, TheFirmwareOfferWaitsForABankSendAndTheBankEndsWithItsOwnText)
{
    // The firmware's download ends during a send; the device answers each message of the
    // bank 700 ms late, so that the send runs until the test lets it go on.
    ASSERT_NO_FATAL_FAILURE (offerHeldFirmwareAndLoadABank());
    auto& d = dialog();
    const auto confirmBank = [&] (juce::Component& modal) {
        EXPECT_EQ (modal.getName(), "Transmit Bank File");
        d.getSelectedDevice()->chooseBankEntry (1);
        if (auto* send = ModalDriver::findChild (modal, "btnSend"))
            clickComponent (*send);
    };
    const juce::String bankText = "Transfer complete!\nThe bank has been sent to the Halvex III.";

    // During the send the offer is shown but waits: a click opens no panel.
    setup->core.setReplyDelayMs (700);
    {
        ModalDriver driver;
        driver.then (confirmBank);
        click ("btnBegin");
        EXPECT_TRUE (driver.runUntilDone (10000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    ASSERT_TRUE (pumpUntil ([&] { return d.isBusy(); }, 10000));
    EXPECT_TRUE (pumpUntil ([&] { return ! d.findWidget ("btnFirmwareAvailable")->isEnabled(); }, 10000));
    EXPECT_TRUE (shown ("btnFirmwareAvailable"));
    writeSnapshot (*window, pictureFile ("firmware-device-offer-during-send.png"));
    click ("btnFirmwareAvailable");
    EXPECT_EQ (panel(), nullptr) << "the panel covered the send's progress and Cancel";
    if (auto* opened = panel())
        clickComponent (*ModalDriver::findChild (*opened, "btnSkip"));
    pumpFor (200);
    EXPECT_TRUE (d.isBusy());
    {
        ModalDriver driver;
        driver.alert ("Dexlin", bankText, AlertIcon::info);
        setup->core.setReplyDelayMs (0);
        EXPECT_TRUE (driver.runUntilDone (30000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && d.findWidget ("btnFirmwareAvailable")->isEnabled(); }, 10000));

    // Once it has ended the offer is taken up; the download is still under way when the
    // bank is sent again. (Begin is pressed from code: the download's window keeps a user
    // from it, but the dialog does not rely on that.)
    click ("btnFirmwareAvailable");
    ASSERT_NE (panel(), nullptr);
    clickComponent (*ModalDriver::findChild (*panel(), "btnDownload"));
    ASSERT_TRUE (pumpUntil ([] {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        return modal != nullptr && modal->isShowing() && modal->getName() == "Firmware Update";
    }, 10000));
    setup->core.setReplyDelayMs (700);
    {
        // The download's window is the driver's first, then the bank dialog over it, then
        // the download's window again.
        bool downloadWindowSeen = false;
        ModalDriver driver;
        driver.then ([&] (juce::Component& modal) {
                  downloadWindowSeen = true;
                  EXPECT_EQ (modal.getName(), "Firmware Update");
              })
            .then (confirmBank)
            .then ([] (juce::Component& modal) { EXPECT_EQ (modal.getName(), "Firmware Update"); });
        // The download ends during the send: it waits, and the bank stays what is being sent.
        ASSERT_NO_FATAL_FAILURE (sendWhileTheDownloadEnds (driver, downloadWindowSeen));
    }
    EXPECT_FALSE (d.isDownloadedFirmwareLoaded());
    EXPECT_EQ (d.getLoadedKind(), FileKind::PresetBank);
    EXPECT_EQ (d.getLoadedName(), "bank.syx");

    // The send ends with the bank's text, not the firmware's notice; then the firmware is
    // loaded, ready to install.
    {
        ModalDriver driver;
        driver.alert ("Dexlin", bankText, AlertIcon::info);
        setup->core.setReplyDelayMs (0);
        EXPECT_TRUE (driver.runUntilDone (30000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && d.isDownloadedFirmwareLoaded(); }, 10000));
        pumpFor (400);
        EXPECT_EQ (driver.getAlerts().size(), 1u);
    }
    EXPECT_FALSE (d.isPostTransferWait());
    EXPECT_EQ (d.getLoadedKind(), FileKind::Firmware);
    EXPECT_TRUE (d.getLoadedData() == joined (firmwareFrames()));
    EXPECT_TRUE (pumpUntil ([&] { return shown ("btnFirmwareReady"); }, 10000));
    EXPECT_EQ (buttonText ("btnFirmwareReady"), "Firmware update 24.03 is now ready to install. Click Begin to continue.");
    EXPECT_TRUE (d.findWidget ("btnBegin")->isEnabled());
    writeSnapshot (*window, pictureFile ("firmware-device-ready-after-bank.png"));
}

TEST_F (FirmwareToDevice, AFirmwareHeldForASendThatIsCutOffIsDroppedWithAWord)
{
    ASSERT_NO_FATAL_FAILURE (offerHeldFirmwareAndLoadABank());
    auto& d = dialog();

    // The download is started, then the bank is sent slowly while its window is open.
    click ("btnFirmwareAvailable");
    ASSERT_NE (panel(), nullptr);
    clickComponent (*ModalDriver::findChild (*panel(), "btnDownload"));
    setup->core.setReplyDelayMs (700);
    {
        bool downloadWindowSeen = false;
        ModalDriver driver;
        driver.then ([&] (juce::Component&) { downloadWindowSeen = true; })
            .then ([&] (juce::Component& modal) {
                d.getSelectedDevice()->chooseBankEntry (1);
                if (auto* send = ModalDriver::findChild (modal, "btnSend"))
                    clickComponent (*send);
            })
            .then ([] (juce::Component&) {});
        // The download ends during the send and is held for its end; then the device goes.
        ASSERT_NO_FATAL_FAILURE (sendWhileTheDownloadEnds (driver, downloadWindowSeen));
    }
    juce::StringArray texts;
    ModalDriver driver;
    for (int i = 0; i < 2; ++i)
        driver.then ([&] (juce::Component& box) {
            texts.add (box.getProperties()[alertProperty::text].toString());
            for (auto* child : box.getChildren())
                if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "OK")
                    b->triggerClick();
        });
    setup->unplug();
    EXPECT_TRUE (driver.runUntilDone (10000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_TRUE (texts.contains ("The downloaded firmware 24.03 for the Halvex III was dropped: the connection to the "
                                 "device ended before it could be loaded.\nDownload it again once the device is connected."))
        << texts.joinIntoString ("\n--\n");
    EXPECT_TRUE (texts.contains ("The connection to the device was lost; the transfer did not complete.\n"
                                 "Note that some of the presets have been overwritten.\n"
                                 "Load the file again once the device is connected."))
        << texts.joinIntoString ("\n--\n");
    EXPECT_FALSE (d.isDownloadedFirmwareLoaded());

    // Back again: the firmware is offered anew, and nothing is loaded behind the user's back.
    setup->core.setReplyDelayMs (0);
    setup->plugIn();
    ASSERT_TRUE (pumpUntil ([&] { return d.isConnected() && d.isFirmwareOffered(); }, 15000));
    pumpFor (300);
    EXPECT_FALSE (d.isDownloadedFirmwareLoaded());
    EXPECT_TRUE (d.getLoadedData().isEmpty());
    EXPECT_EQ (driver.getAlerts().size(), 2u);
}

TEST_F (FirmwareToDevice, ADeviceLostWhileTheFirmwareDownloadsLeavesTheDownloadRunning)
{
    server.hold ("fw/halvex3-2403.syx");
    putFeed ("held/fw/halvex3-2403.syx");
    for (const bool backBeforeTheEnd : { true, false })
    {
        SCOPED_TRACE (backBeforeTheEnd ? "back before the download ends" : "still away when it ends");
        auto& d = open();
        connect();
        ASSERT_TRUE (pumpUntil ([&] { return d.isFirmwareOffered(); }, 10000));
        click ("btnFirmwareAvailable");
        ASSERT_NE (panel(), nullptr);
        ModalDriver driver;
        juce::Component::SafePointer<juce::Component> downloadWindow;
        driver.then ([&] (juce::Component& modal) { downloadWindow = &modal; });
        clickComponent (*ModalDriver::findChild (*panel(), "btnDownload"));
        auto* updater = d.getFirmwareUpdater();
        ASSERT_TRUE (driver.runUntilDone (10000));

        // The device goes (and comes back) while the firmware downloads: a new connection's
        // firmware check waits for the download instead of replacing the updater under it.
        setup->unplug();
        ASSERT_TRUE (pumpUntil ([&] { return ! d.isConnected(); }, 10000));
        if (backBeforeTheEnd)
        {
            setup->plugIn();
            ASSERT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 15000));
        }
        pumpFor (1500);
        EXPECT_EQ (d.getFirmwareUpdater(), updater) << "the updater was replaced under its download";
        EXPECT_TRUE (downloadWindow != nullptr && downloadWindow->isShowing()) << "the download window was closed";

        if (! backBeforeTheEnd)
            driver.alert ("Dexlin",
                          "The downloaded firmware 24.03 for the Halvex III was dropped: the connection to the device "
                          "ended before it could be loaded.\nDownload it again once the device is connected.",
                          AlertIcon::info);
        server.release ("fw/halvex3-2403.syx");
        if (backBeforeTheEnd)
        {
            // Its firmware is loaded for the device, under its version, and offered again
            // once the connection's check has run.
            ASSERT_TRUE (pumpUntil ([&] { return d.isDownloadedFirmwareLoaded(); }, 10000));
            EXPECT_TRUE (d.getLoadedData() == joined (firmwareFrames()));
            EXPECT_EQ (d.getLoadedName(), "Halvex III firmware 24.03");
            EXPECT_TRUE (pumpUntil ([&] { return shown ("btnFirmwareReady"); }, 10000));
        }
        else
        {
            // Nothing is loaded for whatever device comes next, and the user is told.
            EXPECT_TRUE (driver.runUntilDone (10000));
            EXPECT_FALSE (d.isDownloadedFirmwareLoaded());
            EXPECT_TRUE (d.getLoadedData().isEmpty());
        }
        pumpFor (300);
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_EQ (driver.getAlerts().size(), backBeforeTheEnd ? 0u : 1u);
        server.hold ("fw/halvex3-2403.syx");
        window.reset();
        comm.reset();
        setup.reset();
    }
}

TEST_F (FirmwareToDevice, TheWindowAnswersWhileTheFirmwareFeedIsSilent)
{
    server.silence ("rss/firmware/firmware.xml");
    auto& d = open();
    ResponsivenessProbe probe (d);

    ASSERT_TRUE (chooseDevice ("Halvex III"));

    // Connected, the check of this connection waits for the silent site off the message
    // thread, while the window answers: the site holds the check for the fetch's whole
    // low-speed limit (20 s), and a window that waited on it would answer the probe only
    // once the check had ended.
    ASSERT_TRUE (pumpUntil ([&] { return d.isFirmwareCheckPending(); }, 10000));
    for (int i = 0; i < 3; ++i)
    {
        const auto waited = probe.measure();
        EXPECT_GE (waited, 0.0);
        EXPECT_TRUE (d.isFirmwareCheckPending()) << "answered only after " << waited << " ms";
        pumpFor (200);
    }
    EXPECT_TRUE (d.isConnected());
    EXPECT_TRUE (d.isFirmwareCheckPending());

    // Another choice drops the check; closing the window does not wait for the site.
    {
        ModalDriver driver;
        EXPECT_TRUE (chooseDevice ("Utility"));
        EXPECT_FALSE (d.isFirmwareCheckPending());
        EXPECT_FALSE (d.isFirmwareOffered());
        const auto closing = juce::Time::getMillisecondCounter();
        window.reset();
        EXPECT_LT (juce::Time::getMillisecondCounter() - closing, 10000u) << "not the site's 20 s";
        pumpFor (200);
        EXPECT_TRUE (driver.getAlerts().empty());
    }
}

TEST_F (FirmwareToDevice, ChoosingTheModelWithCtrlHeldForgetsItsSkippedFirmware)
{
    {
        juce::PropertiesFile settings (home.getSettingsFile(), {});
        settings.setValue ("SKIP_FW", "[17,1,5];[16,24,3];");
        settings.save();
    }
    auto& d = open();
    connect();
    EXPECT_FALSE (d.isFirmwareOffered()) << "skipped at the feed's version";
    EXPECT_FALSE (shown ("btnFirmwareAvailable"));

    connect (true);
    EXPECT_EQ (d.findSkipFirmwareEntry (16), -1);
    EXPECT_NE (d.findSkipFirmwareEntry (17), -1) << "other models keep theirs";
    ASSERT_TRUE (pumpUntil ([&] { return d.isFirmwareOffered(); }, 10000));
    EXPECT_EQ (buttonText ("btnFirmwareAvailable"), "A new firmware update is available.\nClick here for more on 24.03");
    EXPECT_TRUE (shown ("btnFirmwareAvailable"));

    window.reset();
    EXPECT_EQ (juce::PropertiesFile (home.getSettingsFile(), {}).getValue ("SKIP_FW"), "[17,1,5];");
}
} // namespace
