// The preset translator: a preset read from its messages (for the model the first byte
// names), or taken as raw bytes of a type, converted to the type the second byte names,
// written back as messages and named. What it writes of a preset it read reads back to
// the same bytes, and
// a compact preset expands to a large one that keeps its head and its second half.
#include "FuzzSupport.h"

#include <devices/PresetTranslator.h>

#include <cstring>

using namespace dexlin;

namespace
{
constexpr uint8_t types[] = { 3, 5, 6, 7, 8, 10, 16, 17, 18 };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::Input in { data, size };
    const auto mode = in.byte();
    const auto type = types[(mode & 0x7F) % std::size (types)];
    const auto target = types[in.byte() % std::size (types)];
    const auto blob = in.rest();

    static PresetTranslator translator; // its decoder buffers are large; one for every run
    translator.reset();
    if ((mode & 0x80) != 0)
        translator.setSource (blob, type);
    else if (! translator.loadFromSysEx (blob, type))
        return 0;

    juce::String name;
    translator.getPresetName (name);
    // The name becomes part of a file name: no control character.
    for (auto c : name)
        DEXLIN_FUZZ_CHECK (c >= 0x20 && ! (c >= 0x7F && c <= 0x9F));
    if (! translator.convertTo (target))
        return 0;

    const auto source = translator.getSource();
    const auto result = translator.getResult();
    if (translator.getSourceType() == 3 && (target == 6 || target == 7))
    {
        // The parameters are decoded (or taken plainly); the rest is the compact preset's.
        DEXLIN_FUZZ_CHECK (result.getSize() == (size_t) PresetTranslator::largeSize);
        const auto* from = static_cast<const uint8_t*> (source.getData());
        const auto* to = static_cast<const uint8_t*> (result.getData());
        DEXLIN_FUZZ_CHECK (std::memcmp (from, to, PresetTranslator::blockOffset) == 0);
        DEXLIN_FUZZ_CHECK (std::memcmp (from + 2048, to + 4096, 2048) == 0);
    }

    // A preset read from messages is written back to messages that read the same; raw
    // bytes may hold more than a preset's messages can announce.
    juce::MemoryBlock out;
    if (! translator.writeSysEx (out) || (mode & 0x80) != 0)
        return 0;
    static PresetTranslator reader;
    DEXLIN_FUZZ_CHECK (reader.loadFromSysEx (out, translator.getResultType()));
    DEXLIN_FUZZ_CHECK (fuzz::sameBytes (reader.getSource(), result));
    return 0;
}
