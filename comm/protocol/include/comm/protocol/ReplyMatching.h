#pragma once
// Which incoming message answers the request in flight. The two device generations
// answer differently: matchReply serves frames of the maker from models 0x10 up,
// matchLegacyReply every other SysEx message. Besides yes or no, a matcher raises the
// request's expected reply count when a header announces how many messages follow,
// before the caller adds the header itself, so a multi-message answer completes with
// its last message. A message of an item (a header, its data, its closing message) is
// matched only where it continues the request's answer by the answer's build (see
// AnswerStructure): a data or closing message with no header before it belongs to no
// answer of this request, nor does an item whose header names another place than the
// request asked for there (AnswerNaming), whenever it comes. An item header's count is read
// as the answer's build reads it (readItemHeader): a header too short for its count, or
// announcing more than an item of its kind holds on its model, is taken by neither, and a
// header of another kind whose count field reaches its checksum leaves the count as it
// was. Communication thread only; the matchers keep no state of their own, the build of
// the answer so far is the request's.
#include <comm/protocol/SysExRequest.h>

namespace dexlin
{
/** True when byte size-2 equals the XOR of bytes 0..size-3 masked to 7 bits. */
bool hasValidChecksum (const juce::MidiMessage& message);

/** A message for matchReply: F0, at least 6 bytes, the maker's id and a model of 0x10 or more. */
bool isNewGenerationFrame (const juce::MidiMessage& message);

/** Newer generation. `request` is the request in flight, or null. */
bool matchReply (SysExRequest* request, const juce::MidiMessage& message);

/** Older generation and any other SysEx message. Reads `currentModelId`. */
bool matchLegacyReply (SysExRequest* request, const juce::MidiMessage& message);

/** Hands a received message to the matcher of its generation; false for anything but SysEx. */
bool matchIncomingReply (SysExRequest* request, const juce::MidiMessage& message);
} // namespace dexlin
