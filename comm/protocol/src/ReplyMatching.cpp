#include <comm/protocol/AnswerStructure.h>
#include <comm/protocol/MessageCounts.h>
#include <comm/protocol/ReplyMatching.h>
#include <comm/protocol/SysExBlockTransfer.h>
#include <comm/protocol/SysExParsers.h>

namespace dexlin
{
namespace
{
    uint8_t requestFunction (const SysExRequest* request)
    {
        return request != nullptr ? getFunctionId (request->message) : 0;
    }

    bool isOneOf (uint8_t d, std::initializer_list<uint8_t> functions)
    {
        for (auto f : functions)
            if (d == f)
                return true;
        return false;
    }

    // A message of an item is taken only where it continues the request's answer: never a
    // data or closing message with no header before it (the tail of an earlier answer),
    // nor one out of order inside an item. A header sets the answer's count only when it is
    // taken: one the request refuses (another request's, or the tail of an earlier answer)
    // changes nothing of it.
    bool fits (SysExRequest* request, const juce::MidiMessage& m)
    {
        return request == nullptr || request->fitsAnswer (m);
    }

    void setExpected (SysExRequest* request, int32_t count)
    {
        if (request != nullptr)
            request->setExpectedReplies (count);
    }

    // An item header the request takes sets the answer's count from the same reading the
    // answer's build makes of it: the header, the data messages it announces, the closing
    // message. A header too short for its count, or announcing more than an item of its
    // kind holds on its model, is taken by neither (see readItemHeader).
    bool takeItemHeader (SysExRequest* request, const juce::MidiMessage& m)
    {
        if (! fits (request, m))
            return false;
        const auto data = announcedDataMessages (m);
        if (data >= 0)
            setExpected (request, data + 2);
        return true;
    }

    // A field of a header that is no item's is read from the payload only: one that reaches
    // into the checksum or the end byte says nothing, and the count stays as it was.
    bool payloadHolds (const juce::MidiMessage& m, int at, int septets)
    {
        return at + septets + 2 <= m.getRawDataSize();
    }

