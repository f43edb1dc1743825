// The .syx message list: any blob with any delimiter selector is cut into messages whose
// bytes, after the dropped prefix, are the blob again, and every message starts with the
// delimiter. A message ends where the next delimiter begins, also one right after its own,
// so there are at most as many messages as delimiters.
#include "FuzzSupport.h"

#include <comm/syx/SysExMessageList.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace dexlin;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::Input in { data, size };
    const auto selector = in.byte();
    const auto blob = in.rest();

    SysExMessageList list;
    if (! list.load (blob.getData(), blob.getSize(), selector))
        return 0;
    const int count = list.getCount();

    juce::MemoryBlock joined, message;
    int seen = 0;
    while (list.next (message))
    {
        DEXLIN_FUZZ_CHECK (message.getSize() > 0 && static_cast<const uint8_t*> (message.getData())[0] == 0xF0);
        joined.append (message.getData(), message.getSize());
        ++seen;
        DEXLIN_FUZZ_CHECK (seen <= count);
    }
    DEXLIN_FUZZ_CHECK (seen <= count && (count == 0) == (seen == 0));
    DEXLIN_FUZZ_CHECK (joined.getSize() <= blob.getSize());
    const auto prefix = blob.getSize() - joined.getSize();
    DEXLIN_FUZZ_CHECK (fuzz::sameBytes (joined.getData(), joined.getSize(),
                                        static_cast<const char*> (blob.getData()) + prefix, joined.getSize()));

    list.rewind();
    juce::MidiMessage midi;
    while (list.next (midi))
        DEXLIN_FUZZ_CHECK (midi.isSysEx());
    DEXLIN_FUZZ_CHECK (list.countDelimiters() == count);
    return 0;
}
