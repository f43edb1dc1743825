#pragma once
// POSIX terminal implementation of serial::Serial.

#include <serial/Serial.h>

#include <pthread.h>

#include <cstdint>
#include <string>

namespace serial
{

/** Nanoseconds one character takes on the line: start bit, data bits, a parity bit unless
    the parity is none, and the stop bits (one and a half counts the half bit, truncated).
    Raises std::invalid_argument for a baud rate of 0 or settings out of range. */
std::uint64_t byteTimeNanoseconds (std::uint32_t baudRate, SerialByteSize byteSize,
                                   SerialParity parity, SerialStopBits stopBits);

namespace detail
{
/** A default-attribute thread mutex destroyed with its owner, so a constructor that throws
    halfway leaves nothing behind. Lock failures are raised as IOException. */
class PosixMutex
{
public:
    PosixMutex();
    ~PosixMutex();
    PosixMutex (const PosixMutex&) = delete;
    PosixMutex& operator= (const PosixMutex&) = delete;

    void lock();
    void unlock();

private:
    pthread_mutex_t mutex;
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

    void setTimeouts (const SerialTimeouts& t) { timeouts = t; }
    const SerialTimeouts& getTimeouts() const { return timeouts; }

    std::size_t bytesAvailable();
    std::size_t read (std::uint8_t* buffer, std::size_t size);
    std::size_t write (const std::uint8_t* data, std::size_t size);
    bool flush();

    void lockReading();
    void unlockReading();
    void lockWriting();
    void unlockWriting();

    int getDescriptor() const { return fd; }
    std::uint64_t getByteTime() const { return byteTimeNs; }

private:
    void applySettings();
    bool waitReadable (std::uint32_t timeoutMs);
    void waitByteTimes (std::size_t count, std::int64_t capMs);

    std::string port;
    int fd = -1;
    bool isOpen = false;
    bool softwareFlow = false;
    bool hardwareFlow = false;
    SerialTimeouts timeouts;
    std::uint64_t baudRate;
    // Kept in 64 bits: at very low rates a character takes longer than 4.29 s.
    std::uint64_t byteTimeNs = 0;
    SerialParity parity;
    SerialByteSize byteSize;
    SerialStopBits stopBits;
    SerialFlowControl flowControl;
    detail::PosixMutex readMutex;
    detail::PosixMutex writeMutex;
};

} // namespace serial
