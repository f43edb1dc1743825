#pragma once
// Helpers for the .syx data tests: blobs from hex text and sealed frames as bytes.
#include "comm/protocol/ProtocolTestUtils.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace dexlin::test
{
inline juce::MemoryBlock block (const std::vector<uint8_t>& bytes) { return { bytes.data(), bytes.size() }; }
inline juce::MemoryBlock block (const std::string& hexText) { return block (hexBytes (hexText)); }

inline std::vector<uint8_t> bytesOf (const juce::MemoryBlock& b)
{
    auto* p = static_cast<const uint8_t*> (b.getData());
    return { p, p + b.getSize() };
}


/** A sealed frame as bytes. */
inline std::vector<uint8_t> frameBytes (uint8_t model, uint8_t function, const std::vector<uint8_t>& payload)
{
    const auto m = frame (model, function, payload);
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}

inline void append (std::vector<uint8_t>& to, const std::vector<uint8_t>& more) { to.insert (to.end(), more.begin(), more.end()); }
} // namespace dexlin::test
