// The simulated Halvex III over a virtual MIDI cable, driven by the real communication
// object and read with the program's parsers and reply matchers.
#include "ProfileRig.h"

#include <simulator/HalvexIIIProfile.h>

#include <comm/protocol/SysExBlockTransfer.h>
#include <comm/protocol/SysExBuilders.h>
#include <comm/protocol/SysExParsers.h>
#include <comm/syx/CabIrFiles.h>

namespace dexlin::sim
{
namespace
{
using test::CommRig;
using test::pumpUntil;
using test::Transport;

struct Rig : ProfileRig<HalvexIIIProfile>
{
    explicit Rig (HalvexIIIProfile::Settings s = {}) : ProfileRig (s, Transport::midi, 0x10) {}
};
} // namespace

TEST (HalvexIIIProfile, FirmwareProfilesAndSizes)
{
    struct Row
    {
        HalvexIIIProfile::Firmware firmware;
        bool markII;
        int major, minor;
        uint16_t presets;
        bool hiRes;
    };
    using F = HalvexIIIProfile::Firmware;
    const Row rows[] = {
        { F::v16, false, 16, 5, 512, false },
        { F::v17to21, true, 19, 2, 1024, true },
        { F::v22, false, 22, 0, 512, true },
        { F::beta, true, 22 | 0x40, 1, 1024, true },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.major);
        HalvexIIIProfile::Settings s;
        s.firmware = r.firmware;
        s.markII = r.markII;
        Rig rig (s);
        ASSERT_TRUE (rig.connected);

        StatusQueryReply st;
        ASSERT_NO_FATAL_FAILURE (rig.expectIdentity (0x10, r.major, r.minor, st));
        EXPECT_EQ (st.presetCount, r.presets);
        EXPECT_EQ (st.userCabCount, 2048);

        // An empty high-resolution place: header and footer, which complete the request;
        // firmware 16 has no high-resolution cabs and answers with an error result.
        const auto hiRes = rig.exchange (makeFrame (0x10, 0x1A, { 6, 3, 0 }));
        EXPECT_EQ (hiRes->getState(), SysExRequestState::complete);
        FunctionResult result;
        EXPECT_EQ (parseFunctionResult (rig.reply (*hiRes), result) && result.result != 0, ! r.hiRes);
        EXPECT_EQ (hiRes->getReplyCount(), r.hiRes ? 2u : 1u);
    }
}

TEST (HalvexIIIProfile, DisplayOffsetAnswers)
{
    using A = HalvexIIIProfile::OffsetAnswer;
    struct Row
    {
        A answer;
        int offset;
        bool answered;
        int block, status;
    };
    const Row rows[] = {
        { A::value, 1, true, 27, 0 },
        { A::value, 0, true, 27, 0 },
        { A::errorStatus, 1, true, 27, 3 },
        { A::otherBlock, 1, false, 26, 0 }, // another block is not this request's reply
        { A::none, 1, false, 0, 0 },
    };
    Rig rig;
    ASSERT_TRUE (rig.connected);
    SysExBlockTransfer codec;
    codec.modelId = 0x10;
    juce::MidiMessage query;
    ASSERT_TRUE (codec.buildQuery (query, 72));
    const Frame q (query.getRawData(), query.getRawData() + query.getRawDataSize());

    for (const auto& r : rows)
    {
        SCOPED_TRACE ((int) r.answer);
        rig.profile.setDisplayOffset (r.offset, r.answer);
        rig.rig.core.clearReceived();
        const auto request = rig.exchange (q, 1500); // room for a loaded machine: an answer comes at once or never
        EXPECT_EQ (request->getState(), r.answered ? SysExRequestState::complete : SysExRequestState::timedOut);
        if (r.answered)
        {
            BlockTransferRecord record;
            ASSERT_TRUE (parseBlockMessage (rig.reply (*request), record));
            EXPECT_EQ (record.block, r.block);
            EXPECT_EQ (record.parameter, 72);
            EXPECT_EQ (record.status, r.status);
            EXPECT_EQ ((int) record.value, r.status == 0 ? r.offset : 0);
        }
        EXPECT_EQ (rig.rig.core.getReceivedCount(), 1u); // nothing else went out, nothing echoed
    }
}

