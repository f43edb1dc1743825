// The WFK-202 dump recorder from the built-in skin, over the main dialog in a real window,
// recording what the simulated controller sends into a real communication object: the
// byte count while it runs, what OK hands to the backup request, and that nothing of a
// recording that was not handed over reaches a later one.
#include <panels/WFK202BackupDialog.h>
#include <simapp/SimulatedSetup.h>

#include "BackupPanelFixture.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
sim::Frame framesOf (const SysExRequest& request)
{
    juce::MemoryBlock b;
    request.appendRepliesTo (b);
    const auto* p = static_cast<const uint8_t*> (b.getData());
    return sim::Frame (p, p + b.getSize());
}

class WFK202Recorder : public BackupPanelWindow<WFK202BackupDialog>
{
protected:
    juce::File folder = juce::File::createTempFile ("wfkrec");
    std::unique_ptr<sim::SimulatedSetup> setup;
    std::unique_ptr<MidiProcessing> comm;

    void SetUp() override
    {
        ASSERT_NE (shipped, nullptr);
        useTestLookAndFeel();

        setup = sim::makeSimulatedSetup ("wfk", folder);
        ASSERT_NE (setup, nullptr);
        ASSERT_NE (setup->wfk202, nullptr);
        comm = std::make_unique<MidiProcessing> (setup->environment());
        ASSERT_TRUE (pumpUntil ([this] {
            PortList in;
            comm->getInputList (in);
            return std::any_of (in.begin(), in.end(), [this] (auto& e) { return e.identifier == setup->inputPortText; });
        }, 10000));
        ASSERT_TRUE (comm->openInputByName (setup->inputPortText));
        ASSERT_TRUE (comm->startCommunication (true, false));

        openWindow();
        ASSERT_FALSE (HasFatalFailure());
        panel = std::make_unique<WFK202BackupDialog> (*shipped, comm.get());
        show();
    }

    void TearDown() override
    {
        window.reset();
        panel.reset();
        comm.reset();
        setup.reset();
        BackupPanelWindow::TearDown();
        folder.deleteRecursively();
    }

    void clickButton (juce::Button* button)
    {
        ASSERT_NE (button, nullptr);
        button->triggerClick();
        handlePosted();
    }

    /** Plays a dump from the controller and waits until the capture has all of it. */
    void playDump (const std::vector<sim::WFK202Profile::Event>& events, int expectedCount)
    {
        setup->wfk202->startDump (events);
        ASSERT_TRUE (setup->wfk202->waitUntilDumpSent (60000));
        setup->backend->waitUntilDelivered();
        ASSERT_TRUE (pumpUntil ([&] { return comm->getSniffByteCount() == expectedCount; }, 10000))
            << comm->getSniffByteCount() << " of " << expectedCount;
    }

    bool idle()
    {
        return ! panel->isRecording() && panel->getReadyButton()->isEnabled() && panel->getReadyButton()->getAlpha() == 1.0f
               && panel->getProgressBar()->progress == 0.0 && panel->getProgressBar()->getText().isEmpty();
    }
};
} // namespace

TEST_F (WFK202Recorder, BuiltFromTheSkinWithTheStepsToTakeOnTheController)
{
    EXPECT_EQ (panel->getName(), "WFK202 Backup");
    ASSERT_NE (panel->getInfoLabel(), nullptr);
    ASSERT_NE (panel->getReadyButton(), nullptr);
    ASSERT_NE (panel->getProgressBar(), nullptr);
    ASSERT_NE (panel->getOkayButton(), nullptr);
    ASSERT_NE (panel->getCancelButton(), nullptr);
    EXPECT_EQ (panel->getInfoLabel()->getText(), WFK202BackupDialog::instructions());
    EXPECT_TRUE (panel->getInfoLabel()->getText().startsWith ("To create a total backup of your WFK-202:\n\n"));
    EXPECT_TRUE (panel->getInfoLabel()->getText().endsWith ("\t\"Sysex Data DUMP!\"\n\tPress OK to save the file and close this window."));
    EXPECT_EQ (panel->getInfoLabel()->getBounds(), juce::Rectangle<int> (12, 12, 500, 270));
    EXPECT_EQ (panel->getReadyButton()->getPosition(), juce::Point<int> (220, 300));
    EXPECT_EQ (panel->getProgressBar()->getBounds(), juce::Rectangle<int> (120, 340, 300, 26));
    EXPECT_EQ (panel->getProgressBar()->findColour (juce::ProgressBar::foregroundColourId), juce::Colour (0xff29aa29));
    EXPECT_TRUE (idle());
    writeSnapshot (*window, pictureFile ("wfk202-recorder-idle.png"));
}

