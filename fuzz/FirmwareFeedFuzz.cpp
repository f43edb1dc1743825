// The firmware feed, read for the model the first byte names.
#include "FeedFuzz.h"

#include <update/TVXFirmwareUpdate.h>

using namespace dexlin;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::Input in { data, size };
    const int model = in.byte();
    juce::String text;
    if (! fuzz::feedText (in, text))
        return 0;

    FirmwareFeedInfo info;
    if (readFirmwareFeed (text, model, info, fuzz::echoNotes (text)))
        isNewerFirmware (info.major, info.revision, 1, 0, false);
    return 0;
}
