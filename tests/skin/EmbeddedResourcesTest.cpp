/*
 * Loads the built-in resource archive as start-up does: the skin document is read out of its own
 * entry and loaded, then the same archive's resources go into that skin. Typefaces, a drawing and
 * the missing-image fallback are then looked up. A second test reads the archive directly: the
 * release-notes entry, the skin document as first entry, and no .ttf entry.
 */
#include <gtest/gtest.h>
#include <DexlinResources.h>
#include <skin/SkinManager.h>

using namespace dexlin;

namespace
{
std::unique_ptr<juce::ZipFile> openBuiltInArchive()
{
    // The memory stream reads the linked-in bytes in place (false: no internal copy), and true
    // hands the stream to the zip file to delete.
    return std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (DexlinResources::resources_zip,
                                                                         (size_t) DexlinResources::resources_zipSize, false),
                                            true);
}
} // namespace

// What the application does at start-up: the skin document of the built-in archive,
// then every resource of that same archive.
TEST (EmbeddedResources, BuiltInSkinLoads)
{
    auto archive = openBuiltInArchive();
    const auto* entry = archive->getEntry ("__components.xml");
    ASSERT_NE (entry, nullptr);

    juce::MemoryBlock document;
    std::unique_ptr<juce::InputStream> (archive->createStreamForEntry (*entry))->readIntoMemoryBlock (document);

    SkinManager skin;
    const auto result = skin.loadFromMemory (document, 2.0);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE (skin.isLoaded());
    EXPECT_EQ (skin.getSkinXml()->getStringAttribute ("skin"), "resources.zip");
    EXPECT_EQ (skin.getSkinXml()->getStringAttribute ("name"), "Dexlin Default");

    ASSERT_TRUE (skin.loadResources (*archive).wasOk());

    for (auto name : { "_lug.stf", "_din2014_bold.stf" })
    {
        auto* typeface = skin.getTypeface (name);
        ASSERT_NE (typeface, nullptr) << name;
        EXPECT_TRUE (typeface->getName().isNotEmpty()) << name;
        EXPECT_GT (typeface->getStringWidth ("Dexlin 0123"), 1.0f) << name;
    }

    EXPECT_NE (skin.getDrawable ("svg/dexlin_logo.svg", false), nullptr);

    // getImage is static and keyed by the 64-bit hash of the name. An unknown name gives back the
    // very same pixel data as the missing-image picture, not an invalid image.
    const auto missing = SkinManager::getImage (juce::String ("missing_image_release.png").hashCode64());
    ASSERT_TRUE (missing.isValid());
    const auto fallBack = SkinManager::getImage (juce::String ("no_such_picture.png").hashCode64());
    EXPECT_EQ (fallBack.getPixelData(), missing.getPixelData());
    EXPECT_TRUE (SkinManager::getImage (juce::String ("missing_image_debug.png").hashCode64()).isValid());
}

TEST (EmbeddedResources, ArchiveHoldsTheNotesAndNoConvertibleFonts)
{
    auto archive = openBuiltInArchive();
    EXPECT_NE (archive->getEntry ("Dexlin-Release-Notes.txt"), nullptr);
    EXPECT_EQ (archive->getEntry (0)->filename, "__components.xml");

    for (int i = 0; i < archive->getNumEntries(); ++i)
        EXPECT_FALSE (archive->getEntry (i)->filename.endsWithIgnoreCase (".ttf"));
}
