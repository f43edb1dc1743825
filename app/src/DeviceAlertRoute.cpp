/*
 * Hands each device alert to a shower as a warning flag, title, message and blocking flag; an
 * empty shower clears the device hook.
 */
#include <app/DeviceAlertRoute.h>

#include <devices/DeviceAlerts.h>

namespace dexlin
{
void routeDeviceAlerts (DeviceAlertShower shower)
{
    if (! shower)
    {
        setDeviceAlertFunction ({});
        return;
    }
    setDeviceAlertFunction ([shower] (const DeviceAlert& alert) {
        shower (alert.icon == AlertIcon::warning, alert.title, alert.message, alert.blocking);
    });
}
} // namespace dexlin
