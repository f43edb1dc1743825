/*
 * Checks that a SysEx file holds only whole items before anything is sent. It first cuts the file
 * into messages the way the sender's SysExMessageList does: at the header of the file's model, or
 * at any maker header when the file does not begin with a whole message. Each message must be
 * exactly one frame with a matching checksum. Then the frames are read as items: a header, data
 * messages that carry counted words, and a closing message whose check value must equal the XOR of
 * those words. The first fault found ends the check; describeNotWhole turns it into the text shown
 * to the user.
 */
#include <comm/syx/WholeItems.h>

#include <comm/protocol/ModelNames.h>
#include <comm/protocol/SysExFrame.h>
#include <comm/syx/SysExMessageList.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace dexlin
{
namespace
{
    using Fault = WholeItemsCheck::Fault;

    struct Span
    {
        // Byte offset and length of one message within the file.
        size_t start = 0, size = 0;
    };

    /** The maker's header with a model: a byte from 0x80 after F0 00 5E 2A is no model
        but the end of a message cut there. */
    bool isMakerStart (const uint8_t* m, size_t size)
    {
        // Requiring more than 5 bytes lets callers read the function at m[5].
        return size > 5 && m[0] == sysExStart && m[1] == 0x00 && m[2] == 0x5E && m[3] == 0x2A && m[4] < 0x80;
    }

    // A septet number of the payload (bytes 6 up to the checksum); bytes beyond it read 0.
    uint64_t payloadNumber (const uint8_t* m, size_t size, size_t at, int count)
    {
        // Septets are little-endian: the byte at `at` gives the lowest 7 bits. For example, 0x05
        // then 0x01 gives 5 + (1 << 7) = 133. The `+ 2` keeps the checksum and the F7 out of the
        // number.
        uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            if (at + (size_t) i + 2 < size)
                value |= (uint64_t) (m[at + (size_t) i] & 0x7F) << (7 * i);
        return value;
    }

    /** The model the file is for: its first message's, when that message is whole; 254
        (any of the maker's models) for a file that does not begin with one. */
    uint8_t fileModelOf (const juce::MemoryBlock& file)
    {
        const auto* b = static_cast<const uint8_t*> (file.getData());
        // Byte 4 of a whole first message is its model.
        return isWholeMessageAt (b, file.getSize(), 0) ? b[4] : (uint8_t) 254;
    }

    /** The messages as the sender cuts them: at the header of the file's own model (any of
        the maker's models for a file that does not begin with a whole message). */
    std::vector<Span> messagesOf (const juce::MemoryBlock& file, size_t& prefix)
    {
        const auto selector = fileModelOf (file);
        SysExMessageList list;
        std::vector<Span> out;
        // Defaults to the whole file, so all bytes of a file without any message count as stray;
        // an empty file gives 0.
        prefix = file.getSize();
        // load refuses a null pointer, and an empty block may have no data, so a byte of its own
        // stands in for the pointer while the size stays 0.
        const uint8_t none = 0;
        // The list uses selector 254 to match only the four maker bytes, and any other selector to
        // match those four plus the model.
        if (! list.load (file.getSize() > 0 ? file.getData() : &none, file.getSize(), selector))
            return out;
        Span s;
        while (list.next (s.start, s.size))
        {
            // The first message's start is the count of bytes before it.
            if (out.empty())
                prefix = s.start;
            out.push_back (s);
        }
        return out;
    }

    // The rule of an item kind a file is checked for; null for any other message.
    const ItemRule* fileRuleFor (const uint8_t* m, size_t size)
    {
        if (! isMakerStart (m, size))
            return nullptr;
        const auto* rule = itemRuleFor (m[4], m[5]);
        // Rules not judged in files count as unrelated messages.
        return rule != nullptr && rule->judgedInFiles ? rule : nullptr;
    }

    /** The words one data message carries, into the running count and XOR; false when it
        counts more words than its bytes hold, or than one message of its kind can carry. */
    bool takeDataWords (const ItemRule& rule, const uint8_t* m, size_t size, int mostWords, int64_t& words,
                        uint32_t& checkValue)
    {
        if (rule.words == ItemWords::notRead)
            return true;
        // A message without the two bytes of a count carries no words.
        if (size < 10)
            return true;
        const auto count = (size_t) payloadNumber (m, size, 6, 2);
        const size_t bytesPerWord = rule.words == ItemWords::sixteenBit ? 3 : 5;
        // Each word needs 3 bytes when sixteen-bit, else 5, so a 40-byte message holds at most (40
        // - 10) / 3 = 10 sixteen-bit words. The per-message limit applies only when it is
        // positive.
        if (count > (size - 10) / bytesPerWord || (mostWords > 0 && count > (size_t) mostWords))
            return false;
        for (size_t i = 0; i < count; ++i)
        {
            // Words follow the two count bytes, starting at byte 8.
            const auto at = 8 + bytesPerWord * i;
            // Sixteen-bit words are cut to 16 bits before they join the XOR, as the closing value
            // is.
            checkValue ^= rule.words == ItemWords::sixteenBit ? (uint32_t) (uint16_t) payloadNumber (m, size, at, 3)
                                                              : (uint32_t) payloadNumber (m, size, at, 5);
        }
        words += (int64_t) count;
        return true;
    }

    uint32_t closingValue (const ItemRule& rule, const uint8_t* m, size_t size)
    {
        // The closing value stands right after the header, as wide as one word.
        return (uint32_t) payloadNumber (m, size, 6, rule.words == ItemWords::sixteenBit ? 3 : 5);
    }
} // namespace

bool isWholeMessageAt (const uint8_t* bytes, size_t size, size_t at)
{
    // At least 7 bytes must remain: the header of 6 and the F7.
    if (bytes == nullptr || at >= size || size - at < 7 || ! isMakerStart (bytes + at, size - at))
        return false;
    auto end = at + 1;
    while (end < size && bytes[end] < 0x80)
        ++end;
    // The model and the function stand before the F7.
    return end < size && bytes[end] == sysExEnd && end > at + 5;
}

size_t firstWholeMessage (const uint8_t* bytes, size_t size)
{
    // Each try reads no further than the next status byte, an F0 at the latest.
    for (size_t at = 0; at < size; ++at)
    {
        const auto* hit = static_cast<const uint8_t*> (std::memchr (bytes + at, sysExStart, size - at));
        if (hit == nullptr)
            break;
        at = (size_t) (hit - bytes);
        if (isWholeMessageAt (bytes, size, at))
            return at;
    }
    // No whole message anywhere returns size.
    return size;
}

WholeItemsCheck checkWholeItems (const juce::MemoryBlock& file)
{
    const auto* b = static_cast<const uint8_t*> (file.getData());
    size_t prefix = 0;
    const auto messages = messagesOf (file, prefix);
    const auto selector = fileModelOf (file);
    // A file that does not begin with a whole message compares other models against 0.
    const auto fileModel = selector != 254 ? selector : (uint8_t) 0;

    WholeItemsCheck check;
    check.messageCount = (int) messages.size();
    // Records a frame-level fault with its 1-based message number and returns a copy of the check.
    const auto messageFault = [&] (Fault fault, size_t message, int64_t found = 0, uint8_t value = 0) {
        check.fault = fault;
        check.messageNumber = (int) message + 1;
        check.found = found;
        check.value = value;
        return check;
    };

    if (prefix > 0)
    {
        messageFault (Fault::strayBytes, 0, (int64_t) prefix);
        // describeNotWhole reads 0 as "before its first message".
        check.messageNumber = 0; // before the first message
        return check;
    }

    // Each message must be one frame and nothing after it.
    std::vector<Span> frames;
    frames.reserve (messages.size());
    for (size_t i = 0; i < messages.size(); ++i)
    {
        const auto* m = b + messages[i].start;
        const auto size = messages[i].size;
        size_t end = 1;
        while (end < size && m[end] < 0x80)
            ++end;
        // Running out, or meeting an F0 before the F7, means the message was cut.
        if (end == size || m[end] == sysExStart)
            return messageFault (Fault::cutMessage, i);
        // Any other status byte before the F7 is reported with its value.
        if (m[end] != sysExEnd)
            return messageFault (Fault::statusByte, i, 0, m[end]);

        const auto frameSize = end + 1;
        // Bytes after the F7 stay in this message because a split happens only at a header the
        // list matches. A maker header for another model among them is reported as such.
        if (frameSize < size)
        {
            const auto* after = m + frameSize;
            const auto left = size - frameSize;
            if (isMakerStart (after, left) && after[4] != fileModel)
                return messageFault (Fault::otherModel, i, 0, after[4]);
            // Every byte up to the next message of the file's model, or to the end of the
            // file, an F0 among them or not: the sender joins them all to this message.
            return messageFault (Fault::strayBytes, i, (int64_t) left);
        }
        // Eight bytes is the header of 6 plus the checksum and the F7.
        if (frameSize < 8)
            return messageFault (Fault::shortMessage, i);
        uint8_t x = 0;
        // The checksum is the XOR of every byte before it, F0 included, cut to 7 bits.
        for (size_t k = 0; k + 2 < frameSize; ++k)
            x ^= m[k];
        if ((x & 0x7F) != m[frameSize - 2])
            return messageFault (Fault::badChecksum, i);
        frames.push_back (messages[i]);
    }

    // State of the item being read. open is null between items, and a limit of -1 means no limit.
    const ItemRule* open = nullptr;
    int itemNumber = 0, dataSeen = 0, dataNeeded = 0, dataAllowed = -1, mostWordsPerData = -1;
    int64_t announcedWords = -1, wordsCarried = 0;
    uint32_t checkValue = 0;

    // Counts the headers of a kind across all frames, so texts can say "preset 2" or just "its
    // preset".
    const auto headersOf = [&] (const ItemRule* rule) {
        int n = 0;
        for (const auto& s : frames)
            if (fileRuleFor (b + s.start, s.size) == rule && b[s.start + 5] == rule->header)
                ++n;
        return n;
    };
    const auto fail = [&] (Fault fault, const ItemRule* rule, size_t message, int number, int64_t found = 0,
                           int64_t expected = 0) {
        check.fault = fault;
        check.rule = rule;
        check.messageNumber = (int) message + 1;
        check.itemNumber = number;
        check.itemsOfKind = headersOf (rule);
        check.found = found;
        check.expected = expected;
        return check;
    };

    std::vector<std::pair<const ItemRule*, int>> seen; // headers so far, by kind
    // Gives each header its 1-based number among headers of the same kind.
    const auto nextNumberOf = [&] (const ItemRule* rule) {
        for (auto& [r, n] : seen)
            if (r == rule)
                return ++n;
        seen.emplace_back (rule, 1);
        return 1;
    };

    for (size_t i = 0; i < frames.size(); ++i)
    {
        const auto* m = b + frames[i].start;
        const auto size = frames[i].size;
        const auto* rule = fileRuleFor (m, size);
        const auto function = rule != nullptr ? m[5] : (uint8_t) 0;

        // While an item is open, only its own data and closing messages may follow. Any other
        // frame, even one without a rule, breaks the item.
        if (open != nullptr)
        {
            if (rule == open && function == open->data)
            {
                ++dataSeen;
                if (dataAllowed >= 0 && dataSeen > dataAllowed)
                    return fail (Fault::extraData, open, i, itemNumber, dataSeen, dataAllowed);
                if (! takeDataWords (*open, m, size, mostWordsPerData, wordsCarried, checkValue))
                    return fail (Fault::badDataMessage, open, i, itemNumber);
                continue;
            }
            if (rule == open && function == open->closing)
            {
                // The closing message must hold its payload beyond the 8 bytes of frame.
                if (size < 8 + (size_t) open->closingPayload)
                    return fail (Fault::shortPart, open, i, itemNumber);
                if (dataSeen < dataNeeded)
                    return fail (Fault::missingData, open, i, itemNumber, dataSeen, dataNeeded);
                // exactWords demands the announced count exactly; otherwise at least that many
                // words are needed. An announced count of -1 skips the test.
                if (open->words != ItemWords::notRead && announcedWords > 0
                    && (open->exactWords ? wordsCarried != announcedWords : wordsCarried < announcedWords))
                    return fail (Fault::wrongWords, open, i, itemNumber, wordsCarried, announcedWords);
                // With exactWords, an item announcing no words must carry none.
                if (open->exactWords && announcedWords == 0 && wordsCarried != 0)
                    return fail (Fault::wrongWords, open, i, itemNumber, wordsCarried, 0);
                if (open->words != ItemWords::notRead && closingValue (*open, m, size) != checkValue)
                    return fail (Fault::badCheckValue, open, i, itemNumber);
                open = nullptr;
                continue;
            }
            return fail (Fault::brokenItem, open, i, itemNumber);
        }
        // Messages outside items that no file rule covers are allowed and skipped.
        if (rule == nullptr)
            continue;
        // A data or closing message with no item open is a stray part.
        if (function != rule->header)
            return fail (Fault::strayPart, rule, i, 0);

        const auto model = m[4];
        open = rule;
        itemNumber = nextNumberOf (rule);
        if (rule->headerPayload != nullptr)
        {
            const auto fields = (size_t) rule->headerPayload (model);
            // headerPayload gives the field bytes for the model; headerSizeFixed also forbids any
            // extra bytes.
            if (size < 8 + fields || (rule->headerSizeFixed && size != 8 + fields))
                return fail (Fault::shortPart, rule, i, itemNumber);
        }
        // The counts start afresh for each item.
        dataSeen = 0;
        wordsCarried = 0;
        checkValue = 0;
        announcedWords = rule->announcedWords != nullptr ? rule->announcedWords (m, size) : -1;
        mostWordsPerData = rule->wordsPerData != nullptr ? rule->wordsPerData (model) : -1;
        const auto mostData = rule->mostData != nullptr ? rule->mostData (model) : -1;

        // A header announcing more than the item holds would be counted one way here and
        // another on the device: refused, whatever follows.
        const auto mostWords = mostItemWords (*rule, model);
        if (mostWords >= 0 && announcedWords > mostWords)
            return fail (Fault::oversized, rule, i, itemNumber, announcedWords, mostWords);

        // Announcing zero words on a model that is not of the new generation asks for the model's
        // full number of data messages, when that number is known.
        if (announcedWords == 0 && rule->zeroTakesModelCount && ! isNewGeneration (model) && mostData >= 0)
            dataNeeded = mostData;
        else
            dataNeeded = std::max (0, rule->announcedData (juce::MidiMessage (m, (int) size)));
        // exactData allows exactly the needed number. Otherwise the larger of mostData and the
        // need applies, e.g. max(4, 2) = 4, or no limit when mostData is unknown.
        dataAllowed = rule->exactData ? dataNeeded : mostData >= 0 ? std::max (mostData, dataNeeded) : -1;
    }
    // open is set only after a frame was read, so frames is not empty here.
    if (open != nullptr)
        return fail (Fault::cutLastItem, open, frames.size() - 1, itemNumber);
    return check;
}

juce::String describeNotWhole (const WholeItemsCheck& check, const juce::String& modelName)
{
    const juce::String nothingSent = "\n\nOnly whole files can be sent: nothing will be sent to the " + modelName + ".";
    const juce::String noun = check.rule != nullptr ? check.rule->noun : "item";
    const juce::String damaged = "The selected file is damaged: ";
    const juce::String message = "message " + juce::String (check.messageNumber);
    // The item as the texts name it: by its number when the file holds several of its kind.
    const auto item = check.itemsOfKind > 1 ? noun + " " + juce::String (check.itemNumber) : "its " + noun;
    const auto plural = [] (int64_t n, const char* one, const char* many) {
        return juce::String (n) + " " + (n == 1 ? one : many);
    };

    switch (check.fault)
    {
        case Fault::none: return {};
        case Fault::cutMessage:
            // Cut in the last message means the file ended early; cut elsewhere means an F0 came
            // first.
            if (check.messageNumber == check.messageCount)
                return damaged + "its last message is cut off (the file ends before the message does)." + nothingSent;
            return damaged + "its " + message + " is cut off (another message begins before it ends)." + nothingSent;
        case Fault::strayBytes:
        {
            const auto bytes = plural (check.found, "byte", "bytes");
            const juce::String belong = check.found == 1 ? " belongs" : " belong";
            // Number 0 marks bytes before the first message, and a file with no message has only
            // such bytes.
            if (check.messageNumber == 0 || check.messageCount == 0)
                return damaged + bytes + " before its first message" + belong + " to no message." + nothingSent;
            if (check.messageNumber == check.messageCount)
                return damaged + bytes + " after its last message" + belong + " to no message." + nothingSent;
            // For example, 3 bytes after message 2 read "3 bytes between its messages 2 and 3
            // belong to no message".
            return damaged + bytes + " between its messages " + juce::String (check.messageNumber) + " and "
                   + juce::String (check.messageNumber + 1) + belong
                   + " to no message; " + (check.found == 1 ? "it" : "they") + " would be sent as part of message "
                   + juce::String (check.messageNumber) + "."
                   + nothingSent;
        }
        case Fault::otherModel:
        {
            // An unknown model id gives an empty name, shown as "another model".
            const auto other = dexlin::modelName (check.value);
            return "The selected file mixes models: the message after its " + message + " is for "
                   + (other.isEmpty() ? juce::String ("another model") : "the " + other)
                   + " and would be sent as part of message " + juce::String (check.messageNumber) + "." + nothingSent;
        }
        case Fault::statusByte:
            return damaged + "its " + message + " holds the byte 0x"
                   + juce::String::toHexString ((int) check.value).toUpperCase()
                   + " before its end, where only values below 0x80 may stand." + nothingSent;
        case Fault::shortMessage:
            return damaged + "its " + message + " is too short to be a whole message." + nothingSent;
        case Fault::badChecksum:
            return damaged + "the checksum of its " + message + " does not match the message." + nothingSent;
        case Fault::cutLastItem:
        {
            const juce::String group = check.rule != nullptr ? check.rule->group : "file";
            const auto where = check.itemsOfKind > 1 ? noun + " " + juce::String (check.itemNumber) + " of a " + group
                                                     : "its only " + noun;
            return "The selected file ends inside " + where + ": it is a partial file (a backup that was cut off, "
                   + "for example), and its last " + noun + " is not whole." + nothingSent;
        }
        case Fault::brokenItem:
            return damaged + item + " is not whole (" + message + ", which is not part of it, interrupts it)."
                   + nothingSent;
        case Fault::strayPart:
            return damaged + message + " is part of a " + noun + " without its header." + nothingSent;
        case Fault::missingData:
            return damaged + item + " lacks data: its closing message (" + message + ") comes after "
                   + juce::String (check.found) + " of the " + plural (check.expected, "data message", "data messages")
                   + " it needs." + nothingSent;
        case Fault::extraData:
            return damaged + item + " has more data messages than a " + noun + " holds (" + message + " is data message "
                   + juce::String (check.found) + ", of at most " + juce::String (check.expected) + ")." + nothingSent;
        case Fault::shortPart:
            return damaged + message + ", part of " + item + ", is not a message of its kind: its fields are missing or out of place."
                   + nothingSent;
        case Fault::oversized:
            return damaged + "the header of " + item + " (" + message + ") announces " + plural (check.found, "word", "words")
                   + ", more than a " + noun + " holds (" + juce::String (check.expected) + ")." + nothingSent;
        case Fault::badDataMessage:
            return damaged + message + ", a data message of " + item + ", counts more words than it carries." + nothingSent;
        case Fault::wrongWords:
            return damaged + "the data of " + item + " carry " + plural (check.found, "word", "words")
                   + " where its header announces " + juce::String (check.expected) + "." + nothingSent;
        case Fault::badCheckValue:
            return damaged + "the check value that closes " + item + " (" + message
                   + ") does not match its data: the data were changed or lost." + nothingSent;
    }
    // Reached only by a fault value the switch does not list.
    return {};
}
} // namespace dexlin
