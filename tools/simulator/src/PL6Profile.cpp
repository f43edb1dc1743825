/*
 * Simulates a PL6 or PL6 Mk II unit, with the markII setting picking the device family and
 * firmware version. attach installs a system request responder, a preset bank responder and a rule
 * that delays system transfer frames. Bank answers come from the profile's stored presets, keyed
 * with bank 0 and a flat preset number, and blank presets fill empty places.
 */
#include <simulator/PL6Profile.h>

#include "FrameFields.h"

namespace dexlin::sim
{
using namespace frames;

namespace
{
constexpr int pl6PresetsPerBank = 8;
constexpr int pl6PresetBanks = 16;
} // namespace

void PL6Profile::versionOf (bool markII, int& major, int& minor)
{
    // Mark II reports version 4.5, and the first model reports 3.12.
    major = markII ? 4 : 3;
    minor = markII ? 5 : 12;
}

void PL6Profile::attach (DeviceCore& core)
{
    profile.attach (core, *findFamily (settings.markII ? "pl6mk2" : "pl6"));
    int major = 0, minor = 0;
    versionOf (settings.markII, major, minor);
    core.setModelId (modelId());
    core.setFirmwareVersion (major, minor);
    // Copied only here, so a change to systemReplyDelayMs in settings after attach is not seen.
    systemReplyDelayMs = settings.systemReplyDelayMs;

    // An empty system store: a header announcing no data and its footer, the two
    // messages the program then waits for.
    core.setResponder (0x43, [this] (DeviceCore& c, const Frame& request) {
        if (profile.systemData().empty())
            return std::vector<Frame> { makeFrame (modelId(), 0x61, { 0, 0, 0 }), makeFrame (modelId(), 0x63, { 0, 0, 0 }) };
        return profile.answer (c, request);
    });
    core.setResponder (0x1C, [this] (DeviceCore&, const Frame& request) { return answerBankRequest (request); });
    core.setRule ([this] (size_t, const Frame& frame) {
        DeviceCore::Action a;
        const auto f = functionOf (frame);
        // Frames with functions 0x61 to 0x63 are delayed by systemReplyDelayMs, which is read
        // again on each call.
        if (f >= 0x61 && f <= 0x63)
            a.delayMs = systemReplyDelayMs.load();
        return a;
    });
}

std::vector<Frame> PL6Profile::answerBankRequest (const Frame& request) const
{
    const auto bank = byteAt (request, 6);
    // Bank 127 asks for all 16 banks, presets 0 to 127. Bank 3 gives presets 24 to 31, and bank 16
    // or above gives none.
    const int first = bank == 127 ? 0 : bank * pl6PresetsPerBank;
    const int count = bank == 127 ? pl6PresetBanks * pl6PresetsPerBank : (bank < pl6PresetBanks ? pl6PresetsPerBank : 0);
    const auto stored = profile.presets();
    std::vector<Frame> replies;
    for (int preset = first; preset < first + count; ++preset)
    {
        const auto found = stored.find ({ 0, preset });
        if (found != stored.end())
        {
            // Splits the saved bytes into frames at each 0xF0; bytes before the first 0xF0 join
            // the previous frame, or are dropped if there is none yet.
            for (auto b : found->second)
            {
                if (b == 0xF0)
                    replies.emplace_back();
                if (! replies.empty())
                    replies.back().push_back (b);
            }
        }
        else
            for (auto& f : profile.blankPreset (modelId(), 0, preset))
                replies.push_back (std::move (f));
    }
    return replies;
}
} // namespace dexlin::sim