    // The older list header announces its entries in two septets. Nothing the models send
    // is known to be longer than their longest item, so a count is trusted no further: a
    // header of 16,383 entries held the wait for the rest of an answer for hours.
    int32_t listEntries (int count)
    {
        const auto longest = juce::jmax (messagesPerPreset(), messagesPerCab());
        return juce::jlimit (0, juce::jmax (0, longest), count);
    }
} // namespace

bool hasValidChecksum (const juce::MidiMessage& m)
{
    const int size = m.getRawDataSize();
    if (size < 2)
        return false;
    return sysExChecksum (m.getRawData(), size - 2) == m.getRawData()[size - 2];
}

bool isNewGenerationFrame (const juce::MidiMessage& m)
{
    const auto* b = m.getRawData();
    return m.getRawDataSize() >= 6 && b[0] == sysExStart && b[1] == 0x00 && b[2] == 0x5E && b[3] == 0x2A
           && isNewGeneration (b[4]);
}

bool matchReply (SysExRequest* request, const juce::MidiMessage& m)
{
    if (m.getRawDataSize() < 6 || ! hasValidChecksum (m))
        return false;
    const uint8_t d = requestFunction (request);
    const uint8_t f = m.getRawData()[5];

    switch (f)
    {
        case 0x01:
        {
            if (d != 0x01)
                return false;
            const int replyBlock = m.getRawDataSize() > 8 ? (int) readSeptets (m, 6, 2) : -1;
            int requestBlock = -2;
            if (! getBlockNumber (request->message, requestBlock))
                requestBlock = -2;
            return replyBlock == requestBlock;
        }
        case 0x04: case 0x08: case 0x47:
            return d == f;

        case 0x51:
            return d == 0x43 && takeItemHeader (request, m);
        case 0x52: case 0x53:
            return d == 0x43 && fits (request, m);

        case 0x5A:
            return (d == 0x1A || d == 0x40) && takeItemHeader (request, m);
        case 0x5B: case 0x5C:
            return (d == 0x1A || d == 0x40) && fits (request, m);

        case 0x64:
            return request != nullptr && m.getRawDataSize() > 7 && m.getRawData()[6] == d;

        case 0x67:
            return d == 0x40 && takeItemHeader (request, m);
        case 0x68: case 0x69:
            return d == 0x40 && fits (request, m);

        case 0x74:
            return d == 0x1F && takeItemHeader (request, m);
        case 0x75: case 0x76:
            return d == 0x1F && fits (request, m);

        // The newer preset header's count is three septets wide and the device counts all 21
        // bits (the preset record keeps only 16 of them), up to what a preset holds.
        case 0x77:
            return d == 0x03 && takeItemHeader (request, m);
        case 0x78: case 0x79:
            return d == 0x03 && fits (request, m);

        case 0x7A:
            return isOneOf (d, { 0x19, 0x40, 0x44 }) && takeItemHeader (request, m);
        case 0x7B: case 0x7C:
            return isOneOf (d, { 0x19, 0x40, 0x44 }) && fits (request, m);

        default:
            return false;
    }
}

bool matchLegacyReply (SysExRequest* request, const juce::MidiMessage& m)
{
    if (m.getRawDataSize() < 6)
        return false;
    const uint8_t f = m.getRawData()[5];
    if (f != 0x0E && ! hasValidChecksum (m)) // 0x0E replies carry no usable checksum
        return false;
    const uint8_t d = requestFunction (request);

    switch (f)
    {
        case 0x01: case 0x08: case 0x0E: case 0x0F: case 0x11: case 0x12: case 0x13: case 0x14:
        case 0x15: case 0x16: case 0x17: case 0x18: case 0x1A: case 0x1C: case 0x20: case 0x23:
        case 0x28: case 0x2A: case 0x2F: case 0x30: case 0x31: case 0x35: case 0x36: case 0x38:
        case 0x39: case 0x3A: case 0x44: case 0x45: case 0x47: case 0x48:
            return d == f;

        case 0x02: return d == 0x2E || d == 0x02;
        case 0x07: return d == 0x3B || d == 0x07;
        case 0x29: return d == 0x29 || d == 0x0E;
        case 0x2C: return d == 0x2B || d == 0x2C;

        case 0x32:
        {
            if (! isOneOf (d, { 0x01, 0x12, 0x2B }))
                return false;
            Function32Header h;
            if (parseFunction32Header (m, h) && payloadHolds (m, 7, 2))
                setExpected (request, listEntries (h.count) + 2);
            return true;
        }
        case 0x33:
            return isOneOf (d, { 0x01, 0x12, 0x2B });

        case 0x46:
        {
            if (d != 0x46)
                return false;
            Function46Header h;
            if (parseFunction46Header (m, h) && payloadHolds (m, 6, 1))
            {
                // One preset, then one cab for each of the four flag bits that is set.
                int32_t count = messagesPerPreset() + 1;
                for (uint8_t bit : { 0x01, 0x02, 0x04, 0x08 })
                    if ((h.flags & bit) != 0)
                        count += messagesPerCab();
                setExpected (request, count);
            }
            return true;
        }

        case 0x61:
            return d == 0x43 && takeItemHeader (request, m);
        case 0x62: case 0x63:
            return d == 0x43 && fits (request, m);

        case 0x64:
        {
            FunctionResult r;
            if (request == nullptr || ! parseFunctionResult (m, r) || r.functionId != d)
                return false;
            if (d == 0x1F)
                setExpected (request, 1);
            return true;
        }

        case 0x67: case 0x68: case 0x69:
            return d == 0x40;

        case 0x74:
        {
            if (d != 0x1F)
                return false;
            Function74Header h;
            if (parseFunction74Header (m, h) && payloadHolds (m, 8, 2))
                setExpected (request, h.count / 64 + 3);
            return true;
        }
        case 0x75: case 0x76:
            return d == 0x1F;

        case 0x77: case 0x78: case 0x79:
            return isOneOf (d, { 0x03, 0x1C, 0x46 }) && fits (request, m);
        case 0x7A: case 0x7B: case 0x7C:
            return isOneOf (d, { 0x19, 0x40, 0x44, 0x46 }) && fits (request, m);

        default:
            return false;
    }
}

bool matchIncomingReply (SysExRequest* request, const juce::MidiMessage& m)
{
    if (m.getRawDataSize() < 1 || m.getRawData()[0] != sysExStart)
        return false;
    return isNewGenerationFrame (m) ? matchReply (request, m) : matchLegacyReply (request, m);
}
} // namespace dexlin
