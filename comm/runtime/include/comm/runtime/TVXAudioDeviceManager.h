#pragma once
// The audio device manager the communication object holds. No audio device is opened
// through it; on macOS 10.8 it asks for a 64-sample buffer, which that system needed
// for reliable MIDI timing.
#include <juce_audio_devices/juce_audio_devices.h>

namespace dexlin
{
class TVXAudioDeviceManager : public juce::AudioDeviceManager
{
public:
    TVXAudioDeviceManager();
    ~TVXAudioDeviceManager() override;

private:
    juce::AudioDeviceManager::AudioDeviceSetup setup;

    JUCE_DECLARE_NON_COPYABLE (TVXAudioDeviceManager)
};
} // namespace dexlin
