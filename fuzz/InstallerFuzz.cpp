// The processing of an installer the feed marks encrypted: any download is checked
// against its header and, with a usable key, run through it; a failure leaves the data
// as it was.
#include "FuzzSupport.h"

#include <update/TVXAutoUpdate.h>

#include <cstdio>
#include <cstdlib>

using namespace dexlin;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::Input in { data, size };
    // A fixed small key keeps the runs repeatable; the program's key comes from its caller.
    const juce::String key = (in.byte() & 1) != 0 ? "10001,ffffffffffffff720000000000001321" : "";
    const auto original = in.rest();
    auto processed = original;
    if (! processInstallerData (key, processed))
        DEXLIN_FUZZ_CHECK (fuzz::sameBytes (processed, original));
    return 0;
}
