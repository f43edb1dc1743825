/*
 * Opens a pseudo-terminal pair: the master descriptor carries this object's reads and writes, and
 * slavePath names the device that other code opens. The constructor leaves master at -1 on any
 * failure, and each later call checks it, so write then fails and read returns nothing. Reads wait
 * with poll and a timeout, and readExactly repeats read until a deadline.
 */
#include <simulator/PseudoTerminal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace dexlin::sim
{

PseudoTerminal::PseudoTerminal()
{
    master = ::posix_openpt (O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return;

    if (::grantpt (master) != 0 || ::unlockpt (master) != 0)
    {
        close();
        return;
    }

    char name[128] = {};
    if (::ptsname_r (master, name, sizeof (name)) != 0)
    {
        close();
        return;
    }
    slavePath = name;

    // A descriptor on the slave is kept open for the object's lifetime. It is used to put the line
    // into raw mode, so bytes pass without echo or line editing.
    slaveKeeper = ::open (name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveKeeper < 0)
    {
        close();
        return;
    }

    termios t {};
    ::tcgetattr (slaveKeeper, &t);
    ::cfmakeraw (&t);
    ::tcsetattr (slaveKeeper, TCSANOW, &t);

    // The master is read with poll(); keep its reads from blocking.
    ::fcntl (master, F_SETFL, ::fcntl (master, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal()
{
    close();
}

void PseudoTerminal::close()
{
    if (master >= 0)
        ::close (master);
    if (slaveKeeper >= 0)
        ::close (slaveKeeper);
    // Both are set to -1, so the destructor's close after a failed constructor closes nothing a
    // second time.
    master = slaveKeeper = -1;
}

bool PseudoTerminal::write (const std::vector<std::uint8_t>& bytes)
{
    return write (bytes.data(), bytes.size());
}

bool PseudoTerminal::write (const std::uint8_t* data, size_t size)
{
    while (size > 0)
    {
        if (master < 0)
            return false;

        // Partial writes advance data and loop until every byte is written; there is no overall
        // timeout.
        const auto n = ::write (master, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            // The master is non-blocking, so a full buffer gives EAGAIN. Wait up to 10 ms for
            // room, then try again.
            if (errno == EAGAIN)
            {
                pollfd p { master, POLLOUT, 0 };
                ::poll (&p, 1, 10);
                continue;
            }
            return false;
        }
        data += n;
        size -= (size_t) n;
    }
    return true;
}

std::vector<std::uint8_t> PseudoTerminal::read (int timeoutMs, size_t maxBytes)
{
    std::vector<std::uint8_t> out;
    if (master < 0)
        return out;

    pollfd p { master, POLLIN, 0 };
    // A timeout, a poll error or no readable data all return an empty vector.
    if (::poll (&p, 1, timeoutMs) <= 0 || (p.revents & POLLIN) == 0)
        return out;

    out.resize (maxBytes);
    const auto n = ::read (master, out.data(), maxBytes);
    // A read error or end of file also gives an empty result.
    out.resize (n > 0 ? (size_t) n : 0);
    return out;
}

std::vector<std::uint8_t> PseudoTerminal::readExactly (size_t count, int timeoutMs)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds (timeoutMs);
    std::vector<std::uint8_t> out;

    while (out.size() < count)
    {
        // Each read gets only the time left and asks only for the bytes still missing. If the
        // deadline passes first, fewer than count bytes are returned.
        const auto left = duration_cast<milliseconds> (deadline - steady_clock::now()).count();
        if (left <= 0)
            break;
        const auto got = read ((int) left, count - out.size());
        out.insert (out.end(), got.begin(), got.end());
    }
    return out;
}

} // namespace dexlin::sim
