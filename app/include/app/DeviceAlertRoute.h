#pragma once
// Sends every box a device object shows to the application's own alert function, so
// that the device layer knows nothing of how the application shows its boxes.
#include <juce_core/juce_core.h>

#include <functional>

namespace dexlin
{
using DeviceAlertShower = std::function<void (bool warning, const juce::String& title, const juce::String& text,
                                               bool blocking)>;

/** Installs the route; an empty function restores the device layer's default. */
void routeDeviceAlerts (DeviceAlertShower shower);
} // namespace dexlin
