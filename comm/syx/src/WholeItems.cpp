#include <comm/syx/WholeItems.h>

#include <comm/protocol/SysExFrame.h>

#include <vector>

namespace dexlin
{
namespace
{
    struct Span
    {
        size_t start = 0, size = 0;
        bool whole = false; // ends with F7
    };

    std::vector<Span> messagesOf (const uint8_t* b, size_t size)
    {
        std::vector<Span> out;
        for (size_t at = 0; at < size; ++at)
        {
            if (b[at] == sysExStart)
                out.push_back ({ at, 1, false });
            else if (! out.empty() && ! out.back().whole && out.back().start + out.back().size == at)
            {
                ++out.back().size;
                out.back().whole = b[at] == sysExEnd;
            }
        }
        return out;
    }

    bool isMakerMessage (const uint8_t* m, size_t size)
    {
        return size > 5 && m[1] == 0x00 && m[2] == 0x5E && m[3] == 0x2A;
    }

    // The rule of an item kind a file is checked for; null for any other message.
    const ItemRule* fileRuleFor (const uint8_t* m, size_t size)
    {
        if (! isMakerMessage (m, size))
            return nullptr;
        const auto* rule = itemRuleFor (m[4], m[5]);
        return rule != nullptr && rule->judgedInFiles ? rule : nullptr;
    }
} // namespace

WholeItemsCheck checkWholeItems (const juce::MemoryBlock& file)
{
    const auto* b = static_cast<const uint8_t*> (file.getData());
    const auto messages = messagesOf (b, file.getSize());

    WholeItemsCheck check;
    check.messageCount = (int) messages.size();
    for (size_t i = 0; i < messages.size(); ++i)
        if (! messages[i].whole)
        {
            check.fault = WholeItemsCheck::Fault::cutMessage;
            check.messageNumber = (int) i + 1;
            return check;
        }

    const ItemRule* open = nullptr;
    int dataLeft = 0, itemNumber = 0;
    const auto headersOf = [&] (const ItemRule* rule) {
        int n = 0;
        for (const auto& s : messages)
            if (fileRuleFor (b + s.start, s.size) == rule && b[s.start + 5] == rule->header)
                ++n;
        return n;
    };
    const auto fail = [&] (WholeItemsCheck::Fault fault, const ItemRule* rule, size_t message, int number) {
        check.fault = fault;
        check.rule = rule;
        check.messageNumber = (int) message + 1;
        check.itemNumber = number;
        check.itemsOfKind = headersOf (rule);
        return check;
    };

    std::vector<std::pair<const ItemRule*, int>> seen; // headers so far, by kind
    const auto nextNumberOf = [&] (const ItemRule* rule) {
        for (auto& [r, n] : seen)
            if (r == rule)
                return ++n;
        seen.emplace_back (rule, 1);
        return 1;
    };

    for (size_t i = 0; i < messages.size(); ++i)
    {
        const auto* m = b + messages[i].start;
        const auto size = messages[i].size;
        const auto* rule = fileRuleFor (m, size);
        const auto function = rule != nullptr ? m[5] : (uint8_t) 0;

        if (open != nullptr)
        {
            if (rule == open && function == open->data)
            {
                --dataLeft;
                continue;
            }
            if (rule == open && function == open->closing && dataLeft <= 0)
            {
                open = nullptr;
                continue;
            }
            return fail (WholeItemsCheck::Fault::brokenItem, open, i, itemNumber);
        }
        if (rule == nullptr)
            continue;
        if (function != rule->header)
            return fail (WholeItemsCheck::Fault::strayPart, rule, i, 0);

        const auto announced = rule->announcedData (juce::MidiMessage (m, (int) size));
        open = rule;
        dataLeft = announced;
        itemNumber = nextNumberOf (rule);
    }
    if (open != nullptr)
        return fail (WholeItemsCheck::Fault::cutLastItem, open, messages.size() - 1, itemNumber);
    return check;
}

juce::String describeNotWhole (const WholeItemsCheck& check, const juce::String& modelName)
{
    using Fault = WholeItemsCheck::Fault;
    const juce::String nothingSent = "\n\nOnly whole files can be sent: nothing will be sent to the " + modelName + ".";
    const juce::String noun = check.rule != nullptr ? check.rule->noun : "item";

    switch (check.fault)
    {
        case Fault::none: return {};
        case Fault::cutMessage:
            if (check.messageNumber == check.messageCount)
                return "The selected file is damaged: its last message is cut off (the file ends before the message does)."
                       + nothingSent;
            return "The selected file is damaged: its message " + juce::String (check.messageNumber)
                   + " is cut off (another message begins before it ends)." + nothingSent;
        case Fault::cutLastItem:
        {
            const juce::String group = check.rule != nullptr ? check.rule->group : "file";
            const auto where = check.itemsOfKind > 1 ? noun + " " + juce::String (check.itemNumber) + " of a " + group
                                                     : "its only " + noun;
            return "The selected file ends inside " + where + ": it is a partial file (a backup that was cut off, "
                   + "for example), and its last " + noun + " is not whole." + nothingSent;
        }
        case Fault::brokenItem:
            return "The selected file is damaged: " + noun + " " + juce::String (check.itemNumber)
                   + " is not whole (message " + juce::String (check.messageNumber) + " interrupts it)." + nothingSent;
        case Fault::strayPart:
            return "The selected file is damaged: message " + juce::String (check.messageNumber) + " is part of a " + noun
                   + " without its header." + nothingSent;
    }
    return {};
}
} // namespace dexlin
