#include <comm/runtime/DeviceLock.h>

#include <juce_cryptography/juce_cryptography.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dexlin
{
namespace
{
std::mutex configLock;
juce::File lockFolderOverride;
std::atomic<DeviceInUseNotifier*> notifier { nullptr };

juce::File defaultLockFolder()
{
    juce::File base ("/var/tmp");
    if (! base.isDirectory())
        base = juce::File ("/tmp");
    return base.getChildFile ("trelvox-device-locks");
}

bool isLockNameBlank (juce::juce_wchar c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

juce::String portPart (const juce::String& portName)
{
    auto start = portName.getCharPointer();
    auto end = start.findTerminatingNull();

    while (start != end && isLockNameBlank (*start))
        ++start;
    while (end != start && isLockNameBlank (*(end - 1)))
        --end;

    return juce::String (start, end).replaceCharacter (' ', '-');
}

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
} // namespace

juce::String makeLockName (juce::uint16 modelId, const juce::String& inputName, const juce::String& outputName)
{
    return "TVX." + juce::String::toHexString ((int) modelId).toUpperCase() + "." + portPart (inputName) + "."
           + portPart (outputName);
}

juce::String lockFileNameFor (const juce::String& lockName)
{
    constexpr int maxLength = 200; // file systems allow 255 bytes per name

    juce::String safe;
    const char* utf8 = lockName.toRawUTF8();

    for (auto p = reinterpret_cast<const unsigned char*> (utf8); *p != 0; ++p)
    {
        const auto c = *p;
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.'
                           || c == '_' || c == '-';
        if (plain)
            safe << (char) c;
        else
            safe << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }

    // A name made only of dots would name a folder; ours always start with "TVX.", but
    // the mapping must stay safe for any text.
    if (safe.isEmpty() || safe.containsOnly ("."))
        safe = "%2E" + safe;

    if (safe.length() > maxLength)
    {
        const auto hash = juce::SHA256 (lockName.toUTF8()).toHexString().substring (0, 32);
        safe = safe.substring (0, maxLength - 33) + "~" + hash;
    }

    return safe;
}

juce::File getDeviceLockFolder()
{
    std::lock_guard<std::mutex> g (configLock);
    return lockFolderOverride == juce::File() ? defaultLockFolder() : lockFolderOverride;
}

void setDeviceLockFolder (const juce::File& folder)
{
    std::lock_guard<std::mutex> g (configLock);
    lockFolderOverride = folder;
}

//==============================================================================
DeviceInUseLock::DeviceInUseLock (const juce::String& lockName) : name (lockName)
{
}

DeviceInUseLock::~DeviceInUseLock()
{
    exit();
}

juce::File DeviceInUseLock::getFile() const
{
    return getDeviceLockFolder().getChildFile (lockFileNameFor (name));
}

DeviceInUseLock::Result DeviceInUseLock::tryEnter()
{
    if (fd >= 0)
        return Result::acquired;

    lastError.clear();
    const auto folder = getDeviceLockFolder();

    if (! ensureLockFolder (folder, lastError))
    {
        lastError = folder.getFullPathName() + ": " + lastError;
        return Result::failed;
    }

    const auto file = getFile();
    const auto path = file.getFullPathName().toRawUTF8();

    // Open an existing lock file read-only first: flock needs no write access, and a
    // file that another user made stays usable. Create it only when it is missing.
    // O_NOFOLLOW: a planted link is refused, never followed.
    int handle = -1;
    for (int attempt = 0; attempt < 3 && handle < 0; ++attempt)
    {
        handle = ::open (path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (handle >= 0 || errno != ENOENT)
            break;

        handle = ::open (path, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (handle < 0 && errno != EEXIST)
            break;
    }

    if (handle < 0)
    {
        lastError = file.getFullPathName() + ": " + errnoText (errno);
        return Result::failed;
    }

    struct stat st {};
    if (::fstat (handle, &st) != 0 || ! S_ISREG (st.st_mode))
    {
        lastError = file.getFullPathName() + ": not a regular file";
        ::close (handle);
        return Result::failed;
    }

    if (::flock (handle, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        ::close (handle);

        if (error == EWOULDBLOCK)
            return Result::heldElsewhere;

        lastError = file.getFullPathName() + ": " + errnoText (error);
        return Result::failed;
    }

    fd = handle;
    return Result::acquired;
}

void DeviceInUseLock::exit()
{
    if (fd < 0)
        return;

    // The file stays: removing it would let a third process lock a fresh file of the
    // same name while a second still waits on the old one.
    ::flock (fd, LOCK_UN);
    ::close (fd);
    fd = -1;
}

//==============================================================================
void setDeviceInUseNotifier (DeviceInUseNotifier* n)
{
    notifier.store (n);
}

juce::String deviceInUseTitle()
{
    return "Dexlin";
}

juce::String deviceInUseText()
{
    return juce::String ("The device you selected is in use by another Trelvox Audio application.\n\n")
           + "Please quit that application before continuing with " + "Dexlin" + ".";
}

bool acquireDeviceLock (DeviceLockSlot& slot, juce::uint16 modelId, const juce::String& inputName,
                        const juce::String& outputName)
{
    releaseDeviceLock (slot);

    slot = std::make_unique<DeviceInUseLock> (makeLockName (modelId, inputName, outputName));
    const auto result = slot->tryEnter();

    if (result == DeviceInUseLock::Result::acquired)
        return true;

    const auto error = slot->getLastError();
    slot.reset();

    juce::String text = result == DeviceInUseLock::Result::heldElsewhere
                            ? deviceInUseText()
                            : "Unable to create the lock that marks the device as in use.\n\n" + error;

    if (auto* n = notifier.load())
        n->showDeviceNotice (deviceInUseTitle(), text);

    return false;
}

void releaseDeviceLock (DeviceLockSlot& slot)
{
    if (slot != nullptr)
    {
        slot->exit();
        slot.reset();
    }
}

} // namespace dexlin
