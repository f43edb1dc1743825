#pragma once
// The implementation behind serial::Serial, declared once for every platform: its interface
// and the line settings each platform keeps. The port's handle, its locks and the helpers
// that talk to the system live in detail::PlatformPort, which the build takes from the
// platform's own folder (src/impl/unix or src/impl/win) on the include path.

#include <serial/Serial.h>

#include "PlatformPort.h"

#include <cstdint>
#include <string>

namespace serial
{

class Serial::SerialImpl : public detail::PlatformPort
{
public:
    SerialImpl (const std::string& port, std::uint32_t baudRate,
                SerialByteSize byteSize = SerialByteSize::eight,
                SerialParity parity = SerialParity::none,
                SerialStopBits stopBits = SerialStopBits::one,
                SerialFlowControl flowControl = SerialFlowControl::none);
    virtual ~SerialImpl();

    SerialImpl (const SerialImpl&) = delete;
    SerialImpl& operator= (const SerialImpl&) = delete;

    void openDevice();
    void closeDevice();
    bool isPortOpen() const { return isOpen; }

    // Where the driver keeps the time-outs, setting them on an open port applies them at once.
    void setTimeouts (const SerialTimeouts& t);
    const SerialTimeouts& getTimeouts() const { return timeouts; }

    std::size_t bytesAvailable();
    std::size_t read (std::uint8_t* buffer, std::size_t size);
    std::size_t write (const std::uint8_t* data, std::size_t size);
    bool flush();

    void lockReading();
    void unlockReading();
    void lockWriting();
    void unlockWriting();

private:
    void applySettings();

    bool isOpen = false;
    SerialTimeouts timeouts;
    std::uint32_t baudRate;
    SerialParity parity;
    SerialByteSize byteSize;
    SerialStopBits stopBits;
    SerialFlowControl flowControl;
};

} // namespace serial
