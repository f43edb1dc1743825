#include <gtest/gtest.h>
#include <skin/SkinManager.h>
#include <skin/XmlReading.h>

#include <cstring>
#include <string>

using namespace dexlin;

namespace
{
const juce::Colour missingColour (0xFFFF00FF);

juce::MemoryBlock png (juce::Colour colour, int w = 4, int h = 3)
{
    juce::Image image (juce::Image::ARGB, w, h, false);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

juce::MemoryBlock svg (int width)
{
    const auto text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + juce::String (width)
                      + "\" height=\"10\"><rect x=\"0\" y=\"0\" width=\"" + juce::String (width)
                      + "\" height=\"10\" fill=\"#ff0000\"/></svg>";
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::MemoryBlock typeface (const juce::String& family)
{
    juce::CustomTypeface t;
    t.setCharacteristics (family, 0.8f, false, false, 0);
    juce::Path p;
    p.addRectangle (0.0f, -0.7f, 0.5f, 0.7f);
    t.addGlyph ('A', p, 0.6f);
    juce::MemoryOutputStream out;
    t.writeToStream (out);
    return out.getMemoryBlock();
}

juce::MemoryBlock text (const juce::String& s)
{
    return { s.toRawUTF8(), s.getNumBytesAsUTF8() };
}

/** The bytes as they stand, without their closing zero. */
template <size_t n>
juce::MemoryBlock bytes (const char (&b)[n])
{
    return { b, n - 1 };
}

// A ZIP archive in memory built from (entry name, bytes) pairs, in order.
juce::MemoryBlock zip (const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries)
{
    juce::ZipFile::Builder builder;
    for (auto& [name, data] : entries)
        builder.addEntry (new juce::MemoryInputStream (data, true), 0, name, juce::Time (2020, 0, 1, 0, 0));
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

juce::Result loadResources (SkinManager& skin, const juce::MemoryBlock& archiveData)
{
    juce::MemoryInputStream in (archiveData, false);
    juce::ZipFile archive (in);
    return skin.loadResources (archive);
}

juce::Result loadDoc (SkinManager& skin, const juce::String& xml, double expected = 2.0)
{
    return skin.loadFromMemory (text (xml), expected);
}
} // namespace

TEST (SkinManager, DocumentRootVersionAndArchiveName)
{
    const struct { const char* xml; const char* error; } cases[] = {
        { R"(<SKIN skinEngineVersion="2.0" skin="resources.zip"/>)", "" },
        { R"(<skin skinEngineVersion="2" skin="resources.zip"/>)", "" },
        { R"(<Skin skinEngineVersion="2.000" skin="r.zip"><A/></Skin>)", "" },
        { R"(<SKIN skinEngineVersion="2.01" skin="r.zip"/>)", "Wrong Skin Engine Version; 2.01 != 2" },
        { R"(<SKIN skin="r.zip"/>)", "Wrong Skin Engine Version; 0 != 2" },
        { R"(<SKIN skinEngineVersion="2.5"/>)", "Wrong Skin Engine Version; 2.5 != 2" },  // version before name
        // An exponent the framework's reader would overflow on is not read.
        { R"(<SKIN skinEngineVersion="3e33333333333" skin="r.zip"/>)", "Wrong Skin Engine Version; 3 != 2" },
        { R"(<SKIN skinEngineVersion="0.2e1" skin="r.zip"/>)", "" },
        { R"(<SKIN skinEngineVersion="2.0" skin=""/>)", "Not a valid Skin file" },
        { R"(<SKINS skinEngineVersion="2.0" skin="r.zip"/>)", "Not a valid Skin file" },
        { "not xml at all", "Not a valid Skin file" },
        { "", "Not a valid Skin file" },
    };

    for (const auto& c : cases)
    {
        SkinManager skin;
        const auto result = loadDoc (skin, c.xml);
        EXPECT_EQ (result.getErrorMessage(), juce::String (c.error)) << c.xml;
        EXPECT_EQ (skin.isLoaded(), result.wasOk()) << c.xml;
        EXPECT_EQ (skin.getSkinXml() != nullptr, result.wasOk()) << c.xml;
    }
}

TEST (SkinManager, FailedLoadDropsThePreviousTreeAndClearSkinKeepsTheFlag)
{
    SkinManager skin;
    ASSERT_TRUE (loadDoc (skin, R"(<SKIN skinEngineVersion="2.0" skin="r.zip"><Section a="1"/></SKIN>)").wasOk());
    ASSERT_NE (skin.getSkinXml()->getChildByName ("Section"), nullptr);

    skin.clearSkin();
    EXPECT_EQ (skin.getSkinXml(), nullptr);
    EXPECT_TRUE (skin.isLoaded());

    EXPECT_TRUE (loadDoc (skin, R"(<SKIN skinEngineVersion="3" skin="r.zip"/>)").failed());
    EXPECT_EQ (skin.getSkinXml(), nullptr);
    EXPECT_FALSE (skin.isLoaded());
}

TEST (SkinManager, ArchiveWithoutEntriesFailsOtherKindsAreIgnored)
{
    SkinManager skin;
    EXPECT_EQ (loadResources (skin, zip ({})).getErrorMessage(), "Not a valid Skin file");
    EXPECT_EQ (loadResources (skin, juce::MemoryBlock ("junk", 4)).getErrorMessage(), "Not a valid Skin file");

    EXPECT_TRUE (loadResources (skin, zip ({ { "__components.xml", text ("<SKIN/>") }, { "notes.txt", text ("hi") } })).wasOk());
    EXPECT_EQ (skin.getDrawable ("notes.txt", false), nullptr);
    EXPECT_EQ (skin.findTypeface ("notes.txt"), nullptr);
}

TEST (SkinManager, ImagesAreCachedUnderTheHashOfTheirFullEntryName)
{
    SkinManager skin;
    ASSERT_TRUE (loadResources (skin, zip ({
        { "missing_image_release.png", png (missingColour) },
        { "img/folder_only.png", png (juce::Colours::green, 7, 5) },
        { "picture.svg", png (juce::Colours::blue, 2, 2) },   // recognised by content, not by name
        { "broken.png", bytes ("\x89PNX\r\n\x1a\n but not really") }, // no picture format takes it
    })).wasOk());

    const auto image = SkinManager::getImage (juce::String ("img/folder_only.png").hashCode64());
    EXPECT_EQ (image.getWidth(), 7);
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colours::green);

    // The bare file name, an unknown name and an undecodable image all give the missing picture.
    for (auto name : { "folder_only.png", "no_such_image.png", "broken.png" })
        EXPECT_EQ (SkinManager::getImage (juce::String (name).hashCode64()).getPixelAt (0, 0), missingColour) << name;

    EXPECT_EQ (SkinManager::getImage (juce::String ("picture.svg").hashCode64()).getPixelAt (0, 0), juce::Colours::blue);
    EXPECT_EQ (skin.getDrawable ("picture.svg", false), nullptr);
}

TEST (SkinManager, DrawingsAndTypefacesByExactName)
{
    SkinManager skin;
    ASSERT_TRUE (loadResources (skin, zip ({
        { "svg/Logo.svg", svg (20) },
        { "svg/bad.SVG", text ("this is no drawing") },
        { "_lug.stf", typeface ("Lug") },
    })).wasOk());

    auto* drawing = skin.getDrawable ("svg/Logo.svg", false);
    ASSERT_NE (drawing, nullptr);
    EXPECT_EQ (skin.getDrawable ("svg/Logo.svg", false), drawing);

    std::unique_ptr<juce::Drawable> copy (skin.getDrawable ("svg/Logo.svg", true));
    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copy.get(), drawing);
    EXPECT_EQ (copy->getDrawableBounds(), drawing->getDrawableBounds());

    for (bool makeCopy : { false, true })
    {
        EXPECT_EQ (skin.getDrawable ("svg/logo.svg", makeCopy), nullptr);
        EXPECT_EQ (skin.getDrawable ("Logo.svg", makeCopy), nullptr);
        EXPECT_EQ (skin.getDrawable ("svg/bad.SVG", makeCopy), nullptr);
    }

    auto* lug = skin.getTypeface ("_lug.stf");
    ASSERT_NE (lug, nullptr);
    EXPECT_EQ (lug->getName(), "Lug");
    EXPECT_EQ (skin.getTypeface ("_LUG.stf"), nullptr);
    EXPECT_EQ (skin.getTypeface ("_din2014_bold.stf"), nullptr);

    // Without a typeface the font stays as it was; with one it takes the typeface at height 14.
    juce::Font font (22.0f);
    EXPECT_FALSE (applySkinTypeface (&skin, "_din2014_bold.stf", font));
    EXPECT_FALSE (applySkinTypeface (nullptr, "_lug.stf", font));
    EXPECT_EQ (font.getHeight(), 22.0f);
    EXPECT_TRUE (applySkinTypeface (&skin, "_lug.stf", font));
    EXPECT_EQ (font.getTypefacePtr().get(), lug);
    EXPECT_EQ (font.getHeight(), 14.0f);
}

TEST (SkinManager, MissingFontFallBack)
{
    SkinManager skin;
    ASSERT_TRUE (loadResources (skin, zip ({ { "_missing_font.stf", typeface ("Missing") } })).wasOk());
    EXPECT_EQ (skin.findTypeface ("_lug.stf"), nullptr);
    ASSERT_NE (skin.getTypeface ("_lug.stf"), nullptr);
    EXPECT_EQ (skin.getTypeface ("_lug.stf")->getName(), "Missing");
}

TEST (SkinManager, LoadingTwiceKeepsTheFirstObjects)
{
    SkinManager skin;
    ASSERT_TRUE (loadResources (skin, zip ({ { "svg/twice.svg", svg (10) }, { "twice.stf", typeface ("First") },
                                             { "twice.png", png (juce::Colours::red) } })).wasOk());
    auto* drawing = skin.getDrawable ("svg/twice.svg", false);
    auto* font = skin.getTypeface ("twice.stf");

    ASSERT_TRUE (loadResources (skin, zip ({ { "svg/twice.svg", svg (30) }, { "twice.stf", typeface ("Second") },
                                             { "twice.png", png (juce::Colours::yellow) } })).wasOk());
    EXPECT_EQ (skin.getDrawable ("svg/twice.svg", false), drawing);
    EXPECT_EQ (skin.getTypeface ("twice.stf"), font);
    EXPECT_EQ (SkinManager::getImage (juce::String ("twice.png").hashCode64()).getPixelAt (0, 0), juce::Colours::red);

    skin.releaseResources();
    EXPECT_EQ (skin.getDrawable ("svg/twice.svg", false), nullptr);
    EXPECT_EQ (skin.getTypeface ("twice.stf"), nullptr);
}

TEST (SkinManager, TrueTypeEntriesAreConvertedInsideTheWorkingDirectoryOnly)
{
    const auto previous = juce::File::getCurrentWorkingDirectory();
    juce::TemporaryFile tempFolder;
    const auto root = tempFolder.getFile();
    const auto work = root.getChildFile ("work");
    ASSERT_TRUE (work.getChildFile ("fonts").createDirectory());
    ASSERT_TRUE (work.setAsCurrentWorkingDirectory());

    ASSERT_TRUE (work.getChildFile ("Kept.stf").replaceWithText ("keep me"));

    SkinManager skin;
    const auto result = loadResources (skin, zip ({
        { "DejaVu Sans.ttf", text ("ignored") },
        { "fonts/Sub.TTF", text ("ignored") },
        { "Kept.ttf", text ("ignored") },
        { "../Escape.ttf", text ("ignored") },
        { "fonts/../../Escape2.ttf", text ("ignored") },
        { root.getChildFile ("Absolute.ttf").getFullPathName(), text ("ignored") },
    }));
    previous.setAsCurrentWorkingDirectory();
    ASSERT_TRUE (result.wasOk());

    juce::MemoryBlock converted;
    ASSERT_TRUE (work.getChildFile ("DejaVu Sans.stf").loadFileAsData (converted));
    juce::MemoryInputStream in (converted, false);
    juce::CustomTypeface typeface (in);
    EXPECT_GT (typeface.getStringWidth ("A"), 0.0f);

    EXPECT_TRUE (work.getChildFile ("fonts/Sub.stf").existsAsFile());
    EXPECT_EQ (work.getChildFile ("Kept.stf").loadFileAsString(), "keep me");
    EXPECT_FALSE (root.getChildFile ("Escape.stf").exists());
    EXPECT_FALSE (root.getChildFile ("Escape2.stf").exists());
    EXPECT_FALSE (root.getChildFile ("Absolute.stf").exists());
    EXPECT_EQ (skin.findTypeface ("DejaVu Sans.ttf"), nullptr);
    root.deleteRecursively();
}

TEST (SkinManager, DocumentFromFileWithArchiveBeside)
{
    juce::TemporaryFile tempFolder;
    const auto folder = tempFolder.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto doc = folder.getChildFile ("Look.xml");
    doc.replaceWithText (R"(<SKIN skinEngineVersion="0" skin="look.zip"/>)");
    const auto archiveData = zip ({ { "svg/file.svg", svg (12) } });
    folder.getChildFile ("look.zip").replaceWithData (archiveData.getData(), archiveData.getSize());

    SkinManager skin;
    EXPECT_TRUE (skin.loadDocument (doc).wasOk());
    EXPECT_NE (skin.getDrawable ("svg/file.svg", false), nullptr);
    EXPECT_FALSE (skin.isLoaded());   // only a load from memory sets the flag

    doc.replaceWithText (R"(<SKIN skinEngineVersion="0" skin="absent.zip"/>)");
    EXPECT_EQ (skin.loadDocument (doc).getErrorMessage(), "Not a valid Skin file");
    EXPECT_EQ (skin.saveDocument (doc).getErrorMessage(), "Couldn't create Skin file.");
    EXPECT_EQ (skin.getDocumentTitle(), "Unnamed");
    folder.deleteRecursively();
}

TEST (XmlReading, WellFormedDocumentsReadAsTheFrameworkReadsThem)
{
    const char* const documents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><SKIN version=\"2.0\">\n  <a x=\"1 &amp; 2\" y='&#x41;'/>\n"
        "  <b>text &lt;here&gt; more</b>\n  <c>  </c>\n</SKIN>",
        "<UPDATE><VERSION major=\"3\" minor=\"1\"><URL win=\"https://a/b\"/></VERSION><RELEASENOTES url=\"\"/></UPDATE>",
        "<r>Gr\xc3\xbc\xc3\x9f<!-- between -->e</r>",
    };
    for (auto text : documents)
    {
        const auto expected = juce::XmlDocument::parse (juce::String (juce::CharPointer_UTF8 (text)));
        const auto read = parseXmlDocument (text, std::strlen (text));
        ASSERT_NE (expected, nullptr) << text;
        ASSERT_NE (read, nullptr) << text;
        EXPECT_EQ (read->toString(), expected->toString()) << text;
    }
}

