/*
 * Drives a Windows communications port through one handle. openDevice opens the device path for
 * exclusive use, then applySettings writes the stored line settings and time-outs to it. read,
 * write, flush and bytesAvailable then act on that handle, and each raises PortNotOpenedException
 * or IOException when it fails. The shared state is fd and isOpen: isOpen turns true only once the
 * settings have been applied, and the failure paths in openDevice and applySettings that close the
 * handle reset both fields. Callers claim the separate read and write mutexes around transfers;
 * these are Windows mutexes, owned by a thread, so a thread that holds one may claim it again.
 */
#include "SerialImpl.h"

#include <algorithm>
#include <stdexcept>

namespace serial
{

namespace
{
const std::wstring& devicePrefix()
{
    static const std::wstring prefix = L"\\\\.\\";
    return prefix;
}

std::string withCode (const char* text, DWORD code)
{
    // Appends the code in decimal, for example "Error while reading from the serial port: 5".
    return text + std::to_string (code);
}

// Counts beyond what one call can move are cut to the largest 32-bit count.
DWORD clampCount (std::size_t n) { return (DWORD) std::min<std::size_t> (n, MAXDWORD); }
} // namespace

std::wstring prefixPortName (const std::wstring& portName)
{
    // compare copes with names shorter than the prefix. "COM5" becomes \\.\COM5, while \\.\COM12
    // is returned unchanged.
    if (portName.compare (0, devicePrefix().size(), devicePrefix()) == 0)
        return portName;
    return devicePrefix() + portName;
}

namespace detail
{
// Created without a check: a mutex that could not be made shows up when it is claimed.
WinMutex::WinMutex() : handle (CreateMutexW (nullptr, FALSE, nullptr)) {}

WinMutex::~WinMutex()
{
    if (handle != nullptr)
        CloseHandle (handle);
}

PlatformPort::PlatformPort (const std::string& portName)
{
    // Each byte of the name becomes one wide character.
    for (const char c : portName)
        port.push_back ((wchar_t) (unsigned char) c);
}

std::string PlatformPort::getPortName() const
{
    std::string utf8;
    for (const wchar_t w : port)
    {
        // Each wide character becomes one, two or three UTF-8 bytes. A name byte of 0xE9, widened
        // by the constructor, comes out as 0xC3 0xA9: 0xC0|(0xE9>>6) and then 0x80|(0xE9&0x3F).
        const auto c = (std::uint32_t) w;
        if (c < 0x80)
            utf8 += (char) c;
        else if (c < 0x800)
        {
            utf8 += (char) (0xC0 | (c >> 6));
            utf8 += (char) (0x80 | (c & 0x3F));
        }
        else
        {
            utf8 += (char) (0xE0 | ((c >> 12) & 0x0F));
            utf8 += (char) (0x80 | ((c >> 6) & 0x3F));
            utf8 += (char) (0x80 | (c & 0x3F));
        }
    }
    return utf8;
}
} // namespace detail

void Serial::SerialImpl::openDevice()
{
    if (port.empty())
        throw std::invalid_argument ("Empty port is invalid.");
    if (isOpen)
        throw SerialException ("Serial port already open.");

    const auto path = prefixPortName (port);
    // Share mode 0 asks for exclusive access, and OPEN_EXISTING never creates a file. Another
    // program that holds the port therefore shows up as ERROR_ACCESS_DENIED.
    fd = CreateFileW (path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);

    if (fd == INVALID_HANDLE_VALUE)
    {
        const DWORD code = GetLastError();
        switch (code)
        {
            case ERROR_FILE_NOT_FOUND:
                throw IOException (__FILE__, __LINE__,
                                   ("Specified port, " + getPortName() + ", does not exist.").c_str());
            case ERROR_ACCESS_DENIED:
                throw IOException (__FILE__, __LINE__,
                                   withCode ("Access denied attempting to open the serial port: ", code).c_str());
            default:
                throw IOException (__FILE__, __LINE__,
                                   withCode ("Unknown error opening the serial port: ", code).c_str());
        }
    }

    try
    {
        applySettings();
    }
    catch (...)
    {
        // If SetCommState refused the settings, applySettings has already closed the handle and
        // set fd to INVALID_HANDLE_VALUE. This check keeps that handle from being closed a second
        // time.
        if (fd != INVALID_HANDLE_VALUE)
            CloseHandle (fd);
        fd = INVALID_HANDLE_VALUE;
        isOpen = false;
        throw;
    }

    isOpen = true;
}

void Serial::SerialImpl::applySettings()
{
    if (fd == INVALID_HANDLE_VALUE)
        throw IOException (__FILE__, __LINE__, "Invalid file descriptor, is the serial port open?");

    DCB dcb {};
    dcb.DCBlength = sizeof (DCB);
    // The current state is read first, so DCB fields this method never sets (DTR control, XON/XOFF
    // characters and limits) keep the values the device already has.
    if (! GetCommState (fd, &dcb))
        throw IOException (__FILE__, __LINE__, "Error getting the serial port state.");

    // Validated before anything changes, so a refused value leaves the device as it was.
    const auto size = (std::int32_t) byteSize;
    // The enum's numeric value is taken directly as the data-bit count.
    if (size < 5 || size > 8)
        throw std::invalid_argument ("invalid char len");

    BYTE stop = 0;
    switch (stopBits)
    {
        case SerialStopBits::one:          stop = ONESTOPBIT; break;
        case SerialStopBits::onePointFive: stop = ONE5STOPBITS; break;
        case SerialStopBits::two:          stop = TWOSTOPBITS; break;
        default: throw std::invalid_argument ("invalid stop bit");
    }

    // The enum's numeric value is passed on as the DCB parity code, so it must lie between
    // NOPARITY and SPACEPARITY.
    const auto par = (std::int32_t) parity;
    if (par < NOPARITY || par > SPACEPARITY)
        throw std::invalid_argument ("invalid parity");

    dcb.BaudRate = baudRate;
    dcb.ByteSize = (BYTE) size;
    dcb.StopBits = stop;
    dcb.Parity = (BYTE) par;

    // Hardware flow is the CTS/RTS handshake, software flow XON/XOFF both ways; an unknown
    // value leaves the port's flow settings as they are.
    if (flowControl == SerialFlowControl::none || flowControl == SerialFlowControl::software
        || flowControl == SerialFlowControl::hardware)
    {
        const bool hardware = flowControl == SerialFlowControl::hardware;
        const bool software = flowControl == SerialFlowControl::software;
        dcb.fOutxCtsFlow = hardware ? TRUE : FALSE;
        dcb.fRtsControl = hardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE;
        dcb.fOutX = software ? TRUE : FALSE;
        dcb.fInX = software ? TRUE : FALSE;
    }

    if (! SetCommState (fd, &dcb))
    {
        // If the device refuses the settings, the port is closed and marked closed here, even when
        // the call came from setTimeouts on an open port.
        CloseHandle (fd);
        fd = INVALID_HANDLE_VALUE;
        isOpen = false;
        throw IOException (__FILE__, __LINE__, "Error setting serial port settings.");
    }

    COMMTIMEOUTS t {};
    // The time-out fields are copied one to one. Zero for both total fields means no total limit
    // applies to reads or writes.
    t.ReadIntervalTimeout = timeouts.interByteTimeout;
    t.ReadTotalTimeoutMultiplier = timeouts.readTimeoutMultiplier;
    t.ReadTotalTimeoutConstant = timeouts.readTimeoutConstant;
    t.WriteTotalTimeoutMultiplier = timeouts.writeTimeoutMultiplier;
    t.WriteTotalTimeoutConstant = timeouts.writeTimeoutConstant;
    if (! SetCommTimeouts (fd, &t))
        throw IOException (__FILE__, __LINE__, "Error setting timeouts.");
}

void Serial::SerialImpl::setTimeouts (const SerialTimeouts& t)
{
    timeouts = t;
    // On an open port the whole DCB is written again, not only the time-outs. A bad stored setting
    // therefore raises an error here as well.
    if (isOpen)
        applySettings();
}

void Serial::SerialImpl::closeDevice()
{
    if (! isOpen)
        return;

    if (fd != INVALID_HANDLE_VALUE)
    {
        // If closing fails, fd and isOpen stay as they were, so the port still counts as open.
        if (! CloseHandle (fd))
            throw IOException (__FILE__, __LINE__,
                               withCode ("Error while closing serial port: ", GetLastError()).c_str());
        fd = INVALID_HANDLE_VALUE;
    }
    isOpen = false;
}

std::size_t Serial::SerialImpl::bytesAvailable()
{
    if (! isOpen)
        return 0;

    COMSTAT cs {};
    // ClearCommError also clears the device's error flags; passing nullptr for them discards the
    // flags. Only the input queue length is used.
    if (! ClearCommError (fd, nullptr, &cs))
        throw IOException (__FILE__, __LINE__,
                           withCode ("Error while checking status of the serial port: ", GetLastError()).c_str());
    return (std::size_t) cs.cbInQue;
}

std::size_t Serial::SerialImpl::read (std::uint8_t* buffer, std::size_t size)
{
    if (! isOpen)
        throw PortNotOpenedException ("Serial::read");

    DWORD got = 0;
    // The call is synchronous (no OVERLAPPED) and waits according to the port's COMMTIMEOUTS. When
    // a time-out ends it, it succeeds with fewer bytes than asked, possibly 0. Sizes above
    // MAXDWORD are cut by clampCount, so the count returned can be smaller than size.
    if (! ReadFile (fd, buffer, clampCount (size), &got, nullptr))
        throw IOException (__FILE__, __LINE__,
                           withCode ("Error while reading from the serial port: ", GetLastError()).c_str());
    return (std::size_t) got;
}

std::size_t Serial::SerialImpl::write (const std::uint8_t* data, std::size_t size)
{
    if (! isOpen)
        throw PortNotOpenedException ("Serial::write");

    DWORD written = 0;
    // As with read, a write time-out ends the call successfully with fewer bytes written than
    // asked.
    if (! WriteFile (fd, data, clampCount (size), &written, nullptr))
        throw IOException (__FILE__, __LINE__,
                           withCode ("Error while writing to the serial port: ", GetLastError()).c_str());
    return (std::size_t) written;
}

bool Serial::SerialImpl::flush()
{
    if (! isOpen)
        throw PortNotOpenedException ("Serial::flush");
    // Waits until the output has been handed on. A failure comes back as false rather than as an
    // exception.
    return FlushFileBuffers (fd) != FALSE;
}

void Serial::SerialImpl::lockReading()
{
    // Waits without limit. An abandoned mutex, or a handle CreateMutexW never made (null), gives a
    // result other than WAIT_OBJECT_0 and is raised as an error.
    if (WaitForSingleObject (readMutex.get(), INFINITE) != WAIT_OBJECT_0)
        throw IOException (__FILE__, __LINE__, "Error claiming read mutex.");
}

void Serial::SerialImpl::unlockReading()
{
    // Fails when the calling thread does not own the mutex. Each claim by one thread needs its own
    // release.
    if (! ReleaseMutex (readMutex.get()))
        throw IOException (__FILE__, __LINE__, "Error releasing read mutex.");
}

void Serial::SerialImpl::lockWriting()
{
    if (WaitForSingleObject (writeMutex.get(), INFINITE) != WAIT_OBJECT_0)
        throw IOException (__FILE__, __LINE__, "Error claiming write mutex.");
}

void Serial::SerialImpl::unlockWriting()
{
    if (! ReleaseMutex (writeMutex.get()))
        throw IOException (__FILE__, __LINE__, "Error releasing write mutex.");
}

} // namespace serial
