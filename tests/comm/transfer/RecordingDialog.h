#pragma once
// Stands in for the main dialog on top of the request queue.
#include "comm/runtime/SenderTestUtils.h"

#include <comm/transfer/ComponentComm.h>

#include <functional>
#include <vector>

namespace dexlin::test
{
/** Stands in for the main dialog: records every handler call as text. */
struct RecordingDialog : ComponentComm
{
    using ComponentComm::ComponentComm;

    void onFirmwareVersionReply (const FirmwareVersionReply& reply, const bool& ok) override
    {
        calls.push_back (juce::String::formatted ("version %d.%02d model %02X ok %d", reply.major, reply.minor, reply.modelId, ok ? 1 : 0));
    }
    void onStatusQueryReply (const StatusQueryReply& reply, const bool& ok) override
    {
        calls.push_back (juce::String::formatted ("status cabs %d ok %d", reply.userCabCount, ok ? 1 : 0));
    }
    void onOtherReply (SysExRequest* request) override
    {
        calls.push_back (juce::String::formatted ("other %02X", getFunctionId (request->getMessage())));
        if (onOther)
            onOther (request);
    }

    void onNoReply (SysExRequest* request) override { unanswered.push_back (getFunctionId (request->getMessage())); }

    std::vector<juce::String> calls;
    std::vector<uint8_t> unanswered; // functions of the requests that timed out, in handling order
    std::function<void (SysExRequest*)> onOther; // runs inside the handler
};
} // namespace dexlin::test
