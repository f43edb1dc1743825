#include <comm/syx/CommonUtils.h>

#include <comm/syx/UnitSuffixes.h>

#include <cerrno>
#include <cstring>

namespace dexlin
{
void makeNumberedItems (int count, const juce::String& prefix, const juce::String& suffix, juce::StringArray& items)
{
    if (count <= 0)
        return;

    const auto width = juce::String (count).length();
    for (int i = 1; i <= count; ++i)
        items.add (prefix + juce::String (i).paddedLeft ('0', width) + suffix);
}

bool isNumericText (const juce::String& text, bool allowSign, bool allowPoint)
{
    if (text.isEmpty())
        return false;

    bool seenPoint = false;
    int index = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++index)
    {
        const auto c = p.getAndAdvance();
        if (c == '+' || c == '-')
        {
            if (! allowSign || index != 0)
                return false;
        }
        else if (c == '.')
        {
            if (! allowPoint || seenPoint)
                return false;
            seenPoint = true;
        }
        else if (c < '0' || c > '9')
        {
            return false;
        }
    }
    return true;
}

juce::String writeBlockToFile (const juce::String& path, const juce::MemoryBlock& data)
{
    if (! juce::File::isAbsolutePath (path))
        return "Invalid file path: \"" + path + "\"";

    const juce::File target (path);
    if (target.isDirectory())
        return std::strerror (EISDIR); // the system's own word; the caller names the path

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
    {
        // The system's own word for a file standing where a folder should be is "File exists".
        for (auto above = folder; above != above.getParentDirectory(); above = above.getParentDirectory())
            if (above.existsAsFile())
                return "\"" + above.getFullPathName() + "\" is a file, not a folder";
        const auto created = folder.createDirectory();
        if (created.failed())
            return created.getErrorMessage();
    }

    // Write beside the target and swap it in only when every byte reached the disk, so
    // neither a failed write nor a shorter block can leave a mix of old and new bytes.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // Unbuffered, so that each write reaches the system as it is made. A disk that fills
        // part-way takes only some of a write and says nothing; what is left is written
        // again, and that second write is refused with the system's reason.
        juce::FileOutputStream stream (temporary.getFile(), 0);
        if (stream.failedToOpen())
            return stream.getStatus().getErrorMessage();

        const auto* bytes = static_cast<const char*> (data.getData());
        auto left = data.getSize();
        while (left > 0)
        {
            const auto before = stream.getPosition();
            const bool whole = stream.write (bytes, left);
            if (stream.getStatus().failed())
                return stream.getStatus().getErrorMessage();
            if (whole)
                break;
            const auto taken = (size_t) juce::jmax ((juce::int64) 0, stream.getPosition() - before);
            if (taken == 0)
                return std::strerror (EIO); // a system that takes nothing and names no reason
            bytes += taken;
            left -= taken;
        }
        stream.flush();
        if (stream.getStatus().failed())
            return stream.getStatus().getErrorMessage();
    }

    errno = 0;
    if (! temporary.getFile().replaceFileIn (target))
    {
        const auto reason = errno != 0 ? juce::String (std::strerror (errno)) : juce::String ("unknown error");
        return reason;
    }
    return {};
}

int compareNatural (const juce::String* a, const juce::String* b)
{
    if (a == nullptr || b == nullptr)
        return 0;
    return a->compareNatural (*b);
}

void copyBlock (juce::MemoryBlock& to, const juce::MemoryBlock& from)
{
    if (&to != &from)
        to.replaceAll (from.getData(), from.getSize()); // an empty source empties `to`
}

void copySevenBitText (const char* source, int length, char* target)
{
    if (source == nullptr || target == nullptr)
        return;
    for (int i = 0; i < length; ++i)
        target[i] = (static_cast<unsigned char> (source[i]) >= 0x80) ? ' ' : source[i];
}

juce::String nameForId (const IdNameRow* rows, int id)
{
    if (rows == nullptr)
        return {};
    for (auto* row = rows; row->id != -1; ++row)
        if (row->id == id)
            return juce::String::fromUTF8 (row->name);
    return {};
}

int unitCodeForSuffix (const juce::String& suffix)
{
    for (int code = 0; code < numUnitSuffixes; ++code)
        if (suffix == unitSuffixes[code])
            return code;
    return -1;
}
juce::String textFromUtf8Bytes (const void* bytes, size_t count)
{
    juce::String out;
    if (bytes == nullptr)
        return out;
    const auto* b = static_cast<const uint8_t*> (bytes);
    for (size_t i = 0; i < count;)
    {
        const auto lead = b[i];
        int extra = 0;
        uint32_t c = lead, least = 0;
        if (lead >= 0xF0 && lead <= 0xF4)
            extra = 3, c = lead & 0x07u, least = 0x10000;
        else if (lead >= 0xE0 && lead <= 0xEF)
            extra = 2, c = lead & 0x0Fu, least = 0x800;
        else if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1, c = lead & 0x1Fu, least = 0x80;
        else if (lead >= 0x80)
        {
            ++i; // a continuation byte or a lead no character begins with
            continue;
        }

        int taken = 0;
        while (taken < extra && i + 1 + (size_t) taken < count && (b[i + 1 + (size_t) taken] & 0xC0) == 0x80)
        {
            c = (c << 6) | (b[i + 1 + (size_t) taken] & 0x3Fu);
            ++taken;
        }
        if (taken < extra || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        {
            ++i; // cut short or not a character: drop the lead, read on from the next byte
            continue;
        }
        out += juce::String::charToString ((juce::juce_wchar) c);
        i += 1 + (size_t) extra;
    }
    return out;
}

juce::String withoutControlCharacters (const juce::String& text)
{
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c >= 0x20 && ! (c >= 0x7F && c <= 0x9F))
            out += juce::String::charToString (c);
    }
    return out;
}
} // namespace dexlin
