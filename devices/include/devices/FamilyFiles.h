#pragma once
// What the maker's families read and write alike: files that start with the maker's
// header, preset banks of 128 named by letter, cab IRs of either resolution, and the
// rebuilding of a cab bank IR by IR.
#include <devices/DeviceRecords.h>

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace dexlin
{
namespace familyfiles
{
constexpr int presetsPerBank = 128;

inline const uint8_t* bytesOf (const juce::MemoryBlock& b) { return static_cast<const uint8_t*> (b.getData()); }

/** F0 00 5E 2A, a model (a byte below 0x80) and room for a function byte. */
bool startsWithMakerHeader (const juce::MemoryBlock& data);
/** The file's first message is the maker's and whole (isWholeMessageAt): only such a
    message says which model the file is for. A header cut off before its F7 is no
    message, whatever model it names. */
bool startsWithWholeMessage (const juce::MemoryBlock& data);
/** Where the file's messages begin, past bytes of no message and past headers cut off
    before their F7: the first whole message of the maker; without one, the first
    F0 00 5E 2A followed by a model; the data size when there is neither. */
size_t firstMakerHeader (const juce::MemoryBlock& data);
/** The model byte of a file that starts with a whole message; 254 (no model) otherwise. */
uint8_t fileModelOf (const juce::MemoryBlock& data);
/** A cab IR is high resolution when it is a 0x5A message, or a raw (headerless) image
    whose 32-bit little-endian value at byte 64 is 0x10000. */
bool isHiResCabIr (const juce::MemoryBlock& data);
/** What a cab IR sent to a scratchpad numbered after the unit's user cabs awaits of a unit
    whose status has not come, as it follows "Dexlin cannot tell ". */
inline constexpr const char* scratchpadAwaited = "how to write a cab IR to its scratchpad";

/** "A", "B", ... */
juce::String bankLetter (int index);
/** "Bank A (Presets 000 - 127)" and on, one a bank. */
juce::StringArray presetBankNames (int banks);
/** The start of every bank send's confirmation text. */
juce::String overwriteWarning();

/** The file with its presets of `model` renumbered from `firstPreset` in file order
    (bank = n / 128, preset = n % 128). */
void renumberPresetsFrom (const juce::MemoryBlock& file, uint8_t model, int firstPreset, juce::MemoryBlock& out);

/** "3", "3 and 5", "3, 5 and 9": numbers as a sentence names them. */
juce::String numberList (const std::vector<int>& numbers);

/** Splits a cab bank file into its IRs (`function` messages of the file's own model) and
    rebuilds each with `build` (the piece, its index among the IRs, which picks its
    place); what was built is appended to `out` in one go, every IR in its own place.
    An empty IR (a header announcing no words, as a device's backup of an unused place
    holds it) is not sent: its place on the device is left as it is, and `note` says so
    once for all of them. IRs that cannot be rebuilt are left out too, and one box names
    them all: false. */
bool rebuildCabBank (const juce::MemoryBlock& file, uint8_t function,
                     const std::function<bool (const juce::MemoryBlock& piece, int index, juce::MemoryBlock& built)>& build,
                     juce::MemoryBlock& out, const juce::String& modelName, juce::String& note);

/** What the end of a send says about a single cab IR file that is empty. */
juce::String emptyCabNote();

/** A model entry whose input and output ports are both found by `portName`. */
ModelEntry portModelEntry (uint8_t model, const juce::String& name, const juce::String& portName, bool legacy);

} // namespace familyfiles
} // namespace dexlin
