/*
 * Loads a skin: the document is parsed into skinXml, and checkRoot keeps it only with a SKIN root,
 * the expected engine version and an archive name. loadResources sorts the archive's entries into
 * images, drawings and typefaces. Drawings and typefaces sit in arrays kept index-aligned with
 * their name lists. Images also go into the framework's process-wide image cache under their
 * name's 64-bit hash, which lets getImage be static. loadFromMemory only parses and checks, so
 * resources need a separate loadResources call; loadDocument does both, opening the archive beside
 * the document.
 */
#include <skin/SkinManager.h>
#include <skin/SkinValues.h>
#include <skin/XmlReading.h>

#include <cstdio>

namespace dexlin
{
const char* const SkinManager::missingImageName = "missing_image_release.png";
const char* const SkinManager::missingFontName = "_missing_font.stf";

namespace
{
const char* const notValidSkin = "Not a valid Skin file";

// General notation, at most six significant digits, no trailing zeros: 2.0 -> "2".
juce::String formatVersion (double v)
{
    char text[64];
    // For example 2.5 gives "2.5", 2.00001 gives "2.00001" and 1234567 gives "1.23457e+06"; any %g
    // output of a double fits the buffer.
    std::snprintf (text, sizeof (text), "%g", v);
    return text;
}

// The version's number as the framework reads it, but never with an exponent of more than
// three digits: the framework's reader overflows an int on a longer one (undefined
// behaviour, from a document's bytes). "2", "2.0" and "2.0abc" read as before.
double versionNumber (const juce::String& text)
{
    const auto s = text.trimStart().toStdString();
    const auto digitAt = [&s] (size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    size_t end = 0;
    if (end < s.size() && (s[end] == '+' || s[end] == '-'))
        ++end;
    while (digitAt (end))
        ++end;
    if (end < s.size() && s[end] == '.')
        for (++end; digitAt (end); ++end) {}
    // An exponent is kept only with one to three digits and only the scanned prefix reaches the
    // framework's reader: "1e2" reads 100, while "2.0e1234" and "3e" stop before the e and read 2
    // and 3.
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E'))
    {
        auto digits = end + 1;
        if (digits < s.size() && (s[digits] == '+' || s[digits] == '-'))
            ++digits;
        auto after = digits;
        while (digitAt (after))
            ++after;
        if (after > digits && after - digits <= 3)
            end = after;
    }
    return juce::String (s.substr (0, end)).getDoubleValue();
}

// A relative path that stays inside the folder it is resolved against: no absolute
// path, no drive, no ".." component.
bool isContainedRelativePath (const juce::String& path)
{
    if (path.isEmpty() || path.startsWithChar ('/') || path.startsWithChar ('\\') || path.containsChar (':'))
        return false;

    juce::StringArray parts;
    // Backslashes count as separators too, so "a\..\b" is refused like "a/../b"; empty parts such
    // as those of "a//b" pass.
    parts.addTokens (path.replaceCharacter ('\\', '/'), "/", {});

    for (auto& part : parts)
        if (part == "..")
            return false;

    return true;
}
} // namespace

SkinManager::SkinManager()
    : juce::FileBasedDocument (".xml", "*.xml", "Load Skin", "Save Skin")
{
}

// The typefaces are reference-counted, so clearing drops only this object's references; a font
// still holding one keeps its typeface alive.
SkinManager::~SkinManager()
{
    skinXml.reset();
    typefaces.clear();
    drawables.clear();
    images.clear();
    drawableNames.clear();
    typefaceNames.clear();
}

void SkinManager::clearSkin()
{
    skinXml.reset();
}

juce::Result SkinManager::checkRoot()
{
    if (skinXml == nullptr || ! isSkinTag (*skinXml, "SKIN"))
    {
        clearSkin();
        return juce::Result::fail (notValidSkin);
    }

    archiveName = skinXml->getStringAttribute ("skin");
    foundVersion = versionNumber (skinXml->getStringAttribute ("skinEngineVersion"));

    // Doubles are compared exactly: "2.0" matches an expected 2.0, but 2.0000001 fails, and with
    // six significant digits the message then reads "2 != 2".
    if (foundVersion != expectedVersion)
    {
        clearSkin();
        return juce::Result::fail ("Wrong Skin Engine Version; " + formatVersion (foundVersion) + " != "
                                   + formatVersion (expectedVersion));
    }

    if (archiveName.isEmpty())
    {
        clearSkin();
        return juce::Result::fail (notValidSkin);
    }

    return juce::Result::ok();
}

juce::Result SkinManager::loadFromMemory (const juce::MemoryBlock& data, double expectedEngineVersion)
{
    clearSkin();
    expectedVersion = expectedEngineVersion;

    skinXml = parseXmlDocument (data.getData(), data.getSize());

    const auto result = checkRoot();
    loaded = result.wasOk();
    return result;
}

juce::Result SkinManager::loadResources (juce::ZipFile& archive)
{
    if (archive.getNumEntries() == 0)
        return juce::Result::fail (notValidSkin);

    // Entries without an entry record or a stream are skipped, and the result is ok even when
    // nothing loads; the image test comes first, so a decodable image named .svg is still stored
    // as an image.
    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto* entry = archive.getEntry (i);
        std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (i));

