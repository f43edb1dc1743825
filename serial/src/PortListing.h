#pragma once
// Listing helpers shared by the platform listings, and the listings' testable cores.

#include <serial/Serial.h>

#include <string>
#include <vector>

namespace serial::detail
{
/** A copy of text without trailing blanks, tabs, form feeds, vertical tabs, newlines and
    carriage returns; leading ones stay. */
std::string trimTrailingSpace (const std::string& text);

/** "USB VID:PID=%04x:%04x SNR=%s" with "None" for an empty serial number; "n/a" when either
    id is 0 or the text would be 128 characters or longer. */
std::string usbHardwareId (unsigned vendorId, unsigned productId, const std::string& serialNumber);

/** The entries added through addExtraSerialPort, in the order they were added. */
std::vector<SerialPortEntry> extraSerialPorts();

/** The Linux listing over a sysfs tree rooted at sysRoot (normally "/sys"). */
std::vector<SerialPortEntry> listLinuxSerialPorts (const std::string& sysRoot);
} // namespace serial::detail
