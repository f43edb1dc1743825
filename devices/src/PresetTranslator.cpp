/*
 * Reads a preset from SysEx header, data and footer messages into a little-endian word buffer,
 * converts it between numbered format types, and writes it back as messages. loadFromSysEx,
 * setSource or initEmpty fill source and sourceType; convertTo fills result and resultType; and
 * writeSysEx reads result, so a conversion must run before writing. getPresetName reads source.
 * Failures record a code and a stage through fail. Converting from type 3 to the large format
 * decodes a Huffman-coded parameter block through two namespace-level buffers that every instance
 * shares.
 */
#include <devices/PresetTranslator.h>

#include <comm/protocol/SysExBuilders.h>
#include <comm/protocol/SysExParsers.h>
#include <comm/syx/CommonUtils.h>

#include <array>
#include <cstring>

namespace dexlin
{
namespace
{
// The decoder's two buffers: one expansion at a time, cleared before each.
std::array<uint8_t, PresetTranslator::bufferSlots> streamBuffer;
std::array<uint8_t, PresetTranslator::bufferSlots> valueBuffer;

// Reads a little-endian word; the caller keeps byteIndex + 1 inside the block.
uint16_t wordAt (const juce::MemoryBlock& block, size_t byteIndex)
{
    const auto* b = static_cast<const uint8_t*> (block.getData());
    return (uint16_t) (b[byteIndex] | (b[byteIndex + 1] << 8));
}

/** The most words one data message, and one whole preset, of the generation can hold:
    64 and 4096 below model 0x10 (an XL or KT4 preset is 8192 bytes), 1024 and 16384
    from 0x10 on (16 data messages of 1024 words). */
int maxWordsPerMessage (int model) { return model < 0x10 ? 64 : 1024; }
int maxWordsPerPreset (int model) { return model < 0x10 ? 4096 : 16384; }

// XORs every whole word and ignores an odd trailing byte. Words 0x0102 and 0x0300 give 0x0202.
uint16_t xorOfWords (const juce::MemoryBlock& block)
{
    uint16_t x = 0;
    for (size_t i = 0; i + 1 < block.getSize(); i += 2)
        x ^= wordAt (block, i);
    return x;
}

// Reads bits most significant first, over a stream of size bytes.
class PresetBitReader
{
public:
    PresetBitReader (const uint8_t* s, int size) : stream (s), bitCount ((int64_t) size * 8) {}

    /** False once the stream is used up. */
    bool readBit (int& bit)
    {
        if (position >= bitCount)
            return false;
        // Position 10 reads byte 1, at shift 7 - 2 = 5.
        bit = (stream[position >> 3] >> (7 - (position & 7))) & 1;
        ++position;
        return true;
    }

    // Assembles eight bits, most significant first. If the stream runs out, it returns false with
    // the bits read so far in value.
    bool readByte (int& value)
    {
        value = 0;
        for (int i = 0; i < 8; ++i)
        {
            int bit = 0;
            if (! readBit (bit))
                return false;
            value = (value << 1) | bit;
        }
        return true;
    }

    void rewind() { position = 0; }

private:
    const uint8_t* stream;
    int64_t bitCount;
    int64_t position = 0;
};

struct HuffmanNode
{
    int left = -1, right = -1; // inner node: children; leaf: both -1
    int value = 0;
};

// A fixed pool of nodes whose children are referenced by index.
struct HuffmanTree
{
    std::array<HuffmanNode, PresetTranslator::nodePoolSize> pool;
    int used = 0;

