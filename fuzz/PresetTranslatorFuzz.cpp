// The preset translator: a preset read from its messages (for the model the first byte
// names), or taken as raw bytes of a type, converted to every other type, written back
// as messages and named.
#include "FuzzSupport.h"

#include <devices/PresetTranslator.h>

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
    if (translator.convertTo (target))
    {
        juce::MemoryBlock out;
        translator.writeSysEx (out);
    }
    return 0;
}
