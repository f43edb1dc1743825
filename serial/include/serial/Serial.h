#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace serial
{

/** The five time-outs of a port, in milliseconds. A read of n bytes lasts at most
    readTimeoutConstant + n * readTimeoutMultiplier, a write likewise with the write pair
    (unsigned 32-bit arithmetic). An inter-byte time-out of all ones means no limit. */
struct SerialTimeouts
{
    static constexpr std::uint32_t noInterByteLimit = 0xffffffffu;

    std::uint32_t interByteTimeout = 0;
    std::uint32_t readTimeoutConstant = 0;
    std::uint32_t readTimeoutMultiplier = 0;
    std::uint32_t writeTimeoutConstant = 0;
    std::uint32_t writeTimeoutMultiplier = 0;
};

enum class SerialByteSize : std::int32_t { five = 5, six = 6, seven = 7, eight = 8 };
enum class SerialParity : std::int32_t { none = 0, odd = 1, even = 2, mark = 3, space = 4 };
enum class SerialStopBits : std::int32_t { one = 1, two = 2, onePointFive = 3 };
enum class SerialFlowControl : std::int32_t { none = 0, software = 1, hardware = 2 };

/** One serial port of the machine: the name to open, a readable description and a hardware id. */
struct SerialPortEntry
{
    std::string port;
    std::string description;
    std::string hardwareId;

    bool operator== (const SerialPortEntry& o) const
    {
        return port == o.port && description == o.description && hardwareId == o.hardwareId;
    }
};

/** Lists the machine's serial ports in the order the platform reports them. Never throws
    anything but an allocation failure; a platform failure gives fewer or no entries. */
std::vector<SerialPortEntry> enumerateSerialPorts();

/** Extra ports appended to every listing of this process, after the machine's own ones
    (used to list a pseudo-terminal as if it were a serial port). Thread-safe. */
void addExtraSerialPort (const SerialPortEntry& entry);
void removeExtraSerialPort (const std::string& port);

class SerialException : public std::exception
{
public:
    explicit SerialException (const char* description);
    ~SerialException() override = default;
    const char* what() const noexcept override { return text.c_str(); }

private:
    std::string text;
};

class IOException : public std::exception
{
public:
    IOException (std::string file, int line, const char* description);
    IOException (std::string file, int line, int errorNumber);
    ~IOException() override = default;
    const char* what() const noexcept override { return text.c_str(); }

    int getErrorNumber() const noexcept { return errorNumber; }
    const std::string& getFile() const noexcept { return file; }
    int getLine() const noexcept { return line; }

private:
    std::string file;
    int line;
    std::string text;
    int errorNumber;
};

class PortNotOpenedException : public std::exception
{
public:
    explicit PortNotOpenedException (const char* operation);
    ~PortNotOpenedException() override = default;
    const char* what() const noexcept override { return text.c_str(); }

private:
    std::string text;
};

/** A serial line. The constructor opens the port when the name is not empty; failures are
    raised as the exceptions above or std::invalid_argument. A reader and a writer may work on
    one port at the same time: reads hold the read lock, writes the write lock, and a flush
    takes the read lock and then the write lock. */
class Serial
{
public:
    class SerialImpl;

    Serial (const std::string& port, std::uint32_t baudRate, const SerialTimeouts& timeouts,
            SerialByteSize byteSize = SerialByteSize::eight,
            SerialParity parity = SerialParity::none,
            SerialStopBits stopBits = SerialStopBits::one,
            SerialFlowControl flowControl = SerialFlowControl::none);
    virtual ~Serial();

    Serial (const Serial&) = delete;
    Serial& operator= (const Serial&) = delete;

    bool isPortOpen() const;
    void closePort();

    /** Bytes received and waiting; 0 on a closed port. */
    std::size_t bytesAvailable();

    /** Reads up to size bytes; fewer when the time-outs end the read first. */
    std::size_t read (std::uint8_t* buffer, std::size_t size);

    /** Writes up to size bytes under the write lock; fewer when the write time-out ends it. */
    std::size_t write (const std::uint8_t* data, std::size_t size);

    /** As write(), for a caller that already holds the write lock. */
    std::size_t writeUnlocked (const std::uint8_t* data, std::size_t size);

    /** Waits until the bytes written so far have left the port. */
    void flush();

private:
    std::unique_ptr<SerialImpl> pimpl;
};

} // namespace serial
