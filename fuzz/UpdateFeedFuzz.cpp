// The software update feed and the installer's file name taken from it: whatever the
// feed says, the name is one legal name inside the folder the user chose.
#include "FeedFuzz.h"

#include <update/TVXAutoUpdate.h>

#include <cstdio>
#include <cstdlib>

using namespace dexlin;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::Input in { data, size };
    const auto options = in.byte();
    juce::String text;
    if (! fuzz::feedText (in, text))
        return 0;

    UpdateFeedInfo info;
    const juce::String attribute = (options & 1) != 0 ? "win" : "";
    if (! readUpdateFeed (text, attribute, (options & 2) != 0, info, fuzz::echoNotes (text)))
        return 0;

    const auto name = installerFileName (info.installerAddress, info.extension);
    if (name.isNotEmpty())
    {
        const juce::File folder ("/nonexistent-folder/chosen");
        const auto target = folder.getChildFile (name);
        DEXLIN_FUZZ_CHECK (target.getParentDirectory() == folder);
        DEXLIN_FUZZ_CHECK (target.getFileName() == name);
    }
    return 0;
}
