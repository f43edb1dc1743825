/*
 * Implements the request queue: sendRequest wraps a message in a SysExRequest, records it at the
 * back of the deque and hands it to the sink, whose communication thread completes it.
 * processQueue drains the front while requests no longer read as pending, taking each into a
 * unique_ptr so it is freed once its handler returns, and picks the handler by the function id of
 * the message that was sent. The two reply handlers parse the first reply and pass the handler a
 * parse flag.
 */
#include <comm/transfer/ComponentComm.h>

#include <comm/runtime/MidiProcessing.h>
#include <comm/protocol/SysExFrame.h>

#include <cstring>
#include <memory>

namespace dexlin
{
ComponentComm::ComponentComm() : midiProcessing (MidiProcessing::getInstance()) {}

ComponentComm::~ComponentComm()
{
    // Pending requests are not deleted, because the communication thread may still complete them.
    for (auto* request : requests)
        if (request->getState() != SysExRequestState::pending)
            delete request;
}

SysExRequest* ComponentComm::sendRequest (const juce::MidiMessage& message)
{
    if (midiProcessing == nullptr)
        return nullptr;
    // Until release, the unique_ptr frees the request if push_back throws; the queue takes
    // ownership only at release.
    auto request = std::make_unique<SysExRequest> (requestTimeoutMs);
    request->setMessage (message);
    request->handlingFlags = 0;
    requests.push_back (request.get());
    midiProcessing->enqueueRequest (request.get());
    return request.release();
}

SysExRequest* ComponentComm::sendQuery (int function)
{
    // The utility device's model (0xFF) frames no question: the placeholder F0 F7 left
    // then is not queued as one.
    juce::MidiMessage query;
    if (buildSysEx (query, function, nullptr, 0, selectedModel()) == 0)
        return nullptr;
    return sendRequest (query);
}

SysExRequest* ComponentComm::sendFirmwareVersionQuery() { return sendQuery (0x08); }

SysExRequest* ComponentComm::sendStatusQuery() { return sendQuery (0x47); }

bool ComponentComm::handleFirmwareVersionReply (SysExRequest* request)
{
    FirmwareVersionReply reply;
    reply.modelId = 0; // the handler gets a zeroed record when nothing parses
    juce::MidiMessage first;
    // A null request, no reply at index 0 or a failed parse each give ok false, and the handler is
    // still called with the record.
    const bool ok = request != nullptr && request->getReply (first, 0) && parseFirmwareVersionReply (first, reply);
    onFirmwareVersionReply (reply, ok);
    return ok;
}

bool ComponentComm::handleStatusReply (SysExRequest* request)
{
    StatusQueryReply reply;
    FunctionResult result;
    juce::MidiMessage first;
    const bool ok = request != nullptr && request->getReply (first, 0) && parseStatusQueryReply (first, reply, result);
    onStatusQueryReply (reply, ok);
    return ok;
}

bool ComponentComm::isSuccessResult (SysExRequest* request)
{
    juce::MidiMessage first;
    return request != nullptr && request->getReply (first, 0) && dexlin::isSuccessResult (first);
}

bool ComponentComm::isAsking (const juce::MidiMessage& message) const
{
    const auto size = message.getRawDataSize();
    return std::any_of (requests.begin(), requests.end(), [&] (SysExRequest* r) {
        const auto& asked = r->getMessage();
        // Only pending requests count: a finished request waiting in the queue for processQueue
        // does not make this true.
        return r->getState() == SysExRequestState::pending && asked.getRawDataSize() == size
               && std::memcmp (asked.getRawData(), message.getRawData(), (size_t) size) == 0;
    });
}

void ComponentComm::processQueue()
{
    while (! requests.empty())
    {
        // The state is read once so that every decision below rests on the same value, even if the
        // communication thread finishes the request meanwhile.
        const auto state = requests.front()->getState();
        if (state == SysExRequestState::pending)
            return;

        // Off the queue before any handler runs: a handler that spins a message loop may
        // call processQueue again, which must not see this request a second time.
        std::unique_ptr<SysExRequest> request (requests.front());
        requests.pop_front();

        // A withdrawn request is freed with no handler at all.
        if (state != SysExRequestState::complete) // timed out or withdrawn: no reply handler
        {
            if (state == SysExRequestState::timedOut)
                onNoReply (request.get());
            continue;
        }

        switch (const auto function = getFunctionId (request->getMessage()))
        {
            case 0x08: handleFirmwareVersionReply (request.get()); break;
            case 0x47: handleStatusReply (request.get()); break;
            default:
                // A sent message whose function id reads as 0 is freed without calling any
                // handler.
                if (function != 0)
                    onOtherReply (request.get());
                break;
        }
    }
}
} // namespace dexlin
