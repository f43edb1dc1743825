#pragma once
// The family that sends any .syx file unchanged, message by message, to whatever is
// connected to the output port: no model check, no answers awaited, no dialog, no backup.
#include <devices/DeviceCommon.h>

namespace dexlin
{
class UtilityDevice : public DeviceCommon
{
public:
    static constexpr uint8_t utilityModelId = 255;

    UtilityDevice();

    /** Every file is None: nothing is classified and every file is kept for sending. */
    int identifyFile (const juce::MemoryBlock& data, juce::String& errorText) override;
    /** The file unchanged as the plan's data, no pre-message and no first message. */
    bool prepareTransmit (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan) override;
    bool sendsAnyFile() const override { return true; }

    dxBackupPanel* getBackupPanel() override { return nullptr; }
    void beginBackup() override {}
    std::unique_ptr<SysExRequest> nextBackupRequest (juce::String&, juce::String&, juce::String&, double&,
                                                     bool&) override
    {
        return nullptr;
    }
};
} // namespace dexlin
