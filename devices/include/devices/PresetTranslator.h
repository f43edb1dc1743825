#pragma once
// One preset of an older-generation device: read from its SysEx messages (header 0x77,
// data 0x78, footer 0x79) with every message checked, converted between the formats of
// the models, written back as messages; and the name of a preset of either generation.
//
// Type codes are model ids: 3 compact Halvex II preset (4096 bytes), 6 and 7 large XL /
// XL+ preset (8192 bytes), 5 and 10 PL6 / PL6 MK II, 8 KT4, 16 and up the newer
// generation (named only).
//
// The compact format keeps its parameters (bytes 68 on, inside the first half) as a
// prefix-coded bit stream of n bytes (n at bytes 2-3, 0 = stored uncompressed); the
// large format holds the 8124 parameter bytes plainly and the compact preset's second
// half at 4096-6143.
//
// Message thread only: the decoder works in two buffers of the module.
#include <comm/syx/SysExMessageList.h>

#include <juce_core/juce_core.h>

#include <cstdint>

namespace dexlin
{
class PresetTranslator
{
public:
    static constexpr int compactSize = 4096;
    static constexpr int largeSize = 8192;
    static constexpr int parameterCount = 8124;   // decoded parameter bytes of a large preset
    static constexpr int nameOffset = 4;          // name words 2 to 33
    static constexpr int blockOffset = 68;        // compressed block
    static constexpr int maxBlockSize = 4027;     // largest n whose stream fits the first half
    static constexpr int bufferSlots = 33152;     // decoder buffers
    static constexpr int nodePoolSize = 511;      // tree nodes, root included

    // Error codes / stages beyond the table of the format: a code tree of more nodes
    // than the pool holds, or a stream that runs out of the decoder's buffer.
    static constexpr int errorBadStream = 9;
    // A preset that is not whole: data before any header (stage 1) or messages that end
    // before the footer (stage 3).
    static constexpr int errorIncomplete = 10;
    // More words than a data message (or a preset) of the generation can hold (stage 2).
    static constexpr int errorTooLarge = 11;

    PresetTranslator();
    virtual ~PresetTranslator();

    void reset();

    /** Reads one preset of `model` from its messages; the source type becomes the model. */
    bool loadFromSysEx (const juce::MemoryBlock& blob, uint8_t model);
    /** Takes the preset's bytes directly (as loading would leave them). */
    void setSource (const juce::MemoryBlock& preset, int type);

    virtual bool convertTo (uint8_t targetType);
    virtual bool initEmpty (uint8_t type);

    bool toCompactFormat();
    bool toLargeFormat (uint8_t target);
    bool toPL6Format (uint8_t target);
    bool toKT4Format();

    /** Appends the result as header, data and footer messages; false when empty or a
        message cannot be built. */
    bool writeSysEx (juce::MemoryBlock& out);

    void getPresetName (juce::String& out) const;

    const juce::MemoryBlock& getSource() const noexcept { return source; }
    const juce::MemoryBlock& getResult() const noexcept { return result; }
    int getSourceType() const noexcept { return sourceType; }
    uint8_t getResultType() const noexcept { return resultType; }
    uint32_t getHeaderWordCount() const noexcept { return headerWordCount; }
    uint16_t getLocationA() const noexcept { return locationA; }
    uint16_t getLocationB() const noexcept { return locationB; }
    int getErrorCode() const noexcept { return errorCode; }
    int getErrorStage() const noexcept { return errorStage; }
    int getDataMessageCount() const noexcept { return dataMessageCount; }

private:
    bool fail (int code, int stage);

    SysExMessageList messages;
    juce::MemoryBlock source;
    int sourceType = 0;
    juce::MemoryBlock result;
    uint8_t resultType = 0;
    uint32_t headerWordCount = 0;
    uint16_t locationA = 0, locationB = 0;
    int errorCode = 0, errorStage = 0;
    int dataMessageCount = 0;
};

/** Decodes `count` values from a prefix-coded stream: the code tree in pre-order (bit 1
    a leaf and its 8-bit value, bit 0 an inner node, its left then its right subtree; a
    first bit of 1 makes the whole tree one leaf), then one code per value (bit 0 left,
    1 right), most significant bit of each byte first. False when the tree needs more
    than 511 nodes or the bits run out of the stream. */
bool decodeHuffmanBlock (const uint8_t* stream, int streamSize, uint8_t* values, int count);
} // namespace dexlin
