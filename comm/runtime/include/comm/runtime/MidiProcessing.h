#pragma once
// The process-wide communication object: the port layer, the queue of requests, the one
// request in flight, and the capture of incoming messages. It is at once
//   - the communication thread "MidiProcessing", running while ports are open: it takes
//     the incoming messages, matches them to the request in flight, ends that request
//     complete or timed out, writes the next queued one while the output is present (and
//     otherwise ends it unwritten), and once a second checks that the open ports are
//     still listed, reopening by name one that is not; and
//   - a timer on the message thread that rebuilds the port lists every 2 s, and within
//     100 ms of a change to whether serial ports are listed; in between it does not wake.
//
// The thread sleeps on its own wake-up event, signalled when a request is queued, when a
// message arrives (MIDI input or serial-port thread), when a port is opened or closed and
// when it is asked to stop. While a request is queued or in flight, or messages moved in
// the last few tens of ms, a pass runs at least every millisecond, so time-outs keep their
// resolution; when idle it sleeps until the next port check, once a second.
//
// Locks (each held for a single read or write unless said otherwise), in the only
// orders they nest:
//   queue lock -> a request's own locks
//   serial-listing lock (held through a list refresh) -> the port layer's list locks
//   the port layer's own order (list lock -> port lock), see MidiPortManager.h
//   present lock, names lock, capture lock: leaves
//   the thread's wake-up event: a leaf, signalled only with none of the locks above held
#include <comm/runtime/MidiBackend.h>
#include <comm/runtime/MidiPortManager.h>
#include <comm/runtime/RequestSink.h>
#include <comm/runtime/SysExMultiMsgTimer.h>
#include <comm/protocol/SysExRequest.h>
#include <comm/runtime/TVXAudioDeviceManager.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace dexlin
{

// What the communication object talks to. The program uses the defaults; tests put
// virtual MIDI ports, listed pseudo-terminals or a clock near its 32-bit wrap in place.
struct CommEnvironment
{
    std::shared_ptr<MidiBackend> midi;                                     // default: the framework's devices
    std::function<std::vector<serial::SerialPortEntry>()> listSerialPorts; // default: the machine's serial ports
    SysExRequest::Clock clock;                                             // times the queued requests; default: the framework's ms counter
};

class MidiProcessing : public RequestSink, private juce::Thread, private juce::Timer
{
public:
    // The process-wide object, created on first use; after deleteInstance() it is never
    // created again and this answers null, as it does from within its own construction.
    static MidiProcessing* getInstance();
    static void deleteInstance();

    explicit MidiProcessing (CommEnvironment environment = {});
    ~MidiProcessing() override;

    // Communication control (message thread).
    bool startCommunication (bool useInput, bool useOutput);
    void stopProcessingThread();
    bool stopCommunication();
    bool openPortsByName (const juce::String& inputText, const juce::String& outputText);
    bool isRunning() const { return isThreadRunning(); }
    void setIncludeSerialPorts (bool include);

    // Port operations, forwarded to the port layer.
    bool openExactPort (bool inputSide, const juce::String& name) { return wakeAfter (ports.openExactPort (inputSide, name)); }
    bool openInputByName (const juce::String& text) { return wakeAfter (ports.openInputByName (text)); }
    bool openOutputByName (const juce::String& text) { return wakeAfter (ports.openOutputByName (text)); }
    bool closeInput() { return wakeAfter (ports.closeInput()); }
    bool closeOutput() { return wakeAfter (ports.closeOutput()); }
    bool getInputName (bool nameWanted, juce::String& out) const { return ports.getInputName (nameWanted, out); }
    bool getOutputName (bool nameWanted, juce::String& out) const { return ports.getOutputName (nameWanted, out); }
    void getInputList (PortList& out) const { ports.getInputList (out); }
    void getOutputList (PortList& out) const { ports.getOutputList (out); }

    // Requests and flags. The queue never owns a request; its owner deletes it only once
    // getState() no longer reads pending. A listen-only request (SysExRequest::setListenOnly)
    // takes its turn as any other but is never written: while it is current it takes the
    // answer its message's function would have, and nothing else is written.
    bool enqueueRequest (SysExRequest* request) override;
    /** Takes a request back (message thread). A queued one leaves the queue at once. The one
        in flight is handed to the thread, which lets a stand-in take the rest of its replies
        until they are all in or the line has been quiet for its time-out, and writes nothing
        else meanwhile: replies the device still sends for it are never counted toward a later
        request. True once the request reads `cancelled`, or has already ended (it then keeps
        its state): its owner may delete it. False only when the thread did not take it over
        within `waitMs`; it then still reads `pending`. */
    bool withdrawRequest (SysExRequest* request, int waitMs = 1000);
    /** True while the rest of a withdrawn request's answer is still taken in (any thread):
        nothing queued is written until it is all in, the line has gone quiet or the wait has
        run past its bound. The same holds after a request answered in items (a preset, a bank,
        a cab, a system dump) timed out: its answer may still come, late or after a pause, and
        goes nowhere else. Only the maker's SysEx keeps the line from counting as quiet: realtime
        bytes, channel messages and other makers' SysEx say nothing of the answer. The wait is
        bounded by the time-out plus the answer's expected length at twice the pace the line has
        shown (one message per 20 ms at the least), plus the time the line needs at its rate
        (960 bytes a second for the serial line, 3125 over MIDI) for the bytes that came and
        those the open item's header still announces, so a device that never stops sending
        cannot hold the queue for ever, and one whose every message takes seconds on the line
        is not cut off inside its answer. A header's count is allowed for only as far as an
        item of its kind holds on its model (a header announcing more is taken by no answer),
        or, for a kind of no known size, the largest item of its model.
        The same holds for an answer the device still owed when the line stopped waiting for
        it (an attempt answered in items whose answer had not begun by then, the line having
        gone quiet, or that was withdrawn before it began): when it begins after all, with no
        request in flight, or with a request in flight that has taken nothing and does not take
        it, it is taken in as a withdrawn answer is. A request in flight then waits behind it, its time-out held,
        since the device answers it only afterwards; any message it takes is its own answer
        beginning, and ends that wait at once. */
    bool isFinishingWithdrawnAnswer() const noexcept { return finishingWithdrawn.load(); }

    /** How far the answer of `request` has come since the request timed out, while the line is
        still taken in for it (message thread; `request` is the owner's, only compared). */
    struct LateAnswerProgress
    {
        bool waiting = false; // the line is waiting for the rest of that answer
        int replies = 0;      // messages of the answer so far, those the request had included
        int expected = 0;     // messages the whole answer has, as far as is known yet
    };
    LateAnswerProgress getLateAnswerProgress (const SysExRequest* request) const;

    /** The answer of a request answered in items that timed out, as far as it came: what the
        request had when it timed out and what arrived for it afterwards, in order. Of its
        attempts, the one with the most whole items. Empty when nothing is held for it. The
        owner takes it when it gives the request up (the answer is then no longer its own and
        the line goes on being taken in without it), and must take it, or withdraw the
        request, before it deletes it. When the late answer comes whole while the request is
        queued again for a retry, the retry is not written: it completes with that answer. */
    std::vector<juce::MidiMessage> takeLateAnswer (const SysExRequest* request);

    /** The messages of an answer up to the end of its last whole item (header, data, closing
        message): never an item without its end. A message that is no part of an item counts as
        whole by itself. */
    static std::vector<juce::MidiMessage> wholeItemsOf (const std::vector<juce::MidiMessage>& answer);
    /** The SysEx messages that have come in since the last withdrawal of a request in flight
        while the rest of its answer was taken in (any thread). */
    int getWithdrawnAnswerMessageCount() const noexcept { return withdrawnAnswerMessages.load(); }
    /** The device owes the answer to a message of `function` (0 to 127) that nothing waits
        for any more: the one that closed an image, whose answer it sends only once it has
        programmed that image, however long that takes. The first result for that function to
        come is that answer: it goes to no request (not even one written later for the same
        function, which the device answers only afterwards) and is kept for takeOwedResult.
        The device answers in order: once it has answered a message written after this call,
        it owes nothing written before (a unit rebooted while its ports stayed listed), and
        the debt ends unanswered. A port that goes, or forgetOwedResults, ends what is owed.
        Answers the ticket that names this debt. Message thread. */
    juce::uint64 oweResultOf (juce::uint8 function);
    /** How a debt of oweResultOf ended: answered, with the device's result code (0:
        success), or given up because the device answered something written after it. */
    struct OwedResult
    {
        juce::uint64 ticket = 0;
        juce::uint8 function = 0;
        bool answered = false;
        juce::uint32 resultCode = 0;
    };
    /** The next debt that has ended since the last call; false when none has. Message thread. */
    bool takeOwedResult (OwedResult& result);
    /** Whether an answer is still owed for `function`. */
    bool isResultOwed (juce::uint8 function) const;
    /** Nothing is owed any more: another device, or another port, is talked to. */
    void forgetOwedResults();

    /** Called on the message thread soon after a request in flight ended (complete, timed out
        or dropped unsent), so that its owner need not poll for it. Message thread only. */
    std::function<void()> onRequestEnded;
    bool isInputPresent() const;
    bool isOutputPresent() const override;
    juce::uint32 getPortLossCount() const override { return portLosses.load(); }
    void setInputPresent (bool present);
    void setOutputPresent (bool present);
    bool takeSentFlag() { return ports.takeSentFlag(); }
    bool takeArrivalFlag() { return ports.takeArrivalFlag(); }

    // Capture of every incoming message.
    void setSniffing (bool on);
    int getSniffByteCount() const;
    bool takeSniffBuffer (juce::MidiBuffer& out);

    // Rebuilds both port lists now (the timer does this every 2 s).
    void refreshPortLists (bool includeSerialPorts);

    MidiPortManager& getPortManager() noexcept { return ports; }
    juce::uint32 nowMs() const { return environment.clock ? environment.clock() : SysExRequest::systemClock(); }

    // The paced sender of whole .syx blobs, queueing through this object. Declared first so
    // that it goes last, after the thread has stopped: it frees the requests it still holds.
    SysExMultiMsgTimer sender;

private:
    void run() override;
    void timerCallback() override;
    // One pass over the incoming messages and the queue; true while a request is in flight
    // or still queued.
    bool processIncoming();
    void checkPorts();
    // How long the thread may wait for its wake-up before the next pass.
    int nextWaitMs (bool busy) const;
    bool wakeAfter (bool result) const { notify(); return result; }
    // Communication thread: a withdrawn request in flight gives its place to a stand-in.
    void takeWithdrawal();
    // Communication thread: a stand-in becomes current in place of `leaving`, which has
    // left (withdrawn, or timed out with its answer perhaps still to come). For one that timed
    // out (`ownersAnswer`), what arrives is kept for it; under the queue lock.
    void putStandInFor (const SysExRequest& leaving, bool ownersAnswer);
    // Communication thread: `next` becomes the stand-in and current. `owner`: the request
    // what it takes is kept for (null: for no one), `sofar` what that request already had;
    // `begun`: some of the answer had come before.
    void becomeStandIn (std::unique_ptr<SysExRequest> next, const SysExRequest* owner,
                        std::vector<juce::MidiMessage> sofar, bool begun);
    // Communication thread: one incoming message, offered to the request in flight, to the
    // request waiting behind a stand-in, and as the beginning of an answer still owed.
    void takeIncoming (const juce::MidiMessage& m);
    // Communication thread: when `m` begins an answer the device still owes, a stand-in takes
    // it (with `m` as its first message) and the request in flight, if any, waits behind it.
    bool takeOwedAnswer (const juce::MidiMessage& m);
    // Communication thread: `m` is the answer owed to a message nothing waits for any more
    // (oweResultOf): it is kept for the owner, and offered to no request.
    bool takeOwedResultMessage (const juce::MidiMessage& m);
    // Communication thread: the device has answered the message written `write`th: what it
    // owed to messages written before that is given up.
    void answeredWrite (juce::uint64 write);
    // Communication thread: the request of that function to end last was answered or not; a
    // listener that only listens when it was not ends at its turn when it was.
    void noteEnded (const SysExRequest& request, bool answered);
    // Communication thread: the request in flight has ended (complete, timed out or overdue).
    void endCurrentRequest (bool complete);
    // Communication thread: an attempt answered in items was written and its answer has not
    // begun: the device may still send it.
    void oweAnswerTo (const juce::MidiMessage& message, juce::uint32 timeoutMs, int expected);
    // Communication thread: the stand-in has ended (complete, quiet, past its bound, or its
    // port gone). Keeps what it took for the request it stood in for, and completes that
    // request with it when it is queued again and the answer is whole.
    void endStandIn();
    // Communication thread: `request` takes a whole answer that came without being asked again.
    static void completeWith (SysExRequest& request, const std::vector<juce::MidiMessage>& answer);
    // Communication thread: whether the stand-in has waited past its bound.
    bool standInOverdue (juce::uint32 now) const;
    // Communication thread: a request it held has ended; answers a withdrawal waiting for it
    // and tells the owner.
    void release (SysExRequest* request);

    // Hands the end of a request over to the message thread.
    struct EndRelay : public juce::AsyncUpdater
    {
        explicit EndRelay (MidiProcessing& o) : owner (o) {}
        void handleAsyncUpdate() override
        {
            if (owner.onRequestEnded)
                owner.onRequestEnded();
        }
        MidiProcessing& owner;
    };

    CommEnvironment environment;

    SysExRequest* currentRequest = nullptr; // communication thread only
    MidiPortManager ports;
    TVXAudioDeviceManager audioDeviceManager;

    juce::CriticalSection queueLock;
    std::deque<SysExRequest*> queue;
    SysExRequest* withdrawal = nullptr; // under queueLock: the request in flight to take back
    juce::WaitableEvent withdrawn;
    std::unique_ptr<SysExRequest> standIn; // communication thread only
    std::atomic<bool> finishingWithdrawn { false }; // a stand-in exists
    std::atomic<int> withdrawnAnswerMessages { 0 }; // SysEx taken in while a stand-in exists
    juce::uint32 standInStart = 0; // communication thread only
    juce::uint64 standInBytes = 0; // communication thread only: bytes of the messages the stand-in took
    bool standInBegun = false;     // communication thread only: some of its answer came before the stand-in
    // Communication thread only: a request written whose answer the device sends only after
    // the earlier answer the stand-in takes; it is current again once the stand-in ends.
    SysExRequest* waitingBehind = nullptr;

    // Communication thread only: attempts answered in items whose answers had not begun when
    // the line stopped waiting for them, oldest first. The device may send each yet, as a
    // whole answer: its beginning is known by its first item, and it goes to no one. Few are
    // kept; a port that goes takes them all.
    struct OwedAnswer
    {
        juce::MemoryBlock message; // what was asked (a framework message leaks when moved over)
        juce::uint32 timeoutMs = 0;
        int expected = 1;
    };
    std::deque<OwedAnswer> owed;
    // Communication thread only: per function, whether the request of it that ended last
    // was answered.
    std::array<bool, 128> lastOfFunctionAnswered {};
    // The results the device still owes (oweResultOf), each with the count of messages
    // written when it began to be owed, and the debts that have ended since the owner looked.
    struct OwedResultEntry
    {
        juce::uint64 ticket = 0;
        juce::uint8 function = 0;
        juce::uint64 writtenBefore = 0;
    };
    mutable juce::CriticalSection owedResultsLock;
    std::vector<OwedResultEntry> owedResults;
    std::deque<OwedResult> arrivedResults;
    juce::uint64 lastOwedTicket = 0;
    // How many messages have been written to the device (written by the communication thread).
    std::atomic<juce::uint64> writeCount { 0 };
    static constexpr size_t mostOwed = 8;

    // What has come of the answer of a request that timed out. Guards `standIn` being there
    // for the message thread (the communication thread sets and clears it under this lock),
    // and the fields below. Taken after the queue lock, before a request's locks.
    juce::CriticalSection lateLock;
    const SysExRequest* standInFor = nullptr;   // the request the stand-in takes the answer for; only compared
    std::vector<juce::MidiMessage> carried;     // the replies that request had when it timed out
    struct HeldAnswer
    {
        const SysExRequest* request = nullptr;  // only compared
        // What that request asked, as bytes: the framework's message leaks the data it holds
        // when another is moved over it, as this record's resets do.
        juce::MemoryBlock message;
        std::vector<juce::MidiMessage> replies;
        bool whole = false;                     // the whole answer: it completes the request
    } held;

    // The pace of the answer in flight: first and last arrival and the messages taken.
    juce::uint32 answerFirstAt = 0, answerLastAt = 0; // communication thread only
    int answerMessages = 0;                           // communication thread only
    EndRelay endRelay { *this };

    juce::CriticalSection presentLock;
    bool inputPresent = false, outputPresent = false;
    std::atomic<juce::uint32> portLosses { 0 }; // written by the port check

    juce::CriticalSection namesLock;
    juce::String inputName, outputName;

    juce::uint32 lastPortCheck = 0; // communication thread only
    juce::uint32 lastTraffic = 0;   // communication thread only: a message taken or written
    bool trafficSeen = false;       // communication thread only
    juce::uint32 lastLineActivity = 0; // communication thread only: the serial line's count last seen

    juce::CriticalSection captureLock;
    bool sniffing = false;
    juce::MidiBuffer sniffBuffer;
    int sniffByteCount = 0;

    juce::CriticalSection serialListingLock;
    bool includeSerialPorts = false;
    bool refreshDue = true;
    juce::uint32 lastRefresh = 0;

    std::vector<juce::MidiMessage> batch; // communication thread only

    JUCE_DECLARE_NON_COPYABLE (MidiProcessing)
};

} // namespace dexlin
