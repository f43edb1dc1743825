#pragma once
// How the devices lay out an item that takes more than one message: a preset, a cab IR,
// a high-resolution cab IR. Each is a header that announces the item's size, the data
// messages that carry it and a closing message. Whatever judges whether an item is whole
// (a file about to be sent, an answer coming in) reads these rules rather than keep its
// own copy.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace dexlin
{
struct ItemRule
{
    uint8_t header = 0;
    uint8_t data = 0;
    uint8_t closing = 0;
    /** Only the newer generation (models from 0x10) has items of this kind. */
    bool newGenerationOnly = false;
    /** The item as the user knows it: "preset", "cab IR". */
    const char* noun = "";
    /** A file of several of them: "bank", "cab bank". */
    const char* group = "";
    /** Data messages the header announces: its size over the words one data message
        carries on the header's model, rounded up. */
    int (*announcedData) (const juce::MidiMessage& header) = nullptr;
};

/** The rule of the item a message of `function` on `model` belongs to (as its header,
    a data message or its closing message); null when it belongs to none. */
const ItemRule* itemRuleFor (uint8_t model, uint8_t function) noexcept;
} // namespace dexlin
