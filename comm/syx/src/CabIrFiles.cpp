#include <comm/syx/CabIrFiles.h>

#include <comm/syx/CommonUtils.h>

#include <comm/syx/BlobUtils.h>
#include <comm/syx/ModelRules.h>
#include <comm/syx/SysExMessageList.h>

#include "BlockBytes.h"

#include <cstring>

namespace dexlin
{
namespace
{
    enum Function : uint8_t
    {
        cabHeader = 0x7A,
        cabData = 0x7B,
        cabFooter = 0x7C,
        hiResHeader = 0x5A,
        hiResData = 0x5B,
        hiResFooter = 0x5C,
    };

    // Raw IR images mark the high-resolution format with this word at byte 64.
    constexpr uint32_t hiResImageMarker = 0x00010000;
    constexpr size_t hiResImageMarkerOffset = 64;

    constexpr int hiResWordsPerMessage = 256;

    using detail::bytesOf;

    int wordCount (const juce::MemoryBlock& words) noexcept { return (int) (words.getSize() / 4); }

    /** Word i of the block; bytes beyond the block's end read as zero. */
    uint32_t wordAt (const juce::MemoryBlock& words, int i) noexcept
    {
        uint32_t word = 0;
        const auto offset = (size_t) i * 4;
        if (offset < words.getSize())
            std::memcpy (&word, bytesOf (words) + offset, juce::jmin ((size_t) 4, words.getSize() - offset));
        return word;
    }

    uint32_t xorOfWords (const juce::MemoryBlock& words) noexcept
    {
        uint32_t check = 0;
        for (int i = 0; i < wordCount (words); ++i)
            check ^= wordAt (words, i);
        return check;
    }

    /** A data message cut short would read its missing words as zeros: it must hold every
        word it announces (header, count, five septets per word, checksum, F7). */
    bool carriesAllWords (int messageSize, uint32_t count) noexcept
    {
        return (uint64_t) messageSize >= 10 + 5 * (uint64_t) count;
    }

    void appendMessage (juce::MemoryBlock& out, const juce::MidiMessage& m)
    {
        out.append (m.getRawData(), (size_t) m.getRawDataSize());
    }

