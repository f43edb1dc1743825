#include <comm/protocol/SysExRequest.h>

#include <comm/protocol/AnswerNaming.h>

#include <cstring>

namespace dexlin
{
namespace
{
    const uint8_t emptySysEx[] = { 0xF0, 0xF7 };
}

uint32_t SysExRequest::systemClock() noexcept
{
    return juce::Time::getMillisecondCounter();
}

SysExRequest::SysExRequest (uint32_t timeout)
    : message (emptySysEx, (int) sizeof (emptySysEx), 0.0), timeoutMs (timeout)
{
}

SysExRequest::SysExRequest (const juce::MidiMessage& m) : message (m)
{
}

SysExRequestState SysExRequest::getState() const
{
    if (isInFlight())
        return SysExRequestState::pending;
    return getStoredState();
}

SysExRequestState SysExRequest::getStoredState() const
{
    return state.get();
}

void SysExRequest::setState (SysExRequestState newState)
{
    state.set (newState);
}

bool SysExRequest::isInFlight() const
{
    return inFlight.get();
}

void SysExRequest::setInFlight (bool f)
{
    inFlight.set (f);
}

int32_t SysExRequest::getExpectedReplies() const
{
    return expectedReplies.get();
}

void SysExRequest::setExpectedReplies (int32_t count)
{
    expectedReplies.set (count);
}

size_t SysExRequest::getReplyCount() const
{
    const juce::ScopedLock sl (replyLock);
    return replies.size();
}

bool SysExRequest::getReply (juce::MidiMessage& out, size_t index) const
{
    const juce::ScopedLock sl (replyLock);
    if (index >= replies.size())
        return false;
    out = replies[index];
    return true;
}

void SysExRequest::appendRepliesTo (juce::MemoryBlock& block) const
{
    // One read of the list under its lock, and the block grown once: grown reply by reply,
    // an answer of thousands of messages is copied over and over wherever the allocator
    // cannot grow a block in place.
    const juce::ScopedLock sl (replyLock);
    size_t total = 0;
    for (const auto& reply : replies)
        total += (size_t) reply.getRawDataSize();
    if (total == 0)
        return;
    const auto start = block.getSize();
    block.setSize (start + total);
    auto* out = static_cast<char*> (block.getData()) + start;
    for (const auto& reply : replies)
    {
        const auto size = (size_t) reply.getRawDataSize();
        std::memcpy (out, reply.getRawData(), size);
        out += size;
    }
}

void SysExRequest::clearReplies()
{
    const juce::ScopedLock sl (replyLock);
    replies.clear();
    answer = AnswerStructure();
    // Copied, not moved: the framework's move assignment drops the block a held message
    // owns without freeing it.
    static const juce::MidiMessage none;
    refusedHeader = none;
}

bool SysExRequest::fitsAnswer (const juce::MidiMessage& reply)
{
    const juce::ScopedLock sl (replyLock);
    const auto fit = answer.check (reply);
    if (fit == AnswerStructure::Fit::breaks)
        answer.markBroken();
    if (fit != AnswerStructure::Fit::fits)
        return false;
    // A well-built item is still not this request's answer when its header names another
    // place than the one asked for at this point (the late answer to an earlier request):
    // it is not taken, so its data and closing messages find no item open and are strays.
    if (itemRoleOf (reply).part != ItemPart::header
        || judgeItemNaming (message, answer.getClosedItems(), reply) != ItemNaming::another)
        return true;
    if (refusedHeader.getRawDataSize() <= 2) // none yet: the empty F0 F7
        refusedHeader = reply;
    return false;
}

juce::MidiMessage SysExRequest::getRefusedHeader() const
{
    const juce::ScopedLock sl (replyLock);
    return refusedHeader;
}

AnswerStructure SysExRequest::getAnswerStructure() const
{
    const juce::ScopedLock sl (replyLock);
    return answer;
}

void SysExRequest::continueAnswer (const AnswerStructure& sofar)
{
    const juce::ScopedLock sl (replyLock);
    answer = sofar;
}

bool SysExRequest::addReply (const juce::MidiMessage& reply)
{
    if (getStoredState() == SysExRequestState::complete)
        return false;

    const juce::ScopedLock sl (replyLock);
    replies.push_back (reply);
    answer.take (reply);
    const auto count = (int64_t) replies.size();

    // Completion needs equality: a count already past the expectation never completes. The
    // count alone is not enough: a late message of an earlier answer, or a header whose
    // data never came, can make it up; the answer must also be whole by its build.
    if (count == getExpectedReplies() && answer.isWhole())
    {
        setState (SysExRequestState::complete);
        markCompleted();
        return true;
    }
    markActivity();
    return false;
}

bool SysExRequest::hasTimedOut()
{
    const uint32_t now = nowMs();
    if (getStoredState() == SysExRequestState::complete)
        return false;

    const juce::ScopedLock tl (timeLock);
    if ((! written && ! listening) || elapsedMs (lastActivity, now) <= timeoutMs)
        return false;

    return state.update ([] (SysExRequestState& s)
    {
        if (s == SysExRequestState::complete) // a reply completed it meanwhile
            return false;
        s = SysExRequestState::timedOut;
        return true;
    });
}

void SysExRequest::setUserFlags (bool flag)
{
    userFlag.set (flag);
}

bool SysExRequest::getUserFlag() const
{
    return userFlag.get();
}

void SysExRequest::setTimeout (uint32_t ms)
{
    const juce::ScopedLock tl (timeLock);
    timeoutMs = ms;
}

uint32_t SysExRequest::getTimeout() const
{
    const juce::ScopedLock tl (timeLock);
    return timeoutMs;
}

void SysExRequest::setMessage (const juce::MidiMessage& newMessage)
{
    message = newMessage;
}

void SysExRequest::markSent()
{
    const uint32_t now = nowMs();
    const juce::ScopedLock tl (timeLock);
    sentAt = lastActivity = now;
    written = true;
}

void SysExRequest::setListenOnly (bool only)
{
    const juce::ScopedLock tl (timeLock);
    listenOnly = only;
}

bool SysExRequest::isListenOnly() const
{
    const juce::ScopedLock tl (timeLock);
    return listenOnly;
}

void SysExRequest::setOnlyIfUnanswered (bool only)
{
    const juce::ScopedLock tl (timeLock);
    onlyIfUnanswered = only;
}

bool SysExRequest::isOnlyIfUnanswered() const
{
    const juce::ScopedLock tl (timeLock);
    return onlyIfUnanswered;
}

void SysExRequest::markListening()
{
    const uint32_t now = nowMs();
    const juce::ScopedLock tl (timeLock);
    sentAt = lastActivity = now;
    listening = true;
}

void SysExRequest::markActivity()
{
    const uint32_t now = nowMs();
    const juce::ScopedLock tl (timeLock);
    lastActivity = now;
}

void SysExRequest::markCompleted()
{
    const uint32_t now = nowMs();
    const juce::ScopedLock tl (timeLock);
    completedAt = now;
}

uint32_t SysExRequest::getSentAt() const
{
    const juce::ScopedLock tl (timeLock);
    return sentAt;
}

uint32_t SysExRequest::getCompletedAt() const
{
    const juce::ScopedLock tl (timeLock);
    return completedAt;
}

uint32_t SysExRequest::getLastActivity() const
{
    const juce::ScopedLock tl (timeLock);
    return lastActivity;
}

bool SysExRequest::wasWritten() const
{
    const juce::ScopedLock tl (timeLock);
    return written;
}

void SysExRequest::reset (uint32_t timeout)
{
    setExpectedReplies (1);
    {
        const juce::ScopedLock tl (timeLock);
        sentAt = completedAt = lastActivity = 0;
        written = listening = false;
        timeoutMs = timeout;
    }
    setUserFlags (false);
    setState (SysExRequestState::pending);
    setInFlight (false);
    handlingFlags = 0;
}

void SysExRequest::rearm (int32_t expected)
{
    clearReplies();
    setExpectedReplies (expected);
    {
        const juce::ScopedLock tl (timeLock);
        sentAt = completedAt = lastActivity = 0;
        written = listening = false;
    }
    setState (SysExRequestState::pending);
    setInFlight (false);
}

void SysExRequest::setClock (Clock c)
{
    clock = std::move (c);
}

uint32_t SysExRequest::nowMs() const
{
    return clock ? clock() : systemClock();
}
} // namespace dexlin
