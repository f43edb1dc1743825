// Runs the skin preview tool as a user would and looks at what it wrote.
#include "ToolRun.h"

#include <DexlinResources.h>
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <set>

namespace
{
using Run = dexlin::test::ToolRun;

Run runPreview (const juce::File& folder, const juce::String& document = {}, bool checkLayout = false)
{
    juce::StringArray args { DEXLIN_SKIN_PREVIEW };
    if (checkLayout)
        args.add ("--check-layout");
    args.add (folder.getFullPathName());
    if (document.isNotEmpty())
        args.add (document);
    return dexlin::test::runTool (args);
}

/** A rendered window has text, pictures and edges: many colours, not one fill. */
int distinctColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return (int) colours.size();
}

/** The files a skin document's sections give, with their sizes. */
std::map<juce::String, juce::Rectangle<int>> expectedPreviews (const juce::XmlElement& skin)
{
    std::map<juce::String, juce::Rectangle<int>> files;
    for (auto* s : skin.getChildIterator())
    {
        const auto tag = s->getTagName();
        const auto size = [] (const juce::XmlElement& e, const char* w, const char* h, int titleBar) {
            return juce::Rectangle<int> (e.getIntAttribute (w), e.getIntAttribute (h) + titleBar);
        };
        if (tag == "DexlinDialog")
            for (auto name : { "DexlinDialog", "DexlinDialog-sending", "DexlinDialog-receiving" })
                files[name] = { 850, 538 + 27 };
        else if (tag.startsWith ("SendFile") || tag == "InformationDlg")
            files[tag] = size (*s, "width", "height", 26);
        else if (tag.endsWith ("BackupSkin") || tag == "dxFirmwarePanel")
            files[tag] = { 550, 465 };
        else if (tag == "AutoUpdateSkin")
        {
            files["AutoUpdateSkin-info"] = size (*s, "infoWidth", "infoHeight", 26);
            files["AutoUpdateSkin-progress"] = size (*s, "progressWidth", "progressHeight", 26);
        }
        else if (tag == "FirmwareUpdateSkin")
        {
            for (auto* d : s->getChildIterator())
            {
                if (! d->hasTagName ("Widget"))
                    files["FirmwareUpdateSkin-" + d->getTagName()] = size (*d, "width", "height", 26);
            }
        }
        else if (tag == "PopupMenuSkin")
            files[tag] = {};
    }
    files["pictures"] = {};
    return files;
}

void expectPreviews (const juce::File& folder, const juce::XmlElement& skin)
{
    for (auto& [name, size] : expectedPreviews (skin))
    {
        const auto file = folder.getChildFile (name + ".png");
        ASSERT_TRUE (file.existsAsFile()) << name;
        const auto image = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (image.isValid()) << name;
        if (! size.isEmpty())
        {
            EXPECT_EQ (image.getBounds(), size) << name;
        }
        EXPECT_GT (distinctColours (image), 16) << name << " looks blank";
    }
}

struct SkinPreview : ::testing::Test
{
    juce::TemporaryFile folder;
    void TearDown() override { folder.getFile().deleteRecursively(); }
};
} // namespace

TEST_F (SkinPreview, RendersEverySectionOfTheBuiltInSkin)
{
    const auto run = runPreview (folder.getFile());
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::ZipFile archive (new juce::MemoryInputStream (DexlinResources::resources_zip,
                                                       (size_t) DexlinResources::resources_zipSize, false),
                           true);
    std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (*archive.getEntry ("__components.xml")));
    auto skin = juce::parseXML (in->readEntireStreamAsString());
    ASSERT_NE (skin, nullptr);
    expectPreviews (folder.getFile(), *skin);
}

// A document with a node of every kind: every section is drawn with its widgets.
TEST_F (SkinPreview, RendersEveryKindOfWidgetOfAGivenDocument)
{
    const juce::File document (DEXLIN_PREVIEW_FIXTURE);
    const auto run = runPreview (folder.getFile(), document.getFullPathName());
    ASSERT_EQ (run.exitCode, 0) << run.output;

    auto skin = juce::parseXML (document);
    ASSERT_NE (skin, nullptr);
    expectPreviews (folder.getFile(), *skin);

    // The mascot is drawn at its place below the title bar, and the drop-down field
    // carries its picture, light where its text goes.
    const auto main = juce::ImageFileFormat::loadFrom (folder.getFile().getChildFile ("DexlinDialog.png"));
    EXPECT_NE (main.getPixelAt (110, 27 + 245 + 60), juce::Colour (0xFF444444));
    EXPECT_GT (main.getPixelAt (275 + 150, 27 + 111 + 4).getBrightness(), 0.85f);
}

TEST_F (SkinPreview, RefusesADocumentThatIsNoSkin)
{
    juce::TemporaryFile document (".xml");
    ASSERT_TRUE (document.getFile().replaceWithText ("<NOTASKIN/>"));
    const auto run = runPreview (folder.getFile(), document.getFile().getFullPathName());
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("Not a valid Skin file")) << run.output;
}

// The layout check over the skin the program ships: no text runs past its widget or into
// another, and entries of one column stand at one x, in every section rendered.
TEST_F (SkinPreview, TheShippedSkinPassesTheLayoutCheck)
{
    // The pictures of every section stay in the build folder, to be looked at.
    const juce::File pictures (DEXLIN_PREVIEW_PICTURES);
    pictures.deleteRecursively();
    const auto run = runPreview (pictures, {}, true);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_FALSE (run.output.contains ("skin_preview: layout")) << run.output;
    // Texts the drawing squeezes to fit are named as such, not as faults.
    EXPECT_TRUE (run.output.contains ("layout: HalvexIIXLBackupSkin: backupHalvexIIXLBankAToggle: text shrunk to fit"))
        << run.output;
}

// The same check on a document with planted faults names each of them and fails.
TEST_F (SkinPreview, TheLayoutCheckFindsPlantedOverlaps)
{
    const juce::File document (DEXLIN_PLANTED_FIXTURE);
    const auto run = runPreview (folder.getFile(), document.getFullPathName(), true);
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("PlantedBackupSkin: plantedToggle: its text")) << run.output;
    EXPECT_TRUE (run.output.contains ("runs into plantedSpin ")) << run.output;
    EXPECT_TRUE (run.output.contains ("plantedButton: its text runs past its bounds")) << run.output;
    EXPECT_TRUE (run.output.contains ("plantedSpin at x 240 and plantedSpinBelow at x 275 do not line up")) << run.output;
    EXPECT_FALSE (run.output.contains ("fineToggle")) << run.output;

    // Without the flag the findings are only warnings; the pictures are written either way.
    const auto warned = runPreview (folder.getFile(), document.getFullPathName());
    EXPECT_EQ (warned.exitCode, 0) << warned.output;
    EXPECT_TRUE (warned.output.contains ("warning: layout: PlantedBackupSkin")) << warned.output;
    EXPECT_TRUE (folder.getFile().getChildFile ("PlantedBackupSkin.png").existsAsFile());
}
