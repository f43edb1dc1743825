/*
 * Builds the POSIX test port, named by its pseudo-terminal's terminal-side path.
 */
#include "TestPort.h"

std::unique_ptr<serialtest::TestPort> serialtest::makeTestPort()
{
    auto port = std::make_unique<TestPort>();
    port->name = port->pty.path;
    return port;
}
