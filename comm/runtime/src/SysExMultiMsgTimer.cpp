#include <comm/runtime/SysExMultiMsgTimer.h>

#include <comm/protocol/SysExFrame.h>
#include <comm/protocol/SysExParsers.h>

#include <algorithm>

namespace dexlin
{
namespace
{
uint32_t nowMs() { return juce::Time::getMillisecondCounter(); }

/** A negative time-out from a plan would wrap to days as an unsigned count. */
int clampTimeout (int ms) { return std::max (0, ms); }

bool isValidInterval (int ms) { return ms >= 0 && ms <= SysExMultiMsgTimer::maxIntervalMs; }

/** The device's non-zero result code for `functionId` among the request's replies, else 0. */
uint32_t findFailingResult (const SysExRequest& request, uint8_t functionId)
{
    const auto count = request.getReplyCount();
    for (size_t i = 0; i < count; ++i)
    {
        juce::MidiMessage reply;
        FunctionResult result;
        if (request.getReply (reply, i) && parseFunctionResult (reply, result)
            && result.functionId == functionId && result.result != 0)
            return result.result;
    }
    return 0;
}
} // namespace

SysExMultiMsgTimer::~SysExMultiMsgTimer()
{
    if (isActive())
        cancel();
    stopTimer();
    const juce::ScopedLock cl (currentRequestLock);
    currentRequest.reset();
    retired.clear();
}

bool SysExMultiMsgTimer::isActive() const
{
    const juce::ScopedLock sl (stateLock);
    return state == MultiMsgState::running || state == MultiMsgState::paused;
}

bool SysExMultiMsgTimer::loadMessages (const void* data, size_t size, uint8_t selector)
{
    if (data == nullptr)
        return false;
    const juce::ScopedLock sl (stateLock);
    if (isActive())
        return false;
    list.load (data, size, selector);
    messageCount = (uint32_t) list.getCount();
    resetSentCount();
    return true;
}

void SysExMultiMsgTimer::setFirstMessage (const juce::MidiMessage* message, bool expectsReply, int delayMs)
{
    firstMessage.reset();
    if (message == nullptr)
        return;
    firstMessage = std::make_unique<juce::MidiMessage> (*message);
    firstMessageExpectsReply = expectsReply;
    firstMessageDelayMs = delayMs;
    firstMessagePending = false;
}

void SysExMultiMsgTimer::clearTimeouts() { replyTimeouts.clear(); }

void SysExMultiMsgTimer::addTimeout (uint8_t functionId, int timeoutMs)
{
    if (findTimeout (functionId) < 0)
        replyTimeouts.push_back ({ functionId, clampTimeout (timeoutMs) });
}

int SysExMultiMsgTimer::findTimeout (uint8_t functionId) const
{
    for (size_t i = 0; i < replyTimeouts.size(); ++i)
        if (replyTimeouts[i].functionId == functionId)
            return (int) i;
    return -1;
}

void SysExMultiMsgTimer::setDefaultTimeout (int timeoutMs) { defaultTimeoutMs = clampTimeout (timeoutMs); }

void SysExMultiMsgTimer::setNoReplyMode (bool noReply)
{
    if (isActive())
        return;
    const juce::ScopedLock nl (noReplyLock);
    noReplyMode = noReply;
}

bool SysExMultiMsgTimer::getNoReplyMode() const
{
    const juce::ScopedLock nl (noReplyLock);
    return noReplyMode;
}

bool SysExMultiMsgTimer::start (int newIntervalMs)
{
    // Same lock order as the tick: current request first, then the state.
    const juce::ScopedLock cl (currentRequestLock);
    const juce::ScopedLock sl (stateLock);
    if (isActive())
        return false;

    int period = 0;
    {
        const juce::ScopedLock il (intervalLock);
        if (isValidInterval (newIntervalMs))
            intervalMs = newIntervalMs;
        period = intervalMs;
    }

    resetSentCount();
    list.rewind();
    retireCurrentRequest();
    reclaimRetired();
    errorCode = 0;
    progress = 0.0;
    firstMessagePending = false;
    firstMessageWritten = false;
    anyWritten = false;
    anyOfListWritten = false;
    lastMessageWritten = false;
    restoreInterval = false;
    lastOfListQueued = false;
    lastOfListAnswered = false;
    stopPoints.clear();
    stoppedAt = 0;

    if (owner != nullptr && firstMessage != nullptr)
    {
        auto request = std::make_unique<SysExRequest> ((uint32_t) firstMessageTimeoutMs);
        request->setMessage (*firstMessage);
        if (! firstMessageExpectsReply)
            request->setExpectedReplies (0);
        queueRequest (std::move (request));
        firstMessagePending = true;
        if (firstMessageDelayMs != 0)
            period = firstMessageDelayMs;
    }

    state = MultiMsgState::running;
    startTimer (period); // the framework runs a period of 0 at its shortest
    startTime = nowMs();
    return true;
}

bool SysExMultiMsgTimer::cancel()
{
    const juce::ScopedLock sl (stateLock);
    if (! isActive())
        return false;
    stopTimer();
    setState (MultiMsgState::cancelled);
    return true;
}

void SysExMultiMsgTimer::withdrawUnwritten (const std::function<bool (SysExRequest&)>& takeBack)
{
    const juce::ScopedLock cl (currentRequestLock);
    if (getState() != MultiMsgState::cancelled || currentRequest == nullptr || ! takeBack)
        return;
    if (currentRequest->getState() == SysExRequestState::pending && ! currentRequest->wasWritten())
        takeBack (*currentRequest);
}

bool SysExMultiMsgTimer::wasAnyWritten() const
{
    const juce::ScopedLock cl (currentRequestLock);
    return anyWritten || (currentRequest != nullptr && currentRequest->wasWritten());
}

bool SysExMultiMsgTimer::wasAnyOfListWritten() const
{
    const juce::ScopedLock cl (currentRequestLock);
    return anyOfListWritten || (currentRequest != nullptr && ! firstMessagePending && currentRequest->wasWritten());
}

bool SysExMultiMsgTimer::isLastMessageWritten() const
{
    const juce::ScopedLock cl (currentRequestLock);
    if (! lastOfListQueued)
        return false;
    return lastOfListAnswered || (currentRequest != nullptr && currentRequest->wasWritten());
}

SysExMultiMsgTimer::CurrentMessage SysExMultiMsgTimer::getCurrentMessage() const
{
    const juce::ScopedLock cl (currentRequestLock);
    CurrentMessage current;
    if (currentRequest == nullptr)
        return current;
    const auto state = currentRequest->getState();
    current.queued = true;
    current.written = currentRequest->wasWritten();
    current.answered = state == SysExRequestState::complete;
    current.ended = state != SysExRequestState::pending;
    current.lastOfList = lastOfListQueued;
    current.functionId = getFunctionId (currentRequest->getMessage());
    current.sentAt = currentRequest->getSentAt();
    current.timeoutMs = currentRequest->getTimeout();
    if (current.answered)
        current.resultCode = findFailingResult (*currentRequest, current.functionId);
    return current;
}

void SysExMultiMsgTimer::setStopPoints (std::vector<size_t> positions)
{
    const juce::ScopedLock cl (currentRequestLock);
    const auto reached = list.getPosition();
    positions.erase (std::remove_if (positions.begin(), positions.end(), [reached] (size_t p) { return p < reached; }),
                     positions.end());
    std::sort (positions.begin(), positions.end());
    stopPoints = std::move (positions);
}

size_t SysExMultiMsgTimer::stoppedAtPoint() const
{
    const juce::ScopedLock cl (currentRequestLock);
    return getState() == MultiMsgState::paused ? stoppedAt : 0;
}

bool SysExMultiMsgTimer::setPaused (bool pause)
{
    const juce::ScopedLock cl (currentRequestLock);
    const juce::ScopedLock sl (stateLock);
    if (! pause)
        stoppedAt = 0;
    if (pause && state == MultiMsgState::running)
    {
        stopTimer();
        state = MultiMsgState::paused;
        return true;
    }
    if (! pause && state == MultiMsgState::paused)
    {
        startTimer (getInterval());
        state = MultiMsgState::running;
        return true;
    }
    return false;
}

bool SysExMultiMsgTimer::setInterval (int ms)
{
    {
        const juce::ScopedLock il (intervalLock);
        if (ms == intervalMs || ! isValidInterval (ms))
            return false;
        intervalMs = ms;
    }
    if (getState() == MultiMsgState::running)
    {
        setPaused (true);
        setPaused (false);
    }
    return true;
}

int SysExMultiMsgTimer::getInterval() const
{
    const juce::ScopedLock il (intervalLock);
    return intervalMs;
}

MultiMsgState SysExMultiMsgTimer::getState() const
{
    const juce::ScopedLock sl (stateLock);
    return state;
}

void SysExMultiMsgTimer::setState (MultiMsgState newState)
{
    const juce::ScopedLock sl (stateLock);
    state = newState;
}

void SysExMultiMsgTimer::clearEndState()
{
    const juce::ScopedLock sl (stateLock);
    if (state != MultiMsgState::running)
        state = MultiMsgState::idle;
}

int SysExMultiMsgTimer::getSentCount() const
{
    const juce::ScopedLock scl (sentCountLock);
    return sentCount;
}

void SysExMultiMsgTimer::resetSentCount()
{
    const juce::ScopedLock scl (sentCountLock);
    sentCount = 0;
}

void SysExMultiMsgTimer::incrementSentCount()
{
    const juce::ScopedLock scl (sentCountLock);
    ++sentCount;
}

void SysExMultiMsgTimer::deleteCurrentRequest()
{
    const juce::ScopedLock cl (currentRequestLock);
    retireCurrentRequest();
}

size_t SysExMultiMsgTimer::getRetiredCount() const
{
    const juce::ScopedLock cl (currentRequestLock);
    return retired.size();
}

void SysExMultiMsgTimer::retireCurrentRequest()
{
    if (currentRequest == nullptr)
        return;
    // Freeing a request the communication thread still holds would pull it from under
    // that thread; keep it until it reads as finished.
    if (currentRequest->getState() == SysExRequestState::pending)
        retired.push_back (std::move (currentRequest));
    currentRequest.reset();
}

void SysExMultiMsgTimer::reclaimRetired()
{
    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [] (const auto& r) { return r->getState() != SysExRequestState::pending; }),
                   retired.end());
}

