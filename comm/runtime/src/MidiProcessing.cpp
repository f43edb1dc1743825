#include <comm/runtime/MidiProcessing.h>

#include <comm/protocol/AnswerStructure.h>
#include <comm/protocol/ReplyMatching.h>
#include <comm/protocol/SysExFrame.h>
#include <comm/protocol/SysExParsers.h>

#include <algorithm>
#include <mutex>

namespace dexlin
{
namespace
{
// A change of the serial listing is taken up within one tick; otherwise the timer wakes
// only when the next refresh is due.
constexpr int tickPeriodMs = 100;
constexpr juce::uint32 refreshIntervalMs = 2000;
constexpr juce::uint32 portCheckIntervalMs = 1000;
constexpr int threadStopWaitMs = 5000;
// Pass spacing of the communication thread: every millisecond while busy or shortly after
// traffic; otherwise it sleeps until the next port check, since a queued request, an
// arrival, a port change and a stop each wake it at once.
constexpr int busyWaitMs = 1;
constexpr juce::uint32 recentTrafficMs = 50;
// The least time a message of an answer is given when the wait for the rest of an answer
// sets its bound, and how many times the pace the line has shown it is given.
constexpr juce::uint32 leastPaceMs = 20;
constexpr juce::uint32 paceAllowance = 2;
// What a line carries at the most, in bytes a second: a MIDI cable's 31250 baud and the
// serial line's rate, 10 bits a byte. A long message takes its time on a slow line whatever
// the device does; the wait for an answer allows for it.
constexpr juce::uint32 midiBytesPerSecond = 31250 / 10;
constexpr juce::uint32 serialBytesPerSecond = CommPortThread::baudRate / 10;

bool isMakersSysEx (const juce::MidiMessage& m)
{
    const auto* d = m.getRawData();
    return m.getRawDataSize() >= 4 && d[0] == 0xf0 && d[1] == 0x00 && d[2] == 0x5e && d[3] == 0x2a;
}

bool sameBytes (const juce::MemoryBlock& a, const juce::MidiMessage& b)
{
    return a.getSize() == (size_t) b.getRawDataSize()
           && std::equal (b.getRawData(), b.getRawData() + b.getRawDataSize(), static_cast<const juce::uint8*> (a.getData()));
}

// Of two attempts at one answer, whether `a` brought more than `b`: more whole items, or
// as many and more messages.
bool bringsMore (const std::vector<juce::MidiMessage>& a, const std::vector<juce::MidiMessage>& b)
{
    const auto wholeA = MidiProcessing::wholeItemsOf (a).size(), wholeB = MidiProcessing::wholeItemsOf (b).size();
    return wholeA > wholeB || (wholeA == wholeB && a.size() > b.size());
}

std::vector<juce::MidiMessage> repliesOf (const SysExRequest& request)
{
    std::vector<juce::MidiMessage> out;
    juce::MidiMessage m;
    for (size_t i = 0; request.getReply (m, i); ++i)
        out.push_back (m);
    return out;
}

CommEnvironment withDefaults (CommEnvironment e)
{
    if (e.midi == nullptr)
        e.midi = std::make_shared<JuceMidiBackend>();
    if (! e.listSerialPorts)
        e.listSerialPorts = [] { return serial::enumerateSerialPorts(); };
    if (! e.clock)
        e.clock = [] { return SysExRequest::systemClock(); };
    return e;
}

// The process-wide instance: created at most once per run.
std::recursive_mutex instanceLock;
MidiProcessing* instance = nullptr;
bool instanceCreating = false;
bool instanceGone = false;
} // namespace

MidiProcessing* MidiProcessing::getInstance()
{
    std::lock_guard<std::recursive_mutex> g (instanceLock);

    if (instance == nullptr && ! instanceGone && ! instanceCreating)
    {
        instanceCreating = true;
        auto* created = new MidiProcessing();
        instanceCreating = false;
        instance = created;
    }
    return instance;
}

void MidiProcessing::deleteInstance()
{
    std::lock_guard<std::recursive_mutex> g (instanceLock);
    auto* old = instance;
    instance = nullptr;
    instanceGone = true;
    delete old;
}

//==============================================================================
MidiProcessing::MidiProcessing (CommEnvironment e)
    : juce::Thread ("MidiProcessing"), environment (withDefaults (std::move (e))),
      ports (*environment.midi, [this] { notify(); })
{
    sender.setOwner (this);
    refreshPortLists (false);
    startTimer (tickPeriodMs);
}

MidiProcessing::~MidiProcessing()
{
    stopTimer();
    stopProcessingThread();

    {
        std::lock_guard<std::recursive_mutex> g (instanceLock);
        if (instance == this)
        {
            instance = nullptr;
            instanceGone = true;
        }
    }
    // The members go in reverse order: the queue is dropped without deleting any
    // request (their owners do), and the port layer closes both sides.
}

//==============================================================================
bool MidiProcessing::startCommunication (bool useInput, bool useOutput)
{
    juce::String inName, outName;
    const bool inputOpen = useInput && ports.getInputName (true, inName);
    const bool outputOpen = useOutput && ports.getOutputName (true, outName);

    {
        const juce::ScopedLock sl (namesLock);
        inputName = inputOpen ? inName : juce::String();
        outputName = outputOpen ? outName : juce::String();
    }

    if (! inputOpen && ! outputOpen)
        return false;

    {
        const juce::ScopedLock sl (presentLock);
        inputPresent = inputOpen;
        outputPresent = outputOpen;
    }

    startThread();
    notify();
    return true;
}

void MidiProcessing::stopProcessingThread()
{
    stopThread (threadStopWaitMs);

    const juce::ScopedLock sl (presentLock);
    inputPresent = outputPresent = false;
}

bool MidiProcessing::stopCommunication()
{
    stopProcessingThread();
    const bool closedInput = ports.closeInput();
    const bool closedOutput = ports.closeOutput();
    return closedInput || closedOutput;
}

bool MidiProcessing::openPortsByName (const juce::String& inputText, const juce::String& outputText)
{
    if (! ports.openInputByName (inputText))
        return false;

    if (ports.openOutputByName (outputText))
    {
        startCommunication (true, true);
        return true;
    }

    stopCommunication();
    return false;
}

void MidiProcessing::setIncludeSerialPorts (bool include)
{
    const juce::ScopedLock sl (serialListingLock);
    if (include != includeSerialPorts)
    {
        includeSerialPorts = include;
        refreshDue = true;
        if (juce::MessageManager::existsAndIsCurrentThread())
            startTimer (tickPeriodMs);
    }
}

void MidiProcessing::refreshPortLists (bool withSerialPorts)
{
    const juce::ScopedLock sl (serialListingLock);

    std::vector<serial::SerialPortEntry> serialPorts;
    if (withSerialPorts)
        serialPorts = environment.listSerialPorts();

    PortList in, out;
    buildPortLists (*environment.midi, withSerialPorts ? &serialPorts : nullptr, in, out);
    ports.setInputList (in);
    ports.setOutputList (out);
}

void MidiProcessing::timerCallback()
{
    const auto now = nowMs();
    const juce::ScopedLock sl (serialListingLock);

    auto sinceRefresh = elapsedMs (lastRefresh, now);
    if (refreshDue || sinceRefresh > refreshIntervalMs)
    {
        refreshDue = false;
        lastRefresh = now;
        sinceRefresh = 0;
        refreshPortLists (includeSerialPorts);
    }

    // Nothing else is due before the next refresh: sleep until just past it.
    startTimer ((int) (refreshIntervalMs + 1 - sinceRefresh));
}

//==============================================================================
bool MidiProcessing::enqueueRequest (SysExRequest* request)
{
    if (request == nullptr)
        return false;

    // A line given a clock of its own times its requests by it too, as it does its stand-ins.
    // Set once, when first queued: a retry's request may still be read by the thread.
    if (environment.clock && ! request->hasClock())
        request->setClock (environment.clock);
    {
        const juce::ScopedLock sl (queueLock);
        request->setInFlight (true);
        request->setState (SysExRequestState::pending);
        queue.push_back (request);
    }
    notify();
    return true;
}

bool MidiProcessing::withdrawRequest (SysExRequest* request, int waitMs)
{
    if (request == nullptr)
        return true;
    // Whatever came for it after it timed out is its owner's no longer: the owner took it
    // first if it wanted it.
    (void) takeLateAnswer (request);
    {
        const juce::ScopedLock sl (queueLock);
        const auto queued = std::find (queue.begin(), queue.end(), request);
        if (queued != queue.end())
        {
            queue.erase (queued);
            request->setState (SysExRequestState::cancelled);
            request->setInFlight (false);
            return true;
        }
        if (! request->isInFlight())
            return true;
        if (! isThreadRunning())
        {
            // A stopped thread holds it only by its slot; it is started and stopped from this
            // thread alone, so the slot is ours to clear.
            if (currentRequest == request)
                currentRequest = nullptr;
            if (waitingBehind == request)
                waitingBehind = nullptr;
            request->setState (SysExRequestState::cancelled);
            request->setInFlight (false);
            return true;
        }
        withdrawal = request;
        withdrawn.reset();
    }
    notify();
    withdrawn.wait ((double) waitMs);
    return ! request->isInFlight();
}

void MidiProcessing::takeWithdrawal()
{
    SysExRequest* leaving = nullptr;
    {
        const juce::ScopedLock sl (queueLock);
        leaving = std::exchange (withdrawal, nullptr);
        if (leaving == nullptr)
            return;
        if (leaving == currentRequest)
        {
            leaving->setState (SysExRequestState::cancelled);
            leaving->setInFlight (false);
            noteEnded (*leaving, false);
            currentRequest = nullptr;
            // The device may go on answering it: the stand-in takes what is still to come.
            // One whose port has gone sends nothing more, and a request that only listened
            // for an answer owed to another asked nothing.
            if (isInputPresent() && ! leaving->isListenOnly())
                putStandInFor (*leaving, false);
        }
        else if (leaving == waitingBehind)
        {
            leaving->setState (SysExRequestState::cancelled);
            leaving->setInFlight (false);
            waitingBehind = nullptr;
            // It was written: the device answers it once the answer before it is over.
            if (isInputPresent() && isAnsweredInItems (leaving->message))
                oweAnswerTo (leaving->message, leaving->getTimeout(), leaving->getExpectedReplies());
        }
    }
    withdrawn.signal();
}

void MidiProcessing::putStandInFor (const SysExRequest& leaving, bool ownersAnswer)
{
    // It goes on with the answer where the request left it, so the rest of a whole answer
    // fits and completes it; it writes nothing, and while it is current nothing queued goes
    // out. The maker's SysEx counts as the line still answering: it ends once all is in, once
    // the line has been quiet for the request's own time-out, or once it has waited past its
    // bound.
    auto next = std::make_unique<SysExRequest> (leaving.message);
    next->setTimeout (leaving.getTimeout());
    next->setExpectedReplies (juce::jmax (1, leaving.getExpectedReplies() - (int) leaving.getReplyCount()));
    next->continueAnswer (leaving.getAnswerStructure());
    becomeStandIn (std::move (next), ownersAnswer ? &leaving : nullptr,
                   ownersAnswer ? repliesOf (leaving) : std::vector<juce::MidiMessage>(), leaving.getReplyCount() > 0);
}

void MidiProcessing::becomeStandIn (std::unique_ptr<SysExRequest> next, const SysExRequest* owner,
                                    std::vector<juce::MidiMessage> sofar, bool begun)
{
    next->setClock (environment.clock);
    next->setInFlight (true);
    next->markSent();
    {
        const juce::ScopedLock sl (lateLock);
        standIn = std::move (next);
        standInFor = owner;
        carried = std::move (sofar);
    }
    currentRequest = standIn.get();
    standInStart = nowMs();
    standInBytes = 0;
    standInBegun = begun;
    withdrawnAnswerMessages = 0;
    finishingWithdrawn = true;
}

bool MidiProcessing::standInOverdue (juce::uint32 now) const
{
    // The answer's expected length at the pace the line has shown, plus the time-out, plus
    // the time the line itself needs for the bytes of what came and of what the open item
    // still announces: a device that is still answering gets its time, also when one message
    // of its answer takes seconds on a slow line, and one that never stops sending does not
    // hold the queue for ever.
    // What the open item's header announces counts only as far as a known size vouches for
    // it: a header may announce millions of words.
    const auto pace = answerMessages >= 2 ? elapsedMs (answerFirstAt, answerLastAt) / (juce::uint32) (answerMessages - 1) : 0u;
    const auto perMessage = juce::jlimit (leastPaceMs, juce::jmax (leastPaceMs, standIn->getTimeout()), pace * paceAllowance);
    const auto answer = standIn->getAnswerStructure();
    const auto expected = (juce::uint32) juce::jmax (1, standIn->getExpectedReplies() - answer.getUnvouchedDataLeft());
    const auto lineBytes = (juce::uint64) standInBytes + (juce::uint64) answer.getItemBytesLeft();
    const auto rate = ports.isInputSerial() ? serialBytesPerSecond : midiBytesPerSecond;
    const auto lineMs = (lineBytes * 1000 + rate - 1) / rate;
    const auto bound = (juce::uint64) standIn->getTimeout() + (juce::uint64) expected * perMessage + lineMs;
    return (juce::uint64) elapsedMs (standInStart, now) > bound;
}

void MidiProcessing::completeWith (SysExRequest& request, const std::vector<juce::MidiMessage>& answer)
{
    // The build checks it once more: only a whole answer completes the request.
    request.clearReplies();
    request.setExpectedReplies ((int) answer.size());
    for (auto& m : answer)
        request.addReply (m);
    if (request.getStoredState() != SysExRequestState::complete)
    {
        request.clearReplies();
        request.setState (SysExRequestState::timedOut);
    }
}

void MidiProcessing::endStandIn()
{
    SysExRequest* answered = nullptr;
    std::vector<juce::MidiMessage> answer;
    {
        const juce::ScopedLock q (queueLock);
        const juce::ScopedLock sl (lateLock);
        if (standInFor != nullptr)
        {
            answer = carried;
            const auto rest = repliesOf (*standIn);
            answer.insert (answer.end(), rest.begin(), rest.end());
            const bool whole = standIn->getStoredState() == SysExRequestState::complete;

            // Asked again meanwhile: the retry is not written, the answer that came is its own.
            const auto again = std::find (queue.begin(), queue.end(), standInFor);
            if (whole && again != queue.end())
            {
                answered = *again;
                queue.erase (again);
                if (held.request == answered)
                    held = {};
            }
            // Otherwise it is kept for the request, unless an earlier attempt brought more.
            else if (whole || held.request != standInFor || ! bringsMore (held.replies, answer))
                held = { standInFor, juce::MemoryBlock (standIn->message.getRawData(), (size_t) standIn->message.getRawDataSize()),
                         std::move (answer), whole };
        }
        // Nothing of the answer came while the line waited for it: a device that is still
        // there may send it whole yet, and the line must know it when it begins.
        if (! standInBegun && standIn->getReplyCount() == 0 && isInputPresent() && isAnsweredInItems (standIn->message))
            oweAnswerTo (standIn->message, standIn->getTimeout(), standIn->getExpectedReplies());
        standIn.reset();
        standInFor = nullptr;
        carried.clear();
        finishingWithdrawn = false;
    }
    if (answered != nullptr)
    {
        completeWith (*answered, answer);
        release (answered);
    }
    if (waitingBehind != nullptr)
    {
        // The device answers it now: its time-out counts from here.
        currentRequest = std::exchange (waitingBehind, nullptr);
        currentRequest->markActivity();
        answerMessages = 0;
    }
}

MidiProcessing::LateAnswerProgress MidiProcessing::getLateAnswerProgress (const SysExRequest* request) const
{
    LateAnswerProgress progress;
    const juce::ScopedLock sl (lateLock);
    if (request != nullptr && standIn != nullptr && standInFor == request)
    {
        progress.waiting = true;
        progress.replies = (int) (carried.size() + standIn->getReplyCount());
        progress.expected = (int) carried.size() + juce::jmax (1, standIn->getExpectedReplies());
    }
    return progress;
}

std::vector<juce::MidiMessage> MidiProcessing::takeLateAnswer (const SysExRequest* request)
{
    std::vector<juce::MidiMessage> answer;
    if (request == nullptr)
        return answer;
    const juce::ScopedLock sl (lateLock);
    if (held.request == request)
    {
        answer = std::move (held.replies);
        held = {};
    }
    if (standIn != nullptr && standInFor == request)
    {
        // The stand-in goes on taking the line in, for no one.
        auto sofar = carried;
        const auto rest = repliesOf (*standIn);
        sofar.insert (sofar.end(), rest.begin(), rest.end());
        if (! bringsMore (answer, sofar))
            answer = std::move (sofar);
        standInFor = nullptr;
        carried.clear();
    }
    return answer;
}

std::vector<juce::MidiMessage> MidiProcessing::wholeItemsOf (const std::vector<juce::MidiMessage>& answer)
{
    AnswerStructure build;
    size_t wholeUpTo = 0;
    for (size_t i = 0; i < answer.size(); ++i)
    {
        if (build.check (answer[i]) != AnswerStructure::Fit::fits)
            break;
        build.take (answer[i]);
        if (build.isWhole())
            wholeUpTo = i + 1;
    }
    return std::vector<juce::MidiMessage> (answer.begin(), answer.begin() + (std::ptrdiff_t) wholeUpTo);
}

void MidiProcessing::release (SysExRequest* request)
{
    if (request != standIn.get())
        noteEnded (*request, request->getStoredState() == SysExRequestState::complete);
    bool answered = false;
    {
        const juce::ScopedLock sl (queueLock);
        if (withdrawal == request)
        {
            withdrawal = nullptr;
            answered = true;
        }
        request->setInFlight (false);
    }
    if (answered)
        withdrawn.signal();
    if (request == standIn.get())
        endStandIn();
    else
        endRelay.triggerAsyncUpdate();
}

bool MidiProcessing::isInputPresent() const
{
    const juce::ScopedLock sl (presentLock);
    return inputPresent;
}

bool MidiProcessing::isOutputPresent() const
{
    const juce::ScopedLock sl (presentLock);
    return outputPresent;
}

void MidiProcessing::setInputPresent (bool present)
{
    const juce::ScopedLock sl (presentLock);
    inputPresent = present;
}

void MidiProcessing::setOutputPresent (bool present)
{
    const juce::ScopedLock sl (presentLock);
    outputPresent = present;
}

void MidiProcessing::setSniffing (bool on)
{
    const juce::ScopedLock sl (captureLock);
    sniffing = on;
    if (on)
        sniffByteCount = 0;
}

int MidiProcessing::getSniffByteCount() const
{
    const juce::ScopedLock sl (captureLock);
    return sniffByteCount;
}

bool MidiProcessing::takeSniffBuffer (juce::MidiBuffer& out)
{
    const juce::ScopedLock sl (captureLock);
    out.addEvents (sniffBuffer, 0, -1, 0);
    sniffBuffer.clear();
    return true;
}

//==============================================================================
void MidiProcessing::run()
{
    while (! threadShouldExit())
    {
        const bool busy = processIncoming();
        checkPorts();
        wait (nextWaitMs (busy));
    }
}

int MidiProcessing::nextWaitMs (bool busy) const
{
    const auto now = nowMs();
    if (busy || (trafficSeen && elapsedMs (lastTraffic, now) <= recentTrafficMs))
        return busyWaitMs;

    // The port check runs once more than portCheckIntervalMs have passed: be awake for it.
    const auto sinceCheck = elapsedMs (lastPortCheck, now);
    const auto untilCheck = sinceCheck > portCheckIntervalMs ? 0u : portCheckIntervalMs + 1 - sinceCheck;
    return (int) juce::jmax<juce::uint32> ((juce::uint32) busyWaitMs, untilCheck);
}

bool MidiProcessing::processIncoming()
{
    takeWithdrawal();
    batch.clear();
    ports.takeIncoming (batch);

    if (! batch.empty())
    {
        lastTraffic = nowMs();
        trafficSeen = true;

        {
            const juce::ScopedLock sl (captureLock);
            if (sniffing)
                for (auto& m : batch)
                {
                    sniffBuffer.addEvent (m, 0);
                    sniffByteCount += m.getRawDataSize();
                }
        }

        for (auto& m : batch)
        {
            // An answer completed by an earlier message of this batch is over: what follows
            // comes after it, and may begin another.
            if (currentRequest != nullptr && currentRequest->getStoredState() == SysExRequestState::complete)
                endCurrentRequest (true);
            takeIncoming (m);
        }
    }

    if (currentRequest != nullptr)
    {
        // Over a serial line a message takes its line time to leave and a long reply as
        // long to arrive: the time-out counts from the last byte that left the port, and
        // from the last byte received while a message is arriving. MIDI is not affected.
        juce::uint32 activity = 0;
        bool lineBusy = false;
        if (ports.getSerialLineProgress (activity, lineBusy))
        {
            if (lineBusy || activity != lastLineActivity)
                currentRequest->markActivity();
            lastLineActivity = activity;
        }

        if (currentRequest->getExpectedReplies() == 0)
            currentRequest->setState (SysExRequestState::complete);

        const bool complete = currentRequest->getStoredState() == SysExRequestState::complete;
        const bool overdue = ! complete && currentRequest == standIn.get() && standInOverdue (nowMs());

        if (complete || currentRequest->hasTimedOut() || overdue)
            endCurrentRequest (complete);
    }

    if (currentRequest != nullptr)
        return true;

    SysExRequest* next = nullptr;
    bool moreQueued = false;
    {
        const juce::ScopedLock sl (queueLock);
        while (next == nullptr && ! queue.empty())
        {
            next = queue.front();
            queue.pop_front();
        }
        moreQueued = ! queue.empty();
    }

    if (next == nullptr)
        return moreQueued;

    // A listener queued behind a message whose answer may come late: the message was
    // answered in time, and there is nothing left for it to take.
    if (next->isListenOnly() && next->isOnlyIfUnanswered() && lastOfFunctionAnswered[getFunctionId (next->message) & 0x7F])
    {
        next->setState (SysExRequestState::cancelled);
        release (next);
        return true;
    }

    {
        // A retry whose late answer came whole before its turn is answered without being
        // written; a request that is not the one kept for leaves nothing of it to keep.
        std::vector<juce::MidiMessage> answer;
        {
            const juce::ScopedLock sl (lateLock);
            // The same request asking the same again: a request freed and another made in its
            // place asks something else, or asks afresh.
            const bool same = held.request == next && sameBytes (held.message, next->message);
            if (same && held.whole)
                answer = std::move (held.replies);
            if (! same || held.whole)
                held = {};
        }
        if (! answer.empty())
        {
            completeWith (*next, answer);
            release (next);
            return true;
        }
    }

    // It writes nothing: it takes the answer the device still owes to a message written
    // before, and nothing else is written meanwhile. It needs no output to wait.
    if (next->isListenOnly())
    {
        next->markListening();
        currentRequest = next;
        answerMessages = 0;
        return true;
    }

    // A status byte inside a SysEx message would end it on the device and start something
    // else there: such a message is never written, and ends unwritten, as one dropped for an
    // absent port does. (Nothing the program builds holds one; this is the last guard.)
    if (isOutputPresent() && isWritableMessage (next->message))
    {
        juce::uint32 activity = 0;
        bool lineBusy = false;
        if (ports.getSerialLineProgress (activity, lineBusy))
            lastLineActivity = activity;
        next->markSent();
        currentRequest = next;
        answerMessages = 0;
        ++writeCount;
        ports.sendMessage (&next->message);
        lastTraffic = nowMs();
        trafficSeen = true;
        return true;
    }

    // Never written: it ends as a device that did not answer would.
    next->setState (SysExRequestState::timedOut);
    release (next);
    return moreQueued;
}

void MidiProcessing::noteEnded (const SysExRequest& request, bool answered)
{
    if (! request.isListenOnly())
        lastOfFunctionAnswered[getFunctionId (request.message) & 0x7F] = answered;
}

void MidiProcessing::takeIncoming (const juce::MidiMessage& m)
{
    // The device answers in order: an answer it owed to a message nothing waits for any more
    // comes before the answer to anything written since, whichever request is in flight.
    if (takeOwedResultMessage (m))
        return;

    // Only SysEx reaches a matcher; the matcher of the message's generation decides, and may
    // raise the expected count of the request in flight.
    bool taken = currentRequest != nullptr && matchIncomingReply (currentRequest, m);
    // A request waits behind a stand-in only while that stand-in is current.
    if (! taken && waitingBehind != nullptr && matchIncomingReply (waitingBehind, m))
    {
        // The answer of the request waiting behind the stand-in begins: the answer before it
        // is over, whatever of it has not come. The stand-in's end brings that request back.
        release (std::exchange (currentRequest, nullptr));
        jassert (currentRequest != nullptr && waitingBehind == nullptr);
        taken = currentRequest != nullptr;
    }
    else if (! taken)
        taken = takeOwedAnswer (m);

    const bool standingIn = standIn != nullptr && currentRequest == standIn.get();
    if (taken)
    {
        // Nothing but the request written last is answered by the device itself: a stand-in
        // or a listener only takes what an earlier message still brings.
        if (! standingIn && ! currentRequest->isListenOnly())
            answeredWrite (writeCount.load());
        currentRequest->addReply (m);
        if (standingIn)
            standInBytes += (juce::uint64) m.getRawDataSize();
        const auto at = nowMs();
        if (answerMessages++ == 0)
            answerFirstAt = at;
        answerLastAt = at;
        // Nothing else is written while a request is in flight: its answer proves the line
        // has drained, so no time-out waits on the estimate of those bytes.
        ports.endSerialLineEstimate();
    }
    // A stand-in waits for a quiet line, and only the maker's SysEx says the device is still
    // answering: realtime bytes and channel messages come whatever it does.
    else if (standingIn && isMakersSysEx (m))
        standIn->markActivity();

    if (finishingWithdrawn && m.isSysEx())
        ++withdrawnAnswerMessages;
}

void MidiProcessing::endCurrentRequest (bool complete)
{
    auto* ended = std::exchange (currentRequest, nullptr);
    // A device may start its answer late, or pause inside it for longer than the time-out:
    // what it still sends belongs to this request, never to the next one (its retry above
    // all). A stand-in takes it until the line is quiet, as for a withdrawn answer. Only an
    // answer of items, which may run long, is waited for, and only after a failure: a request
    // that completes costs nothing.
    const bool waitForQuiet = ! complete && ended != standIn.get() && isInputPresent() && isAnsweredInItems (ended->message);
    if (waitForQuiet)
    {
        const juce::ScopedLock sl (queueLock);
        putStandInFor (*ended, true);
    }
    else if (complete && ended != standIn.get())
    {
        // Answered: nothing of an earlier attempt is kept for it any more.
        const juce::ScopedLock sl (lateLock);
        if (held.request == ended)
            held = {};
    }
    release (ended);
}

void MidiProcessing::checkPorts()
{
    const auto now = nowMs();
    if (elapsedMs (lastPortCheck, now) <= portCheckIntervalMs)
        return;

    const bool inWasPresent = isInputPresent();
    const bool outWasPresent = isOutputPresent();
    const bool inListed = ports.isInputListed();
    setInputPresent (inListed);
    const bool outListed = ports.isOutputListed();
    setOutputPresent (outListed);
    if ((inWasPresent && ! inListed) || (outWasPresent && ! outListed))
    {
        ++portLosses;
        // The request in flight went to, or waits on, a device that has been away: what it
        // may still send of the answer once back has a hole where it was gone, and must not
        // join what came before. The request ends here, unanswered.
        if (currentRequest != nullptr && currentRequest != standIn.get())
        {
            currentRequest->setState (SysExRequestState::timedOut);
            release (std::exchange (currentRequest, nullptr));
        }
        if (waitingBehind != nullptr)
        {
            waitingBehind->setState (SysExRequestState::timedOut);
            release (std::exchange (waitingBehind, nullptr));
        }
        // Nor is anything it owed before it went still to come whole.
        owed.clear();
        forgetOwedResults();
    }

    // A port that has gone brings no more of an answer the program withdrew: nothing is
    // left to wait for, also once a port of that name is back.
    if (! inListed && standIn != nullptr && currentRequest == standIn.get())
        release (std::exchange (currentRequest, nullptr));

    juce::String inName, outName;
    {
        const juce::ScopedLock sl (namesLock);
        inName = inputName;
        outName = outputName;
    }

    if (inName.isNotEmpty() && ! inListed)
    {
        ports.closeInput();
        ports.openInputByName (inName);
    }
    // Reopening the serial port on the input side reopened it for the output too.
    if (outName.isNotEmpty() && ! outListed && ! ports.isOutputListed())
    {
        ports.closeOutput();
        ports.openOutputByName (outName);
    }

    lastPortCheck = now;
}

} // namespace dexlin
