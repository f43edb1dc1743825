#pragma once
// How the devices lay out an item that takes more than one message: a preset, a cab IR,
// a high-resolution cab IR, a system dump and the newer generation's other blocks. Each is
// a header that announces the item's size, the data messages that carry it and a closing
// message, on three functions that belong together (for example 0x77, 0x78, 0x79).
// Whatever judges whether an item is whole (a file about to be sent, an answer coming in)
// reads these rules rather than keep its own copy.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace dexlin
{
enum class ItemGenerations : uint8_t
{
    both,
    olderOnly, // models below 0x10
    newerOnly, // models from 0x10
};

struct ItemRule
{
    uint8_t header = 0;
    uint8_t data = 0;
    uint8_t closing = 0;
    ItemGenerations generations = ItemGenerations::both;
    /** Files are checked for whole items of this kind before they are sent; items of the
        other kinds are judged in answers only. */
    bool judgedInFiles = false;
    /** The item as the user knows it: "preset", "cab IR" (the kinds judged in files). */
    const char* noun = "";
    /** A file of several of them: "bank", "cab bank". */
    const char* group = "";
    /** Data messages the header announces: its size over the words one data message
        carries on the header's model, rounded up; -1 when the header says nothing. */
    int (*announcedData) (const juce::MidiMessage& header) = nullptr;
    /** In an answer from an older model: the data messages its model always sends for an
        item of this kind, whatever the header says (-1 when unknown); null where the
        header's own count holds. */
    int (*olderAnswerData) (uint8_t model) = nullptr;
};

/** The rule of the item a message of `function` on `model` belongs to (as its header,
    a data message or its closing message); null when it belongs to none. */
const ItemRule* itemRuleFor (uint8_t model, uint8_t function) noexcept;
} // namespace dexlin
