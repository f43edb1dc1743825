#pragma once
// A pseudo-terminal pair standing in for a serial cable: the library opens the terminal side
// by its path, the test plays the device on the controlling side.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <dirent.h>
#include <string>
#include <vector>

namespace serialtest
{
class PtyPair
{
public:
    PtyPair()
    {
        controller = posix_openpt (O_RDWR | O_NOCTTY);
        if (controller < 0 || grantpt (controller) != 0 || unlockpt (controller) != 0)
            ADD_FAILURE() << "no pseudo-terminal";
        char name[128] = {};
        if (ptsname_r (controller, name, sizeof (name)) == 0)
            path = name;
        // Held open so the pair lives while the library opens and closes its side.
        terminal = ::open (path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio {};
        tcgetattr (terminal, &tio);
        cfmakeraw (&tio);
        tcsetattr (terminal, TCSANOW, &tio);
    }

    ~PtyPair()
    {
        closeController();
        if (terminal >= 0)
            ::close (terminal);
    }

    PtyPair (const PtyPair&) = delete;
    PtyPair& operator= (const PtyPair&) = delete;

    void closeController()
    {
        if (controller >= 0)
            ::close (controller);
        controller = -1;
    }

    void send (const std::vector<std::uint8_t>& bytes) const
    {
        size_t done = 0;
        while (done < bytes.size())
        {
            const auto n = ::write (controller, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += (size_t) n;
            else
                waitFor (POLLOUT, 1000);
        }
    }

    /** Reads until count bytes came or timeoutMs passed (by default a bound against a
        hang only). */
    std::vector<std::uint8_t> receive (size_t count, int timeoutMs = 60000) const
    {
        std::vector<std::uint8_t> out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        while (out.size() < count && std::chrono::steady_clock::now() < end)
        {
            if (! waitFor (POLLIN, 50))
                continue;
            std::uint8_t buf[4096];
            const auto n = ::read (controller, buf, std::min (sizeof (buf), count - out.size()));
            if (n > 0)
                out.insert (out.end(), buf, buf + n);
        }
        return out;
    }

    bool waitFor (short events, int ms) const
    {
        pollfd p { controller, events, 0 };
        return ::poll (&p, 1, ms) > 0;
    }

    std::string path;
    int controller = -1;
    int terminal = -1;
};

/** Open descriptors of this process. */
inline int openDescriptorCount()
{
    int count = 0;
    if (DIR* d = opendir ("/proc/self/fd"))
    {
        while (readdir (d) != nullptr)
            ++count;
        closedir (d);
    }
    return count;
}

inline std::vector<std::uint8_t> allByteValues()
{
    std::vector<std::uint8_t> v (256);
    for (int i = 0; i < 256; ++i)
        v[(size_t) i] = (std::uint8_t) i;
    return v;
}
} // namespace serialtest
