#pragma once
// The request queue a dialog derives from to talk to the device: it sends one-off
// messages as requests with a 3000 ms time-out and, on each call of processQueue(),
// hands the finished ones in sending order to three handlers and frees them.
//
// Message thread only; the queue has no lock. The requests are shared with the
// communication thread, which completes them; they are read only through their own
// locks and freed only once they no longer read as pending.
#include <comm/runtime/RequestSink.h>
#include <comm/protocol/SysExParsers.h>
#include <comm/protocol/SysExRequest.h>

#include <algorithm>
#include <deque>

namespace dexlin
{
class ComponentComm
{
public:
    static constexpr uint32_t requestTimeoutMs = 3000;

    /** Sends through the process-wide communication object (none: nothing is sent). */
    ComponentComm();
    /** Sends through the given sink (may be null: nothing is sent). */
    explicit ComponentComm (RequestSink* sink) noexcept : midiProcessing (sink) {}

    /** Frees the finished requests still queued; those still pending are left alone, since
        the communication thread may yet use them. */
    virtual ~ComponentComm();

    ComponentComm (const ComponentComm&) = delete;
    ComponentComm& operator= (const ComponentComm&) = delete;

    /** Hands every finished request at the front of the queue, in sending order, to its
        handler and frees it; stops at the first one still pending. A timed-out request is
        dropped without a reply handler (onNoReply hears of it). Each request leaves the
        queue before its handler runs, so a handler may send new requests or run a nested
        message loop. */
    virtual void processQueue();

    /** Answer to a firmware-version query (function 0x08); ok is whether it parsed. */
    virtual void onFirmwareVersionReply (const FirmwareVersionReply& reply, const bool& ok) {}
    /** Answer to a status query (function 0x47); ok is whether it parsed. */
    virtual void onStatusQueryReply (const StatusQueryReply& reply, const bool& ok) {}
    /** Any other completed request; freed when the handler returns, so do not keep it. */
    virtual void onOtherReply (SysExRequest* request) {}
    /** A request the device did not answer in time (not one withdrawn); freed when this
        returns. No reply handler runs for it. */
    virtual void onNoReply (SysExRequest* request) {}

    /** Queues a copy of the message as a request with a 3000 ms time-out and returns it
        (owned by this object: look, never delete); null when there is no sink. */
    SysExRequest* sendRequest (const juce::MidiMessage& message);
    /** Function 0x08 / 0x47 without payload for the selected model; null, and nothing
        queued, when the selected model (the utility device's 0xFF) frames no question. */
    SysExRequest* sendFirmwareVersionQuery();
    SysExRequest* sendStatusQuery();

    /** Parses the request's first reply and calls the matching handler; the parse result. */
    bool handleFirmwareVersionReply (SysExRequest* request);
    bool handleStatusReply (SysExRequest* request);
    /** True when the request's first reply is a result message with code 0. */
    static bool isSuccessResult (SysExRequest* request);

    size_t getQueuedCount() const noexcept { return requests.size(); }
    /** A request with exactly these bytes is still queued or waiting for its answer. */
    bool isAsking (const juce::MidiMessage& message) const;
    /** The request is still in this queue: not yet finished, or not yet handed on. */
    bool isQueued (const SysExRequest* request) const noexcept
    {
        return std::find (requests.begin(), requests.end(), request) != requests.end();
    }

protected:
    RequestSink* midiProcessing = nullptr;

private:
    /** `function` without payload for the selected model; null, nothing queued, when the
        selected model cannot be framed. */
    SysExRequest* sendQuery (int function);

    std::deque<SysExRequest*> requests; // owned; oldest at the front
};
} // namespace dexlin
