#pragma once
// Speeds the classic termios speed codes cannot express. Kept in a unit of its own because
// the kernel's termios2 header clashes with <termios.h>.

#include <cstdint>

namespace serial::detail
{
/** Sets input and output speed of an open terminal to any rate. Returns 0 or an errno value. */
int setArbitrarySpeed (int fd, std::uint32_t baudRate);

/** The output speed the terminal reports now, in baud; 0 when it cannot be read. */
std::uint32_t readLineSpeed (int fd);
} // namespace serial::detail
