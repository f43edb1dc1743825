#pragma once
// The WFK-202 MIDI foot controller in its two models, the Original/MK II (model 2) and
// the MK3 (model 4). The controller never answers the program: it is not queried, and
// what it is sent is paced by the buffer delay of its model entry. It takes two kinds of
// file, a data dump (restored as a system backup) and a firmware image, each after an
// instructions dialog that tells the user what to do on the controller.
//
// Its backup is a recording: the controller sends its dump when the user starts one on
// the controller itself, and the recorder (a panel, above this layer) captures what
// arrives. The device reaches the recorder through WFK202DumpRecorder and has it made
// by a factory the application hands in (setBackupDialogFactory) before createDialogs.
#include <devices/DeviceCommon.h>

namespace dexlin
{
/** The device's view of its dump recorder. */
class WFK202DumpRecorder
{
public:
    virtual ~WFK202DumpRecorder() = default;
    /** The recorder as the main dialog shows it. */
    virtual dxBackupPanel* getPanel() = 0;
    /** Ends a recording that runs; nothing captured so far is kept for a later backup. */
    virtual void stopRecording() = 0;
    /** Turns each recorded message into a reply of the request and expects that many;
        false (the request untouched) without a request or without a recording. */
    virtual bool copyRecordingTo (SysExRequest* request) = 0;
};

class WFK202Device : public DeviceWithBackupDialog<WFK202DumpRecorder>
{
public:
    static constexpr uint8_t originalModelId = 2;
    static constexpr uint8_t mk3ModelId = 4;
    static constexpr int originalBufferDelayMs = 150;
    static constexpr int mk3BufferDelayMs = 300;
    static constexpr uint8_t dumpFunction = 0x75;
    static constexpr uint8_t firmwareFunction = 0x7D;
    static constexpr uint32_t requestTimeoutMs = 3000;
    /** The one backup step: the recorded dump. */
    static constexpr int stepDump = 1;

    WFK202Device();
    ~WFK202Device() override;

    int identifyFile (const juce::MemoryBlock& data, juce::String& errorText) override;
    bool prepareTransmit (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan) override;
    bool getTransferCompleteText (juce::String& text) override;
    void showFirmwareCompleteNotice() override;
    /** Stops a recording that runs and hands out the recorder; null without one. */
    dxBackupPanel* getBackupPanel() override;
    void beginBackup() override;
    /** The dump's one request: no message of its own (it is never sent), the recorded
        messages as its replies. An empty recording leaves it without replies, which the
        caller ends as a time-out of the step without writing a file. */
    std::unique_ptr<SysExRequest> nextBackupRequest (juce::String& itemPrefix, juce::String& fileName,
                                                     juce::String& description, double& progress,
                                                     bool& stepDone) override;

    // ---- For the main dialog's tests ----
    WFK202DumpRecorder* getRecorder() const noexcept { return backupDialog.get(); }

    /** "WFK-" for the Original/MK II, "WFKMk2-" for the MK3, empty otherwise. */
    juce::String backupPrefix() const;

    /** What the instructions dialog shows before a dump or a firmware image is sent. */
    static juce::String restoreInstructions();
    static juce::String firmwareInstructions();
};
} // namespace dexlin
