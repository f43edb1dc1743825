#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>

namespace dexlin
{
/** Index of the first occurrence of pattern in data (Knuth-Morris-Pratt), or -1 when
    there is none, when either pointer is null, when the pattern is empty or when a
    length is negative. */
int findPattern (const void* data, int dataLength, const void* pattern, int patternLength);

/** Fills table[0 .. length-1] with the prefix table of the pattern (entry i: the length
    of the longest proper prefix of pattern[0..i] that is also its suffix). Does nothing
    for a null pointer or a length below 1. */
void buildPrefixTable (const char* pattern, int* table, int length);

/** Appends the pieces of the blob cut before every header F0 00 5E 2A modelId
    functionId. Each header starts a piece that runs to the next such header or to the
    end; bytes before the first header form a piece of their own; a blob without the
    header is one piece; an empty blob gives none. The array owns the pieces. */
void splitMessages (const juce::MemoryBlock& blob, std::uint8_t functionId, std::uint8_t modelId,
                    juce::OwnedArray<juce::MemoryBlock>& pieces);

/** Appends every maker message (F0 00 5E 2A ...) of the blob to out with its model byte
    set to modelId and, where that byte changed, the checksum before the frame's own F7
    renewed. Bytes before the first header are dropped; a piece too short to hold a
    complete frame (no F7 from byte 7 on) is dropped; bytes that follow a frame's F7
    inside its piece pass unchanged. out is appended to, never cleared.
    Returns the model byte that the last message carried before, 0 when there was none. */
std::uint8_t retargetModel (const juce::MemoryBlock& blob, std::uint8_t modelId, juce::MemoryBlock& out);

/** For a message of at least 6 bytes starting F0 00 5E 2A: modelId := byte 4, true. */
bool getMessageModel (const juce::MidiMessage& message, std::uint8_t& modelId);

/** The same test on a blob: modelId := byte 4. */
bool getBlobModel (const juce::MemoryBlock& blob, std::uint8_t& modelId);

/** The same test on a blob: functionId := byte 5. */
bool getBlobFunction (const juce::MemoryBlock& blob, std::uint8_t& functionId);
} // namespace dexlin
