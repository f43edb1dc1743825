// The file name a received backup item gets from the preset or cab name inside it: the
// cab's name from a cab IR file, the preset's name from a preset's messages, made a
// legal file name as the main dialog makes it. Whatever the item holds, the name stays
// one name inside the backup folder.
#include "FuzzSupport.h"

#include <comm/syx/CabIrFiles.h>
#include <devices/PresetTranslator.h>

#include <cstdio>
#include <cstdlib>

using namespace dexlin;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto item = fuzz::block (data, size);
    juce::String name;
    if (size > 5 && data[0] == 0xF0 && data[1] == 0x00 && data[2] == 0x5E && data[3] == 0x2A)
    {
        if (data[5] == 0x7A || data[5] == 0x5A)
            readCabIrName (item, name);
        else if (data[5] == 0x77)
        {
            static PresetTranslator translator;
            translator.reset();
            if (translator.loadFromSysEx (item, data[4]))
                translator.getPresetName (name);
        }
    }
    if (name.trim().isEmpty())
        name = "Unnamed";

    const auto legal = "Backup-" + juce::File::createLegalFileName (name.trim());
    const juce::File folder ("/nonexistent-folder/backups");
    const auto file = folder.getChildFile (legal + ".syx");
    DEXLIN_FUZZ_CHECK (file.getParentDirectory() == folder);
    return 0;
}