void SysExMultiMsgTimer::queueRequest (std::unique_ptr<SysExRequest> request)
{
    currentRequest = std::move (request);
    portLossesAtRequest = owner->getPortLossCount();
    owner->enqueueRequest (currentRequest.get());
    incrementSentCount();
}

void SysExMultiMsgTimer::endTransfer (MultiMsgState endState)
{
    stopTimer();
    setState (endState);
}

void SysExMultiMsgTimer::timerCallback()
{
    const juce::ScopedLock cl (currentRequestLock);
    if (owner == nullptr || getState() != MultiMsgState::running)
        return;

    reclaimRetired();

    // 1. The request queued last: wait while it is pending, check the device's result
    //    once it is complete.
    auto currentState = SysExRequestState::pending;
    if (currentRequest != nullptr)
    {
        const auto functionId = getFunctionId (currentRequest->getMessage());
        currentState = currentRequest->getState();
        if (currentState != SysExRequestState::pending && currentRequest->wasWritten())
        {
            anyWritten = true;
            anyOfListWritten = anyOfListWritten || ! firstMessagePending;
        }
        if (currentState == SysExRequestState::complete)
        {
            if (firstMessagePending && currentRequest->wasWritten())
            {
                firstMessageWritten = true;
                firstMessageSentAt = currentRequest->getSentAt();
            }
            errorCode = findFailingResult (*currentRequest, functionId);
            if (errorCode == 0)
            {
                if (! firstMessagePending && currentRequest->wasWritten())
                {
                    lastMessageWritten = true;
                    lastMessageSentAt = currentRequest->getSentAt();
                }
                lastOfListAnswered = lastOfListQueued;
                currentRequest.reset();
            }
        }
    }

    // 2. Nothing outstanding: queue the next message of the list.
    bool outputLost = false;
    bool listExhausted = false;
    if (currentRequest == nullptr)
    {
        if (firstMessagePending)
        {
            // The device needs the whole delay after the first message reached it: counted
            // from its writing rather than its queueing, a late write never shortens the gap.
            if (firstMessageDelayMs != 0 && firstMessageWritten)
            {
                const auto since = nowMs() - firstMessageSentAt;
                if (since < (uint32_t) firstMessageDelayMs)
                {
                    startTimer (juce::jmax (1, firstMessageDelayMs - (int) since));
                    return;
                }
            }
            firstMessagePending = false;
            if (firstMessageDelayMs != 0)
                startTimer (getInterval());
        }

        // Unanswered, the messages are paced for the device alone: the interval is counted
        // from the writing of the message before, so that one written late (the
        // communication thread busy, a loaded machine) is not followed by the next sooner
        // than the device can take it. An answered message paces itself by its answer.
        if (lastMessageWritten && getNoReplyMode())
        {
            const auto interval = (uint32_t) getInterval();
            const auto since = nowMs() - lastMessageSentAt;
            if (since < interval)
            {
                restoreInterval = true;
                startTimer (juce::jmax (1, (int) (interval - since)));
                return;
            }
        }
        if (restoreInterval)
        {
            restoreInterval = false;
            startTimer (getInterval());
        }

        // A stop point reached, its message answered: the owner decides whether the rest goes.
        if (const auto reached = list.getPosition(); ! stopPoints.empty() && reached >= stopPoints.front() && reached < list.getSize())
        {
            while (! stopPoints.empty() && stopPoints.front() <= reached)
                stopPoints.erase (stopPoints.begin());
            stoppedAt = reached;
            stopTimer();
            setState (MultiMsgState::paused);
            return;
        }

        if (! owner->isOutputPresent())
        {
            outputLost = true;
        }
        else
        {
            juce::MemoryBlock next;
            if (list.next (next))
            {
                auto request = std::make_unique<SysExRequest> ((uint32_t) defaultTimeoutMs);
                request->setMessage (juce::MidiMessage (next.getData(), (int) next.getSize()));
                const auto entry = findTimeout (getFunctionId (request->getMessage()));
                if (entry >= 0)
                    request->setTimeout ((uint32_t) replyTimeouts[(size_t) entry].timeoutMs);
                if (getNoReplyMode())
                    request->setExpectedReplies (0);
                queueRequest (std::move (request));
                // Bytes after a message's F7 travel with it: the list's last message ends
                // at the end of the data.
                lastOfListQueued = list.getPosition() >= list.getSize();
            }
            else
            {
                listExhausted = true;
            }
        }
    }

    // 3. Progress and the end of the transfer.
    const auto position = (uint32_t) list.getPosition();
    const auto size = (uint32_t) list.getSize();
    progress = size == 0 ? 0.0 : (double) position / (double) size;

    // A list without a further message ends the transfer even when bytes remain (a blob
    // in which the delimiter never occurs would otherwise run for ever).
    if (currentRequest == nullptr && (position >= size || listExhausted))
    {
        progress = finishedProgress;
        endTime = nowMs();
        endTransfer (MultiMsgState::finished);
    }
    else if (errorCode != 0)
        endTransfer (MultiMsgState::deviceError);
    else if (currentState == SysExRequestState::timedOut)
        // A device that was away while the message waited, however briefly, lost the message
        // or its answer: the transfer broke off with the connection, and the device did not
        // merely stay silent. Back by now, it would otherwise read as one that never answers.
        endTransfer (owner->getPortLossCount() != portLossesAtRequest ? MultiMsgState::outputLost
                                                                        : MultiMsgState::timedOut);
    else if (outputLost)
        endTransfer (MultiMsgState::outputLost);
}
} // namespace dexlin