TEST (HalvexIIIProfile, LateFinalMessagesAndTheSilentFootControllerMessage)
{
    // Late by far more than a loaded machine adds to an answer given at once, so the two
    // cannot be confused.
    HalvexIIIProfile::Settings s;
    s.lateAnswerMs = 1500;
    Rig rig (s);
    ASSERT_TRUE (rig.connected);

    for (std::uint8_t f : { 0x7F, 0x6F, 0x5F })
    {
        SCOPED_TRACE ((int) f);
        const auto start = juce::Time::getMillisecondCounter();
        const auto late = rig.exchange (makeFrame (0x10, f, { 1, 2 }), 6000);
        EXPECT_EQ (late->getState(), SysExRequestState::complete);
        EXPECT_GE (juce::Time::getMillisecondCounter() - start, 1480u);
        FunctionResult result;
        ASSERT_TRUE (parseFunctionResult (rig.reply (*late), result));
        EXPECT_EQ (result.functionId, f);
        EXPECT_EQ (result.result, 0);

        // Within a shorter time-out than the device takes, the same message times out.
        // The late answer arrives and is matched to nothing.
        EXPECT_EQ (rig.exchangeAndOutwait (makeFrame (0x10, f, { 1, 2 }), 150)->getState(), SysExRequestState::timedOut);
    }
    // Other messages are answered at once: timed by the line's own stamps, from the writing
    // to the answer, which the test's lag cannot lengthen.
    const auto prompt = rig.exchange (makeFrame (0x10, 0x7E, { 1 }), 3000);
    EXPECT_EQ (prompt->getState(), SysExRequestState::complete);
    EXPECT_LT (prompt->getCompletedAt() - prompt->getSentAt(), 1480u);

    // The foot controller's first message is never answered; the gap before the data is kept.
    rig.rig.core.clearReceived();
    EXPECT_EQ (rig.exchange (makeFrame (0x10, 0x04, { 4, 4, 0, 0 }), 250)->getState(), SysExRequestState::timedOut);
    const auto data = rig.exchange (makeFrame (0x10, 0x04, { 1, 2, 3 }));
    EXPECT_EQ (data->getState(), SysExRequestState::complete);
    EXPECT_GE (HalvexIIIProfile::footControllerGapMs (rig.rig.core), 240);
}

TEST (HalvexIIIProfile, SystemAndPresetsReadBackWhatWasSent)
{
    Rig rig;
    ASSERT_TRUE (rig.connected);

    // An empty store: a system header announcing no data and its footer.
    const auto empty = rig.exchange (makeFrame (0x10, 0x43, {}));
    EXPECT_EQ (empty->getState(), SysExRequestState::complete);
    EXPECT_EQ (empty->getReplyCount(), 2u);

    const std::vector<Frame> system { makeFrame (0x10, 0x51, { 0x10, 0x08, 0 }), makeFrame (0x10, 0x52, { 1, 2, 3 }),
                                      makeFrame (0x10, 0x52, { 4, 5, 6 }), makeFrame (0x10, 0x53, { 7, 0, 0 }) };
    Frame joined;
    for (const auto& f : system)
    {
        const auto ack = rig.exchange (f);
        ASSERT_EQ (ack->getState(), SysExRequestState::complete);
        FunctionResult result;
        ASSERT_TRUE (parseFunctionResult (rig.reply (*ack), result));
        EXPECT_EQ (result.functionId, f[5]);
        joined.insert (joined.end(), f.begin(), f.end());
    }
    // Sent later, not part of the system data.
    rig.exchange (makeFrame (0x10, 0x7D, { 1 }));

    const auto back = rig.exchange (makeFrame (0x10, 0x43, {}));
    EXPECT_EQ (back->getState(), SysExRequestState::complete); // the header raised the count to 4
    juce::MemoryBlock got;
    back->appendRepliesTo (got);
    EXPECT_EQ (Frame (static_cast<const uint8_t*> (got.getData()), static_cast<const uint8_t*> (got.getData()) + got.getSize()), joined);
}
} // namespace dexlin::sim