        if (entry == nullptr || stream == nullptr)
            continue;

        const auto& name = entry->filename;

        // Image formats are recognised by content, whatever the extension.
        if (auto* format = juce::ImageFileFormat::findImageFormatForStream (*stream))
        {
            stream->setPosition (0);
            addImageFromStream (name, format, stream.get());
        }
        else if (name.endsWithIgnoreCase (".svg"))
        {
            stream->setPosition (0);
            addDrawableFromStream (name, stream.get());
        }
        else if (name.endsWithIgnoreCase (".stf"))
        {
            stream->setPosition (0);
            addTypefaceFromStream (name, stream.get());
        }
        else if (name.endsWithIgnoreCase (".ttf"))
        {
            // The entry's bytes are not read: the conversion uses an installed font named after
            // the entry, and the file it writes is not added to this skin.
            convertTrueTypeEntry (name);
        }
    }

    return juce::Result::ok();
}

void SkinManager::convertTrueTypeEntry (const juce::String& entryName)
{
    // The converted file lands in the working directory under the entry's own path;
    // an entry name must not be able to steer the write anywhere else.
    const auto relativePath = entryName.replace (".ttf", ".stf", true);

    if (! isContainedRelativePath (relativePath))
        return;

    const auto folder = juce::File::getCurrentWorkingDirectory();
    const auto target = folder.getChildFile (relativePath);

    // isAChildOf repeats the containment test on the resolved file, and an existing file is never
    // overwritten.
    if (! target.isAChildOf (folder) || target.existsAsFile())
        return;

    juce::FileOutputStream out (target, 32768);

    if (! out.openedOk())
        return;

    // The font name is the entry name minus its last four characters, directory included:
    // "Fonts/Arial.ttf" asks for "Fonts/Arial".
    const juce::Font font (entryName.dropLastCharacters (4), 10.0f, juce::Font::plain);

    if (auto system = juce::Font::getDefaultTypefaceForFont (font))
    {
        juce::CustomTypeface converted;
        converted.addGlyphsFromOtherTypeface (*system, 0, 256);
        converted.writeToStream (out);
    }

    out.flush();
}

void SkinManager::addImageFromStream (const juce::String& name, juce::ImageFileFormat* format, juce::InputStream* stream)
{
    if (format == nullptr || stream == nullptr)
        return;

    // The image array keeps even an undecodable result; only valid images enter the cache, keyed
    // by the hash of the full entry name, path included.
    auto* image = images.add (new juce::Image (format->decodeImage (*stream)));

    if (image->isValid())
        juce::ImageCache::addImageToCache (*image, name.hashCode64());
}

