#pragma once
// One received message through every reply parser and the reply matching, as the
// communication layer and the families meet it.
#include "FuzzSupport.h"

#include <comm/protocol/ReplyMatching.h>
#include <comm/protocol/SysExBlockTransfer.h>
#include <comm/protocol/SysExParsers.h>

#include <cstdio>
#include <cstdlib>

namespace dexlin::fuzz
{
/** A block message that reads is written again by the builder and reads the same. A
    model byte of 0x80 or more (a status byte where the model stands) cannot be written:
    the builder says so and leaves the empty placeholder F0 F7. */
inline void checkBlockMessage (const juce::MidiMessage& m)
{
    auto record = std::make_unique<BlockTransferRecord>();
    if (! parseBlockMessage (m, *record))
        return;
    DEXLIN_FUZZ_CHECK (record->length >= 0 && record->length <= BlockTransferRecord::maxData);
    SysExBlockTransfer transfer;
    transfer.modelId = m.getRawData()[4];
    juce::MidiMessage rebuilt;
    const bool built = transfer.buildMessage (rebuilt, *record);
    DEXLIN_FUZZ_CHECK (built == (transfer.modelId < 0x80));
    if (! built)
    {
        DEXLIN_FUZZ_CHECK (rebuilt.getRawDataSize() == 2 && rebuilt.getRawData()[0] == 0xF0 && rebuilt.getRawData()[1] == 0xF7);
        return;
    }
    auto again = std::make_unique<BlockTransferRecord>();
    DEXLIN_FUZZ_CHECK (parseBlockMessage (rebuilt, *again));
    DEXLIN_FUZZ_CHECK (again->block == record->block && again->mode == record->mode && again->parameter == record->parameter
                       && again->value == record->value && again->status == record->status
                       && again->length == record->length);
    DEXLIN_FUZZ_CHECK (sameBytes (again->data, (size_t) again->length, record->data, (size_t) record->length));
}

inline void parseEveryWay (const juce::MidiMessage& m)
{
    FirmwareVersionReply firmware;
    parseFirmwareVersionReply (m, firmware);
    StatusQueryReply status;
    FunctionResult result;
    parseStatusQueryReply (m, status, result);
    parseFunctionResult (m, result);
    uint8_t model = 0, value = 0;
    getSuccessResultModel (m, model);
    isSuccessResult (m);
    Function0DReply r0d;
    parseFunction0DReply (m, r0d);
    Function14Reply r14;
    parseFunction14Reply (m, r14);
    Function23Reply r23;
    parseFunction23Reply (m, r23);
    Function32Header r32;
    parseFunction32Header (m, r32);
    LegacyParameterReply legacy;
    parseLegacyParameterReply (m, legacy);
    parseLegacyParameterValue (m, legacy);
    Function38List list;
    if (parseFunction38List (m, list))
        DEXLIN_FUZZ_CHECK (list.count <= Function38List::maxEntries);
    parseFunction39Reply (m, value);
    Function46Header r46;
    parseFunction46Header (m, r46);
    uint32_t size = 0;
    parseSystemDumpHeader (m, size);
    HiResCabHeader hiRes;
    parseHiResCabHeader (m, hiRes);
    juce::MemoryBlock words;
    parseHiResCabData (m, words);
    parseHiResCabFooter (m, size);
    Function67Header r67;
    parseFunction67Header (m, r67);
    Function74Header r74;
    parseFunction74Header (m, r74);
    PresetHeader preset;
    parsePresetHeader (m, preset);
    PresetDataBlock presetData;
    parsePresetData (m, presetData);
    parsePresetFooter (m, size);
    CabIrHeader cab;
    parseCabIrHeader (m, cab);
    CabIrDataBlock cabData;
    parseCabIrData (m, cabData);
    parseCabIrFooter (m, size);
    hasValidChecksum (m);
    isNewGenerationFrame (m);
    checkBlockMessage (m);
}

/** What a refused message must leave as it was. Only the answer's being broken may change:
    a message out of order inside an item proves the answer can never be whole. */
struct RequestSnapshot
{
    explicit RequestSnapshot (const SysExRequest& r)
        : expected (r.getExpectedReplies()), replies (r.getReplyCount()), state (r.getStoredState()),
          answer (r.getAnswerStructure())
    {
    }

    bool sameAs (const RequestSnapshot& before) const
    {
        return expected == before.expected && replies == before.replies && state == before.state
               && answer.isInsideItem() == before.answer.isInsideItem()
               && answer.getClosedItems() == before.answer.getClosedItems()
               && answer.getItemBytesLeft() == before.answer.getItemBytesLeft()
               && (answer.isBroken() || ! before.answer.isBroken());
    }

    int32_t expected;
    size_t replies;
    SysExRequestState state;
    AnswerStructure answer;
};

/** Parses the message every way, then offers it to the request as the communication
    thread does: a matched reply is stored; a refused one changes nothing of the request.
    True when it was matched. */
inline bool receive (SysExRequest& request, const juce::MidiMessage& m)
{
    parseEveryWay (m);
    const RequestSnapshot before (request);
    const bool matched = matchIncomingReply (&request, m);
    if (matched)
        request.addReply (m);
    else
        DEXLIN_FUZZ_CHECK (RequestSnapshot (request).sameAs (before));
    DEXLIN_FUZZ_CHECK (request.getExpectedReplies() >= 0);
    return matched;
}
} // namespace dexlin::fuzz
