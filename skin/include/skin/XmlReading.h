#pragma once
// Reads XML documents that may come from outside the program (the skin document, the
// update feeds) with a well-kept parser instead of the framework's own, which can loop
// for ever on some malformed input and assumes valid UTF-8. The result is the
// framework's element tree, the same as the framework's parser builds for a well-formed
// document: text runs that are whitespace only are left out, comments and processing
// instructions are skipped.
#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace dexlin
{
/** Elements nested deeper than this make the document unreadable (the element tree is
    freed recursively, so its depth must stay small). */
inline constexpr int maxXmlDepth = 256;

/** The document's root element; null when the bytes are not valid UTF-8, not one
    well-formed document, nest too deep, or carry a document type declaration (no
    document the program reads needs one, and entity definitions could expand without
    bound). The encoding a declaration names is ignored: the text is read as UTF-8. */
std::unique_ptr<juce::XmlElement> parseXmlDocument (const void* data, size_t size);
std::unique_ptr<juce::XmlElement> parseXmlDocument (const juce::String& text);

/** True when the bytes are valid UTF-8 (no overlong forms, surrogates or values beyond
    U+10FFFF) and hold no zero byte: only such bytes may become a juce::String. */
bool isValidUtf8Text (const void* data, size_t size);

/** The bytes as a string when isValidUtf8Text holds; false, with text emptied, when not. */
bool utf8BytesToText (const void* data, size_t size, juce::String& text);
} // namespace dexlin
