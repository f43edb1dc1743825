#include "LineSpeed.h"

#include <cerrno>

#if defined(__linux__)
 #include <asm/termbits.h>
 #include <sys/ioctl.h>

namespace serial::detail
{
int setArbitrarySpeed (int fd, std::uint32_t baudRate)
{
    struct termios2 tio {};
    if (ioctl (fd, TCGETS2, &tio) != 0)
        return errno;

    tio.c_cflag &= ~(tcflag_t) CBAUD;
    tio.c_cflag |= BOTHER;
    tio.c_cflag &= ~(tcflag_t) (CBAUD << IBSHIFT); // input speed follows the output speed
    tio.c_cflag |= BOTHER << IBSHIFT;
    tio.c_ispeed = baudRate;
    tio.c_ospeed = baudRate;

    if (ioctl (fd, TCSETS2, &tio) != 0)
        return errno;
    return 0;
}

std::uint32_t readLineSpeed (int fd)
{
    struct termios2 tio {};
    if (ioctl (fd, TCGETS2, &tio) != 0)
        return 0;
    return tio.c_ospeed;
}
} // namespace serial::detail

#elif defined(__APPLE__)
 #include <IOKit/serial/ioss.h>
 #include <sys/ioctl.h>
 #include <termios.h>

namespace serial::detail
{
int setArbitrarySpeed (int fd, std::uint32_t baudRate)
{
    speed_t speed = baudRate;
    return ioctl (fd, IOSSIOSPEED, &speed) == 0 ? 0 : errno;
}
} // namespace serial::detail

#else
 #include <termios.h>

namespace serial::detail
{
// Systems whose speed_t is the rate itself accept any rate through cfsetspeed.
int setArbitrarySpeed (int fd, std::uint32_t baudRate)
{
    struct termios tio {};
    if (tcgetattr (fd, &tio) != 0)
        return errno;
    if (cfsetispeed (&tio, baudRate) != 0 || cfsetospeed (&tio, baudRate) != 0)
        return errno;
    return tcsetattr (fd, TCSANOW, &tio) == 0 ? 0 : errno;
}
} // namespace serial::detail
#endif

#if ! defined(__linux__)
namespace serial::detail
{
// Where speed_t holds the rate itself, the attributes report any rate that was set.
std::uint32_t readLineSpeed (int fd)
{
    struct termios tio {};
    if (tcgetattr (fd, &tio) != 0)
        return 0;
    return (std::uint32_t) cfgetospeed (&tio);
}
} // namespace serial::detail
#endif
