#pragma once
// Rewrites of preset files that every family's send path shares: pointing a single
// preset at the edit buffer and renumbering the preset headers of a bank file.
#include <comm/protocol/SysExBuilders.h>

#include <functional>

namespace dexlin
{
/** Points the file's first preset header (F0 00 5E 2A, any model, 0x77) at the edit
    buffer: its bank byte becomes 0x7F and its checksum and F7 are written anew over its
    first 10 bytes (11 from model 0x10). Bytes outside that header stay as they are.
    False, data unchanged, when the file holds no preset header, the header found is too
    short for its generation's layout, or another preset header follows it (sent as it
    stands it would overwrite a stored preset). */
bool redirectFirstPresetToEditBuffer (juce::MemoryBlock& data);

/** Overwrites every preset header of `model` (F0 00 5E 2A model 0x77) with one built for
    that model by buildPresetHeader from header(k), k counting the headers in file order
    from 0; the search goes on 6 bytes past each match. A header whose built form would
    reach past the end of the data is skipped and left as it was (k still counts it).
    Answers the number of headers written. */
int renumberPresetHeaders (juce::MemoryBlock& data, uint8_t model,
                           const std::function<PresetHeader (int k)>& header);
} // namespace dexlin
