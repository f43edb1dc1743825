#pragma once
// Cab IR .syx files: one cabinet impulse response as a header, data messages carrying
// its 32-bit words and a footer with the XOR of the words, in the standard set (0x7A,
// 0x7B, 0x7C) or the high-resolution set (0x5A, 0x5B, 0x5C). A file is read back into its
// raw words and rebuilt for the destination model, slot and set before it is sent.
//
// IR words: a block of 32-bit words in the machine's byte order (size = 4 x count).
// The cab's name fills the first eight words, four characters per word, lowest byte first.
#include <comm/protocol/SysExParsers.h>

namespace dexlin
{
/** Reads a cab IR file of either set into its words, checking every checksum, header and
    footer (a footer's check value and word count must match the words read). Only SysEx
    files of the maker are read. words is emptied first; false when the file does not read
    as one cab or holds no word. */
bool parseCabIrFile (const juce::MemoryBlock& file, juce::MemoryBlock& words);

/** True for a cab IR file whose messages all pass the checks of parseCabIrFile but that
    holds no word: a header announcing none (and its footer, when there is one), as a
    device answers for an unused user cab place. Such a file has nothing to send. */
bool isEmptyCabIr (const juce::MemoryBlock& file);

/** Standard set for target.modelId: header with the cab number of cabTargetId, data
    messages of 32 words below model 0x10 (256 from 0x10), footer. out is replaced; after
    a false result it holds what was built before the failure. */
bool buildCabMessages (const juce::MemoryBlock& words, int kind, uint16_t number, const FirmwareVersionReply& target,
                       const StatusQueryReply* status, juce::MemoryBlock& out);

inline bool buildCabMessages (const juce::MemoryBlock& words, int kind, uint16_t number, const FirmwareVersionReply& target,
                              const StatusQueryReply& status, juce::MemoryBlock& out)
{
    return buildCabMessages (words, kind, number, target, &status, out);
}

/** High-resolution set: header for bank and slot, data messages of up to 256 words, footer. */
bool buildHiResCabMessages (const juce::MemoryBlock& words, uint8_t modelId, uint8_t bank, uint16_t slot,
                            juce::MemoryBlock& out);

/** Parses the file and rebuilds it for the destination (kind, number) on the target,
    in the set the target takes. */
bool convertCabIrForSlot (const juce::MemoryBlock& file, int kind, uint16_t number, const FirmwareVersionReply& target,
                          const StatusQueryReply* status, juce::MemoryBlock& out);

inline bool convertCabIrForSlot (const juce::MemoryBlock& file, int kind, uint16_t number, const FirmwareVersionReply& target,
                                 const StatusQueryReply& status, juce::MemoryBlock& out)
{
    return convertCabIrForSlot (file, kind, number, target, &status, out);
}

/** The cab number that a standard header carries for the destination (kind, number). */
uint16_t cabTargetId (const FirmwareVersionReply& target, const StatusQueryReply* status, int kind, uint16_t number);

/** The cab's name from its words, trimmed; empty when its first character is not
    printable. False only without words. */
bool cabNameFromWords (const juce::MemoryBlock& words, juce::String& name);

/** Which set a file uses: a SysEx file by the function of its first message (0x5A high
    resolution, 0x7A standard, another function leaves the flag); a raw image by the
    marker 0x00010000 at byte 64. False for a raw image of 16 bytes or fewer. */
bool classifyCabIrFile (const juce::MemoryBlock& file, bool& highResolution);

/** parseCabIrFile, then cabNameFromWords. */
bool readCabIrName (const juce::MemoryBlock& file, juce::String& name);

/** parseCabIrFile; sets blank when the first two bytes of word 0 are FF FF (otherwise
    leaves it) and returns the parse result. */
bool isBlankCabIr (const juce::MemoryBlock& file, bool& blank);
} // namespace dexlin
