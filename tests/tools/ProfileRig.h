#pragma once
// A family profile attached to the core at the other end of the real communication object,
// and requests exchanged with it as the program sends them; shared by the profile tests.
#include "comm/runtime/CommRig.h"

#include <simulator/DeviceSimulator.h>

#include <comm/protocol/SysExParsers.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace dexlin::sim
{
template <typename Profile>
struct ProfileRig
{
    /** `waitMarginMs`: how long past a request's time-out an exchange waits for it to end. */
    ProfileRig (const typename Profile::Settings& s, test::Transport t, std::uint8_t model, int waitMarginMs = 5000)
        : rig (t, model), profile (s), margin (waitMarginMs)
    {
        profile.attach (rig.core);
        connected = rig.connect();
    }
    ~ProfileRig() { rig.comm->stopProcessingThread(); }

    /** Sends the request with the time-out and waits until it has ended. */
    std::unique_ptr<SysExRequest> exchange (std::unique_ptr<SysExRequest> r, uint32_t timeoutMs = 1000)
    {
        r->setTimeout (timeoutMs);
        rig.comm->enqueueRequest (r.get());
        test::pumpUntil ([&] { return test::CommRig::ended (*r); }, (int) timeoutMs + margin);
        return r;
    }

    std::unique_ptr<SysExRequest> exchange (const juce::MidiMessage& message, uint32_t timeoutMs = 1000, int expected = 1)
    {
        auto r = std::make_unique<SysExRequest> (timeoutMs);
        r->setMessage (message);
        r->setExpectedReplies (expected);
        return exchange (std::move (r), timeoutMs);
    }

    std::unique_ptr<SysExRequest> exchange (const Frame& frame, uint32_t timeoutMs = 1000, int expected = 1)
    {
        return exchange (juce::MidiMessage (frame.data(), (int) frame.size()), timeoutMs, expected);
    }

    /** Sends the request with a time-out shorter than the device's answer takes, and waits
        until that late answer has come in (and was matched to nothing), however late a
        loaded machine brings it, so that it meets no later request. */
    std::unique_ptr<SysExRequest> exchangeAndOutwait (const Frame& frame, uint32_t timeoutMs)
    {
        rig.comm->setSniffing (true);
        auto r = exchange (frame, timeoutMs);
        EXPECT_TRUE (test::pumpUntil ([this] { return rig.comm->getSniffByteCount() > 0; })) << "no late answer";
        rig.comm->setSniffing (false);
        juce::MidiBuffer seen;
        rig.comm->takeSniffBuffer (seen);
        return r;
    }

    /** Asks for the firmware version and the status as the program does; both replies must parse. */
    void askIdentity (std::uint8_t model, FirmwareVersionReply& version, StatusQueryReply& status)
    {
        const auto v = exchange (makeFrame (model, 0x08, {}));
        ASSERT_TRUE (parseFirmwareVersionReply (reply (*v), version));
        const auto s = exchange (makeFrame (model, 0x47, {}));
        FunctionResult none;
        ASSERT_TRUE (parseStatusQueryReply (reply (*s), status, none));
    }

    /** Asks for the identity, which must be `model`'s at firmware major.minor; the status
        reply is the caller's to check. */
    void expectIdentity (std::uint8_t model, int major, int minor, StatusQueryReply& status)
    {
        FirmwareVersionReply version;
        ASSERT_NO_FATAL_FAILURE (askIdentity (model, version, status));
        EXPECT_EQ (version.major, major);
        EXPECT_EQ (version.minor, minor);
        EXPECT_EQ (version.modelId, model);
    }

    juce::MidiMessage reply (const SysExRequest& r, size_t i = 0) const
    {
        juce::MidiMessage m;
        r.getReply (m, i);
        return m;
    }

    test::CommRig rig;
    Profile profile;
    int margin;
    bool connected = false;
};
} // namespace dexlin::sim
