/*
 * Carries block-transfer messages (function 0x01): number fields in septets after the frame
 * header, then data packed eight bits into seven. buildQuery fills the send record and frames it
 * through buildMessage; readReply parses a reply into the receive record and hands its values out
 * only when its status is 0. Both records live in one array made by the constructor, and once
 * release() drops it buildMessage refuses to build.
 */
#include <comm/protocol/SysExBlockTransfer.h>

#include <algorithm>
#include <vector>

namespace dexlin
{
namespace
{
    constexpr int numberFieldsSize = 15; // payload bytes before the packed data
    constexpr int dataStart = frameHeaderSize + numberFieldsSize;

    void putTwoSeptets (uint8_t* p, int value)
    {
        p[0] = (uint8_t) (value & 0x7F);
        p[1] = (uint8_t) ((value >> 7) & 0x7F);
    }

    int twoSeptets (const juce::MidiMessage& m, int position)
    {
        return (int) (readSeptets (m, position, 2) & 0x3FFF);
    }
} // namespace

// Writes the source bits most significant first, seven to each output byte from bit 6 down,
// zero-padding the last byte: a source byte 0x80 starts the output with 0x40.
int packSevenBit (const uint8_t* source, int count, uint8_t* dest)
{
    // An empty source still writes one zero byte, so dest needs room for one.
    if (count <= 0)
    {
        dest[0] = 0;
        return 1;
    }
    const int bits = 8 * count;
    const int out = packedSize (count);
    for (int j = 0; j < out; ++j)
    {
        uint8_t byte = 0;
        for (int b = 0; b < 7; ++b)
        {
            const int k = 7 * j + b;
            if (k < bits && ((source[k / 8] >> (7 - k % 8)) & 1) != 0)
                byte |= (uint8_t) (1 << (6 - b));
        }
        dest[j] = byte;
    }
    return out;
}

int unpackSevenBit (const uint8_t* source, int count, uint8_t* dest, int destCapacity)
{
    // Each packed byte holds seven bits, so count * 7 / 8 whole bytes come out (14 packed bytes
    // give 12), computed in 64 bits; a negative capacity or count makes out negative and the loop
    // never runs.
    const int out = std::min (destCapacity, (int) ((int64_t) count * 7 / 8));
    for (int i = 0; i < out; ++i)
    {
        uint8_t byte = 0;
        for (int b = 0; b < 8; ++b)
        {
            const int k = 8 * i + b;
            if (((source[k / 7] >> (6 - k % 7)) & 1) != 0)
                byte |= (uint8_t) (1 << (7 - b));
        }
        dest[i] = byte;
    }
    return std::max (out, 0);
}

bool parseBlockMessage (const juce::MidiMessage& m, BlockTransferRecord& out)
{
    const int size = m.getRawDataSize();
    if (size <= dataStart || ! hasFunction (m, 0x01))
        return false;
    const int length = twoSeptets (m, 19);
    const int packed = packedSize (length);
    // The packed data must fit the record and lie before the checksum.
    if (length > BlockTransferRecord::maxData || (length != 0 && dataStart + packed + 2 > size))
        return false;

    out.block = twoSeptets (m, 6);
    out.mode = twoSeptets (m, 8);
    out.parameter = twoSeptets (m, 10);
    out.value = readSeptets (m, 12, 5);
    out.status = twoSeptets (m, 17);
    out.length = length;
    if (length != 0)
    {
        // Clearing the whole array first leaves nothing of an earlier reply beyond the unpacked
        // bytes.
        std::fill (std::begin (out.data), std::end (out.data), 0);
        unpackSevenBit (m.getRawData() + dataStart, packed, out.data, length);
    }
    return true;
}

bool getBlockNumber (const juce::MidiMessage& m, int& block)
{
    // More than eight bytes are needed so both septets at 6 and 7 exist.
    if (m.getRawDataSize() <= 8 || ! hasFunction (m, 0x01))
        return false;
    block = (int) readSeptets (m, 6, 2);
    return true;
}

// The trailing () zero-initialises both records.
SysExBlockTransfer::SysExBlockTransfer() : records (new BlockTransferRecord[2]())
{
}

void SysExBlockTransfer::release()
{
    records.reset();
}

bool SysExBlockTransfer::buildMessage (juce::MidiMessage& out, const BlockTransferRecord& r) const
{
    if (! records || r.length < 0 || r.length > BlockTransferRecord::maxData)
        return false;
    const int packed = r.length != 0 ? packedSize (r.length) : 0;
    std::vector<uint8_t> payload ((size_t) (numberFieldsSize + packed));
    // putTwoSeptets keeps only the low 14 bits of each number field, so a block of 16384 is sent
    // as 0.
    putTwoSeptets (&payload[0], r.block);
    putTwoSeptets (&payload[2], r.mode);
    putTwoSeptets (&payload[4], r.parameter);
    for (int i = 0; i < 5; ++i)
        payload[(size_t) (6 + i)] = (uint8_t) ((r.value >> (7 * i)) & 0x7F);
    putTwoSeptets (&payload[11], r.status);
    putTwoSeptets (&payload[13], r.length);
    if (r.length != 0)
        packSevenBit (r.data, r.length, &payload[numberFieldsSize]);
    // A model id of 0x80 or more cannot be framed: buildSysEx leaves the placeholder F0 F7,
    // which is no message to send.
    return buildSysEx (out, 0x01, payload.data(), (int) payload.size(), modelId) > 0;
}

bool SysExBlockTransfer::buildQuery (juce::MidiMessage& out, int parameter)
{
    auto* send = sendRecord();
    if (send == nullptr)
        return false;
    // Models 0x10 to 0x12 address block 27, every other model block 0; length 0 sends no data,
    // while value and status keep whatever the send record last held.
    send->block = (modelId >= 0x10 && modelId <= 0x12) ? 27 : 0;
    send->mode = 1;
    send->parameter = parameter;
    send->length = 0;
    return buildMessage (out, *send);
}

int SysExBlockTransfer::readReply (const juce::MidiMessage& reply, int& mode, int& parameter, uint32_t& value)
{
    auto* receive = receiveRecord();
    if (receive == nullptr || ! parseBlockMessage (reply, *receive))
        return unreadableReply; // never the previous reply's values
    // Only a status of 0 hands out mode, parameter and value; any other status is returned with
    // the outputs left as they were.
    if (receive->status == 0)
    {
        mode = receive->mode;
        parameter = receive->parameter;
        value = receive->value;
    }
    return receive->status;
}
} // namespace dexlin
