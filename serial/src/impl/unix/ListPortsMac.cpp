// Serial ports from the device registry: serial stream services described by the USB
// device they hang from.
#include "DeviceRegistry.h"
#include "../../PortListing.h"

namespace serial::detail
{
namespace
{
constexpr std::size_t textBufferSize = 1024;

/** A text property as ASCII; empty when missing, not a text, too long for the buffer or not
    ASCII. */
std::string readRegistryString (DeviceRegistry& registry, DeviceRegistry::Entry entry, const char* name)
{
    if (entry == DeviceRegistry::none)
        return {};
    const auto value = registry.textProperty (entry, name);
    if (! value || value->size() >= textBufferSize)
        return {};
    for (const unsigned char c : *value)
        if (c >= 0x80)
            return {};
    return *value;
}

/** A number property cut to 16 bits; 0 when missing or not a number. */
std::uint16_t readRegistryUInt16 (DeviceRegistry& registry, DeviceRegistry::Entry entry, const char* name)
{
    if (entry == DeviceRegistry::none)
        return 0;
    const auto value = registry.numberProperty (entry, name);
    return value ? (std::uint16_t) (std::int16_t) *value : 0;
}

/** The nearest entry above the service (or the service) of the given class, holding a
    reference; none when the top is reached first. Every other entry passed is released. */
DeviceRegistry::Entry findAncestor (DeviceRegistry& registry, DeviceRegistry::Entry service,
                                    const std::string& wantedClass)
{
    DeviceRegistry::Entry current = service;
    while (current != DeviceRegistry::none)
    {
        if (registry.className (current) == wantedClass)
            return current;
        const auto next = registry.parent (current, "IOService");
        if (current != service)
            registry.release (current);
        current = next;
    }
    return DeviceRegistry::none;
}
} // namespace

std::vector<SerialPortEntry> listRegistrySerialPorts (DeviceRegistry& registry)
{
    std::vector<SerialPortEntry> result;
    if (! registry.open())
        return result;

    std::vector<DeviceRegistry::Entry> services;
    if (! registry.matchingServices ("IOSerialBSDClient", "IOSerialBSDClientType", "IOSerialStream", services))
        return result;

    for (const auto service : services)
    {
        const auto path = readRegistryString (registry, service, "IOCalloutDevice");

        auto usb = findAncestor (registry, service, "IOUSBDevice");
        if (usb == DeviceRegistry::none)
            usb = findAncestor (registry, service, "IOUSBHostDevice");

        if (! path.empty())
        {
            SerialPortEntry entry { path, "n/a", "n/a" };

            const auto product = trimTrailingSpace (readRegistryString (registry, usb, "USB Product Name"));
            const auto vendor = trimTrailingSpace (readRegistryString (registry, usb, "USB Vendor Name"));
            const auto description = trimTrailingSpace (vendor + " " + product);
            if (! description.empty())
                entry.description = description;

            entry.hardwareId = usbHardwareId (readRegistryUInt16 (registry, usb, "idVendor"),
                                              readRegistryUInt16 (registry, usb, "idProduct"),
                                              trimTrailingSpace (readRegistryString (registry, usb, "USB Serial Number")));
            result.push_back (std::move (entry));
        }

        if (usb != DeviceRegistry::none && usb != service)
            registry.release (usb);
        registry.release (service);
    }
    return result;
}
} // namespace serial::detail
