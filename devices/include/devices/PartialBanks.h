#pragma once
// Part of one preset bank: the whole presets that a cancelled or cut bank backup kept, each
// header still naming its own place in the bank. Such a file goes back as its bank would,
// into the bank the user chooses, each preset to its own place there; a file whose
// presets name places in several banks is no part of a bank.
#include <comm/protocol/SysExBuilders.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace dexlin
{
/** A place in a family's preset banks: the bank and the preset's index in it, from 0. */
struct BankPlace
{
    int bank = 0;
    int index = 0;
};

/** How a family reads a preset header as a place in its banks; false for a header that
    names no place there. */
using PresetPlaceReader = std::function<bool (const PresetHeader& header, BankPlace& place)>;

/** The places every preset header of the file names (F0 00 5E 2A, the file's own model,
    0x77; searched as renumberPresetHeaders searches them), in file order. False, `places`
    emptied, when the file does not start with the maker's header or a header is cut or
    names no place. */
bool readPresetPlaces (const juce::MemoryBlock& file, const PresetPlaceReader& read, std::vector<BankPlace>& places);

/** The places the preset headers of the file name (F0 00 5E 2A, the file's own model,
    0x77; searched as renumberPresetHeaders searches them), in file order, when there are
    more than one and fewer than `presetsPerBank` of them and they name distinct places
    of one bank. Empty for any other file: a single preset, a whole bank or more, presets
    of several banks, a place named twice, a header that is cut or names no place. */
std::vector<BankPlace> partialBankPlaces (const juce::MemoryBlock& file, int presetsPerBank, const PresetPlaceReader& read);

/** Rewrites the preset headers of `model` in the data, the k-th (in file order) with the
    header `header` builds for places[k]. False, and the data emptied, unless the data
    hold exactly one such header for each place, each rewritten. */
bool rewritePartialBank (juce::MemoryBlock& data, uint8_t model, const std::vector<BankPlace>& places,
                         const std::function<PresetHeader (const BankPlace&)>& header);
} // namespace dexlin
