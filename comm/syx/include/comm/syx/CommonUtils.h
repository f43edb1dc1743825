#pragma once
#include <juce_core/juce_core.h>

namespace dexlin
{
/** Appends count items: prefix, the number 1..count zero-padded to the digits of count,
    suffix ("01  " .. "12  " for count 12 and suffix "  "). Nothing for count <= 0. */
void makeNumberedItems (int count, const juce::String& prefix, const juce::String& suffix, juce::StringArray& items);

/** Decimal digits only, with one leading '+' or '-' where allowSign and one '.' where
    allowPoint. An empty text is not numeric; a lone sign is. */
bool isNumericText (const juce::String& text, bool allowSign, bool allowPoint);

/** Writes the block as the whole content of the file at path, creating missing folders.
    The data goes to a temporary file beside the target, which then replaces the target
    in one step: a failed write leaves any previous file as it was. Returns the error
    text, empty on success. */
juce::String writeBlockToFile (const juce::String& path, const juce::MemoryBlock& data);

/** Makes `to` a copy of `from`. Use it for every copy of a block that may be empty: the
    framework's copy assignment hands memcpy the null pointer of an empty block, which is
    undefined behaviour (and stops a sanitizer build). */
void copyBlock (juce::MemoryBlock& to, const juce::MemoryBlock& from);

/** a->compareNatural (*b); 0 when either is null. */
int compareNatural (const juce::String* a, const juce::String* b);

/** Copies length bytes, every byte from 0x80 up turned into a blank. Nothing when either
    pointer is null. */
void copySevenBitText (const char* source, int length, char* target);

/** The text of bytes that should be UTF-8: every well-formed character (overlong forms,
    surrogates and code points above U+10FFFF are not) is kept, every other byte dropped.
    Outside bytes never reach a juce::String unchecked this way. */
juce::String textFromUtf8Bytes (const void* bytes, size_t count);

/** The text without control characters (U+0000-U+001F, U+007F-U+009F), everything else
    as it stands: names read from a device or a file become file names. */
juce::String withoutControlCharacters (const juce::String& text);

/** One row of an id -> name table; tables end with the row whose id is -1. */
struct IdNameRow
{
    int id;
    const char* name;
};

/** The name of the first row with that id; empty when none or without a table. */
juce::String nameForId (const IdNameRow* rows, int id);

/** Code (0..8) of the unit suffix whose text equals suffix exactly; -1 when none. */
int unitCodeForSuffix (const juce::String& suffix);
} // namespace dexlin
