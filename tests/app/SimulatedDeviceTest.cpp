// The main dialog in a real window against the simulated device: device and port menus
// as the user sees them, a send through the paced sender, a backup written to the
// receive folder, and a device that goes and comes back.
#include "SimulatedWindowFixture.h"
#include "devices/support/SyxFixtures.h"

#include <comm/protocol/SysExFrame.h>
#include <comm/runtime/DeviceLock.h>
#include <comm/syx/CommonUtils.h>
#include <panels/dxPanel.h>

namespace dexlin::test
{
namespace
{
class FakePanel : public dxBackupPanel
{
public:
    bool handleOkay() override { return true; }
    bool handleCancel() override { return true; }
    void deviceInfoChanged() override { ++infoChanges; }
    int infoChanges = 0;
};

/** A family of the newer generation with a backup of steps the test lays down: each step a
    list of request messages (an empty one is never sent), the last one naming the file. */
class StepFamily : public dxDevice
{
public:
    struct Request
    {
        Frame message; // empty: a request with no message
        int expectedReplies = 1;
    };
    struct Step
    {
        juce::String fileName, description;
        std::vector<Request> requests;
    };

    StepFamily (uint8_t model, const juce::String& name, const juce::String& in, const juce::String& out, bool legacy)
    {
        inputPortNeeded = outputPortNeeded = true;
        firmwareVersionQueried = statusQuerySent = true;
        ModelEntry e;
        e.modelId = model;
        e.name = name;
        e.inputPortName = in;
        e.outputPortName = out;
        e.legacy = legacy;
        addModel (e);
    }

    int identifyFile (const juce::MemoryBlock& data, juce::String& error) override
    {
        // A file whose first byte is not F0 belongs to another model.
        const bool foreign = data.getSize() > 0 && data[0] != (char) 0xf0;
        if (foreign)
            error = "Not for this device.";
        return (int) (fileKind = foreign ? FileKind::WrongModel : FileKind::PresetBank);
    }
    bool getTransferCompleteText (juce::String& text) override
    {
        text = "All sent.";
        return true;
    }
    bool prepareTransmit (const juce::String&, const juce::MemoryBlock& data, TransmitPlan& plan) override
    {
        plan = TransmitPlan();
        plan.data = data;
        return true;
    }
    dxBackupPanel* getBackupPanel() override { return &panel; }
    void beginBackup() override { step = 0, request = 0; }
    std::unique_ptr<SysExRequest> nextBackupRequest (juce::String& prefix, juce::String& fileName, juce::String& description,
                                                     double& progress, bool& stepDone) override
    {
        if (step >= steps.size())
            return nullptr;
        const auto& s = steps[step];
        const auto& r = s.requests[request];
        auto out = r.message.empty() ? std::make_unique<SysExRequest> ((uint32_t) requestTimeoutMs)
                                     : std::make_unique<SysExRequest> (juce::MidiMessage (r.message.data(), (int) r.message.size()));
        out->setTimeout ((uint32_t) requestTimeoutMs);
        out->setExpectedReplies (r.expectedReplies);
        prefix = {};
        fileName = s.fileName;
        description = s.description;
        progress = -1.0;
        stepDone = request + 1 == s.requests.size();
        if (++request == s.requests.size())
            ++step, request = 0;
        return out;
    }

