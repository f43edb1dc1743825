/*
 * Turns a device's model id and port names into a lock name, maps that name to a file in a shared
 * lock folder, and takes or releases the device-in-use lock for it. Each DeviceInUseLock first
 * claims its name in a process-wide set and only then asks `detail::enterSystemLock`, so two
 * holders in this program are refused without reaching the system. `acquireDeviceLock` manages a
 * slot: it drops any previous lock, tries the new one, and on refusal empties the slot and shows a
 * notice through the registered notifier. The folder override and the held names each have their
 * own mutex.
 */
#include <comm/runtime/DeviceLock.h>

#include "DeviceLockSystem.h"

#include <juce_cryptography/juce_cryptography.h>

#include <atomic>
#include <mutex>
#include <set>

namespace dexlin
{
namespace
{
std::mutex configLock;
juce::File lockFolderOverride;
// Null until one is set; while null, refusals are reported only by the return value.
std::atomic<DeviceInUseNotifier*> notifier { nullptr };

// The names this program holds: one holder per name, whatever the system's lock allows
// within one process.
std::mutex heldLock;
std::set<juce::String> heldNames;

// The set's insert reports a duplicate, so a name already held in this process is refused.
bool claimName (const juce::String& name)
{
    std::lock_guard<std::mutex> g (heldLock);
    return heldNames.insert (name).second;
}

void releaseName (const juce::String& name)
{
    std::lock_guard<std::mutex> g (heldLock);
    heldNames.erase (name);
}

juce::File defaultLockFolder()
{
    juce::File base ("/var/tmp");
    if (! base.isDirectory())
        base = juce::File ("/tmp");
    return base.getChildFile ("trelvox-device-locks");
}

// Space and the control characters tab through carriage return (9 to 13).
bool isLockNameBlank (juce::juce_wchar c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// Trims blanks from both ends, then turns inner spaces into '-'. Inner tabs stay. For example "
// USB MIDI 1 " becomes "USB-MIDI-1", and an all-blank name becomes empty.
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
} // namespace

juce::String makeLockName (juce::uint16 modelId, const juce::String& inputName, const juce::String& outputName)
{
    // The id is uppercase hex without padding. For example, model 26 with ports "Port A" and "Port
    // B" gives "TVX.1A.Port-A.Port-B".
    return "TVX." + juce::String::toHexString ((int) modelId).toUpperCase() + "." + portPart (inputName) + "."
           + portPart (outputName);
}

juce::String lockFileNameFor (const juce::String& lockName)
{
    constexpr int maxLength = 200; // file systems allow 255 bytes per name

    juce::String safe;
    const char* utf8 = lockName.toRawUTF8();

    // Works per UTF-8 byte: any byte outside A-Z, a-z, 0-9, '.', '_' and '-' becomes '%' plus two
    // uppercase hex digits, so a tab becomes "%09".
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

    // Keeps 167 characters, adds '~' and the first 32 hex digits of the name's SHA-256, giving
    // exactly 200. The hash keeps long names that share a prefix apart.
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
    // A default-constructed File means no override was set.
    return lockFolderOverride == juce::File() ? defaultLockFolder() : lockFolderOverride;
}

void setDeviceLockFolder (const juce::File& folder)
{
    std::lock_guard<std::mutex> g (configLock);
    lockFolderOverride = folder;
}

juce::File getDeviceLockFile (const juce::String& lockName)
{
    return getDeviceLockFolder().getChildFile (lockFileNameFor (lockName));
}

//==============================================================================
DeviceInUseLock::DeviceInUseLock (const juce::String& lockName) : name (lockName)
{
}

DeviceInUseLock::~DeviceInUseLock()
{
    exit();
}

DeviceInUseLock::Result DeviceInUseLock::tryEnter()
{
    if (handle != nullptr)
        return Result::acquired;

    lastError.clear();

    // Claimed before the system lock, and released below when that lock is not acquired, so a
    // failed attempt leaves no claim behind.
    if (! claimName (name))
        return Result::heldElsewhere;

    const auto result = detail::enterSystemLock (name, handle, lastError);
    if (result != Result::acquired)
    {
        handle.reset();
        releaseName (name);
    }
    return result;
}

void DeviceInUseLock::exit()
{
    if (handle == nullptr)
        return;

    // The system lock is released before the name, so a new claim can never meet a system lock
    // still held.
    handle.reset();
    releaseName (name);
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
    // Releasing first keeps the slot's own claim from refusing the same name again.
    releaseDeviceLock (slot);

    slot = std::make_unique<DeviceInUseLock> (makeLockName (modelId, inputName, outputName));
    const auto result = slot->tryEnter();

    if (result == DeviceInUseLock::Result::acquired)
        return true;

    // Copied before the reset, which destroys the lock that holds the text.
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
