/*
 * Checks byte buffers for strict UTF-8 and builds a juce::XmlElement tree from XML text with
 * expat. parseXmlDocument validates the bytes, connects a TreeBuilder's static callbacks to an
 * expat parser, and parses the whole buffer in one call. The builder keeps a stack of open
 * elements and gathers character data between tags, turning it into text elements at each tag
 * boundary. Any refused construct calls stop, which marks the builder failed and halts expat, and
 * parseXmlDocument then returns null instead of a partial tree.
 */
#include <skin/XmlReading.h>

#include <expat.h>

#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace dexlin
{
// Rejects zero bytes, stray continuation bytes, lead bytes above F7, truncated sequences, overlong
// forms, values above U+10FFFF and surrogates. E.g. C0 80 decodes to 0, below the two-byte minimum
// 0x80, so it is refused; ED A0 80 decodes to 0xD800, a surrogate, and is refused. A null pointer
// with size 0 counts as valid.
bool isValidUtf8Text (const void* data, size_t size)
{
    if (size > 0 && data == nullptr)
        return false;
    const auto* p = static_cast<const juce::uint8*> (data);
    size_t i = 0;
    while (i < size)
    {
        const juce::uint8 c = p[i];
        if (c == 0)
            return false;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        int length = 0;
        juce::uint32 value = 0, minimum = 0;
        // The lead byte sets the sequence length, its payload bits and the smallest value that
        // length may encode; a continuation byte (10xxxxxx) in lead position matches no case and
        // fails.
        if ((c & 0xE0) == 0xC0)
            length = 2, value = c & 0x1Fu, minimum = 0x80;
        else if ((c & 0xF0) == 0xE0)
            length = 3, value = c & 0x0Fu, minimum = 0x800;
        else if ((c & 0xF8) == 0xF0)
            length = 4, value = c & 0x07u, minimum = 0x10000;
        else
            return false;
        // Written as size - i so the bounds test cannot overflow.
        if (size - i < (size_t) length)
            return false;
        for (int k = 1; k < length; ++k)
        {
            const juce::uint8 next = p[i + (size_t) k];
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3Fu);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += (size_t) length;
    }
    return true;
}

// text is cleared first, so it is empty whenever false is returned.
bool utf8BytesToText (const void* data, size_t size, juce::String& text)
{
    text.clear();
    if (! isValidUtf8Text (data, size))
        return false;
    if (size > 0)
        text = juce::String::fromUTF8 (static_cast<const char*> (data), (int) size);
    return true;
}

namespace
{
// Receives expat's callbacks through the user data pointer; root owns the tree, while open holds
// non-owning pointers to the elements from the root down to the one being filled.
struct TreeBuilder
{
    XML_Parser parser = nullptr;
    std::unique_ptr<juce::XmlElement> root;
    std::vector<juce::XmlElement*> open;
    juce::MemoryOutputStream text;
    // Once set, each handler ignores further events.
    bool failed = false;

    // XML_FALSE makes the stop final, not resumable; parseXmlDocument sees failed and returns
    // null.
    void stop()
    {
        failed = true;
        XML_StopParser (parser, XML_FALSE);
    }

    // The text gathered since the last tag becomes one text element, unless it is only
    // whitespace (as the framework's parser leaves such runs out).
    void flushText()
    {
        if (text.getDataSize() == 0)
            return;
        auto content = text.toUTF8();
        text.reset();
        if (! open.empty() && content.containsNonWhitespaceChars())
            open.back()->addChildElement (juce::XmlElement::createTextElement (content));
    }

    static void start (void* user, const XML_Char* name, const XML_Char** attributes)
    {
        auto& b = *static_cast<TreeBuilder*> (user);
        if (b.failed)
            return;
        // Text before this tag belongs to the parent, so it is flushed before the new element is
        // added.
        b.flushText();
        // Depth is the count of open elements, so a start tag at depth maxXmlDepth is refused
        // before anything is added.
        if ((int) b.open.size() >= maxXmlDepth)
        {
            b.stop();
            return;
        }
        // Names the framework would not take as its own are refused.
        const auto tag = juce::String::fromUTF8 (name);
        if (! juce::XmlElement::isValidXmlName (tag))
        {
            b.stop();
            return;
        }
        auto element = std::make_unique<juce::XmlElement> (tag);
        // expat passes names and values alternately, ended by a null entry.
        for (int i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2)
        {
            const auto attribute = juce::String::fromUTF8 (attributes[i]);
            if (! juce::XmlElement::isValidXmlName (attribute))
            {
                b.stop();
                return;
            }
            element->setAttribute (juce::Identifier (attribute), juce::String::fromUTF8 (attributes[i + 1]));
        }
        // The raw pointer is kept because ownership passes to root or to the parent before it is
        // pushed.
        auto* raw = element.get();
        if (b.open.empty())
            b.root = std::move (element);
        else
            b.open.back()->addChildElement (element.release());
        b.open.push_back (raw);
    }

    static void end (void* user, const XML_Char*)
    {
        auto& b = *static_cast<TreeBuilder*> (user);
        if (b.failed)
            return;
        // Flushing before the pop puts text that ends here into the closing element.
        b.flushText();
        if (! b.open.empty())
            b.open.pop_back();
    }

    static void characters (void* user, const XML_Char* s, int length)
    {
        auto& b = *static_cast<TreeBuilder*> (user);
        // Character data can arrive in several pieces, so it is only buffered here and joined into
        // one text element at the next tag.
        if (! b.failed && length > 0)
            b.text.write (s, (size_t) length);
    }

    // Any DOCTYPE fails the parse, so no declarations from it are ever used.
    static void doctype (void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<TreeBuilder*> (user)->stop();
    }
};

} // namespace

// Empty input, input longer than XML_Parse's int length, or invalid UTF-8 give null without
// creating a parser.
std::unique_ptr<juce::XmlElement> parseXmlDocument (const void* data, size_t size)
{
    // expat checks the UTF-8 itself, but a zero byte or an invalid sequence must not
    // reach any juce::String either, and the check is cheap.
    if (size == 0 || size > (size_t) std::numeric_limits<int>::max() || ! isValidUtf8Text (data, size))
        return nullptr;

    // The parser is freed with XML_ParserFree on every return; builder is declared after it and so
    // is destroyed before it.
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*) (XML_Parser)> parser (XML_ParserCreate ("UTF-8"),
                                                                                   XML_ParserFree);
    if (parser == nullptr)
        return nullptr;

    TreeBuilder builder;
    builder.parser = parser.get();
    XML_SetUserData (parser.get(), &builder);
    XML_SetElementHandler (parser.get(), &TreeBuilder::start, &TreeBuilder::end);
    XML_SetCharacterDataHandler (parser.get(), &TreeBuilder::characters);
    XML_SetStartDoctypeDeclHandler (parser.get(), &TreeBuilder::doctype);
    // No external entity or DTD is ever read.
    XML_SetParamEntityParsing (parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    // A single call with isFinal set parses the whole buffer.
    const auto status = XML_Parse (parser.get(), static_cast<const char*> (data), (int) size, XML_TRUE);
    // A stop, a missing root or elements still open all give null rather than a partial tree.
    if (status != XML_STATUS_OK || builder.failed || builder.root == nullptr || ! builder.open.empty())
        return nullptr;
    return std::move (builder.root);
}

// The UTF-8 form ends at its first zero, so text with an embedded zero character is cut there; an
// empty string gives null.
std::unique_ptr<juce::XmlElement> parseXmlDocument (const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    return parseXmlDocument (utf8, std::strlen (utf8));
}
} // namespace dexlin
