// The build of multi-message answers: a request of every kind answered in items (presets,
// banks, cabs, high-resolution cabs, system dumps and the newer blocks) on every model,
// and a run of the maker's frames after it, each framed here around the input's bytes with
// a function of the request's answer, so the headers, data and closing messages of every
// item kind come in any order and count. An answer that completes holds only whole items,
// judged by an independent walk of its replies. A header taken sets the count the answer's
// build reads from it, and what the wait for a late answer allows for the item stays within
// the largest item any model holds; an older list header's count, within the longest item.
#include "ReplyExercise.h"
#include "WholeItemsWalk.h"

#include <comm/protocol/AnswerStructure.h>
#include <comm/protocol/SysExFrame.h>

#include <vector>

using namespace dexlin;

namespace
{
struct RequestKind
{
    uint8_t function;
    std::vector<uint8_t> replies; // the functions its answer is made of
};

const RequestKind kinds[] = {
    { 0x03, { 0x77, 0x78, 0x79, 0x64 } },
    { 0x1C, { 0x77, 0x78, 0x79, 0x64 } },
    { 0x46, { 0x46, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C } },
    { 0x19, { 0x7A, 0x7B, 0x7C, 0x64 } },
    { 0x44, { 0x7A, 0x7B, 0x7C, 0x64 } },
    { 0x1A, { 0x5A, 0x5B, 0x5C, 0x64 } },
    { 0x40, { 0x7A, 0x7B, 0x7C, 0x5A, 0x5B, 0x5C, 0x67, 0x68, 0x69 } },
    { 0x43, { 0x51, 0x52, 0x53, 0x61, 0x62, 0x63 } },
    { 0x1F, { 0x74, 0x75, 0x76, 0x64 } },
    { 0x2B, { 0x32, 0x33, 0x2C } }, // an older list
};

// The largest item of any model: 16,384 words of five septets each, with its framing.
constexpr int64_t mostItemBytes = 100000;
// An older list is no longer than the longest item its model sends (66 messages), and its
// header and one more message.
constexpr int mostListCount = 66 + 2;

const uint8_t models[] = { 0x03, 0x05, 0x06, 0x07, 0x08, 0x0A, 0x10, 0x11, 0x12 };

juce::MidiMessage makerFrame (uint8_t model, uint8_t function, const uint8_t* payload, size_t length)
{
    std::vector<uint8_t> f { 0xF0, 0x00, 0x5E, 0x2A, model, function };
    for (size_t i = 0; i < length; ++i)
        f.push_back (payload[i] & 0x7F);
    uint8_t x = 0;
    for (auto b : f)
        x ^= b;
    f.push_back (x & 0x7F);
    f.push_back (0xF7);
    return juce::MidiMessage (f.data(), (int) f.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::Input in { data, size };
    const auto& kind = kinds[in.byte() % std::size (kinds)];
    const auto model = models[in.byte() % std::size (models)];
    const ScopedModelId selected (model);

    const uint8_t requestPayload[] = { in.byte(), in.byte() };
    SysExRequest request (makerFrame (model, kind.function, requestPayload, in.byte() % 3));
    request.setExpectedReplies (1 + in.byte() % 40);
    request.setInFlight (true);

    // Each reply: a byte choosing its function (and, above 0xF0, the model of another
    // generation), a length, then that many payload bytes.
    while (in.size > 0 && request.getState() != SysExRequestState::complete)
    {
        const auto choice = in.byte();
        const auto length = juce::jmin ((size_t) in.byte(), in.size);
        const auto replyModel = choice >= 0xF0 ? models[choice % std::size (models)] : model;
        const auto function = kind.replies[choice % kind.replies.size()];
        const auto reply = makerFrame (replyModel, function, in.data, length);
        in.data += length;
        in.size -= length;
        const auto expectedBefore = request.getExpectedReplies();
        if (! fuzz::receive (request, reply))
            continue;
        if (itemRoleOf (reply).part == ItemPart::header)
        {
            // The newer matcher and the older system dump's count by the header; the older
            // presets and cabs keep their model's count.
            const auto data = announcedDataMessages (reply);
            if ((isNewGenerationFrame (reply) || reply.getRawData()[5] == 0x61) && data >= 0)
                DEXLIN_FUZZ_CHECK (request.getExpectedReplies() == data + 2);
            else
                DEXLIN_FUZZ_CHECK (request.getExpectedReplies() == expectedBefore);
            DEXLIN_FUZZ_CHECK (request.getAnswerStructure().getItemBytesLeft() <= mostItemBytes);
        }
        if (reply.getRawData()[5] == 0x32)
            DEXLIN_FUZZ_CHECK (request.getExpectedReplies() <= mostListCount);
    }
    request.setInFlight (false);

    if (request.getState() == SysExRequestState::complete && isAnsweredInItems (request.message))
    {
        std::vector<juce::MidiMessage> replies;
        for (size_t i = 0; i < request.getReplyCount(); ++i)
        {
            juce::MidiMessage m;
            request.getReply (m, i);
            replies.push_back (m);
        }
        std::vector<fuzz::Frame> frames;
        for (const auto& m : replies)
            frames.push_back ({ m.getRawData(), (size_t) m.getRawDataSize() });
        DEXLIN_FUZZ_CHECK (fuzz::answerHasOnlyWholeItems (frames));
    }
    return 0;
}