namespace dexlin::sim
{
namespace
{
juce::MemoryBlock irWords (uint32_t seed, int count)
{
    juce::MemoryBlock words;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t w = seed * 2654435761u + (uint32_t) i * 40503u;
        words.append (&w, 4);
    }
    return words;
}

std::vector<Frame> framesOf (const juce::MemoryBlock& joined)
{
    std::vector<Frame> frames;
    const auto* b = static_cast<const uint8_t*> (joined.getData());
    for (size_t i = 0; i < joined.getSize(); ++i)
    {
        if (b[i] == 0xF0)
            frames.emplace_back();
        if (! frames.empty())
            frames.back().push_back (b[i]);
    }
    return frames;
}
} // namespace

TEST (HalvexIIIProfile, OneUserCabPlaceWhicheverFormFillsIt)
{
    Rig rig;
    ASSERT_TRUE (rig.connected);
    const auto send = [&] (const juce::MemoryBlock& cab) {
        for (const auto& f : framesOf (cab))
            ASSERT_EQ (rig.exchange (f)->getState(), SysExRequestState::complete);
    };
    const auto read = [&] (const Frame& request) {
        auto r = rig.exchange (request);
        EXPECT_EQ (r->getState(), SysExRequestState::complete) << (int) request[5];
        juce::MemoryBlock replies, words;
        r->appendRepliesTo (replies);
        parseCabIrFile (replies, words);
        return std::make_pair (framesOf (replies), words);
    };

    // Firmware 22 takes a cab for user bank 1, slot 1 (number 2048) as bank 2, slot 0 of
    // the high-resolution form; a standard request for 2048 reads it, in the standard form.
    const auto first = irWords (1, 300);
    juce::MemoryBlock hiRes;
    ASSERT_TRUE (buildHiResCabMessages (first, 0x10, 2, 0, hiRes));
    send (hiRes);
    auto [frames, words] = read (makeFrame (0x10, 0x19, { 0x00, 0x10 }));
    ASSERT_FALSE (frames.empty());
    EXPECT_EQ (frames.front()[5], 0x7A);
    EXPECT_EQ (frames.front()[6] | (frames.front()[7] << 7), 2048);
    EXPECT_EQ (frames.size(), 4u); // header, two data messages of up to 256 words, footer
    EXPECT_EQ (words, first);

    // A standard cab sent to the same place replaces it; a high-resolution request reads it.
    const auto second = irWords (2, 40);
    FirmwareVersionReply fw19;
    fw19.major = 19;
    fw19.modelId = 0x10;
    juce::MemoryBlock standard;
    ASSERT_TRUE (buildCabMessages (second, 3, 2048, fw19, nullptr, standard));
    send (standard);
    EXPECT_EQ (rig.profile.store().hiResCabs().count ({ 2, 0 }), 0u);
    std::tie (frames, words) = read (makeFrame (0x10, 0x1A, { 2, 0, 0 }));
    ASSERT_FALSE (frames.empty());
    EXPECT_EQ (frames.front()[5], 0x5A);
    EXPECT_EQ (words, second);
    std::tie (frames, words) = read (makeFrame (0x10, 0x19, { 0x00, 0x10 }));
    EXPECT_EQ (framesOf (standard), frames); // the standard form as it was sent

    // Another place stays empty in both forms.
    std::tie (frames, words) = read (makeFrame (0x10, 0x19, { 0x01, 0x10 }));
    EXPECT_EQ (frames.size(), 2u);
    std::tie (frames, words) = read (makeFrame (0x10, 0x1A, { 2, 1, 0 }));
    EXPECT_EQ (frames.size(), 2u);
}
} // namespace dexlin::sim
