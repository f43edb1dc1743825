// Builds the pieces of the built-in resource archive. Every output depends only on
// its inputs: no time stamps, no host names, entries in the order given.
//
//   dexlin_resource_tool typeface <font.ttf> <out.stf> <family> <style>
//   dexlin_resource_tool render <drawing.svg> <out.png> <width> <height>
//   dexlin_resource_tool pack <out.zip> <entry name>=<file> ...
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// Returns 1 so each command can end with `return fail (...)` and the process exits non-zero.
int fail (const juce::String& message)
{
    std::cerr << "dexlin_resource_tool: " << message << std::endl;
    return 1;
}

bool writeFile (const juce::File& target, const juce::MemoryBlock& data)
{
    // The parent folder is made first so an output into a folder not yet there works;
    // createDirectory also succeeds when the folder already exists.
    return target.getParentDirectory().createDirectory() && target.replaceWithData (data.getData(), data.getSize());
}

// Printable Latin-1 plus the typographic marks that texts of the program use.
struct CharRange
{
    juce::juce_wchar first;
    // Consecutive code points from first: {0x20, 0x5F} covers 0x20 to 0x7E, {0xA0, 0x60} covers
    // 0xA0 to 0xFF.
    int count;
};

constexpr CharRange typefaceRanges[] = {
    { 0x20, 0x5F },   // ASCII
    { 0xA0, 0x60 },   // Latin-1 supplement
    { 0x2013, 2 },    // en and em dash
    { 0x2018, 2 },    // single quotes
    { 0x201C, 2 },    // double quotes
    { 0x2022, 1 },    // bullet
    { 0x2026, 1 },    // ellipsis
    { 0x20AC, 1 },    // euro sign
    { 0x2122, 1 },    // trade mark
};

int makeTypeface (const juce::File& fontFile, const juce::File& target, const juce::String& family, const juce::String& style)
{
    juce::MemoryBlock fontData;

    if (! fontFile.loadFileAsData (fontData))
        return fail ("cannot read " + fontFile.getFullPathName());

    auto source = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());

    if (source == nullptr)
        return fail ("not a font: " + fontFile.getFullPathName());

    juce::CustomTypeface typeface;
    // The source's ascent keeps the built typeface's line metrics equal to the font's; a space
    // stands in for any character outside the ranges.
    typeface.setCharacteristics (family, style, source->getAscent(), ' ');

    for (const auto& range : typefaceRanges)
        typeface.addGlyphsFromOtherTypeface (*source, range.first, range.count);

    juce::MemoryOutputStream out;

    if (! typeface.writeToStream (out))
        return fail ("cannot serialize " + family);

    out.flush();
    return writeFile (target, out.getMemoryBlock()) ? 0 : fail ("cannot write " + target.getFullPathName());
}

int render (const juce::File& svgFile, const juce::File& target, int width, int height)
{
    auto drawing = juce::Drawable::createFromSVGFile (svgFile);

    // A drawing that cannot be read and a zero or negative size both fail here with exit code 1.
    if (drawing == nullptr || width <= 0 || height <= 0)
        return fail ("cannot render " + svgFile.getFullPathName());

    // The image is cleared, so whatever the drawing leaves uncovered stays transparent in the PNG.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    {
        // The Graphics context lives in its own block so it is gone before the image is encoded.
        juce::Graphics g (image);
        // stretchToFit scales each axis on its own: a 24×24 drawing rendered at 48×32 is stretched
        // 2 times wide and about 1.33 times high.
        drawing->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
    }

    juce::MemoryOutputStream out;

    if (! juce::PNGImageFormat().writeImageToStream (image, out))
        return fail ("cannot encode " + target.getFullPathName());

    return writeFile (target, out.getMemoryBlock()) ? 0 : fail ("cannot write " + target.getFullPathName());
}

int pack (const juce::File& target, const juce::StringArray& entries)
{
    // A fixed time for every entry keeps the archive's bytes a function of its contents.
    const juce::Time fixedTime (2000, 0, 1, 0, 0, 0, 0, true);
    juce::ZipFile::Builder builder;

    for (auto& entry : entries)
    {
        // Splits at the first '=' only: "a.png=dir/b=c.png" gives name "a.png" and file
        // "dir/b=c.png"; an entry without '=' yields an empty path, which the check below rejects.
        const auto name = entry.upToFirstOccurrenceOf ("=", false, false);
        const juce::File file (entry.fromFirstOccurrenceOf ("=", false, false));

        if (name.isEmpty() || ! file.existsAsFile())
            return fail ("bad entry " + entry);

        juce::MemoryBlock data;
        file.loadFileAsData (data);
        // The stream keeps its own copy of the bytes, so the block may go at the end of the turn;
        // level 9 compresses most.
        builder.addEntry (new juce::MemoryInputStream (data, true), 9, name, fixedTime);
    }

    juce::MemoryOutputStream out;

    if (! builder.writeToStream (out, nullptr))
        return fail ("cannot build " + target.getFullPathName());

    out.flush();
    return writeFile (target, out.getMemoryBlock()) ? 0 : fail ("cannot write " + target.getFullPathName());
}
} // namespace

int main (int argc, char** argv)
{
    // Typefaces, drawables and Graphics need JUCE's GUI parts up for the whole run.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;

    // argv[0] is left out, so args[0] is the command; with no arguments it is empty and the usage
    // message follows.
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    const auto command = args[0];
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (command == "typeface" && args.size() == 5)
        return makeTypeface (cwd.getChildFile (args[1]), cwd.getChildFile (args[2]), args[3], args[4]);

    if (command == "render" && args.size() == 5)
        return render (cwd.getChildFile (args[1]), cwd.getChildFile (args[2]), args[3].getIntValue(), args[4].getIntValue());

    if (command == "pack" && args.size() >= 2)
    {
        // Leaves only the name=file entries; with none an empty archive is written.
        args.removeRange (0, 2);
        return pack (cwd.getChildFile (juce::CharPointer_UTF8 (argv[2])), args);
    }

    return fail ("usage: typeface <font.ttf> <out.stf> <family> <style> | render <in.svg> <out.png> <w> <h>"
                 " | pack <out.zip> <entry>=<file>...");
}
