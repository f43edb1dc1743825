#pragma once
// A request sink driven by hand: it queues like the communication object (in flight,
// pending) and lets a test finish each request the way the communication thread would.
#include "comm/syx/SyxTestUtils.h"

#include <comm/runtime/RequestSink.h>

#include <vector>

namespace dexlin::test
{
struct ManualSink : RequestSink
{
    bool enqueueRequest (SysExRequest* request) override
    {
        if (request == nullptr)
            return false;
        request->setInFlight (true);
        request->setState (SysExRequestState::pending);
        queued.push_back (request);
        return true;
    }

    bool isOutputPresent() const override { return outputPresent; }
    juce::uint32 getPortLossCount() const override { return portLosses; }

    SysExRequest* last() const { return queued.empty() ? nullptr : queued.back(); }

    std::vector<SysExRequest*> queued; // not owned
    bool outputPresent = true;
    juce::uint32 portLosses = 0;
};

/** A sealed frame from a braced payload list. */
inline juce::MidiMessage frameOf (uint8_t model, uint8_t function, const std::vector<uint8_t>& payload)
{
    return frame (model, function, payload);
}

/** Ends a request as the communication thread would: replies added, then released. */
inline void answer (SysExRequest& request, const std::vector<juce::MidiMessage>& replies)
{
    for (const auto& r : replies)
        request.addReply (r);
    if (request.getExpectedReplies() == 0)
        request.setState (SysExRequestState::complete);
    request.setInFlight (false);
}

inline void timeOut (SysExRequest& request)
{
    request.setState (SysExRequestState::timedOut);
    request.setInFlight (false);
}

/** The device's result message for `function` with `code`. */
inline juce::MidiMessage result (uint8_t model, uint8_t function, uint8_t code)
{
    return frameOf (model, 0x64, { function, code });
}

/** A .syx blob of `count` frames of `model`, function 0x78 (data), each with `payloadSize`
    payload bytes that vary with the index. */
inline std::vector<uint8_t> makeBlob (uint8_t model, int count, int payloadSize, uint8_t function = 0x78)
{
    std::vector<uint8_t> blob;
    for (int i = 0; i < count; ++i)
    {
        std::vector<uint8_t> payload ((size_t) payloadSize);
        for (int k = 0; k < payloadSize; ++k)
            payload[(size_t) k] = (uint8_t) ((i * 7 + k) & 0x7F);
        append (blob, frameBytes (model, function, payload));
    }
    return blob;
}
} // namespace dexlin::test
