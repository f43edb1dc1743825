#pragma once
// One exchange with a device: the message to send, the replies matched to it,
// how many replies complete it, how long it may stay quiet, and its outcome.
//
// The owner (message thread) and the communication thread use a request at the
// same time, so every field both sides touch has its own lock, as a rule held for
// one read or write. Lock order: reply lock before the expected-count, state and
// time locks; time lock before the state lock; a queue lock before the in-flight
// and state locks.
//
// Ownership: the creator owns and deletes the request, but only once getState()
// no longer reads `pending` (queued or in flight always reads `pending`).
#include <comm/protocol/AnswerStructure.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace dexlin
{
enum class SysExRequestState : int32_t
{
    pending = 0,   // created, queued or in flight
    complete = 1,  // the expected replies arrived, or none was expected and the message was written
    timedOut = 2,  // quiet for longer than the time-out, or dropped unsent (output port absent)
    cancelled = 3, // withdrawn by its owner; the communication layer never sets it
};

/** Milliseconds between two readings of a wrapping 32-bit millisecond counter, whichever
    was taken first: the size of their difference read as a signed 32-bit number. */
inline uint32_t elapsedMs (uint32_t from, uint32_t to) noexcept
{
    const uint32_t forward = to - from;
    return forward <= 0x80000000u ? forward : from - to;
}

/** A value with its own lock, held for one read or write (or one `update`). */
template <typename T>
class LockedValue
{
public:
    explicit LockedValue (T initial) : value (initial) {}

    T get() const
    {
        const juce::ScopedLock sl (lock);
        return value;
    }

    void set (T newValue)
    {
        const juce::ScopedLock sl (lock);
        value = newValue;
    }

    /** Calls `f (value&)` under the lock, for a read-and-write that must not be split. */
    template <typename F>
    auto update (F&& f)
    {
        const juce::ScopedLock sl (lock);
        return f (value);
    }

private:
    juce::CriticalSection lock;
    T value;
};

class SysExRequest
{
public:
    /** A wrapping 32-bit millisecond counter. */
    using Clock = std::function<uint32_t()>;
    /** The framework's millisecond counter, which every request uses unless given another. */
    static uint32_t systemClock() noexcept;

    static constexpr uint32_t defaultTimeoutMs = 3000;

    /** An empty request (message F0 F7) with the given time-out. */
    explicit SysExRequest (uint32_t timeoutMs);
    /** A request for a copy of `message`, time-out 3000 ms. */
    explicit SysExRequest (const juce::MidiMessage& message);

    SysExRequest (const SysExRequest&) = delete;
    SysExRequest& operator= (const SysExRequest&) = delete;

    /** `pending` while queued or in flight, else the stored outcome. */
    SysExRequestState getState() const;
    SysExRequestState getStoredState() const;
    void setState (SysExRequestState newState);

    bool isInFlight() const;
    void setInFlight (bool inFlight);

    /** Replies that complete the request (0: none expected, complete once written). */
    int32_t getExpectedReplies() const;
    void setExpectedReplies (int32_t count);

    size_t getReplyCount() const;
    /** Copies reply `index` into `out`; false (out untouched) when there is no such reply. */
    bool getReply (juce::MidiMessage& out, size_t index) const;
    bool getReply (size_t index, juce::MidiMessage& out) const { return getReply (out, index); }
    /** Appends the raw bytes of every reply, in arrival order; the block is not cleared first. */
    void appendRepliesTo (juce::MemoryBlock& block) const;
    void clearReplies();

    /** Stores a matched reply. True when it completed the request: the count reached the
        expected count exactly and the answer is whole by its build (no item left open,
        nothing out of order). A request already complete refuses the reply. */
    bool addReply (const juce::MidiMessage& reply);

    /** Whether `reply` continues this request's answer as the answer's build says (for the
        reply matchers). A message out of order inside an item breaks the answer: from then
        on no item message fits, and the request can only end by its time-out. An item
        whose header names another place than the request asked for there (see
        AnswerNaming.h) does not fit, nor do its data and closing messages. */
    bool fitsAnswer (const juce::MidiMessage& reply);
    /** The first item header of this attempt that fitsAnswer refused for naming another
        place than the one asked for; the empty message F0 F7 when none was. Cleared with
        the replies. */
    juce::MidiMessage getRefusedHeader() const;
    /** The build of the answer taken so far. */
    AnswerStructure getAnswerStructure() const;
    /** Goes on from another request's answer (a stand-in that takes the rest of it);
        before the request is queued, with no replies of its own. */
    void continueAnswer (const AnswerStructure& sofar);

    /** The time-out rule: once written and not complete, more than `timeoutMs` of quiet since
        the sending or the latest reply sets `timedOut` and answers true. */
    bool hasTimedOut();

    void setUserFlags (bool flag);
    bool getUserFlag() const;

    /** Owner only, while the request is neither queued nor in flight. */
    void setTimeout (uint32_t ms);
    uint32_t getTimeout() const;
    void setMessage (const juce::MidiMessage& newMessage);
    const juce::MidiMessage& getMessage() const noexcept { return message; }

    /** Written now: the time-out counts from here. */
    void markSent();
    /** A request that is never written: it only waits for an answer the device still owes to
        a message written earlier (by another request, now ended). While it is current, nothing
        else is written to the device. Owner only, before it is queued. */
    void setListenOnly (bool listenOnly);
    bool isListenOnly() const;
    /** A listen-only request queued right behind the message whose answer it may have to
        take: at its turn it ends, unanswered and never current, when the last request of its
        function to end before it was answered; otherwise it listens. So it can be in place
        from the moment that message is written, and takes its answer the moment the request
        that wrote it stops waiting, leaving nothing to an answer in time. Owner only, before
        it is queued. */
    void setOnlyIfUnanswered (bool onlyIfUnanswered);
    bool isOnlyIfUnanswered() const;
    /** Listening from now on, never written: the time-out counts from here. */
    void markListening();
    /** Reply activity now: the time-out counts from here. */
    void markActivity();
    void markCompleted();

    uint32_t getSentAt() const;
    uint32_t getCompletedAt() const;
    uint32_t getLastActivity() const;
    /** True once the message was written (markSent), whatever the counter read then. */
    bool wasWritten() const;

    /** Back to a fresh request with `timeoutMs`; keeps the message and the replies. */
    void reset (uint32_t timeoutMs);
    /** Owner only, once the request has ended: ready to be queued again for another attempt
        at the same exchange. The last attempt's replies, time stamps and outcome go; the
        message, the time-out and the flags stay as they were set, and the expected count
        becomes `expected`, the count the request was built with (the matching may have
        changed it from what the last attempt brought). The answer's build starts afresh too,
        so the built count alone never completes the new attempt: the matching raises it
        again from the header, and completion waits for the answer to be whole. */
    void rearm (int32_t expected);

    /** Replaces the millisecond clock (tests); set it before the request is queued. */
    void setClock (Clock clock);
    bool hasClock() const noexcept { return static_cast<bool> (clock); }
    /** The request's clock now. */
    uint32_t nowMs() const;

    /** The message to send; owner writes it only while the request is not queued. */
    juce::MidiMessage message;
    /** Handling flags; cleared by the request queue when it sends the request. */
    uint32_t handlingFlags = 0;

private:
    std::vector<juce::MidiMessage> replies;
    AnswerStructure answer; // under the reply lock, as the replies
    juce::MidiMessage refusedHeader; // under the reply lock
    juce::CriticalSection replyLock;

    juce::CriticalSection timeLock;
    uint32_t sentAt = 0;
    uint32_t completedAt = 0;
    uint32_t lastActivity = 0;
    bool written = false; // its own flag: a write when the counter reads 0 still counts
    bool listening = false; // a listen-only request that has become current
    bool listenOnly = false;
    bool onlyIfUnanswered = false;
    uint32_t timeoutMs = defaultTimeoutMs;

    LockedValue<bool> userFlag { false };
    LockedValue<SysExRequestState> state { SysExRequestState::pending };
    LockedValue<bool> inFlight { false };
    LockedValue<int32_t> expectedReplies { 1 };

    Clock clock;
};
} // namespace dexlin
