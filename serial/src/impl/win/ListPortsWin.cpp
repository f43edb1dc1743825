// Serial ports of a Windows machine, from the device-setup database of the ports class.
#include "WinApi.h"

#include <serial/Serial.h>

#include <cstring>

namespace serial
{
namespace
{
// The ports device class.
const GUID portsClass { 0x4D36E978, 0xE325, 0x11CE, { 0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18 } };

constexpr DWORD textBufferSize = 256;

/** A registry text of reported length bytes, ended at the last reported byte (where the
    registry keeps the terminating zero). A length of 0 gives an empty text. */
std::string textOf (const char* buffer, DWORD length)
{
    if (length == 0)
        return {};
    length = length < textBufferSize ? length : textBufferSize;
    return std::string (buffer, strnlen (buffer, length - 1));
}

std::string readProperty (HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property)
{
    char buffer[textBufferSize] = {};
    DWORD length = 0;
    if (SetupDiGetDeviceRegistryPropertyA (set, &device, property, nullptr, (PBYTE) buffer,
                                           textBufferSize, &length)
        && length > 0)
        return textOf (buffer, length); // a list of texts yields its first one
    return {};
}
} // namespace

std::vector<SerialPortEntry> enumerateSerialPorts()
{
    std::vector<SerialPortEntry> result;

    const HDEVINFO set = SetupDiGetClassDevsA (&portsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return result;

    SP_DEVINFO_DATA device {};
    device.cbSize = sizeof (device);
    for (DWORD index = 0; SetupDiEnumDeviceInfo (set, index, &device); ++index)
    {
        const HKEY key = SetupDiOpenDevRegKey (set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE || key == nullptr)
            continue;

        char name[textBufferSize] = {};
        DWORD length = textBufferSize;
        const LONG status = RegQueryValueExA (key, "PortName", nullptr, nullptr, (LPBYTE) name, &length);
        RegCloseKey (key);
        if (status != ERROR_SUCCESS)
            continue;

        const auto port = textOf (name, length);
        if (port.find ("LPT") != std::string::npos) // a parallel port
            continue;

        result.push_back ({ port,
                            readProperty (set, device, SPDRP_FRIENDLYNAME),
                            readProperty (set, device, SPDRP_HARDWAREID) });
        device.cbSize = sizeof (device);
    }

    SetupDiDestroyDeviceInfoList (set);
    return result;
}
} // namespace serial
