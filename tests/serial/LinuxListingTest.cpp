// The Linux listing over a fake sysfs tree, and once over the machine's own.
#include "PortListing.h"

#include <serial/Serial.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace serial;
namespace fs = std::filesystem;

namespace
{
// A throwaway directory tree laid out like sysfs's class/tty and devices folders, whose root is
// handed to the listing in place of the real one; the destructor deletes it.
class FakeSysfs
{
public:
    FakeSysfs()
    {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array rather than
        // a string literal.
        char pattern[] = "/tmp/serial-sysfs-XXXXXX";
        root = mkdtemp (pattern);
        fs::create_directories (root / "class" / "tty");
    }
    ~FakeSysfs() { fs::remove_all (root); }

    void file (const fs::path& p, const std::string& text)
    {
        fs::create_directories (p.parent_path());
        // Each file gets a trailing newline, so the listing must trim values to produce the
        // expected texts.
        std::ofstream (p) << text << "\n";
    }

    /** A tty whose device link points at devicePath (relative to the root); none for a
        virtual terminal. */
    fs::path tty (const std::string& name, const std::string& devicePath = {})
    {
        const auto dir = root / "class" / "tty" / name;
        fs::create_directories (dir);
        if (! devicePath.empty())
        {
            fs::create_directories (root / devicePath);
            // A tty's device entry is a symlink into the devices tree; the listing follows it to
            // find the USB details.
            fs::create_directory_symlink (root / devicePath, dir / "device");
        }
        return dir;
    }

    // A null text leaves that attribute file out, which the listing reports as missing.
    void usbDevice (const std::string& path, const std::string& vid, const std::string& pid,
                    const char* manufacturer, const char* product, const char* serialNumber)
    {
        const auto dir = root / path;
        file (dir / "idVendor", vid);
        file (dir / "idProduct", pid);
        if (manufacturer) file (dir / "manufacturer", manufacturer);
        if (product) file (dir / "product", product);
        if (serialNumber) file (dir / "serial", serialNumber);
    }

    fs::path root;
};
} // namespace

TEST (LinuxListing, ListsDevicesWithTheirUsbDetails)
{
    FakeSysfs sys;
    const std::string usb = "devices/pci0000:00/usb1/1-2";
    sys.usbDevice (usb, "1234", "00ab", "ACME ", "USB Serial", nullptr);
    // ttyUSB0's device sits two folders below its USB device while ttyACM0's sits one below, so
    // the listing has to reach the USB details from either depth.
    sys.tty ("ttyUSB0", usb + "/1-2:1.0/ttyUSB0");

    const std::string acm = "devices/pci0000:00/usb1/1-3";
    // Without a manufacturer the description becomes " UART" with a leading space, as the expected
    // entry shows.
    sys.usbDevice (acm, "2e8a", "000a", nullptr, "UART", "E660583883");
    sys.tty ("ttyACM0", acm + "/1-3:1.0");

    // A UART with hardware, a reserved slot without any, a virtual terminal, a pty.
    sys.file (sys.tty ("ttyS0", "devices/platform/serial8250/tty/ttyS0") / "type", "4");
    // Type 0 marks a slot without hardware, so ttyS1 is left out, whereas ttyS0 of type 4 is
    // listed.
    sys.file (sys.tty ("ttyS1", "devices/platform/serial8250/tty/ttyS1") / "type", "0");
    // tty1 and ptmx have no device link and are left out.
    sys.tty ("tty1");
    sys.tty ("ptmx");

    // Entries come sorted by device path; ttyS0 has no USB details, so both of its texts are n/a.
    const std::vector<SerialPortEntry> expected {
        { "/dev/ttyACM0", " UART", "USB VID:PID=2e8a:000a SNR=E660583883" },
        { "/dev/ttyS0", "n/a", "n/a" },
        { "/dev/ttyUSB0", "ACME USB Serial", "USB VID:PID=1234:00ab SNR=None" },
    };
    EXPECT_EQ (detail::listLinuxSerialPorts (sys.root.string()), expected);
}

TEST (LinuxListing, MissingTreeOrOddIdsGiveNoCrash)
{
    // A root that does not exist gives an empty list rather than an error.
    EXPECT_TRUE (detail::listLinuxSerialPorts ("/nonexistent/sysfs").empty());

    FakeSysfs sys;
    // Vendor id zz is not hex, so only the hardware id falls back to n/a; the empty product leaves
    // the description as Maker, with no trailing space.
    sys.usbDevice ("devices/usb1/1-1", "zz", "0001", "Maker", "", "1");
    sys.tty ("ttyUSB1", "devices/usb1/1-1/ttyUSB1");
    const auto ports = detail::listLinuxSerialPorts (sys.root.string());
    ASSERT_EQ (ports.size(), 1u);
    EXPECT_EQ (ports[0].description, "Maker");
    EXPECT_EQ (ports[0].hardwareId, "n/a"); // vendor id unreadable
}

TEST (LinuxListing, RealMachineAndExtraEntries)
{
    // Holds for any number of ports, including none.
    const auto machine = enumerateSerialPorts();
    for (const auto& p : machine)
    {
        EXPECT_EQ (p.port.rfind ("/dev/", 0), 0u) << p.port;
        EXPECT_FALSE (p.description.empty());
        EXPECT_FALSE (p.hardwareId.empty());
    }

    const SerialPortEntry simulated { "/dev/pts/99", "Simulated device", "n/a" };
    // An extra port is appended after the machine's own ports.
    addExtraSerialPort (simulated);
    auto withExtra = enumerateSerialPorts();
    ASSERT_EQ (withExtra.size(), machine.size() + 1);
    EXPECT_EQ (withExtra.back(), simulated);

    // Removal is by device path and brings the count back to the machine's own.
    removeExtraSerialPort (simulated.port);
    EXPECT_EQ (enumerateSerialPorts().size(), machine.size());
}
