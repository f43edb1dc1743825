#pragma once
// One model's entry of the firmware feed, as the update check reads it and the firmware
// notice panel shows it.
#include <juce_core/juce_core.h>

namespace dexlin
{
struct FirmwareFeedInfo
{
    int modelId = 0;
    juce::String name;
    int major = 0;
    int revision = 0;
    bool endOfLife = false;
    bool compatibility = false;
    juce::String firmwareAddress;
    juce::String releaseNotes;
    juce::String endOfLifeNotes;
};
} // namespace dexlin
