#pragma once
// Shared by the tests of the Halvex III and the RV2/RV7, one generation of the protocol:
// the display-offset reply and its table of cases, and a whole backup run step by step.
#include "DeviceTestSupport.h"
#include "SyxFixtures.h"

#include <comm/protocol/SysExRequest.h>

#include <gtest/gtest.h>

#include <vector>

namespace dexlin::test
{
/** A parameter reply of `model`: block, mode, parameter, the value and the status. */
inline fixture::Bytes displayOffsetReply (uint8_t model, int block, int mode, int parameter, uint32_t value, int status)
{
    using fixture::septets;
    return fixture::frame (model, 0x01,
                           fixture::cat ({ septets ((uint32_t) block, 2), septets ((uint32_t) mode, 2),
                                           septets ((uint32_t) parameter, 2), septets (value, 5),
                                           septets ((uint32_t) status, 2), septets (0, 2) }));
}

struct OffsetCase
{
    const char* what;
    fixture::Bytes answer;
    int offset;
};

/** Hands each answer to the device as the reply to `query`; the offset the device and its
    chooser hold afterwards must be the row's. */
template <typename Subject>
void expectOffsetsAfterReplies (Subject& s, const juce::MidiMessage& query, const std::vector<OffsetCase>& rows)
{
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        SysExRequest request (query);
        request.addReply (juce::MidiMessage (r.answer.data(), (int) r.answer.size()));
        s.device.handleReply (&request);
        EXPECT_EQ (s.device.getPresetNumberOffset(), r.offset);
        EXPECT_EQ (s.chooser->offset, r.offset);
    }
}

/** One step of a backup as the device hands it out. */
struct Produced
{
    fixture::Bytes message;
    int expected;
    juce::String prefix, file, description;
    double progress;
    bool done;
};

/** Puts `options` in the subject's chooser, begins a backup and collects its steps (at most `limit`). */
template <typename Subject, typename Options>
std::vector<Produced> runBackup (Subject& s, const Options& options, size_t limit = 100000)
{
    s.chooser->options = options;
    s.device.beginBackup();
    std::vector<Produced> out;
    for (;;)
    {
        Produced p;
        auto r = s.device.nextBackupRequest (p.prefix, p.file, p.description, p.progress, p.done);
        if (r == nullptr || out.size() >= limit)
            break;
        const auto& m = r->getMessage();
        p.message.assign (m.getRawData(), m.getRawData() + m.getRawDataSize());
        p.expected = r->getExpectedReplies();
        out.push_back (p);
    }
    return out;
}
} // namespace dexlin::test
