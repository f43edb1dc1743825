#pragma once
// Windows communications-port implementation of serial::Serial.

#include <serial/Serial.h>

#include "WinApi.h"

#include <string>

namespace serial
{

/** The device path of a port name: the device namespace prefix \\.\ followed by the name,
    unless the name already starts with it. */
std::wstring prefixPortName (const std::wstring& portName);

namespace detail
{
/** An unnamed mutex handle closed with its owner. */
class WinMutex
{
public:
    WinMutex();
    ~WinMutex();
    WinMutex (const WinMutex&) = delete;
    WinMutex& operator= (const WinMutex&) = delete;
    HANDLE get() const { return handle; }

private:
    HANDLE handle;
};
} // namespace detail

class Serial::SerialImpl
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

    void setTimeouts (const SerialTimeouts& t);
    const SerialTimeouts& getTimeouts() const { return timeouts; }
    std::string getPortName() const;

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

    std::wstring port;
    HANDLE fd = INVALID_HANDLE_VALUE;
    bool isOpen = false;
    SerialTimeouts timeouts;
    std::uint32_t baudRate;
    SerialParity parity;
    SerialByteSize byteSize;
    SerialStopBits stopBits;
    SerialFlowControl flowControl;
    detail::WinMutex readMutex;
    detail::WinMutex writeMutex;
};

} // namespace serial
