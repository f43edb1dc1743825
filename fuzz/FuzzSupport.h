#pragma once
// Shared by the fuzz targets: reading parameters off the front of an input, and the
// framework's message loop for targets whose code needs one.
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dexlin::fuzz
{
/** The input, read from the front: parameter bytes first, the rest as the document. */
struct Input
{
    const uint8_t* data;
    size_t size;

    uint8_t byte (uint8_t fallback = 0) noexcept
    {
        if (size == 0)
            return fallback;
        --size;
        return *data++;
    }

    juce::MemoryBlock rest() const { return juce::MemoryBlock (data, size); }
};

inline juce::MemoryBlock block (const uint8_t* data, size_t size) { return juce::MemoryBlock (data, size); }

/** Equal contents; unlike MemoryBlock's ==, never hands memcmp the null data of an empty block. */
inline bool sameBytes (const void* a, size_t aSize, const void* b, size_t bSize)
{
    return aSize == bSize && (aSize == 0 || std::memcmp (a, b, aSize) == 0);
}

inline bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return sameBytes (a.getData(), a.getSize(), b.getData(), b.getSize());
}
} // namespace dexlin::fuzz

/** Fails the run (libFuzzer reports it as a crash) when a rule of the reader is broken. */
#define DEXLIN_FUZZ_CHECK(condition) \
    do { if (! (condition)) { std::fprintf (stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); std::abort(); } } while (false)
