#pragma once
// The paced sender: sends a whole .syx blob to the device one message per timer tick,
// each message as a request, the next one only after the previous one was answered
// (or, in no-reply mode, written). The first failure ends the transfer; there is no
// retry. The owner loads it, starts it and polls getState() and `progress`; the sender
// never notifies.
//
// Threads: every call and the timer run on the message thread; the requests are shared
// with the communication thread, which reaches them only through their own locks.
// Lock order: the current-request lock before the state lock, and both before the
// interval, sent-count and no-reply locks (leaf locks, held for one read or write).
#include <comm/runtime/RequestSink.h>
#include <comm/syx/SysExMessageList.h>
#include <comm/protocol/SysExParsers.h>
#include <comm/protocol/SysExRequest.h>

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace dexlin
{
enum class MultiMsgState : int
{
    idle = 0,         // constructed, or the owner acknowledged the end of a transfer
    running = 1,
    paused = 2,       // timer stopped; resuming continues with the next message
    cancelled = 3,
    finished = 4,     // every message was sent and answered
    deviceError = 5,  // a result message echoing the sent function carried a non-zero code
    outputLost = 6,   // the output port was absent when the next message was due, or a
                      // port was found gone while the current request waited, unanswered
    timedOut = 7,     // the current request timed out, or was dropped unsent
};

/** A reply time-out for one function id, as the device models' transmit plans give them. */
struct ReplyTimeout
{
    uint8_t functionId = 0;
    int timeoutMs = 0;
};

/** The selector that cuts a blob for sending: the model that answered the version query,
    or any of the maker's models (254) while no answer is known. */
inline uint8_t messageSelectorFor (bool versionKnown, const FirmwareVersionReply& reply) noexcept
{
    return versionKnown ? reply.modelId : (uint8_t) 254;
}

class SysExMultiMsgTimer : public juce::Timer
{
public:
    static constexpr int firstMessageTimeoutMs = 3000;
    static constexpr int maxIntervalMs = 1000;
    /** Progress reported once the whole blob went out (the owner shows it as almost full). */
    static constexpr double finishedProgress = 0.999;

    SysExMultiMsgTimer() = default;
    /** Cancels a running transfer and frees every request it still holds. The owner stops
        its communication thread first: requests left in its stopped queue are never
        touched again. */
    ~SysExMultiMsgTimer() override;

    SysExMultiMsgTimer (const SysExMultiMsgTimer&) = delete;
    SysExMultiMsgTimer& operator= (const SysExMultiMsgTimer&) = delete;

    /** Where requests are queued; without an owner the sender never sends. */
    void setOwner (RequestSink* newOwner) noexcept { owner = newOwner; }

    /** Copies the blob into the message list with the delimiter of `selector` (255 any
        SysEx, 254 the maker's messages of any model, else that model id). False for null
        data or while running or paused. */
    bool loadMessages (const void* data, size_t size, uint8_t selector);

    /** Replaces the message sent before the blob; null leaves none (the flags unchanged).
        The first message always gets a 3000 ms time-out and ignores the no-reply mode. */
    void setFirstMessage (const juce::MidiMessage* message, bool expectsReply, int delayMs);

    void clearTimeouts();
    /** Adds a time-out for a function id unless it already has one (the first one wins).
        A negative time-out counts as 0. */
    void addTimeout (uint8_t functionId, int timeoutMs);
    /** Index of the entry for that function id, -1 when none. */
    int findTimeout (uint8_t functionId) const;
    /** Time-out of list messages without an entry (3000 ms unless set; negative counts as 0). */
    void setDefaultTimeout (int timeoutMs);
    int getDefaultTimeout() const noexcept { return defaultTimeoutMs; }
    const std::vector<ReplyTimeout>& getTimeouts() const noexcept { return replyTimeouts; }

    /** List messages expect no reply: each completes once written. Ignored while running or paused. */
    void setNoReplyMode (bool noReply);
    bool getNoReplyMode() const;

    /** Starts a transfer of the loaded blob. The interval is taken when it lies in 0..1000,
        otherwise the stored one stays. False, doing nothing, while running or paused. */
    bool start (int intervalMs);
    /** Running or paused: stops and reads `cancelled`. The request in flight is not
        withdrawn; it ends in the communication queue while the sender still owns it. */
    bool cancel();
    /** After a cancel: the current request, when it has not been written yet (it waits in
        the queue behind other requests), is handed to `takeBack`, so that nothing more of
        the blob reaches the device. `takeBack` answers whether the request is out of the
        communication layer's hands. */
    void withdrawUnwritten (const std::function<bool (SysExRequest&)>& takeBack);
    /** Whether any message of the last transfer (its first message included) was written. */
    bool wasAnyWritten() const;
    /** Whether any message of the blob itself (not the first message) was written. */
    bool wasAnyOfListWritten() const;
    /** Whether the last message of the list has been written to the device: from then on the
        device holds the whole blob, while its answer to that message may still be awaited.
        False while it waits in the queue, and for a transfer that ended before it. */
    bool isLastMessageWritten() const;

    /** The message the sender queued last, as the device has it: the owner tells from it what
        the device is doing (taking the blob, or working on a message it was written and has
        not answered yet). Kept after the transfer has ended, until the next start. */
    struct CurrentMessage
    {
        bool queued = false;     // a request is current (one answered without fault is not)
        bool written = false;    // written to the device
        bool answered = false;   // its whole answer came
        bool ended = false;      // it no longer waits: answered, timed out, ended with a lost port, withdrawn
        bool lastOfList = false; // the list's last message
        uint8_t functionId = 0;
        uint32_t sentAt = 0;     // when it was written, on the clock of the request's line
        uint32_t timeoutMs = 0;  // how long the device may take to answer it, from then
        uint32_t resultCode = 0; // once answered: the non-zero result code the device gave, else 0
    };
    CurrentMessage getCurrentMessage() const;
    /** Where the sender stops by itself: once it has taken the loaded data up to one of these
        positions (bytes from its start, ascending) and the message that ends there has been
        answered, it reads `paused` before it takes the next one, and `setPaused (false)` goes
        on from there. Positions before the one the sender has reached are dropped; the end of
        the data ends the transfer as ever. Empty: it never stops by itself. */
    void setStopPoints (std::vector<size_t> positions);
    /** Stopped by itself at a stop point, and not gone on since: where it stands in the loaded
        data (bytes from its start); 0 otherwise. */
    size_t stoppedAtPoint() const;
    bool setPaused (bool pause);
    /** False when ms equals the stored interval or lies outside 0..1000; a running
        transfer continues at the new pace. */
    bool setInterval (int ms);
    int getInterval() const;

    MultiMsgState getState() const;
    void setState (MultiMsgState newState);
    /** Every state but `running` becomes `idle`: the owner has handled the end. */
    void clearEndState();
    void resetState() { clearEndState(); }

    /** The state lock, for an owner that tests the state and loads in one step. */
    const juce::CriticalSection& getStateLock() const noexcept { return stateLock; }

    int getSentCount() const;
    void resetSentCount();
    void incrementSentCount();

    /** Frees the current request once it no longer reads as pending; a pending one is
        retired and freed by a later tick. */
    void deleteCurrentRequest();

    /** The device's non-zero result code after `deviceError`, else 0. */
    uint32_t getErrorCode() const noexcept { return errorCode; }
    uint32_t getMessageCount() const noexcept { return messageCount; }
    uint32_t getStartTime() const noexcept { return startTime; }
    uint32_t getEndTime() const noexcept { return endTime; }
    /** Requests detached from earlier runs that the communication thread still holds. */
    size_t getRetiredCount() const;

    void timerCallback() override;

    /** Share of the blob's bytes already taken (0 to 1); message thread only. */
    double progress = 0.0;

private:
    /** Takes the request away from `currentRequest`: freed when it no longer reads as
        pending, otherwise kept until it does. Caller holds the current-request lock. */
    void retireCurrentRequest();
    /** Frees the retired requests that no longer read as pending. */
    void reclaimRetired();
    /** Makes the request current and queues it; caller holds the current-request lock. */
    void queueRequest (std::unique_ptr<SysExRequest> request);
    void endTransfer (MultiMsgState endState);
    bool isActive() const;

    RequestSink* owner = nullptr;
    SysExMessageList list;
    uint32_t messageCount = 0;

    mutable juce::CriticalSection stateLock;
    MultiMsgState state = MultiMsgState::idle;

    std::unique_ptr<juce::MidiMessage> firstMessage;
    bool firstMessageExpectsReply = true;
    int firstMessageDelayMs = 0;
    bool firstMessagePending = false;
    bool firstMessageWritten = false;  // and when, once its request has completed
    bool anyWritten = false;           // a request of this transfer that has ended was written
    bool anyOfListWritten = false;     // ... and one of them was a message of the blob
    uint32_t firstMessageSentAt = 0;
    // When the last message of the list that has ended was written: the next goes out no
    // sooner than one interval after it, however late that one was written.
    bool lastMessageWritten = false;
    uint32_t lastMessageSentAt = 0;
    bool restoreInterval = false;      // a shortened wait for that is running in place of the period
    // The list's last message is the current request (or was, until it was answered).
    bool lastOfListQueued = false;
    bool lastOfListAnswered = false;

    mutable juce::CriticalSection sentCountLock;
    int sentCount = 0;

    mutable juce::CriticalSection intervalLock;
    int intervalMs = 0;

    uint32_t errorCode = 0;

    mutable juce::CriticalSection currentRequestLock;
    std::unique_ptr<SysExRequest> currentRequest;
    std::vector<std::unique_ptr<SysExRequest>> retired;
    juce::uint32 portLossesAtRequest = 0; // the owner's count when the current request was queued
    // Under the current-request lock.
    std::vector<size_t> stopPoints;
    size_t stoppedAt = 0;

    mutable juce::CriticalSection noReplyLock;
    bool noReplyMode = false;

    std::vector<ReplyTimeout> replyTimeouts;
    int defaultTimeoutMs = 3000;

    uint32_t startTime = 0;
    uint32_t endTime = 0;
};
} // namespace dexlin
