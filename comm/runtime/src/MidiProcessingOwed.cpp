// What the device still owes: answers to messages that nothing waits for any more. A device
// answers in order, so what it answered last tells what it can still owe.
#include <comm/runtime/MidiProcessing.h>

#include <comm/protocol/AnswerStructure.h>
#include <comm/protocol/ReplyMatching.h>
#include <comm/protocol/SysExParsers.h>

#include <algorithm>

namespace dexlin
{
void MidiProcessing::oweAnswerTo (const juce::MidiMessage& message, juce::uint32 timeoutMs, int expected)
{
    OwedAnswer o;
    o.message = juce::MemoryBlock (message.getRawData(), (size_t) message.getRawDataSize());
    o.timeoutMs = timeoutMs;
    o.expected = juce::jmax (1, expected);
    owed.push_back (std::move (o));
    while (owed.size() > mostOwed)
        owed.pop_front();
}

bool MidiProcessing::takeOwedAnswer (const juce::MidiMessage& m)
{
    // An answer begins with its first item's header. Only a free line, or a request in flight
    // that has taken nothing of its own answer, can have such an answer come before its own:
    // one whose answer has begun has the device answering it.
    if (owed.empty() || itemRoleOf (m).part != ItemPart::header)
        return false;
    if (currentRequest != nullptr && (currentRequest == standIn.get() || currentRequest->getReplyCount() > 0))
        return false;

    for (auto o = owed.begin(); o != owed.end(); ++o)
    {
        // The same matching that the attempt itself would have made of its answer's first item:
        // its kind, and the place it names.
        auto next = std::make_unique<SysExRequest> (juce::MidiMessage (o->message.getData(), (int) o->message.getSize()));
        next->setClock (environment.clock);
        next->setTimeout (o->timeoutMs);
        next->setExpectedReplies (o->expected);
        if (! matchIncomingReply (next.get(), m))
            continue;
        owed.erase (o);
        if (currentRequest != nullptr)
        {
            // Written before this answer began: the device answers it afterwards. It waits,
            // and what it refused of this answer was no answer of its own.
            waitingBehind = std::exchange (currentRequest, nullptr);
            waitingBehind->clearReplies();
        }
        answerMessages = 0;
        becomeStandIn (std::move (next), nullptr, {}, false);
        return true;
    }
    return false;
}

juce::uint64 MidiProcessing::oweResultOf (juce::uint8 function)
{
    const juce::ScopedLock sl (owedResultsLock);
    OwedResultEntry entry;
    entry.ticket = ++lastOwedTicket;
    entry.function = function;
    // Every message written from now on comes after the one whose answer is owed.
    entry.writtenBefore = writeCount.load();
    owedResults.push_back (entry);
    return entry.ticket;
}

bool MidiProcessing::takeOwedResult (OwedResult& result)
{
    const juce::ScopedLock sl (owedResultsLock);
    if (arrivedResults.empty())
        return false;
    result = arrivedResults.front();
    arrivedResults.pop_front();
    return true;
}

bool MidiProcessing::isResultOwed (juce::uint8 function) const
{
    const juce::ScopedLock sl (owedResultsLock);
    return std::any_of (owedResults.begin(), owedResults.end(), [function] (const OwedResultEntry& o) { return o.function == function; });
}

void MidiProcessing::forgetOwedResults()
{
    const juce::ScopedLock sl (owedResultsLock);
    owedResults.clear();
}

bool MidiProcessing::takeOwedResultMessage (const juce::MidiMessage& m)
{
    FunctionResult result;
    {
        const juce::ScopedLock sl (owedResultsLock);
        if (owedResults.empty() || ! parseFunctionResult (m, result))
            return false;
        // The oldest first: the device answers what it was sent in the order it was sent.
        const auto owedOne = std::find_if (owedResults.begin(), owedResults.end(),
                                           [&result] (const OwedResultEntry& o) { return o.function == result.functionId; });
        if (owedOne == owedResults.end())
            return false;
        OwedResult arrived;
        arrived.ticket = owedOne->ticket;
        arrived.function = owedOne->function;
        arrived.answered = true;
        arrived.resultCode = (juce::uint32) result.result;
        owedResults.erase (owedOne);
        arrivedResults.push_back (arrived);
    }
    endRelay.triggerAsyncUpdate();
    return true;
}

void MidiProcessing::answeredWrite (juce::uint64 write)
{
    bool dropped = false;
    {
        const juce::ScopedLock sl (owedResultsLock);
        // The device has answered a message written after the one whose answer it owed, and it
        // answers in order: it will never send that answer (a unit rebooted while its ports
        // stayed listed, say). Taking the result of a later message of the same function for
        // it would tell the new send's answer as the old one's.
        for (auto o = owedResults.begin(); o != owedResults.end();)
        {
            if (o->writtenBefore >= write)
            {
                ++o;
                continue;
            }
            OwedResult gone;
            gone.ticket = o->ticket;
            gone.function = o->function;
            arrivedResults.push_back (gone);
            o = owedResults.erase (o);
            dropped = true;
        }
    }
    if (dropped)
        endRelay.triggerAsyncUpdate();
}
} // namespace dexlin
