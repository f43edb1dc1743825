#include <comm/syx/SysExMessageList.h>

#include <cstring>

namespace dexlin
{
int SysExMessageList::setDelimiter (std::uint8_t functionId, std::uint8_t modelId)
{
    const std::uint8_t header[6] = { 0xF0, 0x00, 0x5E, 0x2A, modelId, functionId };
    std::memcpy (delimiter, header, sizeof (header));
    delimiterLength = 6;
    return delimiterLength;
}

bool SysExMessageList::load (const void* source, std::size_t size, std::uint8_t selector)
{
    if (source == nullptr)
        return false;

    setDelimiter (0, selector);
    delimiterLength = selector == 255 ? 1 : (selector == 254 ? 4 : 5);

    data.replaceAll (source, size);
    position = 0;
    countDelimiters();
    return true;
}

bool SysExMessageList::delimiterAt (std::size_t offset) const noexcept
{
    // At least one byte must follow the delimiter for it to count.
    const auto size = data.getSize();
    return delimiterLength > 0 && offset + (std::size_t) delimiterLength < size
           && std::memcmp (bytes() + offset, delimiter, (std::size_t) delimiterLength) == 0;
}

std::size_t SysExMessageList::findDelimiter (std::size_t from) const noexcept
{
    const auto size = data.getSize();
    for (auto p = from; p < size; ++p)
    {
        // Every delimiter starts with F0: skip straight to the next one.
        const auto* hit = static_cast<const std::uint8_t*> (std::memchr (bytes() + p, delimiter[0], size - p));
        if (hit == nullptr)
            break;
        p = (std::size_t) (hit - bytes());
        if (delimiterAt (p))
            return p;
    }
    return size;
}

int SysExMessageList::countDelimiters()
{
    count = 0;
    const auto size = data.getSize();
    if (delimiterLength > 0 && (std::size_t) delimiterLength < size)
    {
        for (auto p = findDelimiter (0); p < size; p = findDelimiter (p + (std::size_t) delimiterLength))
            ++count;
    }
    return count;
}

bool SysExMessageList::next (juce::MemoryBlock& out)
{
    std::size_t start = 0, length = 0;
    if (! next (start, length))
        return false;
    out.replaceAll (bytes() + start, length);
    return true;
}

bool SysExMessageList::next (std::size_t& messageStart, std::size_t& messageLength)
{
    const auto size = data.getSize();
    if (size == 0 || position >= size)
        return false;

    const auto start = findDelimiter (position);
    if (start >= size)
        return false;

    // The message ends where the next delimiter begins, else at the end of the data: bytes
    // that belong to no message stay with the one before them, and the message after them
    // still starts at its own header, also right after a header that is cut there.
    const auto end = findDelimiter (start + (std::size_t) delimiterLength);

    messageStart = start;
    messageLength = end - start;
    position = (std::uint32_t) end;
    return true;
}

bool SysExMessageList::next (juce::MidiMessage& out)
{
    juce::MemoryBlock message;
    if (! next (message))
        return false;
    // Copy-assign from a named message: the framework's move assignment does not free
    // the data a message of more than 8 bytes already holds, so handing messages into
    // the same object again and again would leak each previous one.
    const juce::MidiMessage built (message.getData(), (int) message.getSize());
    out = built;
    return true;
}
} // namespace dexlin
