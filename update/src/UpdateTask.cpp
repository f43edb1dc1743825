/*
 * Runs one job at a time on a background thread and hands its completion to the message thread. A
 * generation counter and a pending flag make sure only the latest run that was not dropped gets
 * its done callback. A shared Link, which callbacks already queued can outlive the task with,
 * tells them when the task is gone. The download thread fetches its address into memory and
 * reports progress.
 */
#include "UpdateParts.h"
#include <update/HttpFetch.h>
#include <update/UpdateTask.h>

namespace dexlin
{
namespace
{
/** Long enough for a fetch to notice that its thread must end, so that it is never
    killed in mid-transfer. */
constexpr int stopWaitMs = 15000;
} // namespace

class UpdateTask::Worker : public juce::Thread
{
public:
    using juce::Thread::Thread;
    ~Worker() override { stopThread (stopWaitMs); }

    void run() override
    {
        work();
        finished();
    }

    std::function<void()> work, finished;
};

/** What a delivery on the message thread finds its task by; read and written on the
    message thread only. */
struct UpdateTask::Link
{
    UpdateTask* task = nullptr;
};

UpdateTask::UpdateTask (const juce::String& threadName)
    : worker (std::make_unique<Worker> (threadName)), link (std::make_shared<Link>())
{
    link->task = this;
}

UpdateTask::~UpdateTask()
{
    // Cleared before the worker goes, so a completion already queued finds no task and does
    // nothing.
    link->task = nullptr;
    worker.reset();
}

void UpdateTask::start (std::function<void()> work, std::function<void()> done)
{
    JUCE_ASSERT_MESSAGE_THREAD
    drop();
    // drop() only asks the previous run to end; this waits for it before its work and finished
    // functions are replaced.
    worker->stopThread (stopWaitMs);

    // A delivery from an earlier run, say generation 3 arriving after this made it 4, is ignored.
    const int thisGeneration = ++generation;
    pending = true;
    worker->work = std::move (work);
    // Captures the shared Link rather than this, since the delivery may run after the task is
    // destroyed.
    worker->finished = [l = link, thisGeneration, done = std::move (done)] {
        juce::MessageManager::callAsync ([l, thisGeneration, done] {
            auto* task = l->task;
            if (task == nullptr || task->generation != thisGeneration || ! task->pending)
                return;
            // Cleared before done() so a second delivery for the same run is refused.
            task->pending = false;
            done();
        });
    };
    worker->startThread();
}

void UpdateTask::drop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    pending = false;
    worker->signalThreadShouldExit();
}

//==============================================================================
UpdateDownloadThread::UpdateDownloadThread (const juce::URL& a, double* p)
    : juce::Thread ("Download Thread"), address (a), progress (p)
{
}

UpdateDownloadThread::~UpdateDownloadThread() { stopThread (updateparts::downloadStopWaitMs); }

bool UpdateDownloadThread::fetchInto (juce::int64 maxBytes, int lowSpeedSeconds)
{
    FetchOptions options;
    options.maxBytes = maxBytes;
    options.lowSpeedSeconds = lowSpeedSeconds;
    // Polled during the transfer, so cancelFlag or a stopThread request ends the fetch early.
    options.shouldStop = [this] { return cancelFlag.load() || threadShouldExit(); };
    return fetchWithProgress (address.toString (true), options, data, progress).ok();
}
} // namespace dexlin
