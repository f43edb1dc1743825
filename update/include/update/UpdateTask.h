#pragma once
// The update services' threads. A check's work run off the message thread (a feed fetch), its
// outcome handed back on the message thread. A task that is dropped or deleted first asks
// its work to stop (a fetch on a thread asked to exit ends within about a second) and
// never delivers: nothing runs for an owner that has moved on or is gone.
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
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

/** What both update downloads are: a "Download Thread" over one address with the data
    it received, a progress (0 to 1) that the progress bar reads, a cancel flag and a
    result (0 none yet, 1 complete, 2 cancelled, 3 incomplete). Deleting it stops it. */
class UpdateDownloadThread : public juce::Thread
{
public:
    UpdateDownloadThread (const juce::URL& address, double* progress);
    /** Stops the thread, giving the transfer time to see its stop request. */
    ~UpdateDownloadThread() override;

    void cancel() noexcept { cancelFlag = true; }
    int getResult() const noexcept { return result; }
    const juce::MemoryBlock& getData() const noexcept { return data; }

protected:
    /** Fetches the address into the data with the progress; stops on cancel or exit. */
    bool fetchInto (juce::int64 maxBytes, int lowSpeedSeconds);

    juce::URL address;
    juce::MemoryBlock data;
    double* progress = nullptr;
    std::atomic<bool> cancelFlag { false };
    std::atomic<int> result { 0 };
};
} // namespace dexlin
