#include <comm/protocol/AnswerStructure.h>

#include <comm/protocol/ItemStructure.h>
#include <comm/protocol/MessageCounts.h>
#include <comm/protocol/SysExFrame.h>

#include <algorithm>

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

namespace
{
    // A data message: the frame's six bytes, a two-septet word count, checksum and F7; the
    // closing message: the frame, a check value of up to five septets, checksum and F7.
    int64_t itemBytes (const ItemRule& rule, uint8_t model, int headerSize, int data, int64_t words)
    {
        // Sixteen-bit words travel in three bytes, 32-bit ones in five septets; the kinds the
        // program does not read are taken as sixteen-bit, as their data messages are sized.
        const int64_t bytesPerWord = rule.words == ItemWords::thirtyTwoBit ? 5 : 3;
        if (rule.wordsPerData != nullptr)
            words = (int64_t) data * rule.wordsPerData (model);
        else if (words < 0)
            words = (int64_t) data * 256; // the newer blocks travel in runs of 256 words
        constexpr int64_t dataFrameBytes = 10, closingBytes = 13;
        return (int64_t) headerSize + (int64_t) data * dataFrameBytes + words * bytesPerWord + closingBytes;
    }
} // namespace

ItemHeaderReading readItemHeader (const juce::MidiMessage& m)
{
    ItemHeaderReading reading;
    if (! isMakerFrame (m))
        return reading;
    const auto* b = m.getRawData();
    const auto size = (size_t) m.getRawDataSize();
    const auto model = b[4];
    const auto* rule = itemRuleFor (model, b[5]);
    if (rule == nullptr || b[5] != rule->header)
        return reading;

    // An older preset or cab takes its model's count, whatever its header says.
    if (! isNewGeneration (model) && rule->olderAnswerData != nullptr)
    {
        reading.data = reading.vouchedData = rule->olderAnswerData (model);
        if (reading.data >= 0)
            reading.bytes = reading.vouchedBytes = itemBytes (*rule, model, (int) size, reading.data, -1);
        return reading;
    }

    // Otherwise the header's own count: read from its payload only, and no larger than an
    // item of its kind holds on its model, where that is known.
    const auto data = rule->announcedData (m);
    const auto words = rule->announcedWords != nullptr ? rule->announcedWords (b, size) : -1;
    const auto most = mostItemWords (*rule, model);
    if (data < 0 || (most >= 0 && words > most))
    {
        reading.refused = true;
        return reading;
    }
    reading.data = data;
    reading.bytes = itemBytes (*rule, model, (int) size, data, words);

    // A kind of no known size is vouched for as far as the largest item of its model.
    reading.vouchedData = data;
    reading.vouchedBytes = reading.bytes;
    const auto largest = largestItemWords (model);
    // Words a data message carries: a system dump's 1024 (64 on the older models), a block's 256.
    const int64_t perData = rule->wordsPerData != nullptr ? rule->wordsPerData (model)
                            : rule->words == ItemWords::notRead && rule->announcedWords != nullptr
                                ? (isNewGeneration (model) ? 1024 : 64)
                                : 256;
    if (most < 0 && largest >= 0)
    {
        const auto wordsIn = words >= 0 ? words : (int64_t) data * perData;
        if (wordsIn > largest)
        {
            reading.vouchedData = (int) std::min<int64_t> (data, (largest + perData - 1) / perData);
            reading.vouchedBytes = itemBytes (*rule, model, (int) size, reading.vouchedData, words >= 0 ? largest : -1);
        }
    }
    return reading;
}

int announcedDataMessages (const juce::MidiMessage& m)
{
    return readItemHeader (m).data;
}

int64_t announcedItemBytes (const juce::MidiMessage& m)
{
    return readItemHeader (m).bytes;
}

int itemsAskedBy (const juce::MidiMessage& request, int builtReplies)
{
    if (! isAnsweredInItems (request))
        return -1;
    const auto model = request.getRawData()[4];
    const auto bankOf = [builtReplies] (int perItem) {
        return perItem > 0 && builtReplies > 0 && builtReplies % perItem == 0 ? builtReplies / perItem : -1;
    };
    switch (request.getRawData()[5])
    {
        case 0x1C: return bankOf (messagesPerPreset (model));
        case 0x44: return bankOf (messagesPerCab (model));
        case 0x03: case 0x19: case 0x1A: case 0x43: return 1;
        default: return -1;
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
            if (openHeader != 0)
                return Fit::breaks;
            return readItemHeader (m).refused ? Fit::refused : Fit::fits;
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
        {
            const auto reading = readItemHeader (m);
            openHeader = role.headerFunction;
            dataLeft = reading.data;
            vouchedDataLeft = reading.vouchedData;
            bytesLeft = juce::jmax<int64_t> (0, reading.vouchedBytes - m.getRawDataSize());
            break;
        }
        case ItemPart::data:
            if (dataLeft > 0)
                --dataLeft;
            if (vouchedDataLeft > 0)
                --vouchedDataLeft;
            bytesLeft = juce::jmax<int64_t> (0, bytesLeft - m.getRawDataSize());
            break;
        case ItemPart::closing:
            openHeader = 0;
            dataLeft = 0;
            vouchedDataLeft = 0;
            bytesLeft = 0;
            ++closedItems;
            break;
        case ItemPart::none:
            break;
    }
}
} // namespace dexlin