TEST_F (WFK202Recorder, ReadyRecordsTheDumpWithItsByteCountAndOkHandsItToTheRequest)
{
    clickButton (panel->getReadyButton());
    EXPECT_TRUE (panel->isRecording());
    EXPECT_FALSE (panel->getReadyButton()->isEnabled());
    EXPECT_NEAR (panel->getReadyButton()->getAlpha(), 0.3f, 0.01f); // kept as a byte
    EXPECT_EQ (panel->getProgressBar()->progress, 1.0);

    // Three sections with other MIDI events between them: whatever arrives is recorded.
    const auto dump = sim::WFK202Profile::makeDump (2, 3, 40, true);
    const auto bytes = sim::WFK202Profile::joined (dump);
    playDump (dump, (int) bytes.size());
    const auto shown = juce::String ((int) bytes.size()) + " bytes received";
    EXPECT_TRUE (pumpUntil ([&] { return panel->getProgressBar()->getText() == shown; }, 10000))
        << panel->getProgressBar()->getText();
    writeSnapshot (*window, pictureFile ("wfk202-recorder-recording.png"));

    clickButton (panel->getOkayButton());
    EXPECT_TRUE (idle());
    EXPECT_EQ (panel->getRecording().getNumEvents(), (int) dump.size());

    SysExRequest request (3000);
    ASSERT_TRUE (panel->copyRecordingTo (&request));
    EXPECT_EQ (request.getExpectedReplies(), (int) dump.size());
    EXPECT_EQ (request.getState(), SysExRequestState::complete);
    EXPECT_EQ (framesOf (request), bytes);
    EXPECT_FALSE (panel->copyRecordingTo (nullptr));
}

TEST_F (WFK202Recorder, NothingOfARecordingThatWasNotHandedOverReachesTheNextOne)
{
    const auto first = sim::WFK202Profile::makeDump (2, 2, 10);
    const auto second = sim::WFK202Profile::makeDump (2, 4, 10, true);

    // A recording cancelled: the controls go back, and so do its bytes.
    clickButton (panel->getReadyButton());
    playDump (first, (int) sim::WFK202Profile::joined (first).size());
    clickButton (panel->getCancelButton());
    EXPECT_TRUE (idle());

    // OK without READY: an empty recording, which leaves the request as it was.
    clickButton (panel->getOkayButton());
    EXPECT_EQ (panel->getRecording().getNumEvents(), 0);
    SysExRequest untouched (3000);
    EXPECT_FALSE (panel->copyRecordingTo (&untouched));
    EXPECT_EQ (untouched.getExpectedReplies(), 1);
    EXPECT_EQ (untouched.getState(), SysExRequestState::pending);

    // A recording ended by the device handing the panel out again, then a new one: only
    // what arrived after the last READY is handed over.
    WFK202Device device;
    device.setBackupDialogFactory ([this] (SkinManager& s) { return createWFK202BackupDialog (s, comm.get()); });
    device.createDialogs (*shipped);
    auto* recorder = dynamic_cast<WFK202BackupDialog*> (device.getBackupPanel());
    ASSERT_NE (recorder, nullptr);
    clickButton (recorder->getReadyButton());
    playDump (first, (int) sim::WFK202Profile::joined (first).size());
    EXPECT_EQ (device.getBackupPanel(), recorder);
    EXPECT_FALSE (recorder->isRecording());
    EXPECT_TRUE (recorder->getReadyButton()->isEnabled());

    clickButton (recorder->getReadyButton());
    playDump (second, (int) sim::WFK202Profile::joined (second).size());
    clickButton (recorder->getOkayButton());
    SysExRequest request (3000);
    ASSERT_TRUE (recorder->copyRecordingTo (&request));
    EXPECT_EQ (framesOf (request), sim::WFK202Profile::joined (second));
}
