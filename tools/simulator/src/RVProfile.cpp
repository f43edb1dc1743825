/*
 * Simulates an RV2 or RV7 unit. attach picks the family from the model byte and installs
 * responders for block parameter queries, foot controller messages, word-count stamped answers,
 * and user cab and system requests, plus a timing rule. Only the RV7 model 0x12 with answerOffset
 * set answers the display offset query, and offsetQueriesReceived counts such queries in the
 * core's received log. Footer and final frames are delayed, and the final ones also hold back
 * later answers.
 */
#include <simulator/RVProfile.h>

#include "FrameFields.h"

namespace dexlin::sim
{
using namespace frames;

namespace
{
bool isFootControllerFirstMessage (const Frame& f)
{
    // Matches only a 12-byte function 0x04 frame whose bytes 6 to 9 are 04 04 00 00. Such a frame
    // gets no answer, while other 0x04 frames go to the profile.
    return f.size() == 12 && functionOf (f) == 0x04 && f[6] == 0x04 && f[7] == 0x04 && f[8] == 0x00 && f[9] == 0x00;
}

bool isOffsetQuery (const Frame& f)
{
    // Byte 4 must hold blockModelId, and the frame must be longer than 11 bytes so the block and
    // parameter bytes exist.
    return f.size() > 11 && f[4] == RVProfile::blockModelId && functionOf (f) == 0x01;
}

} // namespace

RVProfile::RVProfile (Settings s) : settings (s)
{
    displayOffset = s.displayOffset;
    footerDelayMs = s.footerDelayMs;
    finalDelayMs = s.finalDelayMs;
}

int RVProfile::offsetQueriesReceived (const DeviceCore& core)
{
    int n = 0;
    // Scans the core's whole received log on each call.
    for (const auto& f : core.getReceived())
        n += isOffsetQuery (f.bytes) ? 1 : 0;
    return n;
}

std::vector<Frame> RVProfile::answerBlockQuery (const Frame& request) const
{
    // block 6-7, mode 8-9, parameter 10-11, value 12-16, status 17-18, length 19-20
    const auto block = byteAt (request, 6) | (byteAt (request, 7) << 7);
    const auto parameter = byteAt (request, 10) | (byteAt (request, 11) << 7);
    // Only block 27 with the display offset parameter is answered, and only on model 0x12 with
    // answerOffset set; otherwise nothing is sent.
    if (settings.model != 0x12 || ! settings.answerOffset || block != 27 || parameter != displayOffsetParameter)
        return {};

    Frame payload;
    // The reply follows the layout above: block 27, mode 1, the parameter, the offset in five
    // septets, then zero status and zero length.
    appendSeptets (payload, 27, 2);
    appendSeptets (payload, 1, 2);
    appendSeptets (payload, (std::uint32_t) displayOffsetParameter, 2);
    appendSeptets (payload, (std::uint32_t) displayOffset.load(), 5);
    appendSeptets (payload, 0, 2);
    appendSeptets (payload, 0, 2);
    return { makeFrame (blockModelId, 0x01, payload) };
}

void RVProfile::attach (DeviceCore& core)
{
    const auto* family = findFamily (settings.model == 0x12 ? "rv7" : "rv2");
    profile.attach (core, *family);
    core.setStatus ({ 0, 0, 1024, 0, 512 });

    core.setResponder (0x01, [this] (DeviceCore&, const Frame& request) { return answerBlockQuery (request); });

    core.setResponder (0x04, [this] (DeviceCore& c, const Frame& request) {
        if (isFootControllerFirstMessage (request))
            return std::vector<Frame>();
        return profile.answer (c, request);
    });

    core.setResponder (0x03, [this] (DeviceCore& c, const Frame& request) {
        auto frames = profile.answer (c, request);
        stampWordCounts (frames);
        return frames;
    });

    // Copied so that the lambdas below capture the model byte by value.
    const auto model = settings.model;
    // An empty user cab place: a header announcing no words and its footer.
    core.setResponder (0x19, [this, model] (DeviceCore& c, const Frame& request) {
        // The cab number comes from bytes 6 and 7, low first. Those two bytes are echoed in the
        // empty header.
        const auto number = byteAt (request, 6) | (byteAt (request, 7) << 7);
        if (profile.cabs().count (number) == 0)
            return std::vector<Frame> { makeFrame (model, 0x7A, { (std::uint8_t) byteAt (request, 6), (std::uint8_t) byteAt (request, 7), 0, 0 }),
                                        makeFrame (model, 0x7C, { 0, 0, 0, 0, 0 }) };
        return profile.answer (c, request);
    });

    core.setResponder (0x43, [this, model] (DeviceCore& c, const Frame& request) {
        // An empty system store is answered here with 0x51 and 0x53 frames.
        if (profile.systemData().empty())
            return std::vector<Frame> { makeFrame (model, 0x51, { 0, 0, 0 }), makeFrame (model, 0x53, { 0, 0, 0 }) };
        return profile.answer (c, request);
    });

    core.setRule ([this] (size_t, const Frame& frame) {
        DeviceCore::Action a;
        const auto f = functionOf (frame);
        // Footer functions 0x79 and 0x7C wait footerDelayMs. Both delays are read again on each
        // call.
        if (f == 0x79 || f == 0x7C)
            a.delayMs = footerDelayMs.load();
        else if (f == 0x7F || f == 0x6F)
        {
            // As the Halvex III: nothing is answered before the image is in flash.
            a.delayMs = finalDelayMs.load();
            a.holdsLaterAnswers = true;
        }
        return a;
    });
}
} // namespace dexlin::sim
