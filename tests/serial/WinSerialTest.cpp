// The Windows implementation against the stand-in: what reaches the driver and the texts
// of its failures.
#include "SerialImpl.h"
#include "StandInControl.h"
#include "TestPort.h"

#include <serial/Serial.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>

using namespace serial;

namespace
{
using serialtest::systemTimeouts;

// Each test starts from a reset winstandin and must end with as many open handles as it began
// with. So every path, failed or not, has to close what it opened.
class WinSerial : public ::testing::Test
{
protected:
    void SetUp() override
    {
        winstandin::reset();
        handlesBefore = winstandin::openHandleCount();
    }
    void TearDown() override { EXPECT_EQ (winstandin::openHandleCount(), handlesBefore); }

    static std::wstring deviceOf (const serialtest::TestPort& p)
    {
        return L"\\\\.\\" + std::wstring (p.name.begin(), p.name.end());
    }

    int handlesBefore = 0;
};

// Tries to open name and returns the exception text, or "opened" if construction succeeded. The
// port closes again as it leaves scope.
std::string openFailure (const std::string& name)
{
    try
    {
        Serial port (name, 9600, systemTimeouts);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "opened";
}

bool startsWith (const std::string& text, const std::string& start) { return text.rfind (start, 0) == 0; }
} // namespace

TEST_F (WinSerial, DevicePathCarriesTheNamespacePrefixOnce)
{
    EXPECT_EQ (prefixPortName (L"COM3"), L"\\\\.\\COM3");
    EXPECT_EQ (prefixPortName (L"\\\\.\\COM3"), L"\\\\.\\COM3");

    auto test = serialtest::makeTestPort();
    {
        Serial port (test->name, 9600, systemTimeouts);
        EXPECT_TRUE (port.isPortOpen());
    }
    {
        Serial port ("\\\\.\\" + test->name, 9600, systemTimeouts);
        EXPECT_TRUE (port.isPortOpen());
    }
    // openedPaths lists the paths in the order they were opened. Both entries equal deviceOf, so
    // the prefix appears only once.
    const auto opened = winstandin::openedPaths();
    ASSERT_EQ (opened.size(), 2u);
    EXPECT_EQ (opened[0], deviceOf (*test));
    EXPECT_EQ (opened[1], deviceOf (*test));
}

TEST_F (WinSerial, OpenFailuresNameTheirCause)
{
    // Each failure maps to its own text: a port that does not exist, a port already held (code 5),
    // any other CreateFileW code, and failures of SetCommState, GetCommState and SetCommTimeouts.
    EXPECT_TRUE (startsWith (openFailure ("COM9"), "IO Exception: Specified port, COM9, does not exist., file "))
        << openFailure ("COM9");

    auto test = serialtest::makeTestPort();
    // holder keeps the port taken so the next open is refused. It is closed before the injected
    // failures so that each of those is the only cause.
    Serial holder (test->name, 9600, systemTimeouts); // the port is taken
    const auto denied = openFailure (test->name);
    EXPECT_TRUE (startsWith (denied, "IO Exception: Access denied attempting to open the serial port: 5, file ")) << denied;
    EXPECT_TRUE (holder.isPortOpen());
    holder.closePort();

    winstandin::failNextCall ("CreateFileW", 31);
    const auto other = openFailure (test->name);
    EXPECT_TRUE (startsWith (other, "IO Exception: Unknown error opening the serial port: 31, file ")) << other;

    winstandin::failNextCall ("SetCommState", 31);
    const auto settings = openFailure (test->name);
    EXPECT_TRUE (startsWith (settings, "IO Exception: Error setting serial port settings., file ")) << settings;

    winstandin::failNextCall ("GetCommState", 31);
    EXPECT_TRUE (startsWith (openFailure (test->name), "IO Exception: Error getting the serial port state., file "));

    winstandin::failNextCall ("SetCommTimeouts", 31);
    EXPECT_TRUE (startsWith (openFailure (test->name), "IO Exception: Error setting timeouts., file "));
    // Every failed open above closed what it opened (checked in TearDown), and the port opens.
    EXPECT_EQ (openFailure (test->name), "opened");
}

// Rates, including 250000 and 31250, reach the driver unchanged. Stop bits one, one and a half and
// two become 0, 1 and 2. Parity and byte size are copied as their numeric values, and DCBlength is
// 28.
TEST_F (WinSerial, RatesAndLineSettingsReachTheDriverUnchanged)
{
    auto test = serialtest::makeTestPort();
    for (const std::uint32_t rate : { 9600u, 250000u, 31250u })
    {
        Serial port (test->name, rate, systemTimeouts);
        EXPECT_EQ (winstandin::deviceState (deviceOf (*test)).BaudRate, rate);
    }

    struct Case { SerialStopBits stop; SerialParity parity; SerialByteSize size; BYTE stopBits; };
    for (const auto& c : { Case { SerialStopBits::one, SerialParity::none, SerialByteSize::eight, 0 },
                           Case { SerialStopBits::onePointFive, SerialParity::mark, SerialByteSize::seven, 1 },
                           Case { SerialStopBits::two, SerialParity::space, SerialByteSize::five, 2 } })
    {
        Serial port (test->name, 9600, systemTimeouts, c.size, c.parity, c.stop);
        const auto dcb = winstandin::deviceState (deviceOf (*test));
        EXPECT_EQ (dcb.StopBits, c.stopBits);
        EXPECT_EQ (dcb.Parity, (BYTE) c.parity);
        EXPECT_EQ (dcb.ByteSize, (BYTE) c.size);
        EXPECT_EQ (dcb.DCBlength, 28u);
    }
}

// Case 0 clears all four flags, case 1 sets fOutX and fInX, and case 2 sets CTS flow and RTS
// handshake. XonChar keeps its device value, so the rest of the DCB is left as the device reported
// it.
TEST_F (WinSerial, FlowControlSetsItsFourFlagsOnly)
{
    auto test = serialtest::makeTestPort();
    struct Case { int flow; DWORD cts; DWORD rts; DWORD outX; DWORD inX; };
    // The stand-in's device starts with RTS enabled and no other flow flag.
    for (const auto& c : { Case { 0, 0, RTS_CONTROL_DISABLE, 0, 0 },
                           Case { 1, 0, RTS_CONTROL_DISABLE, 1, 1 },
                           Case { 2, 1, RTS_CONTROL_HANDSHAKE, 0, 0 } })
    {
        // Re-adding the port before each case keeps one case's flags from carrying into the next.
        winstandin::addPort (deviceOf (*test), test->pty.path); // fresh device state
        Serial port (test->name, 9600, systemTimeouts, SerialByteSize::eight, SerialParity::none,
                     SerialStopBits::one, (SerialFlowControl) c.flow);
        const auto dcb = winstandin::deviceState (deviceOf (*test));
        EXPECT_EQ (dcb.fOutxCtsFlow, c.cts) << c.flow;
        EXPECT_EQ (dcb.fRtsControl, c.rts) << c.flow;
        EXPECT_EQ (dcb.fOutX, c.outX) << c.flow;
        EXPECT_EQ (dcb.fInX, c.inX) << c.flow;
        EXPECT_EQ (dcb.XonChar, 0x11); // untouched members keep the driver's values
    }

    winstandin::addPort (deviceOf (*test), test->pty.path);
    const auto before = winstandin::deviceState (deviceOf (*test));
    // The flow value 3 matches no case, so the RTS and software flags stay as the device had them.
    Serial odd (test->name, 9600, systemTimeouts, SerialByteSize::eight, SerialParity::none,
                SerialStopBits::one, (SerialFlowControl) 3);
    const auto after = winstandin::deviceState (deviceOf (*test));
    EXPECT_EQ (after.fRtsControl, before.fRtsControl);
    EXPECT_EQ (after.fOutX, before.fOutX);
}

// Invalid size, parity or stop values throw std::invalid_argument before SetCommState is ever
// called, so the whole DCB stays byte-for-byte as before.
TEST_F (WinSerial, RefusedLineSettingsLeaveTheDeviceAsItWas)
{
    auto test = serialtest::makeTestPort();
    const auto before = winstandin::deviceState (deviceOf (*test));

    struct Case { int size; int parity; int stop; const char* text; };
    for (const auto& c : { Case { 9, 0, 1, "invalid char len" }, Case { 8, 5, 1, "invalid parity" },
                           Case { 8, 0, 0, "invalid stop bit" } })
    {
        try
        {
            Serial port (test->name, 9600, systemTimeouts, (SerialByteSize) c.size,
                         (SerialParity) c.parity, (SerialStopBits) c.stop);
            ADD_FAILURE() << "opened";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ (e.what(), c.text);
        }
    }
    EXPECT_EQ (winstandin::callCount ("SetCommState"), 0);
    const auto after = winstandin::deviceState (deviceOf (*test));
    EXPECT_EQ (std::memcmp (&before, &after, sizeof (DCB)), 0);
}

TEST_F (WinSerial, TheSystemTimeoutsReachTheDriver)
{
    auto test = serialtest::makeTestPort();
    Serial port (test->name, 9600, systemTimeouts);

    const auto calls = winstandin::setCommTimeoutsCalls();
    ASSERT_FALSE (calls.empty());
    const auto& t = calls.back();
    // noInterByteLimit reaches the driver as MAXDWORD, and the 100 ms deadlines go in as constants
    // with zero multipliers.
    EXPECT_EQ (t.ReadIntervalTimeout, MAXDWORD);
    EXPECT_EQ (t.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ (t.ReadTotalTimeoutConstant, 100u);
    EXPECT_EQ (t.WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ (t.WriteTotalTimeoutConstant, 100u);

    port.closePort();

    // New time-outs on an open port go to the driver at once; a refused line state there
    // closes the port.
    Serial::SerialImpl impl (test->name, 9600);
    // The five values land in ReadIntervalTimeout, ReadTotalTimeoutConstant,
    // ReadTotalTimeoutMultiplier, WriteTotalTimeoutConstant and WriteTotalTimeoutMultiplier, in
    // that order, so 5, 1, 2, 3, 4 read back in those fields.
    impl.setTimeouts ({ 5, 1, 2, 3, 4 });
    const auto last = winstandin::setCommTimeoutsCalls().back();
    EXPECT_EQ (last.ReadIntervalTimeout, 5u);
    EXPECT_EQ (last.ReadTotalTimeoutConstant, 1u);
    EXPECT_EQ (last.ReadTotalTimeoutMultiplier, 2u);
    EXPECT_EQ (last.WriteTotalTimeoutConstant, 3u);
    EXPECT_EQ (last.WriteTotalTimeoutMultiplier, 4u);

    winstandin::failNextCall ("SetCommState", 31);
    // The failed SetCommState surfaces as an IOException from setTimeouts, and the impl ends up
    // closed.
    EXPECT_THROW (impl.setTimeouts (systemTimeouts), IOException);
    EXPECT_FALSE (impl.isPortOpen());
}

// Code 31 from each failing call must appear in the IOException text of the operation that hit it.
// The failed wait on the read mutex has its own text, with no code.
TEST_F (WinSerial, FailingSystemCallsNameTheirCode)
{
    auto test = serialtest::makeTestPort();
    Serial port (test->name, 9600, systemTimeouts);
    std::uint8_t b = 0;

    struct Case { const char* call; std::function<void()> op; const char* text; };
    const Case cases[] = {
        { "ClearCommError", [&] { port.bytesAvailable(); }, "Error while checking status of the serial port: 31" },
        { "ReadFile", [&] { port.read (&b, 1); }, "Error while reading from the serial port: 31" },
        { "WriteFile", [&] { port.write (&b, 1); }, "Error while writing to the serial port: 31" },
        { "WaitForSingleObject", [&] { port.read (&b, 1); }, "Error claiming read mutex." },
        { "CloseHandle", [&] { port.closePort(); }, "Error while closing serial port: 31" },
    };
    for (const auto& c : cases)
    {
        winstandin::failNextCall (c.call, 31);
        try
        {
            c.op();
            ADD_FAILURE() << c.call << " did not raise";
        }
        catch (const IOException& e)
        {
            EXPECT_TRUE (startsWith (e.what(), std::string ("IO Exception: ") + c.text + ", file ")) << e.what();
        }
        // No failure here, not even a failed CloseHandle, leaves the port closed, so the loop goes
        // on with the same port.
        EXPECT_TRUE (port.isPortOpen()) << c.call;
    }

    // A release failing inside a guard does not escape.
    winstandin::failNextCall ("ReleaseMutex", 31);
    EXPECT_NO_THROW (port.write (&b, 1));

    port.closePort();
    // Once the port is closed, bytesAvailable returns 0 without calling ClearCommError, as the
    // unchanged call count shows.
    const int statusCalls = winstandin::callCount ("ClearCommError");
    EXPECT_EQ (port.bytesAvailable(), 0u);
    EXPECT_EQ (winstandin::callCount ("ClearCommError"), statusCalls);
}
