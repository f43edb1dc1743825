#include <simulator/HalvexIIIProfile.h>

#include "FrameFields.h"

#include <algorithm>

namespace dexlin::sim
{
using namespace frames;

namespace
{
bool isFinalMessage (std::uint8_t function) { return function == 0x7F || function == 0x6F || function == 0x5F; }

std::uint32_t septetsAt (const Frame& f, size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 7) | (std::uint32_t) (byteAt (f, at + (size_t) i) & 0x7F);
    return value;
}

/** The IR words of a stored cab of either form: the data messages (0x7B or 0x5B) carry a
    count and then five septets per word. */
std::vector<std::uint32_t> cabWords (const Frame& joined)
{
    std::vector<std::uint32_t> words;
    for (const auto& f : splitFrames (joined))
    {
        if (functionOf (f) != 0x7B && functionOf (f) != 0x5B)
            continue;
        const auto count = septetsAt (f, 6, 2);
        for (std::uint32_t i = 0; i < count && 8 + 5 * (size_t) (i + 1) <= f.size() - 2; ++i)
            words.push_back (septetsAt (f, 8 + 5 * (size_t) i, 5));
    }
    return words;
}

std::uint32_t xorOf (const std::vector<std::uint32_t>& words)
{
    std::uint32_t x = 0;
    for (auto w : words)
        x ^= w;
    return x;
}

/** A stored cab as the unit sends it: the header under `headerFunction`, data messages of
    up to 256 words under the next function (zero words pad the last to 256 where `padded`),
    and a footer with the words' XOR under the one after. */
std::vector<Frame> cabFrames (std::uint8_t headerFunction, const Frame& header, const std::vector<std::uint32_t>& words,
                              bool padded)
{
    std::vector<Frame> frames;
    frames.push_back (makeFrame (HalvexIIIProfile::modelId, headerFunction, header));
    for (size_t first = 0; first < words.size(); first += 256)
    {
        const auto n = std::min<size_t> (256, words.size() - first);
        Frame data;
        appendSeptets (data, (std::uint32_t) n, 2);
        for (size_t i = 0; i < (padded ? 256 : n); ++i)
            appendSeptets (data, i < n ? words[first + i] : 0u, 5);
        frames.push_back (makeFrame (HalvexIIIProfile::modelId, (std::uint8_t) (headerFunction + 1), data));
    }
    Frame footer;
    appendSeptets (footer, xorOf (words), 5);
    frames.push_back (makeFrame (HalvexIIIProfile::modelId, (std::uint8_t) (headerFunction + 2), footer));
    return frames;
}

/** A user cab place read with a request of the standard form (0x19): header with the cab
    number and the word count, data messages of 256 words (the last one padded), footer. */
std::vector<Frame> standardCab (int number, const std::vector<std::uint32_t>& words)
{
    Frame header;
    appendSeptets (header, (std::uint32_t) number, 2);
    appendSeptets (header, (std::uint32_t) words.size(), 2);
    return cabFrames (0x7A, header, words, true);
}

/** The same place read with a request of the high-resolution form (0x1A). */
std::vector<Frame> highResolutionCab (int bank, int slot, const std::vector<std::uint32_t>& words)
{
    Frame header { (std::uint8_t) (bank & 0x7F) };
    appendSeptets (header, (std::uint32_t) slot, 2);
    appendSeptets (header, (std::uint32_t) words.size(), 3);
    return cabFrames (0x5A, header, words, false);
}
} // namespace

HalvexIIIProfile::HalvexIIIProfile() : HalvexIIIProfile (Settings()) {}

HalvexIIIProfile::HalvexIIIProfile (Settings s) : settings (s)
{
    displayOffset = s.displayOffset;
    offsetAnswer = (int) s.offsetAnswer;
    lateAnswerMs = s.lateAnswerMs;
}

void HalvexIIIProfile::versionOf (Firmware firmware, int& major, int& minor)
{
    switch (firmware)
    {
        case Firmware::v16: major = 16; minor = 5; break;
        case Firmware::v17to21: major = 19; minor = 2; break;
        case Firmware::v22: major = 22; minor = 0; break;
        case Firmware::beta: major = 22 | 0x40; minor = 1; break;
    }
}

void HalvexIIIProfile::setDisplayOffset (int offset, OffsetAnswer answer)
{
    displayOffset = offset;
    offsetAnswer = (int) answer;
}

bool HalvexIIIProfile::isFootControllerFirstMessage (const Frame& f)
{
    return f.size() == 12 && functionOf (f) == 0x04 && f[6] == 0x04 && f[7] == 0x04 && f[8] == 0x00 && f[9] == 0x00;
}

int HalvexIIIProfile::footControllerGapMs (const DeviceCore& core)
{
    const auto frames = core.getReceived();
    for (size_t i = 0; i + 1 < frames.size(); ++i)
        if (isFootControllerFirstMessage (frames[i].bytes))
            return (int) (frames[i + 1].atMs - frames[i].atMs);
    return -1;
}

