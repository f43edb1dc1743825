#pragma once
// The WFK-202's backup panel: a recorder. The program cannot ask the foot controller for
// its data; the controller sends a dump when the user starts one on it. The panel shows
// the steps to take on the controller; READY switches on the capture of every incoming
// MIDI event in the communication object, and while it runs the bar shows how many bytes
// have arrived. OK takes what was captured; the device turns it into the replies of its
// one backup request.
//
// Whatever an earlier recording caught and did not hand over (a cancelled one, or one
// ended by showing the panel again) is thrown away: READY starts from an empty capture,
// and ending a recording without OK empties it too, so a backup holds only what arrived
// after its own READY.
//
// The device object owns it through WFK202DumpRecorder and gets it from the factory
// below, which the application hands to WFK202Device::setBackupDialogFactory.
#include <devices/WFK202Device.h>
#include <panels/dxPanel.h>

#include <comm/runtime/MidiProcessing.h>
#include <widgets/TVXLabelComponent.h>
#include <widgets/TVXProgressBar.h>

namespace dexlin
{
class WFK202BackupDialog : public dxBackupPanel,
                           public WFK202DumpRecorder,
                           public juce::ChangeBroadcaster,
                           private juce::Timer
{
public:
    /** `communication`: whose capture the panel switches; null records nothing. */
    WFK202BackupDialog (SkinManager& skin, MidiProcessing* communication);
    ~WFK202BackupDialog() override;

    // WFK202DumpRecorder
    dxBackupPanel* getPanel() override { return this; }
    /** Ends a recording: capture off and emptied, READY enabled, the bar cleared. */
    void stopRecording() override;
    bool copyRecordingTo (SysExRequest* request) override;

    // dxBackupPanel
    void loadSkin (SkinManager* skin) override;
    bool handleOkay() override;
    bool handleCancel() override;
    void deviceInfoChanged() override {}

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;

    bool isRecording() const noexcept { return recordingRuns; }
    const juce::MidiBuffer& getRecording() const noexcept { return recording; }

    // ---- For tests and the skin preview ----
    TVXLabelComponent* getInfoLabel() const noexcept { return labelInfo.get(); }
    TVXDrawableButton* getReadyButton() const noexcept { return btnReady.get(); }
    TVXProgressBar* getProgressBar() const noexcept { return progressBar.get(); }

    /** The steps shown in the panel. */
    static juce::String instructions();

private:
    void timerCallback() override;
    /** Capture off, the controls back to idle; what was captured stays in the capture. */
    void endCapture();

    MidiProcessing* midi = nullptr;
    juce::MidiBuffer recording;
    bool recordingRuns = false;

    std::unique_ptr<TVXLabelComponent> labelInfo;
    std::unique_ptr<TVXDrawableButton> btnReady;
    std::unique_ptr<TVXProgressBar> progressBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WFK202BackupDialog)
};

/** The factory the application hands to WFK202Device::setBackupDialogFactory. */
std::unique_ptr<WFK202DumpRecorder> createWFK202BackupDialog (SkinManager& skin, MidiProcessing* communication);
} // namespace dexlin
