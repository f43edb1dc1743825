// The macOS listing rules over an in-memory device registry.
#include "MemoryRegistry.h"

#include <gtest/gtest.h>

using namespace serial;
using serial::detail::MemoryRegistry;

namespace
{
// USB details for one device; a null text or a zero id leaves that property out of the registry
// node.
struct Usb
{
    const char* cls = "IOUSBDevice";
    const char* vendor = nullptr;
    const char* product = nullptr;
    const char* serialNumber = nullptr;
    std::int64_t vid = 0, pid = 0;
};

/** One USB device with an interface between it and its serial service. */
void addUsbPort (MemoryRegistry& r, const std::string& path, const Usb& u)
{
    // Every call adds its own IOResources root, so several ports in one registry do not share a
    // parent.
    const auto top = r.add ("IOResources");
    const auto dev = r.add (u.cls, top);
    auto& n = r.node (dev);
    if (u.vendor) n.texts["USB Vendor Name"] = u.vendor;
    if (u.product) n.texts["USB Product Name"] = u.product;
    if (u.serialNumber) n.texts["USB Serial Number"] = u.serialNumber;
    if (u.vid) n.numbers["idVendor"] = u.vid;
    if (u.pid) n.numbers["idProduct"] = u.pid;
    // An interface node lies between the device and the driver, so the listing has to look past
    // the service's direct parent to find the USB properties.
    const auto iface = r.add ("IOUSBInterface", dev);
    r.addSerialService (path, r.add ("AppleUSBSerialDriver", iface));
}

// Lists a registry holding this one device; anything but exactly one entry comes back as port
// none, so the port check below fails.
SerialPortEntry listOne (const Usb& u)
{
    MemoryRegistry r;
    addUsbPort (r, "/dev/cu.port", u);
    const auto ports = detail::listRegistrySerialPorts (r);
    // Every registry reference taken during the listing has to be released again.
    EXPECT_EQ (r.outstandingReferences(), 0);
    return ports.size() == 1 ? ports[0] : SerialPortEntry { "none", "", "" };
}
} // namespace

TEST (MacListing, DescribesPortsByTheirUsbDevice)
{
    const std::string longSerial (102, '7'); // makes the hardware id 128 characters
    struct Case { Usb usb; const char* description; std::string hardwareId; };
    // The hardware id prefix is 26 characters, so a 102-character serial makes 128 and falls back
    // to n/a. Trailing whitespace is trimmed from the serial; a zero vendor id gives n/a; no names
    // at all give n/a; non-ASCII text is not read.
    const Case cases[] = {
        { { "IOUSBDevice", "ACME ", "USB Serial", nullptr, 0x1234, 0x00AB }, "ACME USB Serial", "USB VID:PID=1234:00ab SNR=None" },
        { { "IOUSBDevice", nullptr, "UART", "A1B2 \n", 0x0403, 0x6001 }, " UART", "USB VID:PID=0403:6001 SNR=A1B2" },
        { { "IOUSBDevice", "Maker", "Cable", "X9", 0, 0x6001 }, "Maker Cable", "n/a" },
        { { "IOUSBDevice", "Maker", "Cable", nullptr, 0x8087, 0xFFFF }, "Maker Cable", "USB VID:PID=8087:ffff SNR=None" },
        { { "IOUSBDevice", nullptr, nullptr, longSerial.c_str(), 1, 1 }, "n/a", "n/a" },
        { { "IOUSBHostDevice", "Host", "Adapter", "S", 0x2341, 0x0043 }, "Host Adapter", "USB VID:PID=2341:0043 SNR=S" },
        { { "IOUSBDevice", "Caf\xc3\xa9", "Cable", nullptr, 1, 2 }, " Cable", "USB VID:PID=0001:0002 SNR=None" }, // not ASCII: unread
    };
    for (const auto& c : cases)
    {
        const auto entry = listOne (c.usb);
        EXPECT_EQ (entry.port, "/dev/cu.port");
        EXPECT_EQ (entry.description, c.description);
        EXPECT_EQ (entry.hardwareId, c.hardwareId);
    }

    // One character shorter fits.
    const std::string fits (101, '7');
    // 101 characters give 127, which is kept in full.
    EXPECT_EQ (listOne ({ "IOUSBDevice", nullptr, nullptr, fits.c_str(), 1, 1 }).hardwareId,
               "USB VID:PID=0001:0001 SNR=" + fits);
}

TEST (MacListing, BuiltInPortsMissingPathsAndRegistryFailures)
{
    MemoryRegistry r;
    // Ports under the platform node have no USB device above them, so both texts are n/a, as the
    // Bluetooth entry expects.
    const auto platform = r.add ("IOPlatformExpertDevice");
    r.addSerialService ("/dev/cu.Bluetooth-Incoming-Port", r.add ("IOBluetoothSerialClient", platform));
    r.addSerialService ("", platform); // no call-out path: left out
    addUsbPort (r, "/dev/cu.usbserial-1", { "IOUSBDevice", "ACME", "Serial", "7", 0x1234, 0x5678 });
    const auto modem = r.add ("IOSerialBSDClient", platform); // not a stream
    r.node (modem).texts["IOSerialBSDClientType"] = "IOModemSerialStream";
    r.node (modem).texts["IOCalloutDevice"] = "/dev/cu.modem";

    // The modem and the pathless service are left out; the other two appear in the order they were
    // added.
    const std::vector<SerialPortEntry> expected {
        { "/dev/cu.Bluetooth-Incoming-Port", "n/a", "n/a" },
        { "/dev/cu.usbserial-1", "ACME Serial", "USB VID:PID=1234:5678 SNR=7" },
    };
    EXPECT_EQ (detail::listRegistrySerialPorts (r), expected);
    EXPECT_EQ (r.outstandingReferences(), 0);

    // When the query fails or the registry cannot be reached, the listing is empty rather than
    // partial.
    r.queryWorks = false;
    EXPECT_TRUE (detail::listRegistrySerialPorts (r).empty());
    r.reachable = false;
    EXPECT_TRUE (detail::listRegistrySerialPorts (r).empty());
}
