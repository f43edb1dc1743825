#pragma once
// Every message box a device object shows goes through one function, so that the
// application can route it to its own alert function and tests can record it.
// Boxes are titled "Dexlin" with the one button "OK"; their icons are the program's
// own (information or warning).
#include <juce_gui_basics/juce_gui_basics.h>
#include <widgets/Alerts.h>

#include <functional>

namespace dexlin
{
struct DeviceAlert
{
    AlertIcon icon = AlertIcon::info;
    juce::String title;   // always "Dexlin"
    juce::String message;
    bool blocking = false; // true: modal, returns once closed; false: returns at once
};

using DeviceAlertFunction = std::function<void (const DeviceAlert&)>;

/** Shows the box through the installed function, or the framework's alert window when
    none is installed. */
void showDeviceAlert (AlertIcon icon, const juce::String& message, bool blocking);

/** Installs the function every device box goes through; an empty function restores
    the framework's alert window. Message thread only. Returns the previous one. */
DeviceAlertFunction setDeviceAlertFunction (DeviceAlertFunction function);

/** The framework's alert window, as the default shows it. */
void showFrameworkAlert (const DeviceAlert& alert);
} // namespace dexlin
