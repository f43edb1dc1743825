#include <comm/protocol/AnswerStructure.h>

#include <comm/protocol/MessageCounts.h>
#include <comm/protocol/SysExFrame.h>
#include <comm/protocol/SysExParsers.h>

namespace dexlin
{
namespace
{
    bool isMakerFrame (const juce::MidiMessage& m)
    {
        const auto* b = m.getRawData();
        return m.getRawDataSize() >= 6 && b[0] == sysExStart && b[1] == 0x00 && b[2] == 0x5E && b[3] == 0x2A;
    }

    bool newGeneration (const juce::MidiMessage& m) { return isNewGeneration (m.getRawData()[4]); }

    // The header functions of the item kinds each generation sends; the data message and
    // the closing message of a kind are the two functions after its header.
    bool isItemHeader (bool newer, uint8_t f)
    {
        if (newer)
            return f == 0x51 || f == 0x5A || f == 0x67 || f == 0x74 || f == 0x77 || f == 0x7A;
        return f == 0x61 || f == 0x77 || f == 0x7A;
    }

    int dataMessagesFor (uint32_t n, uint32_t k) { return (int) (((uint64_t) n + k - 1) / k); }
} // namespace

ItemRole itemRoleOf (const juce::MidiMessage& m)
{
    if (! isMakerFrame (m))
        return {};
    const bool newer = newGeneration (m);
    const uint8_t f = m.getRawData()[5];
    for (uint8_t offset = 0; offset < 3; ++offset)
        if (f >= offset && isItemHeader (newer, (uint8_t) (f - offset)))
            return { offset == 0 ? ItemPart::header : offset == 1 ? ItemPart::data : ItemPart::closing,
                     (uint8_t) (f - offset) };
    return {};
}

int announcedDataMessages (const juce::MidiMessage& m)
{
    const auto role = itemRoleOf (m);
    if (role.part != ItemPart::header)
        return -1;
    const bool newer = newGeneration (m);

    // An older preset or cab has as many data messages as its model always gives it: the
    // word count in an older preset header is not to be trusted (presets sent to the unit
    // carry 0 there, and the unit keeps them as sent), and an older cab header gives none.
    // Otherwise a data message holds 1024 (newer) or 64 (older) sixteen-bit words of a preset
    // or a system dump, and 256 words of a cab and the newer blocks.
    if (! newer && (role.headerFunction == 0x77 || role.headerFunction == 0x7A))
    {
        const auto model = m.getRawData()[4];
        const auto messages = role.headerFunction == 0x77 ? messagesPerPreset (model) : messagesPerCab (model);
        return messages > 2 ? messages - 2 : -1;
    }

    switch (role.headerFunction)
    {
        case 0x51: case 0x61:
        {
            uint32_t n = 0;
            if (! parseSystemDumpHeader (m, n))
                return -1;
            return newer ? dataMessagesFor (n, 1024) : (int) (n / 64);
        }
        case 0x77:
        {
            PresetHeader h;
            return parsePresetHeader (m, h) ? dataMessagesFor (h.wordCount, 1024) : -1;
        }
        case 0x5A:
            return dataMessagesFor (m.getRawDataSize() >= 12 ? readSeptets (m, 9, 3) : 0, 256);
        case 0x67:
        {
            Function67Header h;
            return parseFunction67Header (m, h) ? dataMessagesFor ((uint32_t) h.count, 256) : -1;
        }
        case 0x74:
        {
            Function74Header h;
            return parseFunction74Header (m, h) ? dataMessagesFor (h.count, 256) : -1;
        }
        case 0x7A:
        {
            CabIrHeader h;
            return parseCabIrHeader (m, h) ? dataMessagesFor (h.size, 256) : -1;
        }
        default:
            return -1;
    }
}

bool isAnsweredInItems (const juce::MidiMessage& request)
{
    if (! isMakerFrame (request))
        return false;
    switch (request.getRawData()[5])
    {
        case 0x03: case 0x19: case 0x1A: case 0x1C: case 0x40: case 0x43: case 0x44: case 0x46:
            return true;
        default:
            return false;
    }
}

AnswerStructure::Fit AnswerStructure::check (const juce::MidiMessage& m) const
{
    const auto role = itemRoleOf (m);
    if (role.part == ItemPart::none)
        return Fit::fits;
    if (broken)
        return Fit::breaks;

    switch (role.part)
    {
        case ItemPart::header:
            // A new item before the open one closed: the open one lost its end.
            return openHeader == 0 ? Fit::fits : Fit::breaks;
        case ItemPart::data:
            if (openHeader == 0)
                return Fit::stray;
            return role.headerFunction == openHeader && dataLeft != 0 ? Fit::fits : Fit::breaks;
        case ItemPart::closing:
            if (openHeader == 0)
                return Fit::stray;
            return role.headerFunction == openHeader && dataLeft <= 0 ? Fit::fits : Fit::breaks;
        case ItemPart::none:
            break;
    }
    return Fit::fits;
}

void AnswerStructure::take (const juce::MidiMessage& m)
{
    if (check (m) != Fit::fits)
        return;
    const auto role = itemRoleOf (m);
    switch (role.part)
    {
        case ItemPart::header:
            openHeader = role.headerFunction;
            dataLeft = announcedDataMessages (m);
            break;
        case ItemPart::data:
            if (dataLeft > 0)
                --dataLeft;
            break;
        case ItemPart::closing:
            openHeader = 0;
            dataLeft = 0;
            ++closedItems;
            break;
        case ItemPart::none:
            break;
    }
}
} // namespace dexlin
