#pragma once
// What the Windows communications-port implementation of serial::Serial keeps beside the
// shared settings: the wide port name, the port's handle and the two locks.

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

class PlatformPort
{
public:
    std::string getPortName() const;

protected:
    explicit PlatformPort (const std::string& portName);
    ~PlatformPort() = default;

    std::wstring port;
    HANDLE fd = INVALID_HANDLE_VALUE;
    WinMutex readMutex;
    WinMutex writeMutex;
};
} // namespace detail

} // namespace serial
