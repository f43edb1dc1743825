#pragma once
// One piece of the update services' work run off the message thread (a feed fetch), its
// outcome handed back on the message thread. A task that is dropped or deleted first asks
// its work to stop (a fetch on a thread asked to exit ends within about a second) and
// never delivers: nothing runs for an owner that has moved on or is gone.
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace dexlin
{
class UpdateTask
{
public:
    explicit UpdateTask (const juce::String& threadName);
    /** Waits for a work still running, after asking it to stop. */
    ~UpdateTask();

    /** Message thread. Runs `work` on the task's thread, then `done` on the message
        thread. A work dropped before and still running is waited for first. */
    void start (std::function<void()> work, std::function<void()> done);

    /** Message thread. The running work's outcome will not be delivered; the work is
        asked to stop. */
    void drop();

    /** A work was started and its outcome is neither delivered nor dropped. */
    bool isPending() const noexcept { return pending; }

private:
    class Worker;
    struct Link;
    std::unique_ptr<Worker> worker;
    std::shared_ptr<Link> link;
    int generation = 0;
    bool pending = false;

    JUCE_DECLARE_NON_COPYABLE (UpdateTask)
};
} // namespace dexlin
