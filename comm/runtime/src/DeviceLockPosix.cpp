#include "DeviceLockSystem.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dexlin::detail
{
namespace
{
juce::String errnoText (int error)
{
    return juce::String (std::strerror (error));
}

// The shared folder must be a real folder (never a link someone planted); created
// sticky and writable by all, like the temporary folder itself, so every user's programs
// can place their locks in it.
bool ensureLockFolder (const juce::File& folder, juce::String& error)
{
    const auto path = folder.getFullPathName().toRawUTF8();
    struct stat st {};

    if (::lstat (path, &st) != 0)
    {
        if (errno != ENOENT)
        {
            error = errnoText (errno);
            return false;
        }

        if (::mkdir (path, 01777) != 0 && errno != EEXIST)
        {
            error = errnoText (errno);
            return false;
        }

        ::chmod (path, 01777); // mkdir's mode is cut by the umask; best effort

        if (::lstat (path, &st) != 0)
        {
            error = errnoText (errno);
            return false;
        }
    }

    if (! S_ISDIR (st.st_mode))
    {
        error = "the lock folder is not a folder";
        return false;
    }

    return true;
}

// An open lock file with flock() held on it.
class FlockHandle final : public DeviceLockHandle
{
public:
    explicit FlockHandle (int lockedFd) : fd (lockedFd) {}

    ~FlockHandle() override
    {
        // The file stays: removing it would let a third process lock a fresh file of the
        // same name while a second still waits on the old one.
        ::flock (fd, LOCK_UN);
        ::close (fd);
    }

private:
    const int fd;
};
} // namespace

DeviceInUseLock::Result enterSystemLock (const juce::String& lockName, std::unique_ptr<DeviceLockHandle>& handle,
                                         juce::String& lastError)
{
    using Result = DeviceInUseLock::Result;
    const auto folder = getDeviceLockFolder();

    if (! ensureLockFolder (folder, lastError))
    {
        lastError = folder.getFullPathName() + ": " + lastError;
        return Result::failed;
    }

    const auto file = getDeviceLockFile (lockName);
    const auto path = file.getFullPathName().toRawUTF8();

    // Open an existing lock file read-only first: flock needs no write access, and a
    // file that another user made stays usable. Create it only when it is missing.
    // O_NOFOLLOW: a planted link is refused, never followed. O_NONBLOCK: a FIFO or device
    // planted under the lock's name cannot hold the open; anything but a regular file is
    // refused below.
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt)
    {
        fd = ::open (path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT)
            break;

        fd = ::open (path, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }

    if (fd < 0)
    {
        lastError = file.getFullPathName() + ": " + errnoText (errno);
        return Result::failed;
    }

    struct stat st {};
    if (::fstat (fd, &st) != 0 || ! S_ISREG (st.st_mode))
    {
        lastError = file.getFullPathName() + ": not a regular file";
        ::close (fd);
        return Result::failed;
    }

    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        ::close (fd);

        if (error == EWOULDBLOCK)
            return Result::heldElsewhere;

        lastError = file.getFullPathName() + ": " + errnoText (error);
        return Result::failed;
    }

    handle = std::make_unique<FlockHandle> (fd);
    return Result::acquired;
}

} // namespace dexlin::detail
