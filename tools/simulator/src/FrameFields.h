#pragma once
// Reading and writing the fields of one maker frame, shared by the family profiles.
#include <simulator/DeviceSimulator.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dexlin::sim::frames
{
/** The function byte (0 when the frame is too short to hold one). */
inline std::uint8_t functionOf (const Frame& f) { return f.size() > 5 ? f[5] : 0; }
/** Byte `i`, or 0 past the end. */
inline int byteAt (const Frame& f, size_t i) { return i < f.size() ? f[i] : 0; }

/** Appends `value` as `count` septets, least significant first. */
inline void appendSeptets (Frame& out, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i, value >>= 7)
        out.push_back ((std::uint8_t) (value & 0x7F));
}

/** The frames of joined messages, each from its F0; bytes before the first F0 are dropped. */
inline std::vector<Frame> splitFrames (const Frame& joined)
{
    std::vector<Frame> frames;
    for (auto b : joined)
    {
        if (b == 0xF0)
            frames.emplace_back();
        if (! frames.empty())
            frames.back().push_back (b);
    }
    return frames;
}

/** The device writes its own preset headers: the third field of each says how many words
    the preset's data messages carry, whatever the header that was sent held there. */
inline void stampWordCounts (std::vector<Frame>& frames)
{
    for (size_t i = 0; i < frames.size(); ++i)
    {
        auto& header = frames[i];
        if (functionOf (header) != 0x77 || header.size() != 13)
            continue;
        std::uint32_t words = 0;
        for (size_t j = i + 1; j < frames.size() && functionOf (frames[j]) != 0x77; ++j)
            if (functionOf (frames[j]) == 0x78)
                words += (std::uint32_t) (byteAt (frames[j], 6) | (byteAt (frames[j], 7) << 7));
        for (int k = 0; k < 3; ++k)
            header[(size_t) (8 + k)] = (std::uint8_t) ((words >> (7 * k)) & 0x7F);
        std::uint8_t x = 0;
        for (size_t k = 0; k + 2 < header.size(); ++k)
            x ^= header[k];
        header[header.size() - 2] = (std::uint8_t) (x & 0x7F);
    }
}
} // namespace dexlin::sim::frames