    FakePanel panel;
    std::vector<Step> steps;
    size_t step = 0, request = 0;
    int requestTimeoutMs = 3000;
};

/** A stepping family on the simulated device's MIDI ports, whatever the program lists for
    them; the device answers as a model no registered family claims, so only it connects. */
std::unique_ptr<StepFamily> stepperOn (sim::SimulatedSetup& setup)
{
    setup.core.setModelId (0x13);
    return std::make_unique<StepFamily> (0x13, "Stepper", setup.inputPortText, setup.outputPortText, false);
}

TEST_F (SimulatedWindow, DeviceMenuListsFamiliesInOrderWithUtilityOnlyOnTheSendTab)
{
    auto& d = open ("utility");
    extraFamilies.push_back (std::make_unique<StepFamily> (0x03, "Old One", "", "", true));
    extraFamilies.push_back (std::make_unique<StepFamily> (0x10, "New One", "", "", false));
    for (auto& f : extraFamilies)
        d.addDevice (f.get());

    auto* hide = d.getHideLegacyBox();
    ASSERT_NE (hide, nullptr);
    ASSERT_TRUE (hide->isVisible());

    const struct
    {
        DexlinDialog::Tab tab;
        bool hideLegacy;
        const char* items;
    } cases[] = {
        { DexlinDialog::Tab::send, false, "Halvex II Original/MK II|Halvex II XL|Halvex II XL+|Halvex III|RV2|RV7|PL6|PL6 MK II|KT4|WFK-202 Original/MK II|WFK-202 MK3|Old One|New One|---|Utility" },
        { DexlinDialog::Tab::send, true, "Halvex III|RV2|RV7|New One|---|Utility" },
        { DexlinDialog::Tab::receive, false, "Halvex II Original/MK II|Halvex II XL|Halvex II XL+|Halvex III|RV2|RV7|PL6|PL6 MK II|KT4|WFK-202 Original/MK II|WFK-202 MK3|Old One|New One" },
        { DexlinDialog::Tab::receive, true, "Halvex III|RV2|RV7|New One" },
    };
    for (const auto& c : cases)
    {
        d.showTab (c.tab);
        hide->setToggleState (c.hideLegacy, juce::sendNotificationSync);
        juce::StringArray shown;
        setMenuAnswerer ([&] (const juce::PopupMenu& menu, juce::Component*) {
            shown = itemTexts (menu);
            return 0; // dismissed: nothing changes
        });
        click ("btnDevice");
        EXPECT_EQ (shown.joinIntoString ("|"), c.items) << (int) c.tab << c.hideLegacy;
        EXPECT_EQ (buttonLabel ("btnDevice"), "Select Device");
    }
    setMenuAnswerer ({});
}

TEST_F (SimulatedWindow, UtilitySendsADroppedFileOverASerialLineAndSurvivesAQuickReplug)
{
    auto& d = open ("utility");
    ASSERT_TRUE (setup->isSerial());

    choose ("btnDevice", "Utility");
    EXPECT_EQ (buttonLabel ("btnDevice"), "Utility");
    // The port buttons follow the chosen device on the dialog's next tick.
    EXPECT_TRUE (pumpUntil ([&] { return buttonLabel ("btnInput") == "Port is not needed"; }, 3000));
    EXPECT_EQ (buttonLabel ("btnInput"), "Port is not needed");
    EXPECT_FALSE (widget ("btnInput")->isEnabled());
    EXPECT_EQ (buttonLabel ("btnOutput"), "Select an Output Port");
    EXPECT_TRUE (widget ("sliderBufDelay")->isVisible() || ! widget ("labelBufDelay")->isVisible());

    ASSERT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
    juce::StringArray portMenu;
    setMenuAnswerer ([&] (const juce::PopupMenu& menu, juce::Component*) {
        portMenu = itemTexts (menu);
        return itemWithText (menu, setup->outputPortText);
    });
    click ("btnOutput");
    setMenuAnswerer ({});
    EXPECT_EQ (portMenu[0], "<< none >>");
    EXPECT_EQ (portMenu[1], "---");
    ASSERT_TRUE (pumpUntil ([&] { return buttonLabel ("btnOutput") == setup->outputPortText; }, 5000));
    EXPECT_TRUE (widget ("checkOutput")->isVisible());
    EXPECT_FALSE (widget ("checkInput")->isVisible());

    // Three frames of different models: the utility device sends them unchanged.
    const std::vector<Frame> frames { sim::makeFrame (0x10, 0x77, { 1, 2, 3 }), sim::makeFrame (0x11, 0x46, { 4 }),
                                      sim::makeFrame (0x03, 0x7f, { 5, 6 }) };
    const auto file = folder.getChildFile ("any.syx");
    ASSERT_TRUE (file.replaceWithData (blockOf (frames).getData(), blockOf (frames).getSize()));

    widget<juce::Slider> ("sliderBufDelay")->setValue (20);
    const auto send = [&] {
        setup->core.clearReceived();
        ASSERT_TRUE (d.isInterestedInFileDrag ({ file.getFullPathName() }));
        d.filesDropped ({ file.getFullPathName() }, 10, 10);
        EXPECT_TRUE (pumpUntil ([&] { return widget<juce::TextEditor> ("editorDirectory")->getText() == "any.syx"; }, 2000))
            << comm->isOutputPresent() << comm->isRunning();
        ASSERT_TRUE (widget ("btnBegin")->isEnabled());
        ModalDriver driver; // the utility device has no completion text: no box at all
        click ("btnBegin");
        ASSERT_TRUE (pumpUntil ([&] { return setup->core.getReceivedCount() >= 3 && ! d.isBusy(); }, 10000));
        pumpFor (300);
        EXPECT_TRUE (driver.getAlerts().empty());
        const auto received = setup->core.getReceived();
        ASSERT_EQ (received.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (received[i].bytes, frames[i]) << i;
    };
    send();
    snapshot ("simulated-utility-sent.png");

    // The device goes and comes back 150 ms later, well inside one refresh of the port
    // lists: the line the program had open is dead, and it opens the fresh one by itself.
    // It counts as seen when the port check found the side gone, however short the time it
    // then reads absent before the dialog's tick has it reopened.
    bool absentSeen = false;
    const auto lossesBefore = comm->getPortLossCount();
    const auto watchAbsent = [&] {
        absentSeen = absentSeen || ! comm->isOutputPresent() || comm->getPortLossCount() != lossesBefore;
        return false;
    };
    setup->unplug();
    pumpWatching (watchAbsent, 150);
    setup->plugIn();
    ASSERT_TRUE (pumpUntil ([&] { return watchAbsent() || absentSeen; }, 5000));
    ASSERT_TRUE (pumpUntil ([this] { return comm->isOutputPresent(); }, 8000));
    pumpFor (1200); // a port check later it is still there
    ASSERT_TRUE (comm->isOutputPresent());
    EXPECT_EQ (buttonLabel ("btnOutput"), setup->outputPortText);
    send();
}

TEST_F (SimulatedWindow, DeviceHeldByAnotherProgramGivesTheNoticeWithoutBlockingAndClosesThePorts)
{
    auto& d = open ("rv7");
    addFamily (stepperOn (*setup));

    DeviceInUseLock other (makeLockName (0x13, setup->inputPortText, setup->outputPortText));
    ASSERT_EQ (other.tryEnter(), DeviceInUseLock::Result::acquired);

    ModalDriver driver;
    driver.alert (deviceInUseTitle(), deviceInUseText(), AlertIcon::info);
    ASSERT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
    choose ("btnDevice", "Stepper");
    EXPECT_TRUE (driver.runUntilDone (5000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    ASSERT_EQ (driver.getAlerts().size(), 1u);
    EXPECT_FALSE (driver.getAlerts()[0].modal);

    // The device stays chosen, its ports are closed and not reopened, nothing is asked.
    pumpFor (1500);
    EXPECT_EQ (buttonLabel ("btnDevice"), "Stepper");
    EXPECT_TRUE (d.getInputPortName().isEmpty());
    EXPECT_TRUE (d.getOutputPortName().isEmpty());
    EXPECT_FALSE (comm->isRunning());
    EXPECT_EQ (setup->core.getReceivedCount(), 0u);
    EXPECT_EQ (driver.getAlerts().size(), 1u);

    other.exit();
}

TEST_F (SimulatedWindow, MidiDeviceReplugged150MsLaterIsReopenedAndAskedAgain)
{
    auto& d = open ("rv7");
    addFamily (stepperOn (*setup));

    choose ("btnDevice", "Stepper");
    ASSERT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 10000));
    const auto versionQueries = [this] { return receivedOf (0x08); };
    ASSERT_EQ (versionQueries(), 1u);

    // Gone and back well inside one refresh of the port lists: the ports the program
    // holds are dead, so the connection is forgotten and made again on the fresh ones.
    // The drop counts as seen once the port check has found the device gone: on a loaded
    // machine the dialog may forget the connection and make it again between two looks.
    bool dropped = false;
    const auto lossesBefore = comm->getPortLossCount();
    const auto watchDrop = [&] {
        dropped = dropped || ! d.isConnected() || comm->getPortLossCount() != lossesBefore;
        return dropped;
    };
    setup->unplug();
    pumpWatching (watchDrop, 150);
    setup->plugIn();
    ASSERT_TRUE (pumpUntil (watchDrop, 3000));
    // Connected anew, not still on the old connection the dialog has yet to forget: asked
    // once more.
    ASSERT_TRUE (pumpUntil ([&] { return versionQueries() >= 2 && d.isConnected(); }, 10000));
    EXPECT_EQ (versionQueries(), 2u);
    pumpUntil ([&] { return widget ("labelConnected")->isVisible(); }, 3000);
    EXPECT_TRUE (widget ("labelConnected")->isVisible());
}

TEST_F (SimulatedWindow, SendEndsWithTheFamilysTextOrTheTimeoutTextAndRefusesForeignFiles)
{
    auto& d = open ("rv7");
    addFamily (stepperOn (*setup));
    choose ("btnDevice", "Stepper");
    ASSERT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 10000));

