// The POSIX implementation over real pseudo-terminals and real failures.
#include "LineSpeed.h"
#include "PtyPair.h"
#include "SerialImpl.h"
#include "TestPort.h"

#include <serial/Serial.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <termios.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

using namespace serial;
using serialtest::PtyPair;
using Clock = std::chrono::steady_clock;

namespace
{
using serialtest::systemTimeouts;

long long msSince (Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
}

termios attributesOf (int fd)
{
    termios t {};
    tcgetattr (fd, &t);
    return t;
}

bool sameAttributes (const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag
        && a.c_lflag == b.c_lflag && std::memcmp (a.c_cc, b.c_cc, sizeof (a.c_cc)) == 0;
}
} // namespace

TEST (PosixSerial, OpensInRawModeWithTheLineSettings)
{
    PtyPair pty;
    Serial port (pty.path, 9600, systemTimeouts);
    ASSERT_TRUE (port.isPortOpen());

    const auto t = attributesOf (pty.terminal);
    EXPECT_EQ (t.c_cflag & (CLOCAL | CREAD), (tcflag_t) (CLOCAL | CREAD));
    EXPECT_EQ (t.c_cflag & CSIZE, (tcflag_t) CS8);
    EXPECT_EQ (t.c_cflag & (CSTOPB | PARENB | PARODD | CRTSCTS), 0u);
    EXPECT_EQ (t.c_lflag & (ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN), 0u);
    EXPECT_EQ (t.c_oflag & OPOST, 0u);
    EXPECT_EQ (t.c_iflag & (INLCR | IGNCR | ICRNL | IGNBRK | PARMRK | INPCK | ISTRIP | IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ (t.c_cc[VMIN], 0);
    EXPECT_EQ (t.c_cc[VTIME], 0);
}

TEST (PosixSerial, StandardAndOtherRatesReadBackAfterOpening)
{
    // 7200 is standard for the line but has no speed code here, 250000 is not standard.
    for (const std::uint32_t rate : { 9600u, 115200u, 7200u, 250000u, 31250u })
    {
        SCOPED_TRACE (rate);
        PtyPair pty;
        Serial port (pty.path, rate, systemTimeouts);
        EXPECT_EQ (detail::readLineSpeed (pty.terminal), rate);
    }

    PtyPair pty;
    Serial port (pty.path, 9600, systemTimeouts);
    const auto t = attributesOf (pty.terminal);
    EXPECT_EQ (cfgetospeed (&t), (speed_t) B9600);
}

TEST (PosixSerial, ByteTimeFollowsTheFrame)
{
    const std::uint64_t bit = 1000000000u / 9600; // 104166 ns
    struct Case { SerialByteSize size; SerialParity parity; SerialStopBits stop; std::uint64_t expected; };
    const Case cases[] = {
        { SerialByteSize::eight, SerialParity::none, SerialStopBits::one, 10 * bit },
        { SerialByteSize::eight, SerialParity::even, SerialStopBits::one, 11 * bit },
        { SerialByteSize::eight, SerialParity::none, SerialStopBits::onePointFive, 10 * bit + bit / 2 },
        { SerialByteSize::seven, SerialParity::odd, SerialStopBits::two, 11 * bit },
        { SerialByteSize::five, SerialParity::none, SerialStopBits::one, 7 * bit },
    };
    for (const auto& c : cases)
        EXPECT_EQ (byteTimeNanoseconds (9600, c.size, c.parity, c.stop), c.expected)
            << (int) c.size << " " << (int) c.parity << " " << (int) c.stop;

    // Slow rates no longer wrap around 32 bits; a rate of 0 has no byte time at all.
    EXPECT_EQ (byteTimeNanoseconds (1, SerialByteSize::eight, SerialParity::none, SerialStopBits::one),
               10000000000ull);
    EXPECT_THROW (byteTimeNanoseconds (0, SerialByteSize::eight, SerialParity::none, SerialStopBits::one),
                  std::invalid_argument);

    PtyPair pty;
    Serial::SerialImpl impl (pty.path, 9600, SerialByteSize::eight, SerialParity::even);
    EXPECT_EQ (impl.getByteTime(), 11 * bit);
}

TEST (PosixSerial, SilentReadEndsAtItsDeadline)
{
    PtyPair pty;
    Serial port (pty.path, 9600, systemTimeouts);
    std::uint8_t buffer[16] = {};

    // The upper bound catches a read that never ends, with room for a loaded machine.
    const auto start = Clock::now();
    EXPECT_EQ (port.read (buffer, sizeof (buffer)), 0u);
    EXPECT_GE (msSince (start), 95);
    EXPECT_LT (msSince (start), 20000);

    // Bytes arriving part-way are returned at the deadline: a second, so that a loaded
    // machine's late device still sends them part-way.
    PtyPair slow;
    Serial patient (slow.path, 9600, { SerialTimeouts::noInterByteLimit, 1000, 0, 100, 0 });
    std::thread device ([&] {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        slow.send ({ 1, 2, 3 });
    });
    EXPECT_EQ (patient.read (buffer, sizeof (buffer)), 3u);
    device.join();
    EXPECT_EQ (buffer[2], 3);
}

TEST (PosixSerial, WaitingForTheRestNeverOutlastsTheDeadline)
{
    // 4095 characters at 9600 baud take 4.3 s; the read must still end near its deadline
    // (a second, which a loaded machine's late device still sends its byte within).
    PtyPair pty;
    Serial port (pty.path, 9600, { SerialTimeouts::noInterByteLimit, 1000, 0, 100, 0 });
    std::thread device ([&] {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        pty.send ({ 0x42 });
    });
    std::vector<std::uint8_t> buffer (4096);
    const auto start = Clock::now();
    const auto n = port.read (buffer.data(), buffer.size());
    device.join();
    EXPECT_EQ (n, 1u);
    EXPECT_LT (msSince (start), 3500);
}

TEST (PosixSerial, WriteIntoAFullBufferReturnsShortAtItsDeadline)
{
    PtyPair pty; // nobody reads the controlling side
    Serial port (pty.path, 9600, systemTimeouts);
    std::vector<std::uint8_t> lots (1 << 20, 0x55);

    const auto start = Clock::now();
    const auto written = port.write (lots.data(), lots.size());
    EXPECT_GT (written, 0u);
    EXPECT_LT (written, lots.size());
    EXPECT_GE (msSince (start), 95);
    EXPECT_LT (msSince (start), 20000); // a write that never ends, with room for a loaded machine

    // With no time at all one attempt is still made.
    PtyPair fresh;
    Serial instant (fresh.path, 9600, {});
    const std::uint8_t msg[] = { 0xF0, 0x00, 0x5E, 0x2A, 0xF7 };
    EXPECT_EQ (instant.write (msg, sizeof (msg)), sizeof (msg));
}

TEST (PosixSerial, VanishedDeviceRaises)
{
    PtyPair pty;
    Serial port (pty.path, 9600, systemTimeouts);
    pty.closeController();

    // The count of waiting bytes fails with the system's error...
    try
    {
        port.bytesAvailable();
        ADD_FAILURE() << "bytesAvailable did not raise";
    }
    catch (const IOException& e)
    {
        EXPECT_EQ (std::string (e.what()).rfind ("IO Exception (5): Input/output error, file ", 0), 0u) << e.what();
    }

    // ...and a read that is told data is ready but gets none names the likely cause (one
    // byte, so the read does not ask for the count first).
    std::uint8_t buffer[1] = {};
    try
    {
        port.read (buffer, 1);
        ADD_FAILURE() << "read did not raise";
    }
    catch (const SerialException& e)
    {
        EXPECT_STREQ (e.what(), "SerialException device reports readiness to read but returned no data "
                                "(device disconnected?) failed.");
    }
    EXPECT_TRUE (port.isPortOpen());
}

TEST (PosixSerial, FailedOpensReportTheCauseAndLeakNothing)
{
    const int before = serialtest::openDescriptorCount();

    try
    {
        Serial port ("/dev/nonexistent-serial-port", 9600, systemTimeouts);
        FAIL() << "opened";
    }
    catch (const IOException& e)
    {
        EXPECT_EQ (std::string (e.what()).rfind ("IO Exception (2): No such file or directory, file ", 0), 0u) << e.what();
        EXPECT_EQ (e.getErrorNumber(), 2);
    }

    try
    {
        Serial port ("/dev/null", 9600, systemTimeouts);
        FAIL() << "opened";
    }
    catch (const IOException& e)
    {
        EXPECT_EQ (std::string (e.what()).rfind ("IO Exception: ::tcgetattr, file ", 0), 0u) << e.what();
    }

    EXPECT_EQ (serialtest::openDescriptorCount(), before);
}

TEST (PosixSerial, RefusedLineSettingsLeaveTheTerminalUntouched)
{
    struct Case { std::uint32_t baud; int size; int parity; int stop; const char* text; };
    const Case cases[] = {
        { 9600,   8, (int) SerialParity::mark,  1, "OS does not support mark or space parity" },
        { 250000, 8, (int) SerialParity::space, 1, "OS does not support mark or space parity" },
        { 9600,   9, 0, 1, "invalid char len" },
        { 9600,   8, 0, 4, "invalid stop bit" },
        { 9600,   8, 7, 1, "invalid parity" },
        { 0,      8, 0, 1, "invalid baud rate" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        PtyPair pty;
        const auto attributes = attributesOf (pty.terminal);
        const auto speed = detail::readLineSpeed (pty.terminal);
        const int before = serialtest::openDescriptorCount();
        try
        {
            Serial port (pty.path, c.baud, systemTimeouts, (SerialByteSize) c.size,
                         (SerialParity) c.parity, (SerialStopBits) c.stop);
            ADD_FAILURE() << "opened";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ (e.what(), c.text);
        }
        EXPECT_TRUE (sameAttributes (attributesOf (pty.terminal), attributes));
        EXPECT_EQ (detail::readLineSpeed (pty.terminal), speed);
        EXPECT_EQ (serialtest::openDescriptorCount(), before);
    }
}

TEST (PosixSerial, TooManyOpenFilesIsNamed)
{
    PtyPair pty;
    // Sanitizer runtimes check object types with descriptors of their own and cache the
    // result; one failed open while descriptors are free keeps them from failing below.
    EXPECT_THROW (Serial ("/dev/nonexistent-serial-port", 9600, systemTimeouts), IOException);

    rlimit saved {};
    ASSERT_EQ (getrlimit (RLIMIT_NOFILE, &saved), 0);
    const int before = serialtest::openDescriptorCount();

    // Lower the limit just above what is open, then use up the rest.
    rlimit low = saved;
    low.rlim_cur = (rlim_t) before + 8;
    ASSERT_EQ (setrlimit (RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    for (int fd; (fd = ::dup (0)) >= 0;)
        filler.push_back (fd);

    std::string text;
    try
    {
        Serial port (pty.path, 9600, systemTimeouts);
    }
    catch (const IOException& e)
    {
        text = e.what();
    }

    for (int fd : filler)
        ::close (fd);
    setrlimit (RLIMIT_NOFILE, &saved);

    EXPECT_EQ (text.rfind ("IO Exception: Too many file handles open., file ", 0), 0u) << text;
    EXPECT_EQ (serialtest::openDescriptorCount(), before);
}
