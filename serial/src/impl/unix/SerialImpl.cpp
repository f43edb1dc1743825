/*
 * Runs a serial port over a POSIX terminal. openDevice opens the device without blocking and
 * applySettings writes a raw termios setup; a speed with no standard code is set afterwards
 * through LineSpeed and read back to check it. VMIN and VTIME are zero, so the terminal never
 * waits on its own. Instead read and write build a deadline from the stored SerialTimeouts and
 * loop, waiting on the descriptor with poll or pselect. The character time that a successful
 * configure stores lets read sleep until a batch of bytes should have arrived, and reading and
 * writing each take a lock of their own.
 */
#include "SerialImpl.h"
#include "LineSpeed.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace serial
{

namespace detail
{
// The result of pthread_mutex_init is not checked here; only lock and unlock turn a nonzero result
// into an IOException.
PosixMutex::PosixMutex() { pthread_mutex_init (&mutex, nullptr); }
PosixMutex::~PosixMutex() { pthread_mutex_destroy (&mutex); }

void PosixMutex::lock()
{
    // pthread functions return the error number instead of setting errno, so r itself is what the
    // exception carries.
    if (const int r = pthread_mutex_lock (&mutex); r != 0)
        throw IOException (__FILE__, __LINE__, r);
}

void PosixMutex::unlock()
{
    if (const int r = pthread_mutex_unlock (&mutex); r != 0)
        throw IOException (__FILE__, __LINE__, r);
}
} // namespace detail

namespace
{
using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, truncated toward zero; zero or less when it passed.
std::int64_t msLeft (Clock::time_point deadline)
{
    // Because the cast truncates, 0.9 ms left gives 0, which callers treat the same as a passed
    // deadline.
    return std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
}

// Gives the total time allowed for n bytes. With constant 100, multiplier 2 and n 50, the deadline
// is 100 + 2·50 = 200 ms from now.
Clock::time_point deadlineAfter (std::uint32_t constant, std::uint32_t multiplier, std::size_t n)
{
    const std::uint32_t total = constant + multiplier * (std::uint32_t) n; // 32-bit by design
    return Clock::now() + std::chrono::milliseconds (total);
}

/** Waits until fd is ready for reading or writing, at most timeoutMs. Returns the ready count
    (0 when the wait ran out) or -1 with errno set. Uses poll where it works on terminals,
    because an fd_set cannot hold a descriptor at or above FD_SETSIZE. */
int waitForDescriptor (int fd, bool forWriting, std::int64_t timeoutMs)
{
    // The clamp keeps the value inside poll's int argument, and a negative value never means "wait
    // forever".
    timeoutMs = std::clamp<std::int64_t> (timeoutMs, 0, 0x7fffffff);
#if defined(__linux__)
    pollfd p { fd, (short) (forWriting ? POLLOUT : POLLIN), 0 };
    return ::poll (&p, 1, (int) timeoutMs);
#else
    // FD_SET on a descriptor at or past FD_SETSIZE would write outside the set, so such a
    // descriptor is refused before FD_SET is reached.
    if (fd >= FD_SETSIZE)
    {
        errno = EBADF;
        return -1;
    }
    fd_set set;
    FD_ZERO (&set);
    FD_SET (fd, &set);
    // The milliseconds are split into seconds and nanoseconds: 1500 ms becomes 1 s plus 500000000
    // ns.
    timespec ts { (time_t) (timeoutMs / 1000), (long) (timeoutMs % 1000) * 1000000L };
    return ::pselect (fd + 1, forWriting ? nullptr : &set, forWriting ? &set : nullptr,
                      nullptr, &ts, nullptr);
#endif
}

// Maps a rate to a classic termios speed code. Codes that only some systems define are guarded by
// #ifdef. Any rate without a case returns false and goes through setArbitrarySpeed instead.
bool standardSpeedCode (std::uint64_t baud, speed_t& code)
{
    switch (baud)
    {
        // B0 normally means hang up, but a rate of 0 never reaches here, because
        // byteTimeNanoseconds refuses it first.
        case 0:      code = B0;      return true;
        case 50:     code = B50;     return true;
        case 75:     code = B75;     return true;
        case 110:    code = B110;    return true;
        case 134:    code = B134;    return true;
        case 150:    code = B150;    return true;
        case 200:    code = B200;    return true;
        case 300:    code = B300;    return true;
        case 600:    code = B600;    return true;
        case 1200:   code = B1200;   return true;
        case 1800:   code = B1800;   return true;
        case 2400:   code = B2400;   return true;
        case 4800:   code = B4800;   return true;
#ifdef B7200
        case 7200:   code = B7200;   return true;
#endif
        case 9600:   code = B9600;   return true;
#ifdef B14400
        case 14400:  code = B14400;  return true;
#endif
        case 19200:  code = B19200;  return true;
#ifdef B28800
        case 28800:  code = B28800;  return true;
#endif
        case 38400:  code = B38400;  return true;
        case 57600:  code = B57600;  return true;
#ifdef B76800
        case 76800:  code = B76800;  return true;
#endif
        case 115200: code = B115200; return true;
        case 230400: code = B230400; return true;
        default:     return false;
    }
}

// A driver may round a requested rate to what its clock can make; a UART copes with a few
// per cent, so a larger difference means the rate was not taken.
bool speedAccepted (std::uint32_t requested, std::uint32_t actual)
{
    const auto diff = requested > actual ? requested - actual : actual - requested;
    // The test allows at most 3% of the requested rate. For a request of 250000 and an actual
    // 245000, 5000·100 = 500000 ≤ 750000, so the rate is accepted; an actual of 0 means it could
    // not be read and is always refused.
    return actual != 0 && (std::uint64_t) diff * 100 <= (std::uint64_t) requested * 3;
}
} // namespace

std::uint64_t byteTimeNanoseconds (std::uint32_t baudRate, SerialByteSize byteSize,
                                   SerialParity parity, SerialStopBits stopBits)
{
    // A rate of 0 has no character time (and would divide by zero); it is refused.
    if (baudRate == 0)
        throw std::invalid_argument ("invalid baud rate");

    // The bit time is truncated to whole nanoseconds. At 9600 baud it is 104166, so 8N1 (1 + 8 + 0
    // + 1 = 10 bits) gives 1041660 ns.
    const std::uint64_t bitTime = (std::uint32_t) (1000000000ull / baudRate);
    const auto dataBits = (std::uint64_t) byteSize;
    if (dataBits < 5 || dataBits > 8)
        throw std::invalid_argument ("invalid char len");

    std::uint64_t wholeBits = 1 + dataBits + (parity == SerialParity::none ? 0 : 1);
    std::uint64_t extra = 0;
    switch (stopBits)
    {
        case SerialStopBits::one:          wholeBits += 1; break;
        case SerialStopBits::two:          wholeBits += 2; break;
        // For one and a half stop bits the half bit adds bitTime / 2. At 9600 baud with 7 data
        // bits and even parity: 10 whole bits plus 52083, giving 1093743 ns.
        case SerialStopBits::onePointFive: wholeBits += 1; extra = bitTime / 2; break;
        default: throw std::invalid_argument ("invalid stop bit");
    }
    return bitTime * wholeBits + extra;
}

// Time-outs are kept here and measured by read and write themselves: the terminal is not told.
void Serial::SerialImpl::setTimeouts (const SerialTimeouts& t) { timeouts = t; }

// isOpen becomes true only after applySettings succeeds, so a throw anywhere leaves the object
// closed with fd at -1.
void Serial::SerialImpl::openDevice()
{
    if (port.empty())
        throw std::invalid_argument ("Empty port is invalid.");
    if (isOpen)
        throw SerialException ("Serial port already open.");

    for (;;)
    {
        // O_NOCTTY keeps the port from becoming the process's controlling terminal. O_NONBLOCK
        // makes the first read in read return at once when nothing is waiting.
        fd = ::open (port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd != -1)
            break;

        const int err = errno;
        // An open interrupted by a signal is simply tried again.
        if (err == EINTR)
            continue;
        if (err == ENFILE || err == EMFILE)
            throw IOException (__FILE__, __LINE__, "Too many file handles open.");
        throw IOException (__FILE__, __LINE__, err);
    }

    try
    {
        applySettings();
    }
    catch (...)
    {
        // A port that could not be configured is closed again, so a failed open leaks nothing.
        ::close (fd);
        fd = -1;
        throw;
    }

    isOpen = true;
}

void Serial::SerialImpl::applySettings()
{
    // Starting from the current attributes keeps every flag that this function does not set.
    termios options {};
    if (tcgetattr (fd, &options) == -1)
        throw IOException (__FILE__, __LINE__, "::tcgetattr");

    // Everything is checked before anything reaches the device, so a refused setting leaves
    // the terminal exactly as it was.
    const auto newByteTime = byteTimeNanoseconds (baudRate, byteSize, parity, stopBits);

    // CLOCAL ignores the modem control lines and CREAD enables the receiver.
    options.c_cflag |= (tcflag_t) (CLOCAL | CREAD);
    // Raw mode: no line editing, echo or signal characters, and no output processing, so bytes
    // pass through unchanged.
    options.c_lflag &= (tcflag_t) ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
    options.c_oflag &= (tcflag_t) ~(OPOST);
    options.c_iflag &= (tcflag_t) ~(INLCR | IGNCR | ICRNL | IGNBRK | PARMRK);

    speed_t code {};
    // For a standard rate the code goes into the same tcsetattr call as the other flags.
    const bool standardSpeed = standardSpeedCode (baudRate, code);
    if (standardSpeed)
    {
        cfsetispeed (&options, code);
        cfsetospeed (&options, code);
    }

    options.c_cflag &= (tcflag_t) ~CSIZE;
    switch (byteSize)
    {
        case SerialByteSize::five:  options.c_cflag |= CS5; break;
        case SerialByteSize::six:   options.c_cflag |= CS6; break;
        case SerialByteSize::seven: options.c_cflag |= CS7; break;
        case SerialByteSize::eight: options.c_cflag |= CS8; break;
        default: throw std::invalid_argument ("invalid char len");
    }

    switch (stopBits)
    {
        case SerialStopBits::one:          options.c_cflag &= (tcflag_t) ~CSTOPB; break;
        case SerialStopBits::two:
        // termios has no one-and-a-half setting, so the line sends two stop bits.
        // byteTimeNanoseconds still counts one and a half.
        case SerialStopBits::onePointFive: options.c_cflag |= CSTOPB; break;
        default: throw std::invalid_argument ("invalid stop bit");
    }

    // Parity checking and eighth-bit stripping on input are turned off for every parity choice.
    options.c_iflag &= (tcflag_t) ~(INPCK | ISTRIP);
    switch (parity)
    {
        case SerialParity::none: options.c_cflag &= (tcflag_t) ~(PARENB | PARODD); break;
        case SerialParity::odd:  options.c_cflag |= (tcflag_t) (PARENB | PARODD); break;
        case SerialParity::even:
            options.c_cflag |= PARENB;
            options.c_cflag &= (tcflag_t) ~PARODD;
            break;
        // These settings throw only after tcgetattr has run. Nothing has been written to the
        // device yet, so the terminal is unchanged.
        case SerialParity::mark:
        case SerialParity::space:
            throw std::invalid_argument ("OS does not support mark or space parity");
        default: throw std::invalid_argument ("invalid parity");
    }

    // Any other flowControl value leaves both flags as they were from the last configure.
    switch (flowControl)
    {
        case SerialFlowControl::none:     softwareFlow = false; hardwareFlow = false; break;
        case SerialFlowControl::software: softwareFlow = true;  hardwareFlow = false; break;
        case SerialFlowControl::hardware: softwareFlow = false; hardwareFlow = true;  break;
        default: break;
    }

    if (softwareFlow)
        options.c_iflag |= (tcflag_t) (IXON | IXOFF);
    else
        options.c_iflag &= (tcflag_t) ~(IXON | IXOFF | IXANY);

    if (hardwareFlow)
        options.c_cflag |= CRTSCTS;
    else
        options.c_cflag &= (tcflag_t) ~CRTSCTS;

    // With both at zero a read returns at once with whatever is buffered; the waiting is done by
    // read's own loop.
    options.c_cc[VMIN] = 0;
    options.c_cc[VTIME] = 0;

    ::tcsetattr (fd, TCSANOW, &options);

    // Any other rate goes last: the attribute write above would otherwise put the old speed
    // back. The rate is then read back, since some drivers silently keep a rate they lack.
    if (! standardSpeed)
    {
        if (const int err = detail::setArbitrarySpeed (fd, baudRate); err != 0)
            throw IOException (__FILE__, __LINE__, err);
        if (! speedAccepted (baudRate, detail::readLineSpeed (fd)))
            throw IOException (__FILE__, __LINE__, "The serial port did not accept the baud rate.");
    }

    // Stored last, so a setting that fails keeps the earlier character time.
    byteTimeNs = newByteTime;
}

// Closing a port that is not open does nothing.
void Serial::SerialImpl::closeDevice()
{
    if (! isOpen)
        return;

    if (fd != -1)
    {
        const int r = ::close (fd);
        // errno is saved straight after close, before anything else can overwrite it.
        const int err = errno;
        // The descriptor is released even when close reports an error; keeping the number
        // would close an unrelated file on the next attempt.
        fd = -1;
        isOpen = false;
        if (r != 0)
            throw IOException (__FILE__, __LINE__, err);
    }
    isOpen = false;
}

std::size_t Serial::SerialImpl::bytesAvailable()
{
    if (! isOpen)
        return 0;

    int count = 0;
    // FIONREAD reports how many received bytes are waiting in the driver. A negative count is
    // treated as 0.
    if (ioctl (fd, FIONREAD, &count) == -1)
        throw IOException (__FILE__, __LINE__, errno);
    return (std::size_t) std::max (count, 0);
}

// Returns false both on a timeout and on an interrupting signal. read then loops and checks its
// deadline again.
bool detail::PlatformPort::waitReadable (std::uint32_t timeoutMs)
{
    const int r = waitForDescriptor (fd, false, timeoutMs);
    if (r < 0)
    {
        if (errno == EINTR)
            return false;
        throw IOException (__FILE__, __LINE__, errno);
    }
    return r > 0;
}

// The sleep lasts count character times. The product is capped at INT64_MAX / 2 so it cannot
// overflow the nanoseconds type.
void detail::PlatformPort::waitByteTimes (std::size_t count, std::int64_t capMs)
{
    // Never beyond the read's own deadline: a large request at a slow rate would otherwise
    // sleep for seconds past it.
    const auto wanted = std::chrono::nanoseconds ((std::int64_t) std::min<std::uint64_t> (
        (std::uint64_t) count * byteTimeNs, (std::uint64_t) INT64_MAX / 2));
    const auto cap = std::chrono::milliseconds (std::max<std::int64_t> (capMs, 0));
    std::this_thread::sleep_for (std::min<std::chrono::nanoseconds> (wanted, cap));
}

// Returns once size bytes have arrived or the deadline has passed, whichever comes first. A size
// of 0 returns 0 after one empty read.
std::size_t Serial::SerialImpl::read (std::uint8_t* buffer, std::size_t size)
{
    if (! isOpen)
        throw PortNotOpenedException ("Serial::read");

    const auto deadline = deadlineAfter (timeouts.readTimeoutConstant, timeouts.readTimeoutMultiplier, size);

    std::size_t got = 0;
    // This first read takes whatever is already buffered without waiting. A negative result, such
    // as "nothing there yet" on the non-blocking descriptor, is ignored.
    if (const auto r = ::read (fd, buffer, size); r > 0)
        got = (std::size_t) r;

    while (got < size)
    {
        const auto remaining = msLeft (deadline);
        if (remaining <= 0)
            break;

        // Each wait lasts at most the inter-byte time-out and never past the overall deadline.
        const auto wait = (std::uint32_t) std::min<std::int64_t> (timeouts.interByteTimeout, remaining);
        if (! waitReadable (wait))
            continue;

        // When there is no inter-byte limit, the code sleeps until the missing bytes should have
        // arrived. This collects them in one read rather than returning to the system for each
        // byte.
        if (size > 1 && timeouts.interByteTimeout == SerialTimeouts::noInterByteLimit)
        {
            const auto waiting = bytesAvailable();
            if (got + waiting < size)
                waitByteTimes (size - got - waiting, msLeft (deadline));
        }

        // A readable descriptor that yields no data is treated as a lost device, not as a
        // time-out.
        const auto r = ::read (fd, buffer + got, size - got);
        if (r <= 0)
            throw SerialException ("device reports readiness to read but returned no data (device disconnected?)");
        got += (std::size_t) r;
    }
    return got;
}

std::size_t Serial::SerialImpl::write (const std::uint8_t* data, std::size_t size)
{
    if (! isOpen)
        throw PortNotOpenedException ("Serial::write");

    const auto deadline = deadlineAfter (timeouts.writeTimeoutConstant, timeouts.writeTimeoutMultiplier, size);

    std::size_t written = 0;
    // The first pass always tries to write, even with a zero deadline. A zero total therefore
    // still sends whatever the driver takes at once.
    bool firstPass = true;
    while (written < size)
    {
        const auto remaining = msLeft (deadline);
        if (! firstPass && remaining <= 0)
            break;
        firstPass = false;

        const int r = waitForDescriptor (fd, true, std::max<std::int64_t> (remaining, 0));
        if (r < 0)
        {
            if (errno == EINTR)
                continue;
            throw IOException (__FILE__, __LINE__, errno);
        }
        // The deadline ran out while waiting for room, so write returns a short count.
        if (r == 0)
            break;

        const auto w = ::write (fd, data + written, size - written);
        if (w <= 0)
            throw SerialException ("device reports readiness to write but returned no data (device disconnected?)");
        written += (std::size_t) w;
    }
    return written;
}

// tcdrain blocks until all queued output has been sent. Its result is not checked, and the method
// returns true.
bool Serial::SerialImpl::flush()
{
    if (! isOpen)
        throw PortNotOpenedException ("Serial::flush");
    ::tcdrain (fd);
    return true;
}

// Reading and writing have separate mutexes, so one thread can read while another writes.
void Serial::SerialImpl::lockReading() { readMutex.lock(); }
void Serial::SerialImpl::unlockReading() { readMutex.unlock(); }
void Serial::SerialImpl::lockWriting() { writeMutex.lock(); }
void Serial::SerialImpl::unlockWriting() { writeMutex.unlock(); }

} // namespace serial
