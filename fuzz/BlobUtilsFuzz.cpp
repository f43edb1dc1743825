// The blob utilities on any blob: the pattern search, the cut at headers (pieces that
// join to the blob again), the retargeting of every maker message to a model, and the
// reading of a device's UTF-8 text (what it reads, it reads again unchanged).
#include "FuzzSupport.h"

#include <comm/syx/BlobUtils.h>
#include <comm/syx/CommonUtils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace dexlin;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::Input in { data, size };
    const auto functionId = in.byte();
    const auto modelId = in.byte();
    const auto patternLength = (int) (in.byte() % 8);
    const auto blob = in.rest();
    const auto* bytes = static_cast<const char*> (blob.getData());

    if ((size_t) patternLength <= blob.getSize() && patternLength > 0)
    {
        const auto* pattern = bytes + blob.getSize() - (size_t) patternLength;
        const int at = findPattern (bytes, (int) blob.getSize(), pattern, patternLength);
        DEXLIN_FUZZ_CHECK (at >= 0 && at <= (int) blob.getSize() - patternLength);
        DEXLIN_FUZZ_CHECK (std::memcmp (bytes + at, pattern, (size_t) patternLength) == 0);
    }

    juce::OwnedArray<juce::MemoryBlock> pieces;
    splitMessages (blob, functionId, modelId, pieces);
    juce::MemoryBlock joined;
    for (auto* piece : pieces)
        joined.append (piece->getData(), piece->getSize());
    DEXLIN_FUZZ_CHECK (fuzz::sameBytes (joined, blob));

    juce::MemoryBlock out;
    retargetModel (blob, modelId & 0x7F, out);
    DEXLIN_FUZZ_CHECK (out.getSize() <= blob.getSize());

    uint8_t model = 0, function = 0;
    getBlobModel (blob, model);
    getBlobFunction (blob, function);
    if (blob.getSize() > 0)
    {
        const juce::MidiMessage message (blob.getData(), (int) blob.getSize());
        getMessageModel (message, model);
    }

    // Text as a device stores it: whatever bytes it holds, what reads as text is text.
    const auto text = textFromUtf8Bytes (blob.getData(), blob.getSize());
    DEXLIN_FUZZ_CHECK (text.getNumBytesAsUTF8() <= blob.getSize());
    DEXLIN_FUZZ_CHECK (textFromUtf8Bytes (text.toRawUTF8(), text.getNumBytesAsUTF8()) == text);
    bool plain = true;
    for (size_t i = 0; i < blob.getSize() && plain; ++i)
        plain = bytes[i] > 0 && (uint8_t) bytes[i] < 0x80;
    if (plain)
        DEXLIN_FUZZ_CHECK (text == juce::String::fromUTF8 (bytes, (int) blob.getSize()));
    return 0;
}
