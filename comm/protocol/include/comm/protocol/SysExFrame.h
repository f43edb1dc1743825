#pragma once
// The envelope of every message exchanged with the devices:
//   F0 00 5E 2A <model> <function> <payload: 7-bit bytes> <checksum> F7
// The checksum is the XOR of every byte from the F0 through the last payload byte,
// masked to 7 bits. Numbers travel as "septets": groups of 7 bits, least
// significant group first. Payload layouts are small tables of FieldLayout rows.
//
// Everything here is stateless and thread-safe except `currentModelId`, which is
// one atomic byte shared by the whole process.
#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace dexlin
{
/** Model id of the device the user selected (0xFF for the utility device).
    Every request builder writes it into its frames and picks its payload layout by it;
    the legacy reply matcher reads it on the communication thread. Starts as 0x03. */
extern std::atomic<uint8_t> currentModelId;

/** Sets `currentModelId` for the lifetime of this object and restores the previous
    value on every path out of the scope (used by writers that build frames for a
    model other than the selected one). Message thread only. */
class ScopedModelId
{
public:
    explicit ScopedModelId (uint8_t model) : previous (currentModelId.exchange (model, std::memory_order_relaxed)) {}
    ~ScopedModelId() { currentModelId.store (previous, std::memory_order_relaxed); }
    ScopedModelId (const ScopedModelId&) = delete;
    ScopedModelId& operator= (const ScopedModelId&) = delete;

private:
    uint8_t previous;
};

inline uint8_t selectedModel() noexcept { return currentModelId.load (std::memory_order_relaxed); }

/** Models from 0x10 up are the newer generation: other layouts, block sizes and reply rules. */
inline bool isNewGeneration (uint8_t model) noexcept { return model >= 0x10; }
/** Models 0x06-0x08 send a cab number as two one-septet fields, high part first. */
inline bool hasSplitCabNumber (uint8_t model) noexcept { return model >= 0x06 && model <= 0x08; }

constexpr uint8_t sysExStart = 0xF0;
constexpr uint8_t sysExEnd = 0xF7;
constexpr int frameHeaderSize = 6;   // F0, manufacturer id (3), model, function
constexpr int frameOverhead = 8;     // header + checksum + F7

/** One row of a payload layout: field index, frame position of its first byte, width in septets.
    Tables end with the row {-1, -1, -1}. */
struct FieldLayout
{
    int field;
    int offset;
    int septets;
};

/** Replaces `out` with a frame for `modelId`/`functionId` (low byte) around `length` bytes of
    `payload` (copied as they are; none when `payload` is null or `length` <= 0).
    Returns the frame length, 8 + payload length. A model, function or payload byte of 0x80
    or more (model 254 while no unit has said what it is, say) would put a status byte inside
    the message, which a device reads as the message's end and the start of another: nothing
    is built, `out` becomes the empty placeholder F0 F7, and the answer is 0. */
int buildSysEx (juce::MidiMessage& out, int functionId, const uint8_t* payload, int length, uint8_t modelId);

/** Whether a message may be written to a device: anything but SysEx, or SysEx whose every
    byte after its F0, up to its first F7, is a data byte (below 0x80). A status byte inside
    a SysEx message ends it on the device and starts something else there. */
bool isWritableMessage (const uint8_t* bytes, size_t size);
inline bool isWritableMessage (const juce::MidiMessage& m)
{
    return isWritableMessage (m.getRawData(), (size_t) juce::jmax (0, m.getRawDataSize()));
}

/** Re-seals a frame whose first `n` bytes are final: grows the block to n + 2 bytes when
    shorter, writes the checksum of bytes 0..n-1 at n and F7 at n + 1, returns n + 2.
    Returns 0 and changes nothing for an empty block or a negative `n`. */
int appendChecksum (juce::MemoryBlock& block, int n);

/** Writes `value` as `count` septets at `position`, growing the block (zero fill) when shorter. */
void writeSeptets (juce::MemoryBlock& block, int position, uint32_t value, int count);

/** The septet number of `count` bytes at `position`; 0 when the field lies partly or wholly
    beyond the end of the message, or `count` <= 0. Septets beyond the 32nd bit are ignored. */
uint32_t readSeptets (const juce::MidiMessage& message, int position, int count);

/** Byte 5 of a message that starts with F0 and is longer than 5 bytes; 0 otherwise. */
uint8_t getFunctionId (const juce::MidiMessage& message);

/** The byte at `index`, or 0 when the message is shorter. */
uint8_t byteAt (const juce::MidiMessage& message, int index);

/** True when the message starts with F0, is longer than 5 bytes and carries `functionId`. */
bool hasFunction (const juce::MidiMessage& message, uint8_t functionId);

int findFieldOffset (const FieldLayout* table, int field);
int findFieldSeptets (const FieldLayout* table, int field);
int layoutPayloadSize (const FieldLayout* table);

/** Reads field `field` of `table` from the message (0 when the table lacks it). */
uint32_t readField (const juce::MidiMessage& message, const FieldLayout* table, int field);

uint32_t xorWords32 (const uint32_t* words, int count);
uint32_t xorWords16 (const uint16_t* words, int count);
uint8_t sysExChecksum (const uint8_t* bytes, int count);

/** high = value >> 7 (unmasked), low = value & 0x7F; false (outputs unchanged) for a negative value. */
bool splitFourteenBit (int value, int& high, int& low);

/** The payload layouts of the functions that use a table, by generation where they differ. */
namespace layout
{
    extern const FieldLayout presetRequestLegacy[];   // 0x03 below 0x10
    extern const FieldLayout presetRequest[];         // 0x03 from 0x10
    extern const FieldLayout firmwareVersionReply[];  // 0x08
    extern const FieldLayout function0DReply[];       // 0x0D
    extern const FieldLayout function14Reply[];       // 0x14
    extern const FieldLayout cabRequestSplit[];       // 0x19 models 0x06-0x08
    extern const FieldLayout cabRequestLegacy[];      // 0x19 other models below 0x10
    extern const FieldLayout cabRequest[];            // 0x19 from 0x10
    extern const FieldLayout presetBankRequest[];     // 0x1C
    extern const FieldLayout function23Reply[];       // 0x23
    extern const FieldLayout function32Header[];      // 0x32
    extern const FieldLayout parameterQuery[];        // 0x35 (build)
    extern const FieldLayout parameterReply[];        // 0x35 (parse)
    extern const FieldLayout function38Entry[];       // 0x38, one entry
    extern const FieldLayout function39Reply[];       // 0x39
    extern const FieldLayout modeSwitch[];            // 0x3E
    extern const FieldLayout cabBankRequest[];        // 0x44
    extern const FieldLayout function46Header[];      // 0x46
    extern const FieldLayout statusReply[];           // 0x47
    extern const FieldLayout systemDumpHeader[];      // 0x51 / 0x61
    extern const FieldLayout functionResult[];        // 0x64
    extern const FieldLayout function67HeaderLegacy[];// 0x67 below 0x10
    extern const FieldLayout function74HeaderLegacy[];// 0x74 below 0x10
    extern const FieldLayout function74Header[];      // 0x74 from 0x10
    extern const FieldLayout presetHeaderLegacy[];    // 0x77 below 0x10
    extern const FieldLayout presetHeader[];          // 0x77 from 0x10
    extern const FieldLayout presetDataLegacy[];      // 0x78 below 0x10
    extern const FieldLayout presetData[];            // 0x78 from 0x10
    extern const FieldLayout presetFooter[];          // 0x79
    extern const FieldLayout cabIrHeaderSplit[];      // 0x7A models 0x06-0x08
    extern const FieldLayout cabIrHeaderLegacy[];     // 0x7A other models below 0x10
    extern const FieldLayout cabIrHeader[];           // 0x7A from 0x10
    extern const FieldLayout cabIrDataLegacy[];       // 0x7B below 0x10
    extern const FieldLayout cabIrData[];             // 0x7B from 0x10
    extern const FieldLayout cabIrFooter[];           // 0x7C
} // namespace layout
} // namespace dexlin
