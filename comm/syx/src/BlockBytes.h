#pragma once
#include <juce_core/juce_core.h>

#include <cstdint>

namespace dexlin::detail
{
/** A block's bytes, to read them one by one. */
inline const std::uint8_t* bytesOf (const juce::MemoryBlock& block) noexcept
{
    return static_cast<const std::uint8_t*> (block.getData());
}
} // namespace dexlin::detail
