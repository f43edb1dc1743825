// The Windows listing over the stand-in's device-setup database.
#include "StandInControl.h"

#include <serial/Serial.h>

#include <gtest/gtest.h>

using namespace serial;
using winstandin::port;

namespace
{
// Resets winstandin, loads devices as its device-setup database and lists the ports. The
// open-handle count must be unchanged afterwards, which means the listing closed every set and
// registry key it opened.
std::vector<SerialPortEntry> listWith (std::vector<winstandin::SetupDevice> devices)
{
    winstandin::reset();
    winstandin::setSetupDevices (std::move (devices));
    const int handles = winstandin::openHandleCount();
    auto result = enumerateSerialPorts();
    EXPECT_EQ (winstandin::openHandleCount(), handles); // set and keys all closed
    return result;
}
} // namespace

TEST (WinListing, ListsPresentPortsInDatabaseOrder)
{
    // Of the eight devices only three are expected. LPT1 and XLPTX are dropped for their names,
    // the absent COM7 and COM8 with its changed class GUID for their state. Only the first
    // hardware ID is kept, as COM3's entry shows.
    auto absent = port ("COM7", std::string ("Unplugged adapter"));
    absent.present = false;
    auto printerClass = port ("COM8");
    printerClass.classGuid.Data1 = 0x4D36E979;

    const std::vector<SerialPortEntry> expected {
        { "COM3", "USB Serial Device (COM3)", "USB\\VID_1234&PID_00AB&REV_0100" },
        { "COM1", "Communications Port (COM1)", "ACPI\\PNP0501" },
        { "com-lpt", "", "" }, // the parallel-port test is case-sensitive
    };
    EXPECT_EQ (listWith ({ port ("COM3", std::string ("USB Serial Device (COM3)"),
                                 std::vector<std::string> { "USB\\VID_1234&PID_00AB&REV_0100", "USB\\VID_1234&PID_00AB" }),
                           port ("LPT1", std::string ("Printer Port (LPT1)")),
                           absent,
                           port ("COM1", std::string ("Communications Port (COM1)"),
                                 std::vector<std::string> { "ACPI\\PNP0501" }),
                           printerClass,
                           port ("XLPTX"),
                           port ("com-lpt") }),
               expected);
}

TEST (WinListing, OddRegistryValues)
{
    auto noName = port ("COM4");
    noName.portName.reset();
    auto emptyName = port ("");
    emptyName.portName = std::string(); // reads fine with a reported length of 0
    auto unterminated = port ("COM5");
    unterminated.portName = std::string ("COM55"); // the last reported byte is where the zero goes
    auto tooLong = port ("COM6");
    tooLong.portName = std::string (300, 'C');

    // These four odd values give just two entries: one with an empty name and COM5, cut from the
    // stored COM55.
    const std::vector<SerialPortEntry> expected { { "", "", "" }, { "COM5", "", "" } };
    EXPECT_EQ (listWith ({ noName, emptyName, unterminated, tooLong }), expected);

    // failNextCall makes the next call of the named function fail with the given code. A failing
    // device-set query gives an empty list, not an exception.
    winstandin::failNextCall ("SetupDiGetClassDevsA", 5);
    EXPECT_TRUE (enumerateSerialPorts().empty());
    winstandin::setSetupDevices ({ port ("COM1"), port ("COM2") });
    // A failing registry-key open drops only the device it hit, here COM1, and the listing goes on
    // to COM2.
    winstandin::failNextCall ("SetupDiOpenDevRegKey", 5);
    EXPECT_EQ (enumerateSerialPorts(), (std::vector<SerialPortEntry> { { "COM2", "", "" } }));
}
