#pragma once
// How the maker's multi-message answers are built, and whether an answer received so far
// is whole by that build rather than by its message count.
//
// An answer of presets, cabs or a system dump is a run of items, built as the item rules
// say (comm/protocol/ItemStructure.h). A message of any other function is not part of an
// item and is judged by the reply matchers alone.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace dexlin
{
enum class ItemPart : uint8_t
{
    none,    // not a message of an item
    header,  // starts an item and may announce its data messages
    data,    // one data message of the open item
    closing, // ends the open item
};

struct ItemRole
{
    ItemPart part = ItemPart::none;
    uint8_t headerFunction = 0; // the function of the header that starts this message's item
};

/** The place of a received message in an item, by its generation (model byte) and
    function; `none` for anything but the maker's item messages. */
ItemRole itemRoleOf (const juce::MidiMessage& message);

/** An item header as every answer reads it: the reply matchers for the expected count, the
    answer's build for the data messages to come, the wait for a late answer for its bound. */
struct ItemHeaderReading
{
    /** A header no answer takes: its count field does not lie whole before the checksum, or
        it announces more words than an item of its kind holds on its model (what a file
        check refuses in a file). Only headers whose count an answer reads are judged so. */
    bool refused = false;
    /** Data messages that follow: what the header announces, or for an older preset or cab
        what its model always sends; -1 when the message is no header, is refused, or nothing
        says (the item then ends at its closing message, however many data messages came). */
    int data = -1;
    /** The bytes of the whole item (the header, its data messages at the most words each
        carries, and the closing message): what the line must carry before the item is in,
        at the most; -1 where `data` is. */
    int64_t bytes = -1;
    /** `data` and `bytes` as far as a known size vouches for them: for a kind with no size
        of its own, no more than the largest item of its model (largestItemWords). What a
        wait may allow for an item still to come; the count itself is taken as announced. */
    int vouchedData = -1;
    int64_t vouchedBytes = -1;
};

/** Reads a message as an item header; a default reading for any other message. */
ItemHeaderReading readItemHeader (const juce::MidiMessage& message);

/** readItemHeader (header).data */
int announcedDataMessages (const juce::MidiMessage& header);

/** readItemHeader (header).bytes */
int64_t announcedItemBytes (const juce::MidiMessage& header);

/** True for a request whose answer comes as items (presets, banks, cabs, system dumps). */
bool isAnsweredInItems (const juce::MidiMessage& request);

/** How many items `request` asks for, built to expect `builtReplies` messages: a bank
    request (presets 0x1C, cabs 0x44) as many as that count holds at its model's size of one,
    which an older model's every preset and cab takes; a request of one preset, cab or dump,
    one, however few messages its item then takes (a newer model's empty cab place answers in
    two). -1 when it is not known: a request answered by items of several kinds, or a count
    that is no whole number of them. */
int itemsAskedBy (const juce::MidiMessage& request, int builtReplies);

/** The build of one answer as its messages come in. Plain value: the owner locks it. */
class AnswerStructure
{
public:
    enum class Fit
    {
        fits,    // the message continues the answer as its build says
        stray,   // a data or closing message with no item open: it belongs to no answer here
        refused, // a header no answer takes (see ItemHeaderReading::refused), with no item open
        breaks,  // out of order inside an item: the answer cannot be made whole any more
    };

    /** What taking `message` next would mean; changes nothing. */
    Fit check (const juce::MidiMessage& message) const;
    /** Takes a message that fits (anything else is ignored). */
    void take (const juce::MidiMessage& message);
    /** From now on nothing fits: the answer is known not to be whole. */
    void markBroken() noexcept { broken = true; }

    /** No item open, nothing out of order. True for an answer with no items at all. */
    bool isWhole() const noexcept { return ! broken && openHeader == 0; }
    bool isBroken() const noexcept { return broken; }
    bool isInsideItem() const noexcept { return openHeader != 0; }
    int getClosedItems() const noexcept { return closedItems; }
    /** The bytes the open item's header announces that have not come yet (at the most; see
        announcedItemBytes), as far as a known size vouches for them; 0 outside an item or
        when its header says nothing. */
    int64_t getItemBytesLeft() const noexcept { return bytesLeft; }
    /** The data messages the open item's header announces beyond what a known size vouches
        for (see ItemHeaderReading::vouchedData): what a wait allows nothing for. */
    int getUnvouchedDataLeft() const noexcept { return dataLeft > vouchedDataLeft ? dataLeft - vouchedDataLeft : 0; }

private:
    uint8_t openHeader = 0;  // the header function of the item open, 0 outside an item
    int dataLeft = 0;        // data messages the open item still announces; -1 not said
    int vouchedDataLeft = 0; // of those, as many as a known size vouches for
    int64_t bytesLeft = 0;   // bytes the open item still announces, as far as vouched for
    int closedItems = 0;
    bool broken = false;
};
} // namespace dexlin
