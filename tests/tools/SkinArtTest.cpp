// The skin's pictures and drawings kept in the sources are exactly what the generator
// draws: a change to the generator that was not regenerated, or output that varies
// from run to run, shows here.
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Passes the fonts folder from the resources and the two output folders to the generator; returns
// its exit code, which stays -1 when it could not be started.
int runArt (const juce::File& images, const juce::File& svg)
{
    const juce::File resources (DEXLIN_RESOURCES_DIR);
    return dexlin::test::runTool ({ DEXLIN_SKINART, resources.getChildFile ("fonts").getFullPathName(), images.getFullPathName(),
                                    svg.getFullPathName() })
        .exitCode;
}

/** Names of the files of `folder` matching `pattern`, sorted. */
juce::StringArray namesIn (const juce::File& folder, const juce::String& pattern)
{
    juce::StringArray names;
    // Looks only at files directly in the folder, not in subfolders.
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, pattern))
        names.add (f.getFileName());
    // Sorted with case taken into account, so the order is fixed from run to run.
    names.sort (false);
    return names;
}
} // namespace

TEST (SkinArt, SourcesHoldWhatTheGeneratorDraws)
{
    juce::TemporaryFile scratch;
    const auto images = scratch.getFile().getChildFile ("images"), svg = scratch.getFile().getChildFile ("svg");
    ASSERT_EQ (runArt (images, svg), 0);

    const juce::File resources (DEXLIN_RESOURCES_DIR);
    // Each output folder is paired with the file pattern of what it holds.
    for (auto [folder, pattern] : { std::pair<juce::File, const char*> { images, "*.png" }, { svg, "*.svg" } })
    {
        const auto drawn = namesIn (folder, pattern);
        // An empty output would let the loop below pass without checking anything.
        ASSERT_FALSE (drawn.isEmpty());
        for (auto& name : drawn)
        {
            // The copy in the sources is looked up under a folder of the same name, which is why
            // the output folders are named "images" and "svg".
            const auto kept = resources.getChildFile (folder.getFileName()).getChildFile (name);
            // Only drawn files are checked; a source file the generator no longer draws goes
            // unnoticed here.
            ASSERT_TRUE (kept.existsAsFile()) << name << " is not in the sources";
            EXPECT_TRUE (kept.hasIdenticalContentTo (folder.getChildFile (name)))
                << name << " differs from the generator's; run the dexlin_regenerate_skinart target";
        }
    }
    // Removes the generated folders together with their contents.
    scratch.getFile().deleteRecursively();
}

TEST (SkinArt, RefusesAFontsFolderWithoutTheTypefaces)
{
    juce::TemporaryFile scratch;
    // The scratch path is given as the fonts folder; it holds no typefaces, so the run must fail
    // before drawing.
    const auto run = dexlin::test::runTool ({ DEXLIN_SKINART, scratch.getFile().getFullPathName(),
                                              scratch.getFile().getChildFile ("i").getFullPathName(),
                                              scratch.getFile().getChildFile ("s").getFullPathName() });
    // Confirms the tool actually ran, so a non-zero exit code cannot come from a failed start.
    ASSERT_TRUE (run.started);
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("cannot read the typefaces")) << run.output;
    // A refused run creates no image folder.
    EXPECT_FALSE (scratch.getFile().getChildFile ("i").exists());
}