    const std::vector<Frame> frames { sim::makeFrame (0x13, 0x46, { 1 }), sim::makeFrame (0x13, 0x46, { 2 }) };
    const auto file = folder.getChildFile ("bank.syx");
    ASSERT_TRUE (file.replaceWithData (blockOf (frames).getData(), blockOf (frames).getSize()));
    const auto foreign = folder.getChildFile ("foreign.syx");
    ASSERT_TRUE (foreign.replaceWithText ("not sysex"));

    // Browse picks the file and remembers its folder.
    {
        ModalDriver driver;
        driver.chooseFile (file);
        click ("btnBrowse");
        EXPECT_TRUE (driver.runUntilDone (5000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        pumpUntil ([&] { return widget<juce::TextEditor> ("editorDirectory")->getText() == "bank.syx"; }, 3000);
        EXPECT_EQ (widget<juce::TextEditor> ("editorDirectory")->getText(), "bank.syx");
        EXPECT_EQ (d.getLoadedData(), blockOf (frames));
        EXPECT_EQ (d.getDirectory (DexlinDialog::Tab::send), folder.getFullPathName());
    }

    EXPECT_FALSE (d.isInterestedInFileDrag ({ file.getFullPathName(), foreign.getFullPathName() }));
    ASSERT_TRUE (d.isInterestedInFileDrag ({ file.getFullPathName() }));

    const auto sendAndExpect = [&] (const juce::String& text) {
        d.filesDropped ({ file.getFullPathName() }, 5, 5);
        pumpUntil ([&] { return widget ("btnBegin")->isEnabled(); }, 3000);
        ASSERT_TRUE (widget ("btnBegin")->isEnabled());
        ModalDriver driver;
        driver.alert ("Dexlin", text, AlertIcon::info);
        click ("btnBegin");
        EXPECT_TRUE (driver.runUntilDone (15000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        pumpFor (400); // one box per end, whatever the ticks after it
        EXPECT_EQ (driver.getAlerts().size(), 1u);
        EXPECT_FALSE (driver.getAlerts()[0].modal);
        EXPECT_FALSE (d.isBusy());
    };
    sendAndExpect ("All sent.");
    setup->core.setSilent (true);
    // Its first message went out: the family's word on a transfer that broke off follows.
    sendAndExpect ("No response received.\nPlease ensure the device is connected and powered on, then try again.\n"
                   "Note that some of the presets have been overwritten.");
    setup->core.setSilent (false);

    // A file of another model: the family's text in a box that waits, and the loaded file is gone.
    {
        ModalDriver driver;
        driver.alert ("Dexlin", "Not for this device.", AlertIcon::info);
        d.filesDropped ({ foreign.getFullPathName() }, 5, 5);
        EXPECT_TRUE (driver.allStepsDone()); // the box was answered before the drop returned
        ASSERT_EQ (driver.getAlerts().size(), 1u);
        EXPECT_TRUE (driver.getAlerts()[0].modal);
    }
    EXPECT_TRUE (d.getLoadedData().isEmpty());
    // The field and Begin follow on the dialog's next tick.
    EXPECT_TRUE (pumpUntil ([&] {
        return widget<juce::TextEditor> ("editorDirectory")->getText().isEmpty() && ! widget ("btnBegin")->isEnabled();
    }, 3000));
    EXPECT_EQ (widget<juce::TextEditor> ("editorDirectory")->getText(), "");
    EXPECT_FALSE (widget ("btnBegin")->isEnabled());
    EXPECT_EQ (d.getDirectory (DexlinDialog::Tab::send), foreign.getFullPathName());
}

TEST_F (SimulatedWindow, HalvexIIIConnectsReadsItsDisplayOffsetAndTakesAPresetIntoTheEditBuffer)
{
    auto& d = open ("halvex3");
    ASSERT_FALSE (setup->isSerial());
    EXPECT_EQ (setup->inputPortText, "Halvex III");

    // The family's own port texts open the ports by themselves.
    ASSERT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
    choose ("btnDevice", "Halvex III");
    ASSERT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 10000));
    // The display offset is asked on a tick after the connection: its query is waited for,
    // and then the connection's queries all answered, before the device's list is read.
    const auto otherQueries = [this] {
        size_t n = 0;
        for (auto& r : setup->core.getReceived())
            n += r.bytes.size() > 5 && r.bytes[5] != 0x08 && r.bytes[5] != 0x47 ? 1 : 0;
        return n;
    };
    EXPECT_TRUE (pumpUntil ([&] { return otherQueries() > 0 && connectionSettled(); }, 5000));
    EXPECT_EQ (widget<juce::Label> ("labelConnected")->getText(), "Connected (FW: 22.00)");
    EXPECT_TRUE (widget ("labelConnected")->isVisible());
    EXPECT_EQ (buttonLabel ("btnInput"), "Halvex III");
    EXPECT_EQ (buttonLabel ("btnOutput"), "Halvex III");
    EXPECT_EQ (otherQueries(), 1u); // the display offset, once
    snapshot ("simulated-halvex3-connected.png");

    // A single preset goes to the edit buffer without a dialog, and the family says so.
    const auto preset = fixture::presetMessages (0x10, fixture::pattern (200, 7), 3, 9, 64);
    const auto file = folder.getChildFile ("lead.syx");
    ASSERT_TRUE (file.replaceWithData (preset.data(), preset.size()));
    ASSERT_TRUE (dropFile (file));
    ModalDriver driver;
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy() && ! driver.getAlerts().empty(); }, 15000));
    pumpFor (300);
    ASSERT_EQ (driver.getAlerts().size(), 1u);
    EXPECT_TRUE (driver.getAlerts()[0].text.contains ("edit buffer of the Halvex III")) << driver.getAlerts()[0].text;
    EXPECT_FALSE (driver.getAlerts()[0].modal);
    EXPECT_FALSE (setup->store().editBuffer().empty());
    EXPECT_EQ (setup->store().presets().count ({ 3, 9 }), 0u); // not at the place the file names
}

