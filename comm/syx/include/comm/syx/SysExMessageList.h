#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace dexlin
{
/** Cuts a .syx blob into its SysEx messages, one at a time.

    Every message starts at a delimiter chosen by a selector at load:
      - 255: F0 (any SysEx message),
      - 254: F0 00 5E 2A (any message of the maker, model not yet known),
      - any other value: F0 00 5E 2A followed by that model id.

    A message runs from its delimiter up to the next delimiter, or to the end of the data:
    bytes between messages (an F0 among them or not) travel with the message before them,
    the message after them still starts at its header, also right after a header cut short
    (which is then a message of its delimiter alone), and bytes before the first delimiter
    are dropped. For a file of
    whole messages that is every message from its F0 to its F7. A delimiter only counts
    where at least one byte follows it, so data that ends with a bare delimiter yields no
    message for it (the bytes stay with the message before, if any). Together: the
    dropped prefix followed by every message, in order, is the data.

    A plain value object without locks; each user keeps its own list. */
class SysExMessageList
{
public:
    SysExMessageList() = default;

    /** delimiter := F0 00 5E 2A modelId functionId; returns its length (6). */
    int setDelimiter (std::uint8_t functionId, std::uint8_t modelId);

    /** Copies the blob and chooses the delimiter from the selector (see above); counts
        the delimiters and rewinds. False, changing nothing, for null data. */
    bool load (const void* data, std::size_t size, std::uint8_t selector);

    /** Copies the next message into out (replacing its content) and moves past it.
        False when no further message exists; the position is then left as it was. */
    bool next (juce::MemoryBlock& out);
    /** The same, as a message (out untouched when there is no further message). */
    bool next (juce::MidiMessage& out);
    /** The same, as where the next message lies in the data, without copying it. */
    bool next (std::size_t& start, std::size_t& length);

    /** Counts the delimiter occurrences in the data again (non-overlapping, each with at
        least one byte after it), stores and returns the count. */
    int countDelimiters();

    void rewind() noexcept { position = 0; }

    std::uint32_t getPosition() const noexcept { return position; }
    std::size_t getSize() const noexcept { return data.getSize(); }
    int getCount() const noexcept { return count; }

private:
    const std::uint8_t* bytes() const noexcept { return static_cast<const std::uint8_t*> (data.getData()); }
    bool delimiterAt (std::size_t offset) const noexcept;
    /** Offset of the first counting delimiter at or after from; the data size when none. */
    std::size_t findDelimiter (std::size_t from) const noexcept;

    std::uint8_t delimiter[6] {};
    int delimiterLength = 0;
    juce::MemoryBlock data;
    int count = 0;
    std::uint32_t position = 0;
};
} // namespace dexlin
