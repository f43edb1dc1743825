#pragma once
// Whether a .syx file holds only whole, true messages and whole, true items (presets, cab
// IRs, system dumps), by the items' own structure (comm/protocol/ItemStructure.h): a device
// takes every message it is sent, so a file cut or changed anywhere would leave part of an
// item, or an item that is not what was saved, on it.
//
// The file is read as the paced sender reads it: cut by SysExMessageList at the header of
// the file's own model, which its first message names when that message is whole. Each message so cut must then be one frame (F0, bytes below 0x80,
// the checksum, F7) and nothing else: a byte between two frames, or a frame of another
// model, would travel inside the message before it.
#include <comm/protocol/ItemStructure.h>

#include <juce_core/juce_core.h>

namespace dexlin
{
struct WholeItemsCheck
{
    enum class Fault
    {
        none,
        // The messages.
        cutMessage,   // a message that does not end with F7 before the next message or the end
        strayBytes,   // bytes outside any message: before the first, between two, after the last
        otherModel,   // a message for another model than the file's, which the sender would join to the one before
        statusByte,   // a byte from 0x80 inside a message before its F7
        shortMessage, // a message too short to hold a function, a checksum and its F7
        badChecksum,  // a message whose checksum does not match its bytes
        // The items.
        cutLastItem,    // the file ends inside its last item: header, perhaps some data, no closing message
        brokenItem,     // an item that a message of something else interrupts before it is whole
        strayPart,      // a data or closing message outside any item
        missingData,    // the closing message comes before all the data messages the item needs
        extraData,      // more data messages than an item of its kind takes, padding included
        shortPart,      // a header or closing message without the fields of its kind (or a preset header of another size)
        oversized,      // a header announcing more words than an item of its kind holds
        badDataMessage, // a data message that counts more words than it carries, or than one can
        wrongWords,     // the data carry other words than the header announces
        badCheckValue,  // the closing message's check value is not the XOR of the data words
    };
    Fault fault = Fault::none;
    /** The message the fault was found at, from 1 in file order, and the file's messages. */
    int messageNumber = 0;
    int messageCount = 0;
    /** The item's kind, for the item faults. */
    const ItemRule* rule = nullptr;
    /** The item's number among the file's items of its kind, from 1, and how many headers
        of that kind the file holds. */
    int itemNumber = 0;
    int itemsOfKind = 0;
    /** What was found against what the item allows or needs: data messages (missingData,
        extraData), words (oversized, wrongWords), bytes (strayBytes). */
    int64_t found = 0;
    int64_t expected = 0;
    /** The byte inside a message (statusByte), or the other model's id (otherModel). */
    uint8_t value = 0;

    bool isWhole() const noexcept { return fault == Fault::none; }
};

/** Whether a whole message of the maker begins at `at`: F0 00 5E 2A, a model and a
    function, then only bytes below 0x80 up to its F7. A header cut off before its F7 (by
    the end of the data, another message or any other status byte) begins no message:
    it names no model the file is for. */
bool isWholeMessageAt (const uint8_t* bytes, size_t size, size_t at);
/** Where the first whole message of the maker begins; `size` when none does. */
size_t firstWholeMessage (const uint8_t* bytes, size_t size);

/** Reads the file's messages as the sender will (see above) and answers the first fault:
    first of the messages, then of the items. A file of whole, true messages and items
    answers Fault::none. An item is whole and true when its header is followed by the data
    messages it needs (the header's words' worth; on an older model a preset header that
    announces none takes its model's count), no more than its kind takes on the model
    (the padding the devices send), data carrying the words announced, and its closing
    message, whose check value is the XOR of the data words (presets and cab IRs). */
WholeItemsCheck checkWholeItems (const juce::MemoryBlock& file);

/** Why the file cannot be sent, for the box shown when it is refused; empty for a whole
    file. `modelName` names the device the file was meant for. */
juce::String describeNotWhole (const WholeItemsCheck& check, const juce::String& modelName);
} // namespace dexlin
