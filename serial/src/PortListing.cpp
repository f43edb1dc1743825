/*
 * Keeps a process-wide list of extra ports under one mutex. Also supplies text helpers for the
 * platform listings: trimming trailing blanks and building a USB hardware id.
 */
#include "PortListing.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace serial
{
namespace
{
std::mutex extraLock;
// A function-local static, built on first use, avoids depending on the order in which globals
// start.
std::vector<SerialPortEntry>& extraPorts()
{
    static std::vector<SerialPortEntry> ports;
    return ports;
}
} // namespace

void addExtraSerialPort (const SerialPortEntry& entry)
{
    const std::lock_guard<std::mutex> lock (extraLock);
    extraPorts().push_back (entry);
}

void removeExtraSerialPort (const std::string& port)
{
    const std::lock_guard<std::mutex> lock (extraLock);
    auto& ports = extraPorts();
    ports.erase (std::remove_if (ports.begin(), ports.end(),
                                 [&] (const SerialPortEntry& e) { return e.port == port; }),
                 ports.end());
}

namespace detail
{
std::vector<SerialPortEntry> extraSerialPorts()
{
    const std::lock_guard<std::mutex> lock (extraLock);
    // Returns a copy, so callers can walk it without holding the lock.
    return extraPorts();
}

std::string trimTrailingSpace (const std::string& text)
{
    const auto end = text.find_last_not_of (" \t\f\v\n\r");
    return end == std::string::npos ? std::string() : text.substr (0, end + 1);
}

std::string usbHardwareId (unsigned vendorId, unsigned productId, const std::string& serialNumber)
{
    if (vendorId == 0 || productId == 0)
        return "n/a";

    char buffer[128];
    // Vendor 0x1234, product 0xab and no serial number give USB VID:PID=1234:00ab SNR=None.
    const int length = std::snprintf (buffer, sizeof (buffer), "USB VID:PID=%04x:%04x SNR=%s",
                                      vendorId, productId,
                                      serialNumber.empty() ? "None" : serialNumber.c_str());
    // snprintf reports the length it wanted to write; above 127 the text was cut short, so n/a is
    // returned.
    if (length < 0 || length > 127)
        return "n/a";
    return buffer;
}
} // namespace detail
} // namespace serial