TEST (XmlReading, RefusesWhatIsNotOneSafeDocument)
{
    // "<a><??>b" made the framework's parser loop for ever; "<D>" and a byte 0xFF read past
    // the end of its buffer.
    const auto nested = [] (int depth) {
        return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
    };
    const std::string refused[] = {
        "<a><?\?>b", "<D>\xff", "<a>\xff</a>", "<a x=\"\xc0\xaf\"/>", "<a>\xed\xa0\x80</a>", std::string ("<a>\0</a>", 8),
        "", "text", "<a>", "<a></b>", "<a/><b/>", "<a x=\"1\" x=\"2\"/>",
        "<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>", "<a>&unknown;</a>", nested (maxXmlDepth + 1).toStdString(),
    };
    for (const auto& bytes : refused)
        EXPECT_EQ (parseXmlDocument (bytes.data(), bytes.size()), nullptr) << bytes.substr (0, 40);

    EXPECT_NE (parseXmlDocument (nested (maxXmlDepth)), nullptr);
}

TEST (XmlReading, OnlyValidUtf8BecomesText)
{
    const std::pair<std::string, bool> cases[] = {
        { "", true }, { "plain", true }, { "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8", true },
        { "\xff", false }, { "\xc3", false }, { "\xc0\x80", false }, { "\xe0\x80\xaf", false },
        { "\xed\xbf\xbf", false }, { "\xf4\x90\x80\x80", false }, { std::string ("a\0b", 3), false },
    };
    for (const auto& [bytes, valid] : cases)
    {
        juce::String text = "stale";
        EXPECT_EQ (utf8BytesToText (bytes.data(), bytes.size(), text), valid) << bytes;
        EXPECT_EQ (text, valid ? juce::String (juce::CharPointer_UTF8 (bytes.c_str())) : juce::String()) << bytes;
    }
}

TEST (SkinManager, ADocumentThatIsNotOneSafeDocumentIsNoSkin)
{
    SkinManager skin;
    for (const std::string bytes : { "<a><?\?>b", "<D>\xff" })
        EXPECT_TRUE (skin.loadFromMemory (juce::MemoryBlock (bytes.data(), bytes.size()), 2.0).failed()) << bytes;
}