    // Returns -1 once the pool is full, so a tree larger than the pool fails to build.
    int allocate()
    {
        if (used >= (int) pool.size())
            return -1;
        pool[(size_t) used] = HuffmanNode();
        return used++;
    }
};

/** Reads one subtree in pre-order into a fresh node; -1 on failure. */
int buildHuffmanNode (PresetBitReader& reader, HuffmanTree& tree, int depth)
{
    const auto node = tree.allocate();
    // The depth limit bounds recursion on a stream made only of zero bits.
    if (node < 0 || depth > PresetTranslator::nodePoolSize)
        return -1;

    int bit = 0;
    if (! reader.readBit (bit))
        return -1;

    // A 1 bit marks a leaf followed by its 8-bit value. A 0 bit marks an inner node, whose left
    // and then right subtrees follow.
    if (bit == 1)
    {
        int value = 0;
        if (! reader.readByte (value))
            return -1;
        tree.pool[(size_t) node].value = value;
        return node;
    }

    const auto left = buildHuffmanNode (reader, tree, depth + 1);
    if (left < 0)
        return -1;
    const auto right = buildHuffmanNode (reader, tree, depth + 1);
    if (right < 0)
        return -1;
    tree.pool[(size_t) node].left = left;
    tree.pool[(size_t) node].right = right;
    return node;
}
} // namespace

// Decodes count bytes into values. A leading 1 bit and one byte fill every value with that byte.
// Otherwise a tree follows, then one code per value, where bit 1 goes right and bit 0 goes left.
// The decode fails if the stream ends early.
bool decodeHuffmanBlock (const uint8_t* stream, int streamSize, uint8_t* values, int count)
{
    if (stream == nullptr || values == nullptr || streamSize <= 0)
        return false;

    PresetBitReader reader (stream, streamSize);
    int first = 0;
    if (! reader.readBit (first))
        return false;

    if (first == 1)
    {
        int value = 0;
        if (! reader.readByte (value))
            return false;
        std::memset (values, value, (size_t) count);
        return true;
    }

    auto tree = std::make_unique<HuffmanTree>();
    // The root takes pool slot 0 before its two subtrees are read.
    const auto root = tree->allocate();
    const auto left = buildHuffmanNode (reader, *tree, 1);
    if (left < 0)
        return false;
    const auto right = buildHuffmanNode (reader, *tree, 1);
    if (right < 0)
        return false;
    tree->pool[(size_t) root].left = left;
    tree->pool[(size_t) root].right = right;

    // Each value walks from the root down to a leaf.
    for (int i = 0; i < count; ++i)
    {
        auto node = root;
        while (tree->pool[(size_t) node].left >= 0)
        {
            int bit = 0;
            if (! reader.readBit (bit))
                return false;
            node = bit == 1 ? tree->pool[(size_t) node].right : tree->pool[(size_t) node].left;
        }
        values[i] = (uint8_t) tree->pool[(size_t) node].value;
    }
    return true;
}

//==============================================================================
PresetTranslator::PresetTranslator() = default;
PresetTranslator::~PresetTranslator() = default;

// Clears source, result, location and error state alike.
void PresetTranslator::reset()
{
    source.reset();
    result.reset();
    sourceType = 0;
    resultType = 0;
    headerWordCount = 0;
    locationA = locationB = 0;
    errorCode = errorStage = 0;
    dataMessageCount = 0;
}

// Returns false, so callers can write return fail(...).
bool PresetTranslator::fail (int code, int stage)
{
    errorCode = code;
    errorStage = stage;
    return false;
}

// Resets first, so an earlier result and earlier errors do not outlive the new source.
void PresetTranslator::setSource (const juce::MemoryBlock& preset, int type)
{
    reset();
    copyBlock (source, preset);
    sourceType = type;
}

// Error codes are 1 for an unloadable blob, 2 for a message of the wrong shape or order, 3 for a
// bad checksum or XOR, 4 for the wrong model or empty data, 5 for a parse failure, and 6 for a
// word-count mismatch.
bool PresetTranslator::loadFromSysEx (const juce::MemoryBlock& blob, uint8_t model)
{
    reset();
    sourceType = model;

    if (blob.isEmpty() || ! messages.load (blob.getData(), blob.getSize(), model))
        return fail (1, 0);

    bool headerSeen = false, footerSeen = false;
    juce::MidiMessage message;

    while (messages.next (message))
    {
        const auto size = message.getRawDataSize();
        const auto* bytes = message.getRawData();

        if (size < 6)
            return fail (2, 0);
        // The checksum covers every byte except the last two and must equal the byte just before
        // F7.
        if (sysExChecksum (bytes, size - 2) != bytes[size - 2])
            return fail (3, 0);
        if (bytes[4] != model)
            return fail (4, 0);

        switch (bytes[5])
        {
            case 0x77:
            {
                if (headerSeen)
                    return fail (2, 1);
                headerSeen = true;
                PresetHeader header;
                if (! parsePresetHeader (message, header))
                    return fail (5, 1);
                // Bank and preset are kept so that writeSysEx can announce the same place.
                locationA = header.bank;
                locationB = header.preset;
                // The word count field is two septets below 0x10 and three from 0x10 on.
                headerWordCount = readSeptets (message, 8, model < 0x10 ? 2 : 3);
                break;
            }
            case 0x78:
            {
                PresetDataBlock data;
                // Counted before the checks, so a refused data message is included.
                ++dataMessageCount;
                // Words belong to a preset only after its header.
                if (! headerSeen)
                    return fail (errorIncomplete, 1);
                if (! parsePresetData (message, data))
                    return fail (5, 2);
                // The count is the message's own claim: never size anything beyond what a
                // message, and a preset, of the generation can hold.
                if (data.count > maxWordsPerMessage (model)
                    || source.getSize() / 2 + data.count > (size_t) maxWordsPerPreset (model))
                    return fail (errorTooLarge, 2);
                // Words are stored little-endian, whatever the host.
                const auto* words = static_cast<const uint16_t*> (data.words.getData());
                for (size_t i = 0; i < data.words.getSize() / 2; ++i)
                {
                    const uint8_t pair[2] = { (uint8_t) (words[i] & 0xFF), (uint8_t) (words[i] >> 8) };
                    source.append (pair, 2);
                }
                break;
            }
            case 0x79:
            {
                if (footerSeen)
                    return fail (2, 3);
                footerSeen = true;
                uint32_t value = 0;
                if (! parsePresetFooter (message, value))
                    return fail (5, 3);
                // If the header announced 100 words, exactly 100 words must have arrived before
                // the XOR is compared with the footer value's low 16 bits.
                if (source.getSize() / 2 == headerWordCount)
                {
                    if (xorOfWords (source) != (uint16_t) (value & 0xFFFF))
                        return fail (3, 4);
                }
                else
                {
                    return fail (6, 4);
                }
                break;
            }
            default: return fail (2, 0);
        }
    }

    // A preset cut before its footer is not whole: written back, it would get a fresh,
    // valid footer over whatever was lost.
    if (headerSeen && ! footerSeen)
        return fail (errorIncomplete, 3);
    // Data that loaded without any words, even with a matching header and footer, is still
    // refused.
    if (source.isEmpty())
        return fail (4, 0);
    return true;
}

// Types 3, 6 and 7 convert among themselves. Types 5 and 10 copy only into each other, and type 8
// copies only to itself.
bool PresetTranslator::convertTo (uint8_t target)
{
    switch (target)
    {
        case 3: return toCompactFormat();
        case 5:
        case 10: return toPL6Format (target);
        case 6:
        case 7: return toLargeFormat (target);
        case 8: return toKT4Format();
        default: return false; // no conversion to this type; the error state stays
    }
}

bool PresetTranslator::toLargeFormat (uint8_t target)
{
    // The shared buffers are cleared on every call, including the copy paths.
    streamBuffer.fill (0);
    valueBuffer.fill (0);

    // Types 6 and 7 share one layout, so either is copied as it is.
    if (sourceType == 6 || sourceType == 7)
    {
        result.replaceAll (source.getData(), source.getSize());
        resultType = target;
        return true;
    }
    if (sourceType != 3)
        return fail (4, 4);
    if ((int) source.getSize() != compactSize)
        return fail (7, 4);

    const auto* src = static_cast<const uint8_t*> (source.getData());
    // n is read from bytes 2-3, little-endian, and zero means stored uncompressed. Otherwise n/2 +
    // 1 words are copied, so n = 5 copies 6 bytes from blockOffset.
    const int n = src[2] | (src[3] << 8);

    if (n != 0)
    {
        for (int i = 0; i <= n / 2; ++i)
        {
            if (34 + i >= 2048)
                return fail (8, 4); // the word would lie beyond the first half's end
            const auto at = (size_t) (blockOffset + 2 * i);
            streamBuffer[(size_t) (2 * i)] = src[at];
            streamBuffer[(size_t) (2 * i + 1)] = src[at + 1];
        }

        // The whole buffer is offered as the stream, and parameterCount values are decoded from
        // it.
        if (! decodeHuffmanBlock (streamBuffer.data(), (int) streamBuffer.size(), valueBuffer.data(), parameterCount))
            return fail (errorBadStream, 4);

        // Zero-filled; the head before blockOffset is kept verbatim, and the decoded values follow
        // it.
        result.setSize (largeSize, true);
        result.copyFrom (src, 0, blockOffset);
        result.copyFrom (valueBuffer.data(), blockOffset, parameterCount);
    }
    else
    {
        // Uncompressed source keeps its bytes at the same offsets, and the rest is zero.
        result.replaceAll (source.getData(), source.getSize());
        result.setSize (largeSize, true); // zero fill
    }

    // In both cases, source bytes 2048-4095 become result bytes 4096-6143.
    result.copyFrom (src + 2048, 4096, 2048);
    resultType = target;
    return true;
}

bool PresetTranslator::toCompactFormat()
{
    if (sourceType == 3)
    {
        result.replaceAll (source.getData(), source.getSize());
        resultType = 3;
        return true;
    }
    if (sourceType != 6 && sourceType != 7)
        return fail (4, 4);
    if ((int) source.getSize() != largeSize)
        return fail (7, 4);

    const auto* src = static_cast<const uint8_t*> (source.getData());
    // Result takes source bytes 0-2047 and 4096-6143; source bytes 2048-4095 are dropped.
    result.setSize (compactSize, false);
    result.copyFrom (src, 0, 2048);
    result.copyFrom (src + 4096, 2048, 2048);
    // The block at 68 now holds raw parameter bytes: mark the preset as stored
    // uncompressed, or a reader would decode raw bytes as a stream.
    result[2] = 0;
    result[3] = 0;
    resultType = 3;
    return true;
}

bool PresetTranslator::toPL6Format (uint8_t target)
{
    if (sourceType != 5 && sourceType != 10)
        return fail (4, 4);
    result.replaceAll (source.getData(), source.getSize());
    resultType = target;
    return true;
}

bool PresetTranslator::toKT4Format()
{
    if (sourceType != 8)
        return fail (4, 4);
    result.replaceAll (source.getData(), source.getSize());
    resultType = 8;
    return true;
}

// On success, appends the header, the data messages and the footer to out. On failure, out is left
// untouched.
bool PresetTranslator::writeSysEx (juce::MemoryBlock& out)
{
    if (result.isEmpty())
        return false;

    const ScopedModelId scoped (resultType);
    const auto wordCount = (int) (result.getSize() / 2);
    // The header's word count is 14 bits: a larger preset cannot be announced truly.
    if (wordCount > 0x3FFF)
        return fail (5, 1);

    juce::MidiMessage message;
    PresetHeader header;
    header.bank = locationA;
    header.preset = locationB;
    header.wordCount = (uint16_t) wordCount;
    if (! buildPresetHeader (message, header))
        return fail (5, 1);
    juce::MemoryBlock built (message.getRawData(), (size_t) message.getRawDataSize());

    // Below type 16 a data message holds 64 words, otherwise 1024. A result of 2500 words at 1024
    // per message gives messages of 1024, 1024 and 452.
    const int perMessage = resultType < 16 ? 64 : 1024;
    for (int first = 0; first < wordCount; first += perMessage)
    {
        const auto count = juce::jmin (perMessage, wordCount - first);
        PresetDataBlock data;
        data.count = (uint16_t) count;
        data.words.setSize ((size_t) count * 2);
        auto* words = static_cast<uint16_t*> (data.words.getData());
        for (int i = 0; i < count; ++i)
            words[i] = wordAt (result, (size_t) (first + i) * 2);
        if (! buildPresetData (message, data))
            return fail (5, 2);
        built.append (message.getRawData(), (size_t) message.getRawDataSize());
    }

    // The footer carries the XOR of all result words, the same value loadFromSysEx checks.
    if (! buildPresetFooter (message, xorOfWords (result)))
        return fail (5, 3);
    built.append (message.getRawData(), (size_t) message.getRawDataSize());

    out.append (built.getData(), built.getSize());
    return true;
}

void PresetTranslator::getPresetName (juce::String& out) const
{
    juce::String name;
    const auto* src = static_cast<const uint8_t*> (source.getData());
    const auto size = source.getSize();

    // From type 16 on, the name is read as UTF-8 from byte 8, up to a zero or byte 39, and only if
    // word 1 is 0xAA55.
    if (sourceType >= 16)
    {
        // The name field ends at byte 39; a source that stops inside it has no name.
        if (size >= 40 && wordAt (source, 2) == 0xAA55)
        {
            size_t end = 8;
            while (end < 39 && src[end] != 0)
                ++end;
            name = textFromUtf8Bytes (src + 8, end - 8);
        }
    }
    else if (size >= 34)
    {
        // Words 2 to 33, as far as the source holds them.
        for (size_t at = nameOffset; at < 68 && at < size; at += 2)
        {
            const auto c = src[at];
            if (c != 0xFF && c != 0)
                name += juce::String::charToString ((juce::juce_wchar) c);
        }
    }

    // The name becomes part of a backup file's name: no control character gets there.
    name = withoutControlCharacters (name);
    out = name.isEmpty() ? juce::String ("EMPTY") : name.trim();
}

// Types 3, 6 and 7 all start from the template as type 3, so a later convertTo(6) runs the
// expansion. Types 5 and 10 keep their own type, and type 8 gets largeSize bytes of 0xFF. Any
// other type fails with code 4.
bool PresetTranslator::initEmpty (uint8_t type)
{
    // An empty preset: word 0, n 0 (uncompressed), a name of 32 blanks and parameter
    // records of zeros.
    const auto makeTemplate = [] {
        juce::MemoryBlock block ((size_t) compactSize, true);
        for (int i = 0; i < 32; ++i)
            block[(size_t) (nameOffset + 2 * i)] = 0x20;
        return block;
    };

    switch (type)
    {
        case 3:
        case 6:
        case 7:
            setSource (makeTemplate(), 3);
            return true;
        case 5:
        case 10:
            setSource (makeTemplate(), type);
            return true;
        case 8:
        {
            juce::MemoryBlock block ((size_t) largeSize);
            block.fillWith (0xFF);
            setSource (block, 8);
            return true;
        }
        default: return fail (4, 0);
    }
}
} // namespace dexlin
