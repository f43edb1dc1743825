#pragma once
// What the POSIX terminal implementation of serial::Serial keeps beside the shared settings:
// the device path, the descriptor, the time one character takes, and the two locks.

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

class PlatformPort
{
public:
    int getDescriptor() const { return fd; }
    std::uint64_t getByteTime() const { return byteTimeNs; }

protected:
    explicit PlatformPort (const std::string& portName) : port (portName) {}
    ~PlatformPort() = default;

    bool waitReadable (std::uint32_t timeoutMs);
    void waitByteTimes (std::size_t count, std::int64_t capMs);

    std::string port;
    int fd = -1;
    bool softwareFlow = false;
    bool hardwareFlow = false;
    // Kept in 64 bits: at very low rates a character takes longer than 4.29 s.
    std::uint64_t byteTimeNs = 0;
    PosixMutex readMutex;
    PosixMutex writeMutex;
};
} // namespace detail

} // namespace serial
