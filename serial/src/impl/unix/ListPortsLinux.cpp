// Serial ports of a Linux machine, from the kernel's tty class in sysfs.
#include "../../PortListing.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace serial
{
namespace detail
{
namespace
{
namespace fs = std::filesystem;

std::string readAttribute (const fs::path& file)
{
    std::ifstream in (file);
    std::string line;
    if (in)
        std::getline (in, line);
    return trimTrailingSpace (line);
}

unsigned readHexId (const fs::path& file)
{
    try
    {
        const auto text = readAttribute (file);
        const auto value = text.empty() ? 0ul : std::stoul (text, nullptr, 16);
        return value <= 0xffff ? (unsigned) value : 0u;
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

/** The USB device a tty hangs from: the nearest folder above its device that carries the
    vendor and product ids. Empty when there is none below the sysfs root. */
fs::path findUsbDevice (const fs::path& device, const fs::path& root)
{
    std::error_code ec;
    for (auto p = device; ! p.empty() && p != p.root_path(); p = p.parent_path())
    {
        if (fs::exists (p / "idVendor", ec) && fs::exists (p / "idProduct", ec))
            return p;
        if (p == root)
            break;
    }
    return {};
}
} // namespace

std::vector<SerialPortEntry> listLinuxSerialPorts (const std::string& sysRoot)
{
    std::vector<SerialPortEntry> result;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical (fs::path (sysRoot), ec);
    const fs::path ttyClass = fs::path (sysRoot) / "class" / "tty";

    std::vector<std::string> names;
    for (fs::directory_iterator it (ttyClass, ec), end; ! ec && it != end; it.increment (ec))
        names.push_back (it->path().filename().string());
    std::sort (names.begin(), names.end());

    for (const auto& name : names)
    {
        const auto tty = ttyClass / name;

        // Virtual terminals and pseudo-terminals have no device behind them.
        if (! fs::exists (tty / "device", ec))
            continue;

        // Legacy UART slots that the kernel reserves without hardware report type 0.
        if (fs::exists (tty / "type", ec) && readAttribute (tty / "type") == "0")
            continue;

        SerialPortEntry entry { "/dev/" + name, "n/a", "n/a" };

        const auto device = fs::canonical (tty / "device", ec);
        if (! ec)
        {
            if (const auto usb = findUsbDevice (device, root); ! usb.empty())
            {
                const auto vendor = readAttribute (usb / "manufacturer");
                const auto product = readAttribute (usb / "product");
                const auto description = trimTrailingSpace (vendor + " " + product);
                if (! description.empty())
                    entry.description = description;

                entry.hardwareId = usbHardwareId (readHexId (usb / "idVendor"),
                                                  readHexId (usb / "idProduct"),
                                                  readAttribute (usb / "serial"));
            }
        }
        ec.clear();
        result.push_back (std::move (entry));
    }
    return result;
}
} // namespace detail

std::vector<SerialPortEntry> enumerateSerialPorts()
{
    auto ports = detail::listLinuxSerialPorts ("/sys");
    for (auto& extra : detail::extraSerialPorts())
        ports.push_back (std::move (extra));
    return ports;
}
} // namespace serial
