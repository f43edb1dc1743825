#pragma once
// A system-wide mark that one of the maker's programs is talking to a device through a
// given pair of ports, so two programs never mix up each other's requests and replies.
//
// On POSIX systems the lock is our own: a file in one shared lock folder, locked with
// flock(). Unlike a lock that reports "held" whenever its file cannot be opened, it tells
// "held by another process" apart from "could not be created": only the first means the
// device is in use. Other systems use the framework's inter-process lock behind the same
// interface; it cannot tell the two apart and reports heldElsewhere for both.
//
// Within one program a name has one holder at a time on every system.
#include <juce_core/juce_core.h>

#include <memory>

namespace dexlin
{

// "TVX.<model in upper-case hex>.<input>.<output>", each port name trimmed of leading and
// trailing white space and its blanks turned into '-'. This is the lock's public name,
// shared with the maker's other programs.
juce::String makeLockName (juce::uint16 modelId, const juce::String& inputName, const juce::String& outputName);

namespace detail
{
class DeviceLockHandle;
}

// The lock name mapped to one file name that is safe inside the lock folder: bytes other
// than letters, digits, '.', '_' and '-' are written as %XX, so no name can reach another
// folder; very long names are cut and end with a hash of the whole name.
juce::String lockFileNameFor (const juce::String& lockName);

// Where the POSIX lock files live: a folder shared by every user's programs under the
// temporary folder. Tests point it at a folder of their own.
juce::File getDeviceLockFolder();
void setDeviceLockFolder (const juce::File& folder); // an empty File restores the default

// The POSIX lock file of a lock name, inside the lock folder.
juce::File getDeviceLockFile (const juce::String& lockName);

class DeviceInUseLock
{
public:
    enum class Result
    {
        acquired,      // held by this object until it is destroyed or released
        heldElsewhere, // another process holds the lock of this name
        failed         // the lock file could not be created or opened
    };

    explicit DeviceInUseLock (const juce::String& lockName);
    ~DeviceInUseLock();

    DeviceInUseLock (const DeviceInUseLock&) = delete;
    DeviceInUseLock& operator= (const DeviceInUseLock&) = delete;

    // Tries once, without waiting.
    Result tryEnter();
    void exit();

    bool isHeld() const noexcept { return handle != nullptr; }
    const juce::String& getName() const noexcept { return name; }
    // Why the last tryEnter() failed, for the user.
    const juce::String& getLastError() const noexcept { return lastError; }

private:
    juce::String name;
    juce::String lastError;
    std::unique_ptr<detail::DeviceLockHandle> handle; // the system's lock, while held
};

// Receives the notice that the device is in use (or that the lock could not be made).
// The program's main dialog installs one that shows a box without blocking; tests record
// what it was asked to show.
class DeviceInUseNotifier
{
public:
    virtual ~DeviceInUseNotifier() = default;
    virtual void showDeviceNotice (const juce::String& title, const juce::String& text) = 0;
};

// The notifier used by acquireDeviceLock; none by default (the notice is then dropped).
void setDeviceInUseNotifier (DeviceInUseNotifier* notifier);

// The notice texts.
juce::String deviceInUseTitle();
juce::String deviceInUseText();

using DeviceLockSlot = std::unique_ptr<DeviceInUseLock>;

// Gives up whatever the slot holds, then takes the lock of this device and port pair
// without waiting. True when held. When another process holds it, or the lock cannot be
// created, the slot stays empty, the notifier is told and the result is false.
bool acquireDeviceLock (DeviceLockSlot& slot, juce::uint16 modelId, const juce::String& inputName,
                        const juce::String& outputName);

// Leaves and deletes the held lock; nothing when the slot is empty.
void releaseDeviceLock (DeviceLockSlot& slot);

} // namespace dexlin