TEST_F (SimulatedWindow, BackupStepsLandInTheReceiveFolderWithPartialsAndTimeouts)
{
    auto& d = open ("rv7");
    auto* stepper = &addFamily (stepperOn (*setup));

    const auto receiveFolder = useReceiveFolder();

    d.showTab (DexlinDialog::Tab::receive);
    choose ("btnDevice", "Stepper");
    const bool up = pumpUntil ([&] { return d.isConnected(); }, 10000);
    ASSERT_TRUE (up) << comm->isInputPresent() << comm->isOutputPresent() << comm->isRunning() << " "
                     << setup->core.getReceivedCount() << " " << d.getInputPortName() << "/" << d.getOutputPortName();
    pumpUntil ([&] {
        return widget<juce::Label> ("labelConnected")->getText().startsWith ("Connected (FW: ") && widget ("labelConnected")->isVisible();
    }, 3000);
    EXPECT_TRUE (widget<juce::Label> ("labelConnected")->getText().startsWith ("Connected (FW: "));
    EXPECT_TRUE (widget ("labelConnected")->isVisible());
    snapshot ("simulated-connected.png");

    // A request the device answers with one message of the same function.
    const auto request = sim::makeFrame (0x13, 0x04, { 0 });
    const std::vector<Frame> answer { sim::makeFrame (0x13, 0x04, { 0x21, 0x22, 0x23 }) };
    setup->core.setResponder (0x04, [&] (sim::DeviceCore&, const Frame&) { return answer; });
    auto twice = answer;
    twice.insert (twice.end(), answer.begin(), answer.end());

    // Two steps: the second one's file gathers the answers to both of its requests.
    stepper->steps = { { "TEST-one.syx", "System", { { request } } },
                       { "sub/TEST-two.SYX", "Twice", { { request }, { request } } } };
    click ("btnBegin");
    ASSERT_TRUE (d.isPanelShown());
    EXPECT_EQ (stepper->panel.infoChanges, 1);
    {
        ModalDriver driver;
        driver.alert ("Dexlin", "Backup complete.", AlertIcon::info);
        d.panelOkayClicked();
        EXPECT_FALSE (d.isPanelShown());
        const bool done = driver.runUntilDone (15000);
        juce::String seen;
        for (auto& r : setup->core.getReceived())
            seen << juce::String::toHexString (r.bytes.data(), (int) r.bytes.size()) << "; ";
        for (auto& f : answer)
            seen << " | " << juce::String::toHexString (f.data(), juce::jmin (12, (int) f.size())) << " (" << (int) f.size() << ")";
        EXPECT_TRUE (done) << seen;
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    juce::MemoryBlock one, two;
    ASSERT_TRUE (receiveFolder.getChildFile ("TEST-one.syx").loadFileAsData (one));
    ASSERT_TRUE (receiveFolder.getChildFile ("sub/TEST-two.SYX").loadFileAsData (two));
    EXPECT_EQ (one, blockOf (answer));
    EXPECT_EQ (two, blockOf (twice));
    EXPECT_FALSE (d.isBusy());

    // The device falls silent in the middle of a step: three retries, then the time-out
    // text, and what had come goes into the partial file.
    stepper->requestTimeoutMs = 300;
    stepper->steps = { { "TEST-cut.syx", "Cut short", { { request }, { sim::makeFrame (0x13, 0x04, { 1 }) } } } };
    int answered = 0;
    setup->core.setRule ([&] (size_t, const Frame& f) {
        sim::DeviceCore::Action a;
        a.silent = f.size() > 6 && f[5] == 0x04 && f[6] == 1;
        answered += a.silent ? 0 : 1;
        return a;
    });
    setup->core.clearReceived();
    {
        ModalDriver driver;
        // The request that timed out is in no file: the box names it.
        driver.alert ("Dexlin", "Message timeout: Cut short\nPartial backup file written to disk:\nTEST-cut-partial.syx\nNot backed up:\nCut short",
                      AlertIcon::info);
        const auto start = juce::Time::getMillisecondCounter();
        click ("btnBegin");
        d.panelOkayClicked();
        EXPECT_TRUE (driver.runUntilDone (20000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_GT (juce::Time::getMillisecondCounter() - start, 3u * 1500u);
    }
    size_t silentAsks = 0;
    for (auto& r : setup->core.getReceived())
        silentAsks += r.bytes.size() > 6 && r.bytes[5] == 0x04 && r.bytes[6] == 1 ? 1 : 0;
    EXPECT_EQ (silentAsks, 4u); // once, and three retries
    juce::MemoryBlock partial;
    ASSERT_TRUE (receiveFolder.getChildFile ("TEST-cut-partial.syx").loadFileAsData (partial));
    EXPECT_EQ (partial, blockOf (answer));
    EXPECT_FALSE (receiveFolder.getChildFile ("TEST-cut.syx").exists());
    setup->core.setRule ({});

    // A step request with no message that still awaits a reply is never answered: the
    // backup ends with the time-out text at once, and writes nothing.
    stepper->steps = { { "TEST-none.syx", "Recorded dump", { { Frame(), 1 } } } };
    {
        ModalDriver driver;
        driver.alert ("Dexlin", "Message timeout: Recorded dump\nNo file was written.", AlertIcon::info);
        click ("btnBegin");
        d.panelOkayClicked();
        EXPECT_TRUE (driver.runUntilDone (5000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    EXPECT_FALSE (d.isBusy());
    EXPECT_FALSE (receiveFolder.getChildFile ("TEST-none.syx").exists());
    EXPECT_FALSE (receiveFolder.getChildFile ("TEST-none-partial.syx").exists());

    // Cancel during a step: the request in flight keeps its grace, and the step's bytes so
    // far go into the partial file. The device answers only once the cancel is in, so the
    // request is surely written and in flight at the click (one still queued would be
    // withdrawn), and the line's clock stands still until then, so neither a time-out nor the
    // end of the cancel's grace comes first however long a loaded machine takes to get there.
    stepper->steps = { { "TEST-cancel.syx", "Long", { { request }, { request }, { request } } } };
    stepper->requestTimeoutMs = 3000;
    setup->core.setResponder (0x04, [] (sim::DeviceCore&, const Frame&) { return std::vector<Frame> {}; });
    const auto heardBefore = setup->core.getReceivedCount();
    const auto stepAsks = [&] {
        size_t asks = 0;
        const auto heard = setup->core.getReceived();
        for (auto i = heardBefore; i < heard.size(); ++i)
            asks += heard[i].bytes.size() > 6 && heard[i].bytes[5] == 0x04 ? 1 : 0;
        return asks;
    };
    ASSERT_NE (setup->midiDevice, nullptr);
    lineClock->hold();
    struct LetGo // the clock goes on however the test ends
    {
        HeldClock& clock;
        ~LetGo()
        {
            if (clock.held)
                clock.release();
        }
    } letGo { *lineClock };
    {
        ModalDriver driver;
        // The step's two other requests were never asked, and the box says so.
        driver.alert ("Dexlin", "Backup has been cancelled.\nPartial backup file written to disk:\nTEST-cancel-partial.syx\nNot backed up:\nLong",
                      AlertIcon::info);
        click ("btnBegin");
        d.panelOkayClicked();
        ASSERT_TRUE (d.isBusy());
        ASSERT_TRUE (pumpUntil ([&] { return stepAsks() == 1; }));
        click ("btnCancel");
        // However long a loaded machine takes before the answer comes in, the line's clock
        // has not moved: the grace is the line's, as the request's time-out is.
        pumpFor (1200);
        setup->midiDevice->sendUnasked (answer.front());
        lineClock->release();
        EXPECT_TRUE (driver.runUntilDone (10000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    }
    setup->core.setResponder (0x04, [&] (sim::DeviceCore&, const Frame&) { return answer; });
    EXPECT_EQ (stepAsks(), 1u) << "the step's other requests are never asked";
    juce::MemoryBlock cancelled;
    ASSERT_TRUE (receiveFolder.getChildFile ("TEST-cancel-partial.syx").loadFileAsData (cancelled));
    EXPECT_EQ (cancelled, blockOf (answer));
}

TEST_F (SimulatedWindow, ABackupFileThatCannotBeWrittenEndsTheBackupWithOneBoxNamingIt)
{
    auto& d = open ("rv7");
    auto* stepper = &addFamily (stepperOn (*setup));
    d.showTab (DexlinDialog::Tab::receive);
    choose ("btnDevice", "Stepper");
    ASSERT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 10000));

    const auto request = sim::makeFrame (0x13, 0x04, { 0 });
    setup->core.setResponder (0x04, [] (sim::DeviceCore&, const Frame&) {
        return std::vector<Frame> { sim::makeFrame (0x13, 0x04, { 0x21 }) };
    });
    stepper->steps = { { "TEST-one.syx", "System", { { request } } }, { "TEST-two.syx", "Bank", { { request } } } };

    // The receive folder was chosen, then something put a file in its place: no one, not
    // even the superuser, can write below it.
    const auto receiveFolder = useReceiveFolder();
    receiveFolder.deleteRecursively();
    ASSERT_TRUE (receiveFolder.replaceWithText ("not a folder"));
    setup->core.clearReceived();
    {
        const auto path = receiveFolder.getChildFile ("TEST-one.syx").getFullPathName();
        const auto reason = writeBlockToFile (path, juce::MemoryBlock ("x", 1));
        ASSERT_TRUE (reason.isNotEmpty());
        ModalDriver driver;
        juce::String shown;
        driver.then ([&] (juce::Component& box) {
            writeSnapshot (box, pictureFile ("simulated-backup-write-failed.png"));
            shown = box.getProperties()[alertProperty::text].toString();
            EXPECT_EQ ((int) box.getProperties()[alertProperty::icon], (int) AlertIcon::warning);
            for (auto* child : box.getChildren())
                if (auto* ok = dynamic_cast<juce::Button*> (child); ok != nullptr && ok->getButtonText() == "OK")
                    ok->triggerClick();
        });
        click ("btnBegin");
        d.panelOkayClicked();
        EXPECT_TRUE (driver.runUntilDone (10000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        ASSERT_TRUE (pumpUntil ([&] { return ! d.isBusy(); }, 5000));
        pumpFor (300);
        EXPECT_EQ (driver.getAlerts().size(), 1u) << "one box, and no \"Backup complete.\"";
        // What was received is not thrown away: it is kept under the same name in the
        // user's documents folder, and the box says where, and which step was never asked.
        const auto kept = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("TEST-one.syx");
        EXPECT_EQ (shown, "The backup file could not be written:\n" + path + "\n\n" + reason
                              + "\n\nThe received data was saved instead to:\n" + kept.getFullPathName()
                              + "\n\nNot backed up:\nBank");
        juce::MemoryBlock keptData;
        EXPECT_TRUE (kept.loadFileAsData (keptData));
        EXPECT_EQ (keptData, blockOf ({ sim::makeFrame (0x13, 0x04, { 0x21 }) }));
    }
    EXPECT_EQ (setup->core.getReceivedCount(), 1u) << "the backup stops at the step that could not be kept";
    EXPECT_EQ (receiveFolder.loadFileAsString(), "not a folder");
}

// With --final-answer-delay the simulated program tells in its terminal when the device
// has taken a message that closes what it programs by itself and answers it late: an
// image's (0x7F, 0x6F) and a Velmix file's (0x5F), no other.
TEST (SimulatedProgram, TellsEveryClosingMessageTheDeviceAnswersLate)
{
    const auto folder = juce::File::createTempFile ("simnote");
    ASSERT_TRUE (folder.createDirectory());
    setDeviceLockFolder (folder.getChildFile ("locks"));
    const struct
    {
        const char* family;
        uint8_t model, function;
        std::string note; // empty: answered in time, nothing told
    } rows[] = {
        { "halvex3", 0x10, 0x7F, "closing message of the image taken; answered 1500 ms late" },
        { "halvex3", 0x10, 0x6F, "closing message of the image taken; answered 1500 ms late" },
        { "halvex3", 0x10, 0x5F, "closing message of the Velmix file taken; answered 1500 ms late" },
        { "halvex3", 0x10, 0x7E, {} },
        { "rv2", 0x11, 0x7F, "closing message of the image taken; answered 1500 ms late" },
        { "rv2", 0x11, 0x6F, "closing message of the image taken; answered 1500 ms late" },
        { "rv2", 0x11, 0x6E, {} },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.family) + " " + juce::String::toHexString (r.function));
        auto setup = sim::makeSimulatedSetup (r.family, folder);
        ASSERT_NE (setup, nullptr);
        ASSERT_TRUE (setup->setFinalAnswerDelayMs (1500));
        const auto message = sim::makeFrame (r.model, r.function, { 1 });
        const auto rule = setup->core.getRule();
        ASSERT_TRUE (rule);
        EXPECT_EQ (sim::lateClosingNote (message, rule (0, message).delayMs), r.note);
    }
    setDeviceLockFolder ({});
    folder.deleteRecursively();
}
} // namespace
} // namespace dexlin::test