std::vector<Frame> HalvexIIIProfile::answerBlockQuery (const Frame& request) const
{
    // block 6-7, mode 8-9, parameter 10-11, value 12-16, status 17-18, length 19-20
    const auto block = byteAt (request, 6) | (byteAt (request, 7) << 7);
    const auto parameter = byteAt (request, 10) | (byteAt (request, 11) << 7);
    const auto answer = (OffsetAnswer) offsetAnswer.load();
    if (block != 27 || parameter != 72 || answer == OffsetAnswer::none)
        return {};

    Frame payload;
    appendSeptets (payload, answer == OffsetAnswer::otherBlock ? 26u : 27u, 2);
    appendSeptets (payload, 1, 2);
    appendSeptets (payload, 72, 2);
    appendSeptets (payload, answer == OffsetAnswer::value ? (std::uint32_t) displayOffset.load() : 0u, 5);
    appendSeptets (payload, answer == OffsetAnswer::errorStatus ? 3u : 0u, 2);
    appendSeptets (payload, 0, 2);
    return { makeFrame (modelId, 0x01, payload) };
}

void HalvexIIIProfile::attach (DeviceCore& core)
{
    profile.attach (core, *findFamily ("halvex3"));
    int major = 0, minor = 0;
    versionOf (settings.firmware, major, minor);
    core.setModelId (modelId);
    core.setFirmwareVersion (major, minor);
    core.setStatus ({ 0, 0, settings.userCabCount, 0, (std::uint16_t) (settings.markII ? 1024 : 512) });

    const bool hiRes = settings.firmware != Firmware::v16;

    core.setResponder (0x01, [this] (DeviceCore&, const Frame& request) { return answerBlockQuery (request); });

    core.setResponder (0x04, [this] (DeviceCore& c, const Frame& request) {
        if (isFootControllerFirstMessage (request))
            return std::vector<Frame>();
        return profile.answer (c, request);
    });

    for (std::uint8_t f : { 0x03, 0x1C })
        core.setResponder (f, [this] (DeviceCore& c, const Frame& request) {
            auto frames = profile.answer (c, request);
            stampWordCounts (frames);
            return frames;
        });

    // A user cab place holds one IR, whichever form it came in: the standard header's cab
    // number n and the high-resolution header's bank n / 1024 and slot n % 1024 name the
    // same place (firmware 22 takes every cab in the high-resolution form, while a backup
    // reads the user banks with standard requests). A cab sent in one form replaces what
    // the place held in the other, and a request of either form reads it back in its own.
    core.setResponder (0x7A, [this] (DeviceCore& c, const Frame& header) {
        const auto number = (int) septetsAt (header, 6, 2);
        profile.eraseHiResCab ({ number >> 10, number & 0x3FF });
        return profile.answer (c, header);
    });

    // An empty user cab place: a header announcing no words and its footer.
    core.setResponder (0x19, [this] (DeviceCore& c, const Frame& request) {
        const auto number = byteAt (request, 6) | (byteAt (request, 7) << 7);
        if (profile.cabs().count (number) != 0)
            return profile.answer (c, request);
        const auto hiResCabs = profile.hiResCabs();
        const auto other = hiResCabs.find ({ number >> 10, number & 0x3FF });
        if (other != hiResCabs.end())
        {
            const auto words = cabWords (other->second);
            if (! words.empty())
                return standardCab (number, words);
        }
        return std::vector<Frame> { makeFrame (modelId, 0x7A, { (std::uint8_t) byteAt (request, 6), (std::uint8_t) byteAt (request, 7), 0, 0 }),
                                    makeFrame (modelId, 0x7C, { 0, 0, 0, 0, 0 }) };
    });

    core.setResponder (0x43, [this] (DeviceCore& c, const Frame& request) {
        if (profile.systemData().empty())
            return std::vector<Frame> { makeFrame (modelId, 0x51, { 0, 0, 0 }), makeFrame (modelId, 0x53, { 0, 0, 0 }) };
        return profile.answer (c, request);
    });

    core.setResponder (0x1A, [this, hiRes] (DeviceCore& c, const Frame& request) {
        if (! hiRes)
            return std::vector<Frame> { c.resultReply (0x1A, 0x01) };
        const DeviceProfile::Key key { byteAt (request, 6), byteAt (request, 7) | (byteAt (request, 8) << 7) };
        if (profile.hiResCabs().count (key) == 0)
        {
            const auto cabs = profile.cabs();
            const auto other = cabs.find (key.first * 1024 + key.second);
            if (other != cabs.end())
            {
                const auto words = cabWords (other->second);
                if (! words.empty())
                    return highResolutionCab (key.first, key.second, words);
            }
        }
        if (profile.hiResCabs().count (key) == 0)
            return std::vector<Frame> { makeFrame (modelId, 0x5A, { (std::uint8_t) key.first, (std::uint8_t) (key.second & 0x7F),
                                                                   (std::uint8_t) (key.second >> 7), 0, 0, 0 }),
                                        makeFrame (modelId, 0x5C, { 0, 0, 0, 0, 0 }) };
        return profile.answer (c, request);
    });

    if (hiRes)
        core.setResponder (0x5A, [this] (DeviceCore& c, const Frame& header) {
            profile.eraseCab (byteAt (header, 6) * 1024 + (int) septetsAt (header, 7, 2));
            return profile.answer (c, header);
        });
    else
        for (std::uint8_t f : { 0x5A, 0x5B, 0x5C })
            core.setResponder (f, [f] (DeviceCore& c, const Frame&) { return std::vector<Frame> { c.resultReply (f, 0x01) }; });

    core.setRule ([this] (size_t, const Frame& frame) {
        DeviceCore::Action a;
        if (isFinalMessage (functionOf (frame)))
        {
            // The unit writes the image to flash before it answers, and takes nothing else
            // in meanwhile: what comes after is answered after this answer.
            a.delayMs = lateAnswerMs.load();
            a.holdsLaterAnswers = true;
        }
        return a;
    });
}
} // namespace dexlin::sim
