// Cab IR files: any file is read, classified, named and rebuilt for a destination the
// first bytes choose; a file that reads is rebuilt into messages that read back to the
// same words.
#include "FuzzSupport.h"

#include <comm/syx/CabIrFiles.h>

#include <cstdio>
#include <cstdlib>

using namespace dexlin;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::Input in { data, size };
    FirmwareVersionReply target;
    // The model is masked to seven bits so it can stand as a data byte of a SysEx message.
    target.modelId = in.byte() & 0x7F;
    target.major = in.byte();
    target.minor = in.byte();
    StatusQueryReply status;
    // Shifting by four makes the user cab count a multiple of 16, from 0 up to 4080.
    status.userCabCount = (uint16_t) (in.byte() << 4);
    const int kind = in.byte() % 4;
    const auto number = (uint16_t) (in.byte() | (in.byte() << 8));
    const auto file = in.rest();

    // These reads run on any file, whatever bytes it holds; only reading without fault is asked of
    // them.
    bool highResolution = false, blank = false;
    classifyCabIrFile (file, highResolution);
    isBlankCabIr (file, blank);
    juce::String name;
    readCabIrName (file, name);

    juce::MemoryBlock words;
    if (parseCabIrFile (file, words))
    {
        DEXLIN_FUZZ_CHECK (words.getSize() > 0 && words.getSize() % 4 == 0);
        DEXLIN_FUZZ_CHECK (cabNameFromWords (words, name));
        juce::MemoryBlock rebuilt, again;
        // A round trip: messages built from the words must parse back to the very same words.
        if (buildCabMessages (words, kind, number, target, &status, rebuilt))
        {
            DEXLIN_FUZZ_CHECK (parseCabIrFile (rebuilt, again));
            DEXLIN_FUZZ_CHECK (fuzz::sameBytes (again, words));
        }
        // Cleared so the high-resolution build starts from an empty block.
        rebuilt.reset();
        if (buildHiResCabMessages (words, target.modelId, (uint8_t) kind, number, rebuilt))
        {
            DEXLIN_FUZZ_CHECK (parseCabIrFile (rebuilt, again));
            DEXLIN_FUZZ_CHECK (fuzz::sameBytes (again, words));
        }
    }

    juce::MemoryBlock out;
    // Run once with a known status and once with none, so both paths of the conversion are driven.
    convertCabIrForSlot (file, kind, number, target, &status, out);
    convertCabIrForSlot (file, kind, number, target, nullptr, out);
    return 0;
}
