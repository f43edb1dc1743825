/*
 * Sends every device alert through one replaceable handler: showDeviceAlert wraps icon, message
 * and blocking flag in a DeviceAlert with a fixed title, then passes it to the function set by
 * setDeviceAlertFunction or, while none is set, to a JUCE message box from showFrameworkAlert.
 */
#include <devices/DeviceAlerts.h>

namespace dexlin
{
namespace
{
DeviceAlertFunction& installed()
{
    static DeviceAlertFunction function;
    return function;
}
} // namespace

void showFrameworkAlert (const DeviceAlert& alert)
{
    const auto icon = alert.icon == AlertIcon::warning ? juce::MessageBoxIconType::WarningIcon
                                                       : juce::MessageBoxIconType::InfoIcon;
    if (alert.blocking)
        juce::AlertWindow::showMessageBox (icon, alert.title, alert.message, "OK");
    else
        juce::AlertWindow::showMessageBoxAsync (icon, alert.title, alert.message, "OK");
}

void showDeviceAlert (AlertIcon icon, const juce::String& message, bool blocking)
{
    const DeviceAlert alert { icon, "Dexlin", message, blocking };
    if (const auto& f = installed())
        f (alert);
    else
        showFrameworkAlert (alert);
}

DeviceAlertFunction setDeviceAlertFunction (DeviceAlertFunction function)
{
    // Handing back the old handler lets the caller put it back later; setting an empty function
    // restores the message boxes.
    auto previous = std::move (installed());
    installed() = std::move (function);
    return previous;
}
} // namespace dexlin
