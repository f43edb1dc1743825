#pragma once
// Sends every box a device object shows to the application's own alert function. Kept
// apart because the device layer names its box icons in its own terms.
#include <juce_core/juce_core.h>

#include <functional>

namespace dexlin
{
using DeviceAlertShower = std::function<void (bool warning, const juce::String& title, const juce::String& text,
                                               bool blocking)>;

/** Installs the route; an empty function restores the device layer's default. */
void routeDeviceAlerts (DeviceAlertShower shower);
} // namespace dexlin
