// The device-in-use lock on systems without our POSIX lock: the framework's
// inter-process lock of the same name (a named system mutex on Windows), so the maker's
// other programs that take the lock by that name see it as well.
#include "DeviceLockSystem.h"

namespace dexlin::detail
{
namespace
{
class FrameworkHandle final : public DeviceLockHandle
{
public:
    explicit FrameworkHandle (const juce::String& lockName) : lock (lockName) {}
    ~FrameworkHandle() override
    {
        // A lock that was refused was never entered: leaving it is the framework's error.
        if (entered)
            lock.exit();
    }

    bool enter()
    {
        entered = lock.enter (0);
        return entered;
    }

    juce::InterProcessLock lock;
    bool entered = false;
};
} // namespace

DeviceInUseLock::Result enterSystemLock (const juce::String& lockName, std::unique_ptr<DeviceLockHandle>& handle,
                                         juce::String&)
{
    auto held = std::make_unique<FrameworkHandle> (lockName);

    // Without waiting. The framework's lock cannot tell a lock held elsewhere from one
    // that could not be made, so a refusal counts as held elsewhere.
    if (! held->enter())
        return DeviceInUseLock::Result::heldElsewhere;

    handle = std::move (held);
    return DeviceInUseLock::Result::acquired;
}
} // namespace dexlin::detail
