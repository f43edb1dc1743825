#include <comm/protocol/AnswerStructure.h>

#include <comm/protocol/ItemStructure.h>
#include <comm/protocol/SysExFrame.h>

namespace dexlin
{
namespace
{
    bool isMakerFrame (const juce::MidiMessage& m)
    {
        const auto* b = m.getRawData();
        return m.getRawDataSize() >= 6 && b[0] == sysExStart && b[1] == 0x00 && b[2] == 0x5E && b[3] == 0x2A;
    }
} // namespace

ItemRole itemRoleOf (const juce::MidiMessage& m)
{
    if (! isMakerFrame (m))
        return {};
    const auto* b = m.getRawData();
    const auto* rule = itemRuleFor (b[4], b[5]);
    if (rule == nullptr)
        return {};
    const auto part = b[5] == rule->header ? ItemPart::header : b[5] == rule->data ? ItemPart::data : ItemPart::closing;
    return { part, rule->header };
}

int announcedDataMessages (const juce::MidiMessage& m)
{
    if (! isMakerFrame (m))
        return -1;
    const auto model = m.getRawData()[4];
    const auto* rule = itemRuleFor (model, m.getRawData()[5]);
    if (rule == nullptr || m.getRawData()[5] != rule->header)
        return -1;
    if (! isNewGeneration (model) && rule->olderAnswerData != nullptr)
        return rule->olderAnswerData (model);
    return rule->announcedData (m);
}

int64_t announcedItemBytes (const juce::MidiMessage& m)
{
    const int data = announcedDataMessages (m);
    if (data < 0)
        return -1;
    const auto model = m.getRawData()[4];
    const auto* rule = itemRuleFor (model, m.getRawData()[5]);
    // Sixteen-bit words travel in three bytes, 32-bit ones in five septets; the kinds the
    // program does not read are taken as sixteen-bit, as their data messages are sized.
    const int64_t bytesPerWord = rule->words == ItemWords::thirtyTwoBit ? 5 : 3;
    int64_t words = 0;
    if (rule->wordsPerData != nullptr)
        words = (int64_t) data * rule->wordsPerData (model);
    else if (rule->announcedWords != nullptr)
        words = rule->announcedWords (m.getRawData(), (size_t) m.getRawDataSize());
    else
        words = (int64_t) data * 256; // the newer blocks travel in runs of 256 words
    // A data message: the frame's six bytes, a two-septet word count, checksum and F7; the
    // closing message: the frame, a check value of up to five septets, checksum and F7.
    constexpr int64_t dataFrameBytes = 10, closingBytes = 13;
    return (int64_t) m.getRawDataSize() + (int64_t) data * dataFrameBytes + words * bytesPerWord + closingBytes;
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
            bytesLeft = juce::jmax<int64_t> (0, announcedItemBytes (m) - m.getRawDataSize());
            break;
        case ItemPart::data:
            if (dataLeft > 0)
                --dataLeft;
            bytesLeft = juce::jmax<int64_t> (0, bytesLeft - m.getRawDataSize());
            break;
        case ItemPart::closing:
            openHeader = 0;
            dataLeft = 0;
            bytesLeft = 0;
            ++closedItems;
            break;
        case ItemPart::none:
            break;
    }
}
} // namespace dexlin
