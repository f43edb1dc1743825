#pragma once
// Shared by the tests of the Halvex III and the RV2/RV7, one generation of the protocol:
// the display-offset reply and its table of cases, and a whole backup run step by step
// with the tables its steps are checked against.
#include "DeviceTestSupport.h"
#include "FamilyChecks.h"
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

/** A preset file goes to the edit buffer without a dialog: its header's bank byte becomes
    0x7F, with a fresh checksum. Run under ASSERT_NO_FATAL_FAILURE. */
template <typename Subject>
void expectPresetToTheEditBuffer (Subject& s, uint8_t model, TransmitPlan& plan)
{
    const auto file = fixture::presetMessages (model, fixture::pattern (64, 7), 3, 40, 1024);
    ASSERT_EQ (s.identify (file), (int) FileKind::Preset);
    ASSERT_TRUE (s.device.prepareTransmit ("p.syx", fixture::block (file), plan));
    EXPECT_EQ (s.host->runs, 0);

    auto expected = file;
    expected[6] = 0x7F;
    expected[11] = fixture::checksum (expected.data(), 11);
    EXPECT_EQ (fixture::bytesOf (plan.data), expected);
    EXPECT_TRUE (fixture::isValidFrame (fixture::Bytes (expected.begin(), expected.begin() + 13)));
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

/** A step of a backup run as a table expects it, by its place in the run. */
struct StepRow
{
    size_t index;
    fixture::Bytes message;
    juce::String prefix, file, description;
    double progress;
    bool done;
};

inline void expectSteps (const std::vector<Produced>& all, const std::vector<StepRow>& rows)
{
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.description);
        ASSERT_LT (r.index, all.size());
        const auto& p = all[r.index];
        EXPECT_EQ (p.message, r.message);
        EXPECT_EQ (p.prefix, r.prefix);
        EXPECT_EQ (p.file, r.file);
        EXPECT_EQ (p.description, r.description);
        EXPECT_DOUBLE_EQ (p.progress, r.progress);
        EXPECT_EQ (p.done, r.done);
    }
}

/** A backup of one item: a single step asking with `message`, saved under `prefix` with no
    file of its own, and over at once. Run under ASSERT_NO_FATAL_FAILURE. */
inline void expectSingleStep (const std::vector<Produced>& all, const fixture::Bytes& message, const juce::String& prefix,
                              const juce::String& description)
{
    ASSERT_EQ (all.size(), 1u);
    EXPECT_EQ (all[0].message, message);
    EXPECT_EQ (all[0].prefix, prefix);
    EXPECT_TRUE (all[0].file.isEmpty());
    EXPECT_EQ (all[0].description, description);
    EXPECT_TRUE (all[0].done);
}
} // namespace dexlin::test
