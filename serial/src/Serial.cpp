// The portable half of serial::Serial: it forwards to SerialImpl (the build puts the chosen
// platform's folder on the include path for its own part) and holds the locks.
#include <serial/Serial.h>

#include "SerialImpl.h"

namespace serial
{

namespace
{
// Holds one of the port's two locks for a scope. Releasing a lock in a destructor must
// not throw: a failure there is dropped.
template <void (Serial::SerialImpl::*lock)(), void (Serial::SerialImpl::*unlock)()>
class PortLockGuard
{
public:
    explicit PortLockGuard (Serial::SerialImpl& p) : impl (p) { (impl.*lock)(); }
    ~PortLockGuard()
    {
        try { (impl.*unlock)(); } catch (...) {}
    }
    PortLockGuard (const PortLockGuard&) = delete;
    PortLockGuard& operator= (const PortLockGuard&) = delete;

private:
    Serial::SerialImpl& impl;
};

using ReadLockGuard = PortLockGuard<&Serial::SerialImpl::lockReading, &Serial::SerialImpl::unlockReading>;
using WriteLockGuard = PortLockGuard<&Serial::SerialImpl::lockWriting, &Serial::SerialImpl::unlockWriting>;
} // namespace

// Opening and closing are the platform's; when they happen is the same everywhere.
Serial::SerialImpl::SerialImpl (const std::string& portName, std::uint32_t baud,
                                SerialByteSize bs, SerialParity par, SerialStopBits sb,
                                SerialFlowControl fc)
    : PlatformPort (portName), baudRate (baud), parity (par), byteSize (bs), stopBits (sb), flowControl (fc)
{
    // Members are complete here, so if opening throws the locks are destroyed with them,
    // and openDevice itself closes a port it could not configure.
    if (! port.empty())
        openDevice();
}

Serial::SerialImpl::~SerialImpl()
{
    try { closeDevice(); } catch (...) {}
}

Serial::Serial (const std::string& port, std::uint32_t baudRate, const SerialTimeouts& timeouts,
                SerialByteSize byteSize, SerialParity parity, SerialStopBits stopBits,
                SerialFlowControl flowControl)
    : pimpl (std::make_unique<SerialImpl> (port, baudRate, byteSize, parity, stopBits, flowControl))
{
    // On a build that hands time-outs to the driver this re-applies the settings of an open
    // port; should that throw, pimpl is destroyed and closes what was opened.
    pimpl->setTimeouts (timeouts);
}

Serial::~Serial() = default;

bool Serial::isPortOpen() const { return pimpl->isPortOpen(); }

void Serial::closePort() { pimpl->closeDevice(); }

std::size_t Serial::bytesAvailable() { return pimpl->bytesAvailable(); }

std::size_t Serial::read (std::uint8_t* buffer, std::size_t size)
{
    ReadLockGuard lock (*pimpl);
    return pimpl->read (buffer, size);
}

std::size_t Serial::write (const std::uint8_t* data, std::size_t size)
{
    WriteLockGuard lock (*pimpl);
    return writeUnlocked (data, size);
}

std::size_t Serial::writeUnlocked (const std::uint8_t* data, std::size_t size)
{
    return pimpl->write (data, size);
}

void Serial::flush()
{
    ReadLockGuard readLock (*pimpl);
    WriteLockGuard writeLock (*pimpl);
    pimpl->flush(); // raises PortNotOpenedException on a closed port; the result is not needed
}

} // namespace serial
