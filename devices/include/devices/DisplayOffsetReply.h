#pragma once
// Reading the answer to the display-offset query that the block-transfer families send
// after the firmware version: one block-27 record whose value is the offset.
#include <comm/protocol/SysExBlockTransfer.h>
#include <comm/protocol/SysExRequest.h>

namespace dexlin
{
/** A device numbers its presets from 0 or from 1; no other first number exists. */
inline bool isDisplayOffset (int value) noexcept { return value == 0 || value == 1; }

/** True, with `offset` set, when `request` was a block query answered by a good
    block-27, mode-1 record for `parameter` whose value is 0 or 1; anything else leaves
    `offset` alone. */
inline bool readDisplayOffsetReply (SysExRequest* request, SysExBlockTransfer& transfer, int parameter, int& offset)
{
    if (request == nullptr)
        return false;
    const auto& sent = request->getMessage();
    if (sent.getRawDataSize() <= 5 || sent.getRawData()[0] != 0xF0 || sent.getRawData()[5] != 0x01)
        return false;

    juce::MidiMessage reply;
    if (request->getReplyCount() < 1 || ! request->getReply (reply, 0))
        return false;
    const auto* r = reply.getRawData();
    if (reply.getRawDataSize() < 9 || r[0] != 0xF0 || r[5] != 0x01)
        return false;
    if ((((r[7] & 0x7F) << 7) | (r[6] & 0x7F)) != 27)
        return false;

    auto* record = transfer.receiveRecord();
    if (record == nullptr || ! parseBlockMessage (reply, *record))
        return false;
    if (record->status != 0 || record->mode != 1 || (int) record->parameter != parameter)
        return false;

    // The value is the device's 32 bits: checked before it becomes an int, and before
    // anyone adds preset counts to it.
    if (record->value > 1)
        return false;
    offset = (int) record->value;
    return true;
}
} // namespace dexlin
