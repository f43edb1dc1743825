#pragma once
// What the shared serial tests need of the build under test: a port name that the library
// opens, wired to a pseudo-terminal pair whose controlling side plays the device.

#include "PtyPair.h"

#include <serial/Serial.h>

#include <memory>
#include <string>

namespace serialtest
{
struct TestPort
{
    virtual ~TestPort() = default;
    std::string name; // what serial::Serial is given
    PtyPair pty;
};

std::unique_ptr<TestPort> makeTestPort();

/** The timeouts the tests open their ports with: 100 ms for a read and for a write, no
    limit between two bytes. */
inline const serial::SerialTimeouts systemTimeouts { serial::SerialTimeouts::noInterByteLimit, 100, 0, 100, 0 };
} // namespace serialtest