void SkinManager::addDrawableFromStream (const juce::String& name, juce::InputStream* stream)
{
    if (stream == nullptr)
        return;

    // The name is added even when no drawing can be created, so both arrays stay aligned and
    // getDrawable returns null for that name.
    drawableNames.add (name);
    drawables.add (juce::Drawable::createFromImageDataStream (*stream).release());
}

void SkinManager::addTypefaceFromStream (const juce::String& name, juce::InputStream* stream)
{
    if (stream == nullptr)
        return;

    typefaceNames.add (name);
    typefaces.add (new juce::CustomTypeface (*stream));
}

void SkinManager::releaseResources()
{
    // Images are not taken out of the framework's image cache here, so getImage can still find
    // them afterwards.
    typefaces.clear();
    drawables.clear();
    images.clear();
    drawableNames.clear();
    typefaceNames.clear();
}

juce::Image SkinManager::getImage (juce::int64 nameHash)
{
    auto image = juce::ImageCache::getFromHashCode (nameHash);

    if (image.isNull())
        image = juce::ImageCache::getFromHashCode (juce::String (missingImageName).hashCode64());

    return image;
}

juce::Drawable* SkinManager::getDrawable (const juce::String& name, bool makeCopy) const
{
    // The match is exact and case-sensitive; with duplicate names the first one loaded wins.
    const auto index = drawableNames.indexOf (name);
    auto* drawable = index >= 0 ? drawables[index] : nullptr;

    if (drawable == nullptr)
        return nullptr;

    // A shared drawing stays owned by the manager and goes with releaseResources or destruction; a
    // copy belongs to the caller.
    return makeCopy ? drawable->createCopy().release() : drawable;
}

juce::CustomTypeface* SkinManager::findTypeface (const juce::String& name) const
{
    const auto index = typefaceNames.indexOf (name);
    // A plain pointer with no reference taken, valid only while the typeface stays in the array.
    return index >= 0 ? typefaces[index].get() : nullptr;
}

juce::CustomTypeface* SkinManager::getTypeface (const juce::String& name) const
{
    if (auto* typeface = findTypeface (name))
        return typeface;

    return findTypeface (missingFontName);
}

juce::String SkinManager::getDocumentTitle()
{
    const auto file = getFile();

    if (file != juce::File() && file.exists())
        return file.getFileNameWithoutExtension();

    return "Unnamed";
}

juce::Result SkinManager::loadDocument (const juce::File& file)
{
    juce::MemoryBlock data;
    // An unreadable file leaves skinXml null, which checkRoot reports like a malformed document.
    skinXml = file.loadFileAsData (data) ? parseXmlDocument (data.getData(), data.getSize()) : nullptr;

    const auto result = checkRoot();

    if (result.failed())
        return result;

    const juce::File archiveFile (file.getParentDirectory().getFullPathName()
                                  + juce::File::getSeparatorString() + archiveName);
    juce::ZipFile archive (archiveFile);
    return loadResources (archive);
}

juce::Result SkinManager::saveDocument (const juce::File&)
{
    return juce::Result::fail ("Couldn't create Skin file.");
}

juce::File SkinManager::getLastDocumentOpened()
{
    return {};
}

void SkinManager::setLastDocumentOpened (const juce::File&)
{
}

bool applySkinTypeface (const SkinManager* skin, const juce::String& name, juce::Font& font)
{
    auto* typeface = skin != nullptr ? skin->getTypeface (name) : nullptr;

    if (typeface == nullptr)
        return false;

    // Typeface::Ptr adds a reference to the stored typeface; the height of 14 is set afterwards
    // because this constructor takes none.
    font = juce::Font (juce::Typeface::Ptr (typeface));
    font.setHeight (14.0f);
    return true;
}
} // namespace dexlin
