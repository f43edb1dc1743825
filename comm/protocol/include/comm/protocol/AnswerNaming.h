#pragma once
// What a request asks for, and what an item of an answer says it holds.
//
// Most of the maker's answers name their content in the header of each item: a preset
// header its bank and preset, a cab IR header its cab number, a high-resolution IR header
// its bank and slot. A request asks for one such place (a preset, a cab, an IR), or for a
// range of them that the device answers one after another (a preset bank, a cab bank, all
// banks). An item whose header names another place than the one the request asked for
// at that point of its answer is not this request's answer, however well it is built:
// typically the late answer to an earlier request, or an earlier item sent again.
//
// Each family numbers its places its own way, and the rules below follow the families'
// own requests and answers:
// - a preset request (0x03) names a bank and a preset; the KT4 asks by pages of 128 and
//   names its presets by banks of 8 (page 3, place 30 is preset 414: bank 51, preset 6);
//   the edit buffer (bank 127, or 126 for a Halvex II preset without its globals) holds
//   whatever preset it holds, so only its bank is compared;
// - a preset-bank request (0x1C) names a bank: 128 presets of that bank, 8 on the KT4
//   (all 64 banks for 127, bank by bank) and on the PL6, which names its 128 presets
//   through the unit in bank 0 (bank C holds presets 16 to 23; 127 asks for all 128);
// - a cab request (0x19) names a cab number, a cab-bank request (0x44) the 128 cabs of a
//   bank (on the KT4 127 asks for all 512); a header that carries fewer bits of the
//   number than the request compares the bits it carries;
// - a high-resolution IR request (0x1A) names a bank and a slot.
// A system dump names nothing, nor do the requests that no family of this program sends
// for its backups (all banks of the other families, blocks, 0x40, 0x46): their answers
// are judged by their build alone.
#include <juce_audio_basics/juce_audio_basics.h>

namespace dexlin
{
enum class ItemNaming
{
    asked,    // the header names what the request asked for at this point of its answer
    another,  // it names something else: not this request's answer
    unnamed,  // nothing to compare: the request asks for nothing an item names, or the
              // message is no header that names a place
};

/** Whether `header`, offered as item `index` (from 0) of the answer to `request`, names
    the place that the request asked for there. A header whose place does not lie whole in
    its payload names nothing it can be taken for: `another` where the request names a
    place. */
ItemNaming judgeItemNaming (const juce::MidiMessage& request, int index, const juce::MidiMessage& header);

/** The place an item's header names, in the device's own numbers, as the rules above read
    it: a preset header's bank and preset fields, a cab IR header's cab number (the bits
    its model carries), a high-resolution IR header's bank and slot. */
struct NamedPlace
{
    enum class Kind
    {
        preset,
        cab,
        hiResCab,
    };
    Kind kind = Kind::preset;
    int bank = 0;   // a preset's or a high-resolution IR's bank; 0 for a cab
    int number = 0; // a preset's place in its bank, a cab's number, a high-resolution IR's slot
};

/** True, with the place, for a preset (0x77), cab IR (0x7A) or high-resolution IR (0x5A)
    header of the maker's frame that holds its place whole; false for any other message. */
bool readNamedPlace (const juce::MidiMessage& header, NamedPlace& out);
} // namespace dexlin
