#pragma once
// Where requests go to be written: the communication object. The paced sender and the
// request queue reach the communication thread only through these two calls, so they
// can be driven by hand in tests.
#include <comm/protocol/SysExRequest.h>

namespace dexlin
{
class RequestSink
{
public:
    virtual ~RequestSink() = default;

    /** Marks the request in flight and pending and queues it; the caller keeps ownership
        and frees it only once it no longer reads as pending. False for no request. */
    virtual bool enqueueRequest (SysExRequest* request) = 0;

    /** Whether the output port is present: requests are written only while it is. */
    virtual bool isOutputPresent() const = 0;

    /** How many times a present port has been found gone. A request that ends unanswered
        after this changed went to, or waited on, a device that was away meanwhile, however
        briefly. */
    virtual juce::uint32 getPortLossCount() const { return 0; }
};
} // namespace dexlin
