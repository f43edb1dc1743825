/*
 * Simulates a KT4 unit. attach hooks the shared device profile to the kt4 family and adds
 * responders for transfer mode, system, preset bank and cab bank requests. A 0x3E request switches
 * transferMode on or off, and every transfer data function is refused until it is on; entered,
 * left and refused count these events. Bank requests are answered from the profile's stored
 * presets and cabs, with each stored entry split back into frames and blank entries filling every
 * empty place.
 */
#include <simulator/KT4Profile.h>

#include "FrameFields.h"

#include <utility>

namespace dexlin::sim
{
using namespace frames;

namespace
{
constexpr int presetsPerBank = 8;
constexpr int presetBanks = 64;
constexpr int cabsPerBank = 128;
constexpr int cabBanks = 4;

// Splits a byte stream into frames, starting a new frame at each 0xF0. Bytes before the first 0xF0
// are dropped if out is empty, and appended to its last frame otherwise.
void appendJoined (std::vector<Frame>& out, const Frame& joined)
{
    for (auto b : joined)
    {
        if (b == 0xF0)
            out.emplace_back();
        if (! out.empty())
            out.back().push_back (b);
    }
}
/** The banks a bank request names, as [first, first + count): its bank, or all of them
    for 127; none for a bank past the last. */
std::pair<int, int> requestedBanks (const Frame& request, int bankCount)
{
    const auto bank = byteAt (request, 6);
    if (bank == 127)
        return { 0, bankCount };
    return { bank, bank < bankCount ? 1 : 0 };
}
} // namespace

bool KT4Profile::isTransferData (std::uint8_t f)
{
    // Functions 0x61 to 0x63, 0x77 to 0x7F and 0x25 count as transfer data and need transfer mode.
    return (f >= 0x77 && f <= 0x7F) || (f >= 0x61 && f <= 0x63) || f == 0x25;
}

void KT4Profile::resetCounts()
{
    // Zeroes the three counters; transferMode is left as it is.
    entered = 0;
    left = 0;
    refused = 0;
}

void KT4Profile::attach (DeviceCore& core)
{
    profile.attach (core, *findFamily ("kt4"));
    core.setModelId (modelId);
    core.setStatus ({ 0, 0, 512, 0, 512 });
    // Bank b, preset p maps to the flat index b * 8 + p, so bank 2, preset 3 is place 19.
    profile.setPresetPlace ([] (int bank, int preset) { return placeOf (bank * presetsPerBank + preset); });
    // An empty place asked for by page and place is named as every preset is, by its bank of eight.
    profile.setEmptyPresetName ([] (int page, int place) {
        // For example, page 1, place 5 gives index 133, which is named bank 16, preset 5.
        const auto index = page * 128 + place;
        return DeviceProfile::Key { index / presetsPerBank, index % presetsPerBank };
    });

    core.setResponder (0x3E, [this] (DeviceCore& c, const Frame& request) {
        const auto value = byteAt (request, 6);
        // Value 0 enters transfer mode and 1 leaves it. Any other value changes nothing and is
        // answered with result 1 instead of 0.
        if (value == 0)
        {
            transferMode = true;
            ++entered;
        }
        else if (value == 1)
        {
            transferMode = false;
            ++left;
        }
        return std::vector<Frame> { c.resultReply (0x3E, value <= 1 ? 0 : 1) };
    });

    // Installs the transfer mode check on each function that isTransferData accepts.
    for (int f = 0; f < 128; ++f)
        if (isTransferData ((std::uint8_t) f))
            core.setResponder ((std::uint8_t) f, [this] (DeviceCore& c, const Frame& request) {
                // Outside transfer mode the request is counted and refused with
                // notInTransferModeCode under its own function number.
                if (! transferMode.load())
                {
                    ++refused;
                    return std::vector<Frame> { c.resultReply (functionOf (request), notInTransferModeCode) };
                }
                return profile.answer (c, request);
            });

    // An empty system store: a header announcing no data and its footer, the two
    // messages the program then waits for.
    core.setResponder (0x43, [this] (DeviceCore& c, const Frame& request) {
        if (profile.systemData().empty())
            return std::vector<Frame> { makeFrame (modelId, 0x61, { 0, 0, 0 }), makeFrame (modelId, 0x63, { 0, 0, 0 }) };
        return profile.answer (c, request);
    });
    core.setResponder (0x1C, [this] (DeviceCore& c, const Frame& request) { return answerBankRequest (c, request); });
    core.setResponder (0x44, [this] (DeviceCore& c, const Frame& request) { return answerCabBankRequest (c, request); });
}

std::vector<Frame> KT4Profile::answerBankRequest (DeviceCore&, const Frame& request) const
{
    // Bank 127 walks all 64 banks, which is 512 presets. A bank of 64 or more walks none and
    // yields an empty answer.
    const auto [first, banks] = requestedBanks (request, presetBanks);
    const auto stored = profile.presets();
    std::vector<Frame> replies;
    for (int b = first; b < first + banks; ++b)
        for (int p = 0; p < presetsPerBank; ++p)
        {
            const auto place = placeOf (b * presetsPerBank + p);
            const auto found = stored.find (place);
            // A stored preset is sent as its saved frames; an empty place is sent as the profile's
            // blank preset for that bank and slot.
            if (found != stored.end())
                appendJoined (replies, found->second);
            else
                for (auto& f : profile.blankPreset (modelId, b, p))
                    replies.push_back (std::move (f));
        }
    return replies;
}

std::vector<Frame> KT4Profile::answerCabBankRequest (DeviceCore&, const Frame& request) const
{
    const auto [first, banks] = requestedBanks (request, cabBanks);
    const auto stored = profile.cabs();
    std::vector<Frame> replies;
    // Cab numbers run 128 per bank: bank 2 covers 256 to 383, and bank 127 covers 0 to 511.
    for (int number = first * cabsPerBank; number < (first + banks) * cabsPerBank; ++number)
    {
        const auto found = stored.find (number);
        if (found != stored.end())
            appendJoined (replies, found->second);
        else
            for (auto& f : profile.blankCab (modelId, number))
                replies.push_back (std::move (f));
    }
    return replies;
}
} // namespace dexlin::sim
