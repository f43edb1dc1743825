#pragma once
// Function 0x01: the block-addressed exchange of the newer device generation. A message
// names a block, a mode, a parameter and a 32-bit value, carries a status, and may carry
// up to 1024 data bytes packed 7 bits to the byte.
//
// Wire layout (frame bytes): block 6-7, mode 8-9, parameter 10-11 (two septets each),
// value 12-16 (five septets), status 17-18, length 19-20, then the packed data.
#include <comm/protocol/SysExFrame.h>

#include <memory>

namespace dexlin
{
struct BlockTransferRecord
{
    static constexpr int maxData = 1024;

    int block = 0;
    int mode = 0;
    int parameter = 0;
    uint32_t value = 0;
    int status = 0;
    int length = 0;          // data bytes before packing, 0..maxData
    uint8_t data[maxData] {};
};

/** Packed size of `count` data bytes: (8 * count + 6) / 7. */
constexpr int packedSize (int count) noexcept { return (8 * count + 6) / 7; }

/** Packs `count` bytes 7 bits to the byte, most significant bit first, into `dest`
    (packedSize(count) bytes); answers the packed length. A count of 0 writes one zero byte. */
int packSevenBit (const uint8_t* source, int count, uint8_t* dest);
/** Unpacks `count` packed bytes into at most `destCapacity` bytes of `dest` (trailing fill bits
    dropped); answers the number of bytes written. */
int unpackSevenBit (const uint8_t* source, int count, uint8_t* dest, int destCapacity);

/** Reads a 0x01 message into `out`. False, record untouched, for a message that does not start
    with F0, has 21 bytes or fewer, carries another function, announces more than 1024 data
    bytes or ends before its packed data does. A `length` of 0 leaves `data` as it was. */
bool parseBlockMessage (const juce::MidiMessage& message, BlockTransferRecord& out);

/** The block number of a 0x01 message of more than 8 bytes. */
bool getBlockNumber (const juce::MidiMessage& message, int& block);

class SysExBlockTransfer
{
public:
    /** readReply's answer for a message that is not a readable 0x01 message. */
    static constexpr int unreadableReply = -1;

    SysExBlockTransfer();

    /** Frees the two records (the object then builds and reads nothing). */
    void release();

    /** Writes `record` as a 0x01 frame with this object's model id. False, nothing built,
        when the record's length lies outside 0..1024, the records were released, or the
        model id is 0x80 or more (a status byte: `out` is then the placeholder F0 F7). */
    bool buildMessage (juce::MidiMessage& out, const BlockTransferRecord& record) const;

    /** Sets up the send record for a setting query (block 27 on models 0x10-0x12, else 0;
        mode 1; the parameter; no data) and builds it; false when nothing was built. */
    bool buildQuery (juce::MidiMessage& out, int parameter);

    /** Parses `reply` into the receive record and answers its status; when the status is 0 the
        record's mode, parameter and value are copied out. A reply that does not parse answers
        `unreadableReply` and leaves the outputs untouched. */
    int readReply (const juce::MidiMessage& reply, int& mode, int& parameter, uint32_t& value);

    BlockTransferRecord* sendRecord() noexcept { return records ? &records[0] : nullptr; }
    BlockTransferRecord* receiveRecord() noexcept { return records ? &records[1] : nullptr; }

    /** The model id written into every frame, whatever `currentModelId` holds. */
    uint8_t modelId = 0x10;

private:
    std::unique_ptr<BlockTransferRecord[]> records;
};
} // namespace dexlin