    /** Runs of up to perMessage consecutive words, in order. */
    template <typename Build>
    bool forEachRun (const juce::MemoryBlock& words, int perMessage, Build&& build)
    {
        const auto count = wordCount (words);
        for (int first = 0; first < count; first += perMessage)
        {
            const auto n = juce::jmin (perMessage, count - first);
            if (! build (juce::MemoryBlock (bytesOf (words) + (size_t) first * 4, (size_t) n * 4), n))
                return false;
        }
        return true;
    }
} // namespace

namespace
{
    /** Reads the file's messages into words; false at the first message that fails its
        checks. headerSeen tells whether a header announced the words. */
    bool readCabIrWords (const juce::MemoryBlock& file, juce::MemoryBlock& words, bool& headerSeen);
} // namespace

bool parseCabIrFile (const juce::MemoryBlock& file, juce::MemoryBlock& words)
{
    bool headerSeen = false;
    return readCabIrWords (file, words, headerSeen) && wordCount (words) > 0;
}

bool isEmptyCabIr (const juce::MemoryBlock& file)
{
    juce::MemoryBlock words;
    bool headerSeen = false;
    return readCabIrWords (file, words, headerSeen) && headerSeen && words.isEmpty();
}

namespace
{
bool readCabIrWords (const juce::MemoryBlock& file, juce::MemoryBlock& words, bool& headerSeen)
{
    words.reset();
    headerSeen = false;
    // SysEx cab files of the maker only; the file's own model picks its messages.
    uint8_t model = 0;
    if (! getBlobModel (file, model))
        return false;

    SysExMessageList list;
    list.load (file.getData(), file.getSize(), model);

    // The two sets share the marks of a header and a footer already seen.
    bool footerSeen = false;
    uint32_t standardCount = 0, hiResCount = 0;

    juce::MemoryBlock piece;
    while (list.next (piece))
    {
        const auto size = (int) piece.getSize();
        const auto* bytes = bytesOf (piece);
        if (size < 6 || sysExChecksum (bytes, size - 2) != bytes[size - 2])
            return false;

        const juce::MidiMessage message (bytes, size);
        switch (bytes[5])
        {
            case cabHeader:
            {
                CabIrHeader header;
                if (headerSeen || ! parseCabIrHeader (message, header))
                    return false;
                headerSeen = true;
                standardCount = header.size;
                break;
            }
            case cabData:
            {
                CabIrDataBlock data;
                if (! parseCabIrData (message, data) || ! carriesAllWords (size, data.count))
                    return false;
                words.append (data.words.getData(), data.words.getSize());
                break;
            }
            case cabFooter:
            case hiResFooter:
            {
                uint32_t check = 0;
                const auto parsed = bytes[5] == cabFooter ? parseCabIrFooter (message, check)
                                                          : parseHiResCabFooter (message, check);
                const auto announced = bytes[5] == cabFooter ? standardCount : hiResCount;
                if (footerSeen || ! parsed || check != xorOfWords (words) || (uint32_t) wordCount (words) != announced)
                    return false;
                footerSeen = true;
                break;
            }
            case hiResHeader:
            {
                HiResCabHeader header;
                if (headerSeen || ! parseHiResCabHeader (message, header))
                    return false;
                headerSeen = true;
                hiResCount = (uint32_t) header.wordCount;
                break;
            }
            case hiResData:
            {
                juce::MemoryBlock data;
                if (! parseHiResCabData (message, data) || ! carriesAllWords (size, (uint32_t) wordCount (data)))
                    return false;
                words.append (data.getData(), data.getSize());
                break;
            }
            default:
                return false;
        }
    }

    // Header and footer are optional: data messages alone make a cab. But a file cut off
    // before its footer must not pass as a whole cab: when a header announced the words,
    // they must all be there (a file has one header, so the other set's count is 0).
    if (headerSeen && ! footerSeen && (uint32_t) wordCount (words) != juce::jmax (standardCount, hiResCount))
        return false;
    return true;
}
} // namespace

uint16_t cabTargetId (const FirmwareVersionReply& target, const StatusQueryReply* status, int kind, uint16_t number)
{
    const auto base = userCabBase (target, status);
    const auto userSlot = (uint16_t) (number + base);
    constexpr uint16_t none = 0x3FFF;

    switch (target.modelId)
    {
        case 0x03:
            return kind == 1 ? userSlot : kind == 2 ? (uint16_t) (number & 0xFF) : 127;
        case 0x06:
        case 0x07:
        case 0x08:
            return kind == 1 ? userSlot : kind == 2 ? number : none;
        case 0x10:
        case 0x11:
        case 0x12:
            return kind == 1 ? userSlot : kind == 2 ? (uint16_t) (2048 + number) : kind == 3 ? number : none;
        default:
            return 0;
    }
}

bool buildCabMessages (const juce::MemoryBlock& words, int kind, uint16_t number, const FirmwareVersionReply& target,
                       const StatusQueryReply* status, juce::MemoryBlock& out)
{
    const auto count = wordCount (words);
    if (count == 0)
        return false;

    // The builders frame for the selected model; build for the target instead.
    const ScopedModelId model (target.modelId);
    out.reset();

    juce::MidiMessage message;
    CabIrHeader header;
    header.cab = cabTargetId (target, status, kind, number);
    header.size = (uint32_t) count;
    if (! buildCabIrHeader (message, header))
        return false;
    appendMessage (out, message);

    const auto built = forEachRun (words, cabWordsPerMessage (target.modelId), [&] (juce::MemoryBlock run, int n) {
        CabIrDataBlock data;
        data.count = (uint32_t) n;
        data.words = std::move (run);
        if (! buildCabIrData (message, data))
            return false;
        appendMessage (out, message);
        return true;
    });
    if (! built || ! buildCabIrFooter (message, xorOfWords (words)))
        return false;
    appendMessage (out, message);
    return true;
}

bool buildHiResCabMessages (const juce::MemoryBlock& words, uint8_t modelId, uint8_t bank, uint16_t slot,
                            juce::MemoryBlock& out)
{
    const auto count = wordCount (words);
    if (count == 0)
        return false;

    const ScopedModelId model (modelId);
    out.reset();

    juce::MidiMessage message;
    HiResCabHeader header;
    header.bank = bank;
    header.slot = slot;
    header.wordCount = count;
    if (! buildHiResCabHeader (message, header))
        return false;
    appendMessage (out, message);

    const auto built = forEachRun (words, hiResWordsPerMessage, [&] (const juce::MemoryBlock& run, int) {
        if (! buildHiResCabData (message, run))
            return false;
        appendMessage (out, message);
        return true;
    });
    if (! built || ! buildHiResCabFooter (message, xorOfWords (words)))
        return false;
    appendMessage (out, message);
    return true;
}

bool convertCabIrForSlot (const juce::MemoryBlock& file, int kind, uint16_t number, const FirmwareVersionReply& target,
                          const StatusQueryReply* status, juce::MemoryBlock& out)
{
    juce::MemoryBlock words;
    if (! parseCabIrFile (file, words))
        return false;

    // A Halvex III from firmware 22 on (beta flag included as received) takes only the
    // high-resolution set.
    if (target.modelId == 0x10 && target.major >= 22)
    {
        switch (kind)
        {
            case 0:  return buildHiResCabMessages (words, 0x10, 127, 0x3FFF, out);
            case 2:  return buildHiResCabMessages (words, 0x10, 2, number, out);
            case 3:  return buildHiResCabMessages (words, 0x10, (uint8_t) (number >> 10), number & 0x3FF, out);
            default: return buildHiResCabMessages (words, 0x10, 5, number, out);
        }
    }

    // Any other target: the file's own set decides.
    bool highResolution = false;
    if (! classifyCabIrFile (file, highResolution))
        return false;
    if (highResolution)
        return buildHiResCabMessages (words, target.modelId, (uint8_t) (number >> 10), number & 0x3FF, out);
    return buildCabMessages (words, kind, number, target, status, out);
}

bool classifyCabIrFile (const juce::MemoryBlock& file, bool& highResolution)
{
    uint8_t function = 0;
    if (getBlobFunction (file, function))
    {
        if (function == hiResHeader)
            highResolution = true;
        else if (function == cabHeader)
            highResolution = false;
        return true;
    }

    if (file.getSize() <= 16)
        return false;

    // A raw image too short to hold the marker cannot be a high-resolution one.
    uint32_t marker = 0;
    if (file.getSize() >= hiResImageMarkerOffset + 4)
    {
        const auto* m = bytesOf (file) + hiResImageMarkerOffset;
        marker = (uint32_t) m[0] | ((uint32_t) m[1] << 8) | ((uint32_t) m[2] << 16) | ((uint32_t) m[3] << 24);
    }
    highResolution = marker == hiResImageMarker;
    return true;
}

bool cabNameFromWords (const juce::MemoryBlock& words, juce::String& name)
{
    if (words.getSize() == 0)
        return false;

    // 31 characters: four per word, lowest byte first; the top byte of word 7 is not used.
    constexpr int maxCharacters = 31;
    juce::String text;
    for (int i = 0; i < maxCharacters; ++i)
    {
        const auto c = (uint8_t) (wordAt (words, i / 4) >> (8 * (i % 4)));
        if (c == 0)
            break;
        if (i == 0 && (c < 0x20 || c > 0x7E))
            break; // no printable first character: no name
        text += juce::String::charToString ((juce::juce_wchar) c);
    }
    name = withoutControlCharacters (text).trim();
    return true;
}

bool readCabIrName (const juce::MemoryBlock& file, juce::String& name)
{
    juce::MemoryBlock words;
    return parseCabIrFile (file, words) && cabNameFromWords (words, name);
}

bool isBlankCabIr (const juce::MemoryBlock& file, bool& blank)
{
    juce::MemoryBlock words;
    if (! parseCabIrFile (file, words))
        return false;
    if ((wordAt (words, 0) & 0xFFFF) == 0xFFFF)
        blank = true;
    return true;
}
} // namespace dexlin
