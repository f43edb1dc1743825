#include <comm/runtime/TVXAudioDeviceManager.h>

namespace dexlin
{
TVXAudioDeviceManager::TVXAudioDeviceManager()
{
    if (juce::SystemStats::getOperatingSystemType() == juce::SystemStats::MacOSX_10_8)
    {
        getAudioDeviceSetup (setup);
        setup.bufferSize = 64;
        setAudioDeviceSetup (setup, true); // best effort: the error text is of no use here
    }
}

TVXAudioDeviceManager::~TVXAudioDeviceManager() = default;
} // namespace dexlin
