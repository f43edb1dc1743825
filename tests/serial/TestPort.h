#pragma once
// What the shared serial tests need of the build under test: a port name that the library
// opens, wired to a pseudo-terminal pair whose controlling side plays the device.

#include "PtyPair.h"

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
} // namespace serialtest
