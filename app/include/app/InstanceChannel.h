#pragma once
// One running instance per user. The first start holds a lock file in the user's
// settings folder and listens on a Unix-domain socket beside it; a later start finds
// the lock held, tells the running instance through the socket and ends.
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace dexlin
{
class InstanceChannel
{
public:
    enum class Role
    {
        first,  // this process holds the lock and listens
        second, // another process of this user runs; it has been told
        alone   // no lock could be made: runs without the rule
    };

    /** Lock and socket live in `folder`, which is made (for this user only) when missing. */
    explicit InstanceChannel (const juce::File& folder);
    ~InstanceChannel();

    /** Decides this process's role; call once. As the first instance, `onAnotherStart`
        is called on the message thread each time another start is refused. */
    Role claim (std::function<void()> onAnotherStart);

    juce::File getLockFile() const { return folder.getChildFile ("instance.lock"); }
    juce::File getSocketFile() const { return folder.getChildFile ("instance.socket"); }

    /** What a later start sends, and the running instance's answer. */
    static constexpr const char* knock = "DEXLIN another-start\n";
    static constexpr const char* answer = "OK\n";

private:
    bool listen();
    void serve();
    void tellRunningInstance();

    juce::File folder;
    int lockFd = -1;
    int listenFd = -1;
    int wakePipe[2] = { -1, -1 };
    std::thread listener;
    std::shared_ptr<std::function<void()>> callback;

    JUCE_DECLARE_NON_COPYABLE (InstanceChannel)
};
} // namespace dexlin
