#pragma once
// The system's side of the device-in-use lock: one implementation per platform
// (DeviceLockPosix.cpp, DeviceLockFramework.cpp), chosen by the build.
#include <comm/runtime/DeviceLock.h>

#include <memory>

namespace dexlin::detail
{
// One system-wide lock of one name, held until this object is destroyed.
class DeviceLockHandle
{
public:
    virtual ~DeviceLockHandle() = default;
};

// Tries once, without waiting, to take the system's lock of this name; on success the
// handle holds it. On failure, error may say why the lock could not be created.
DeviceInUseLock::Result enterSystemLock (const juce::String& lockName, std::unique_ptr<DeviceLockHandle>& handle,
                                         juce::String& error);
} // namespace dexlin::detail
