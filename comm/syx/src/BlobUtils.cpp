/*
 * Finds byte patterns with a Knuth-Morris-Pratt matcher, cuts blobs at a full six-byte maker
 * header, and rewrites the model byte of maker messages. findPattern builds its table with
 * buildPrefixTable, and splitMessages calls findPattern again from just past each header it finds.
 * retargetModel instead walks the maker messages through a SysExMessageList. The three getters
 * share one header test. No state is kept between calls.
 */
#include <comm/syx/BlobUtils.h>

#include <comm/protocol/SysExFrame.h>
#include <comm/syx/SysExMessageList.h>

#include "BlockBytes.h"

#include <cstring>

#include <vector>

namespace dexlin
{
namespace
{
    constexpr std::uint8_t makerHeader[4] = { 0xF0, 0x00, 0x5E, 0x2A };

    // At least six bytes are required so that callers can read byte 4 (model) and byte 5
    // (function) without a further check.
    bool startsWithMakerHeader (const std::uint8_t* bytes, std::size_t size) noexcept
    {
        return bytes != nullptr && size >= 6 && std::memcmp (bytes, makerHeader, sizeof (makerHeader)) == 0;
    }

    using detail::bytesOf;
} // namespace

void buildPrefixTable (const char* pattern, int* table, int length)
{
    if (pattern == nullptr || table == nullptr || length < 1)
        return;

    table[0] = 0;
    int j = 0;
    // j is the length of the prefix matched so far, and a mismatch falls back through the table.
    // For "AAB": at i=1 'A' matches, so table[1]=1; at i=2 'B' differs, j becomes table[0]=0, and
    // table[2]=0.
    for (int i = 1; i < length; ++i)
    {
        while (j > 0 && pattern[j] != pattern[i])
            j = table[j - 1];
        if (pattern[j] == pattern[i])
            ++j;
        table[i] = j;
    }
}

int findPattern (const void* data, int dataLength, const void* pattern, int patternLength)
{
    // A negative dataLength fails the dataLength < patternLength test, because patternLength is at
    // least 1 by then.
    if (data == nullptr || pattern == nullptr || patternLength < 1 || dataLength < patternLength)
        return -1;

    const auto* text = static_cast<const char*> (data);
    const auto* word = static_cast<const char*> (pattern);

    std::vector<int> table ((std::size_t) patternLength);
    buildPrefixTable (word, table.data(), patternLength);

    int a = 0;
    for (int i = 0; i < dataLength;)
    {
        if (word[a] == text[i])
        {
            // The last pattern byte matched, so the match began a bytes before i.
            if (a == patternLength - 1)
                return i - a;
            ++a;
            ++i;
        }
        else if (a == 0)
        {
            ++i;
        }
        else
        {
            // After a partial match, i stays put and only the pattern shifts, so no data byte is
            // read twice.
            a = table[(std::size_t) a - 1];
        }
    }
    return -1;
}

void splitMessages (const juce::MemoryBlock& blob, std::uint8_t functionId, std::uint8_t modelId,
                    juce::OwnedArray<juce::MemoryBlock>& pieces)
{
    const auto size = (int) blob.getSize();
    if (size <= 0)
        return;

    const std::uint8_t header[6] = { 0xF0, 0x00, 0x5E, 0x2A, modelId, functionId };
    const auto* bytes = bytesOf (blob);

    int start = 0;
    for (int from = 0;;)
    {
        const auto found = findPattern (bytes + from, size - from, header, (int) sizeof (header));
        if (found < 0)
        {
            if (start < size)
                pieces.add (new juce::MemoryBlock (bytes + start, (std::size_t) (size - start)));
            return;
        }

        const auto p = from + found;
        // p equals start only for a header at offset 0, where no empty leading piece must be
        // added.
        if (p > start)
        {
            pieces.add (new juce::MemoryBlock (bytes + start, (std::size_t) (p - start)));
            start = p;
        }
        // The search resumes after the whole header, so overlapping headers are not found.
        from = p + (int) sizeof (header);
    }
}

std::uint8_t retargetModel (const juce::MemoryBlock& blob, std::uint8_t modelId, juce::MemoryBlock& out)
{
    std::uint8_t lastModel = 0;
    SysExMessageList list;
    // Selector 254 cuts at every maker header, whatever its model.
    if (blob.getSize() == 0 || ! list.load (blob.getData(), blob.getSize(), 254))
        return lastModel;

    // Gathered first and appended once: appending message by message would copy the
    // growing block every time, which takes minutes for a large firmware image.
    juce::MemoryOutputStream gathered (blob.getSize());
    juce::MemoryBlock message;
    while (list.next (message))
    {
        // A piece is a frame followed by whatever bytes travelled with it. The frame ends
        // at its first F7 (payload bytes are 7-bit); a piece without one from byte 7 on is
        // too short to hold a frame, and resealing it would write outside the frame.
        const auto* bytes = bytesOf (message);
        const auto size = message.getSize();
        const auto* end = static_cast<const std::uint8_t*> (
            size > (std::size_t) frameHeaderSize ? std::memchr (bytes + frameHeaderSize, sysExEnd, size - (std::size_t) frameHeaderSize) : nullptr);
        if (end == nullptr || end - bytes < frameOverhead - 1)
            continue;

        // This takes the model before any rewrite, so the result is the last kept message's
        // original model.
        lastModel = bytes[4];
        if (bytes[4] != modelId)
        {
            auto* changed = static_cast<std::uint8_t*> (message.getData());
            // The checksum is the byte just before the frame's first F7. It is recomputed after
            // the new model is written, so it covers that model.
            const auto checksumAt = (int) (end - bytes) - 1;
            changed[4] = modelId;
            changed[checksumAt] = sysExChecksum (changed, checksumAt);
        }
        gathered.write (message.getData(), size);
    }
    if (gathered.getDataSize() > 0)
        out.append (gathered.getData(), gathered.getDataSize());
    return lastModel;
}

bool getMessageModel (const juce::MidiMessage& message, std::uint8_t& modelId)
{
    const auto* bytes = message.getRawData();
    // jmax turns a negative raw size into 0 before the size_t cast, so it cannot wrap to a huge
    // length.
    if (! startsWithMakerHeader (bytes, (std::size_t) juce::jmax (0, message.getRawDataSize())))
        return false;
    modelId = bytes[4];
    return true;
}

bool getBlobModel (const juce::MemoryBlock& blob, std::uint8_t& modelId)
{
    if (! startsWithMakerHeader (bytesOf (blob), blob.getSize()))
        return false;
    modelId = bytesOf (blob)[4];
    return true;
}

bool getBlobFunction (const juce::MemoryBlock& blob, std::uint8_t& functionId)
{
    if (! startsWithMakerHeader (bytesOf (blob), blob.getSize()))
        return false;
    functionId = bytesOf (blob)[5];
    return true;
}
} // namespace dexlin
