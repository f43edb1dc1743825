// Behaviour every build of serial::Serial shares; compiled once per implementation.
#include "SerialImpl.h"
#include "TestPort.h"

#include <serial/Serial.h>

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

using namespace serial;
using serialtest::makeTestPort;

namespace
{
using serialtest::systemTimeouts;

// Runs fn and returns the text of the Exception it throws. Any other std::exception comes back
// prefixed with "other exception: ", and a normal return yields "nothing thrown", so one EXPECT_EQ
// checks the type and also shows what actually happened.
template <typename Exception, typename Fn>
std::string whatOf (Fn&& fn)
{
    try
    {
        fn();
    }
    catch (const Exception& e)
    {
        return e.what();
    }
    catch (const std::exception& e)
    {
        return std::string ("other exception: ") + e.what();
    }
    return "nothing thrown";
}
} // namespace

TEST (SerialConformance, ExceptionTextsAndCopies)
{
    const SerialException serialError ("Serial port already open.");
    const PortNotOpenedException notOpen ("Serial::read");
    const IOException described ("F", 92, "D");

    EXPECT_STREQ (serialError.what(), "SerialException Serial port already open. failed.");
    EXPECT_STREQ (notOpen.what(), "PortNotOpenedException Serial::read failed.");
    EXPECT_STREQ (described.what(), "IO Exception: D, file F, line 92.");
    // Built from a description rather than an error code, the IOException reports error number 0.
    EXPECT_EQ (described.getErrorNumber(), 0);

    // Copy-constructed exceptions must give back the same what() text as their originals.
    const auto serialCopy = serialError;
    const auto notOpenCopy = notOpen;
    const auto describedCopy = described;
    EXPECT_STREQ (serialCopy.what(), serialError.what());
    EXPECT_STREQ (notOpenCopy.what(), notOpen.what());
    EXPECT_STREQ (describedCopy.what(), described.what());
}

TEST (SerialConformance, PortWithEmptyNameStaysClosed)
{
    // An empty name opens nothing, yet construction does not throw. Every read, write and flush
    // then raises PortNotOpenedException, bytesAvailable returns 0, and closePort may be repeated.
    Serial port ("", 9600, systemTimeouts);
    std::uint8_t buffer[4] = {};

    EXPECT_FALSE (port.isPortOpen());
    EXPECT_EQ (port.bytesAvailable(), 0u);
    EXPECT_EQ (whatOf<PortNotOpenedException> ([&] { port.read (buffer, 4); }),
               "PortNotOpenedException Serial::read failed.");
    EXPECT_EQ (whatOf<PortNotOpenedException> ([&] { port.write (buffer, 4); }),
               "PortNotOpenedException Serial::write failed.");
    // writeUnlocked names itself Serial::write in its message.
    EXPECT_EQ (whatOf<PortNotOpenedException> ([&] { port.writeUnlocked (buffer, 4); }),
               "PortNotOpenedException Serial::write failed.");
    EXPECT_EQ (whatOf<PortNotOpenedException> ([&] { port.flush(); }),
               "PortNotOpenedException Serial::flush failed.");
    EXPECT_NO_THROW (port.closePort());
    EXPECT_NO_THROW (port.closePort());
}

TEST (SerialConformance, FailedFlushLeavesBothLocksFree)
{
    Serial port ("", 9600, systemTimeouts);
    EXPECT_THROW (port.flush(), PortNotOpenedException);

    // Another thread must get both locks; were one still held, it would block for good.
    auto other = std::async (std::launch::async, [&] {
        std::uint8_t b = 0;
        int refused = 0;
        try { port.read (&b, 1); } catch (const PortNotOpenedException&) { ++refused; }
        try { port.write (&b, 1); } catch (const PortNotOpenedException&) { ++refused; }
        try { port.flush(); } catch (const PortNotOpenedException&) { ++refused; }
        return refused;
    });
    ASSERT_EQ (other.wait_for (std::chrono::seconds (60)), std::future_status::ready);
    // All three calls must get past the locks to the not-open check and raise, which gives 3.
    EXPECT_EQ (other.get(), 3);
}

