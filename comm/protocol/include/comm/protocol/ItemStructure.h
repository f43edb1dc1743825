#pragma once
// How the devices lay out an item that takes more than one message: a preset, a cab IR,
// a high-resolution cab IR, a system dump and the newer generation's other blocks. Each is
// a header that announces the item's size, the data messages that carry it and a closing
// message, on three functions that belong together (for example 0x77, 0x78, 0x79).
// Whatever judges whether an item is whole (a file about to be sent, an answer coming in)
// reads these rules rather than keep its own copy.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>

namespace dexlin
{
enum class ItemGenerations : uint8_t
{
    both,
    olderOnly, // models below 0x10
    newerOnly, // models from 0x10
};

/** How the words of an item's data messages travel, after a two-septet word count at
    byte 6: 16-bit words in three bytes each, or 32-bit words in five septets each. The
    closing message carries the XOR of all of them (three septets, or five). */
enum class ItemWords : uint8_t
{
    notRead,     // the program does not read the data (system dumps, blocks)
    sixteenBit,  // presets
    thirtyTwoBit // cab IRs of both sets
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
        carries on the header's model, rounded up; -1 when the header says nothing (also
        when its count field does not lie whole before the checksum). */
    int (*announcedData) (const juce::MidiMessage& header) = nullptr;
    /** In an answer from an older model: the data messages its model always sends for an
        item of this kind, whatever the header says (-1 when unknown); null where the
        header's own count holds. */
    int (*olderAnswerData) (uint8_t model) = nullptr;

    // What a file check reads beyond the answers' rules.

    ItemWords words = ItemWords::notRead;
    /** The words the header announces, the whole width of its field; -1 when it says nothing
        (also when the field does not lie whole before the checksum). */
    int64_t (*announcedWords) (const uint8_t* header, size_t size) = nullptr;
    /** The words one data message carries at most on `model`. */
    int (*wordsPerData) (uint8_t model) = nullptr;
    /** The most data messages one item takes on `model`, padding included: what the model
        itself sends for one; -1 when no number is fixed. */
    int (*mostData) (uint8_t model) = nullptr;
    /** An older header announcing no words leaves the count to the model: the item then
        takes exactly its model's data messages (presets, which a restore leaves so). */
    bool zeroTakesModelCount = false;
    /** The data carries exactly the words the header announces (cab IRs, which are read
        back into their words before they are sent); otherwise at least those words. */
    bool exactWords = false;
    /** The header's data messages are all there are: the kind is never padded. */
    bool exactData = false;
    /** The payload bytes of a header on `model`: its fields. */
    int (*headerPayload) (uint8_t model) = nullptr;
    /** Headers of this kind are rewritten in place (renumbered, sent to the edit buffer)
        as headers of exactly that size, so no other size may stand in a file. */
    bool headerSizeFixed = false;
    /** The payload bytes the closing message's check value takes (0: none is read). */
    int closingPayload = 0;
    /** The most words one item of this kind holds on `model`: its model's full count of data
        messages, each full (-1 when no size is known). A header announcing more belongs to no
        item the model makes: a file check refuses it, and so does an answer. */
    int64_t (*mostWords) (uint8_t model) = nullptr;
};

/** The rule of the item a message of `function` on `model` belongs to (as its header,
    a data message or its closing message); null when it belongs to none. */
const ItemRule* itemRuleFor (uint8_t model, uint8_t function) noexcept;

/** `rule.mostWords` on `model`; -1 when no size is known. */
int64_t mostItemWords (const ItemRule& rule, uint8_t model) noexcept;

/** The most words an item of any kind with a known size holds on `model` (for a model of
    which none is known, the most on any model of its generation): as far as a count is
    trusted where its own kind has no known size. */
int64_t largestItemWords (uint8_t model) noexcept;
} // namespace dexlin
