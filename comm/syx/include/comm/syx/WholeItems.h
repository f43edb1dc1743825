#pragma once
// Whether a .syx file holds only whole messages and whole items (presets, cab IRs), by
// the items' own structure (comm/protocol/ItemStructure.h): a device takes every message
// it is sent, so a file cut anywhere would leave part of a preset on it.
#include <comm/protocol/ItemStructure.h>

#include <juce_core/juce_core.h>

namespace dexlin
{
struct WholeItemsCheck
{
    enum class Fault
    {
        none,
        cutMessage,  // a message that does not end with F7 before the next message or the end
        cutLastItem, // the file ends inside its last item: header, perhaps some data, no closing message
        brokenItem,  // an item that another message interrupts before it is whole
        strayPart,   // a data or closing message outside any item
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

    bool isWhole() const noexcept { return fault == Fault::none; }
};

/** Walks the file's messages (each F0 starts one; bytes between a message's F7 and the
    next F0 are passed over) and answers the first fault; a file of only whole messages
    and whole items answers Fault::none. An item is whole when its header is followed by
    at least the data messages it announces and then its closing message. */
WholeItemsCheck checkWholeItems (const juce::MemoryBlock& file);

/** Why the file cannot be sent, for the box shown when it is refused; empty for a whole
    file. `modelName` names the device the file was meant for. */
juce::String describeNotWhole (const WholeItemsCheck& check, const juce::String& modelName);
} // namespace dexlin