TEST (SerialConformance, OpenPortCarriesEveryByteValueBothWays)
{
    auto test = makeTestPort();
    // Two-second read and write deadlines leave room for all 256 values to cross the
    // pseudo-terminal.
    Serial port (test->name, 9600, { SerialTimeouts::noInterByteLimit, 2000, 0, 2000, 0 });
    ASSERT_TRUE (port.isPortOpen());

    const auto all = serialtest::allByteValues();
    EXPECT_EQ (port.write (all.data(), all.size()), all.size());
    port.flush();
    EXPECT_EQ (test->pty.receive (all.size()), all);

    test->pty.send (all);
    std::vector<std::uint8_t> got (all.size());
    size_t n = 0;
    // A read may return fewer bytes than asked, so reads repeat up to 20 times, appending at
    // offset n. The resize keeps only what arrived, so a shortfall shows up as a shorter vector in
    // the comparison.
    for (int tries = 0; n < got.size() && tries < 20; ++tries)
        n += port.read (got.data() + n, got.size() - n);
    got.resize (n);
    EXPECT_EQ (got, all);
}

TEST (SerialConformance, BytesAvailableCountsWhatArrived)
{
    auto test = makeTestPort();
    Serial port (test->name, 9600, systemTimeouts);
    EXPECT_EQ (port.bytesAvailable(), 0u);

    test->pty.send ({ 0xF0, 1, 2, 3, 4, 5, 6, 0xF7 });
    // Bytes reach the terminal side asynchronously, so the count is polled every 2 ms for up to 60
    // s before it is checked.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (port.bytesAvailable() < 8 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    EXPECT_EQ (port.bytesAvailable(), 8u);

    std::uint8_t buffer[8] = {};
    EXPECT_EQ (port.read (buffer, 8), 8u);
    // Reading all 8 bytes drains the input, so the count goes back to 0.
    EXPECT_EQ (port.bytesAvailable(), 0u);
}

TEST (SerialConformance, ClosingIsFinalAndRepeatable)
{
    auto test = makeTestPort();
    Serial port (test->name, 9600, systemTimeouts);
    ASSERT_TRUE (port.isPortOpen());

    // After closePort, closing again is harmless and bytesAvailable reports 0, while read, write
    // and flush throw.
    port.closePort();
    EXPECT_FALSE (port.isPortOpen());
    EXPECT_NO_THROW (port.closePort());
    EXPECT_EQ (port.bytesAvailable(), 0u);
    std::uint8_t b = 0;
    EXPECT_THROW (port.read (&b, 1), PortNotOpenedException);
    EXPECT_THROW (port.write (&b, 1), PortNotOpenedException);
    EXPECT_THROW (port.flush(), PortNotOpenedException);
}

TEST (SerialConformance, OpeningTwiceOrWithoutNameIsRefused)
{
    auto test = makeTestPort();
    // SerialImpl is used directly because its openDevice can be called a second time. On an open
    // port that call throws and leaves the port open.
    Serial::SerialImpl impl (test->name, 9600);
    ASSERT_TRUE (impl.isPortOpen());
    EXPECT_EQ (whatOf<SerialException> ([&] { impl.openDevice(); }),
               "SerialException Serial port already open. failed.");
    EXPECT_TRUE (impl.isPortOpen());

    // An unnamed impl is closed after construction, and openDevice on it throws
    // std::invalid_argument rather than a SerialException.
    Serial::SerialImpl unnamed ("", 9600);
    EXPECT_EQ (whatOf<std::invalid_argument> ([&] { unnamed.openDevice(); }), "Empty port is invalid.");
    EXPECT_FALSE (unnamed.isPortOpen());
}
