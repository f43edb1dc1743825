// The resource archive is a function of its entries' names and contents: packing the
// same files again, from another folder and with other modification times, gives the
// same bytes.
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Runs the tool as "pack target entries…" and returns the archive's bytes; the block is empty
// whenever the tool exits with a non-zero code or writes nothing readable, and the tests take
// emptiness as failure.
juce::MemoryBlock pack (const juce::File& target, const juce::StringArray& entries)
{
    juce::StringArray args { DEXLIN_RESOURCE_TOOL, "pack", target.getFullPathName() };
    args.addArray (entries);
    juce::MemoryBlock data;
    if (dexlin::test::runTool (args).exitCode == 0)
        target.loadFileAsData (data);
    return data;
}
} // namespace

TEST (ResourceTool, PackingIsReproducible)
{
    juce::TemporaryFile scratch;
    // The scratch path is used as a parent folder for two sibling folders holding identical files.
    const auto first = scratch.getFile().getChildFile ("a"), second = scratch.getFile().getChildFile ("b");
    ASSERT_TRUE (first.createDirectory() && second.createDirectory());

    for (auto folder : { first, second })
    {
        ASSERT_TRUE (folder.getChildFile ("doc.xml").replaceWithText ("<SKIN skin=\"resources.zip\"/>"));
        ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("Release notes\n"));
    }
    // Only the second folder's copy gets another modification time; the contents stay equal.
    second.getChildFile ("doc.xml").setLastModificationTime (juce::Time (2011, 5, 3, 12, 0));

    const auto packFrom = [&] (const juce::File& folder) {
        // Each entry is given as "name=path", so the name stored in the archive is chosen apart
        // from the file's own name.
        return pack (folder.getChildFile ("out.zip"),
                     { "__components.xml=" + folder.getChildFile ("doc.xml").getFullPathName(),
                       "Dexlin-Release-Notes.txt=" + folder.getChildFile ("notes.txt").getFullPathName() });
    };
    const auto a = packFrom (first), b = packFrom (second);
    ASSERT_GT (a.getSize(), 0u);
    // Equal bytes show that neither the folder nor the modification time reaches the archive.
    EXPECT_EQ (a, b);

    juce::ZipFile zip (first.getChildFile ("out.zip"));
    // The entries appear in the order they were given on the command line.
    ASSERT_EQ (zip.getNumEntries(), 2);
    EXPECT_EQ (zip.getEntry (0)->filename, "__components.xml");
    EXPECT_EQ (zip.getEntry (1)->filename, "Dexlin-Release-Notes.txt");
    // Removes the folders built under the scratch path together with their contents.
    scratch.getFile().deleteRecursively();
}

TEST (ResourceTool, RefusesAnEntryWithoutAFile)
{
    juce::TemporaryFile scratch;
    // The entry names a file that is never created, so the tool must fail and pack returns an
    // empty block.
    EXPECT_EQ (pack (scratch.getFile().getChildFile ("out.zip"),
                     { "x.png=" + scratch.getFile().getChildFile ("absent.png").getFullPathName() })
                   .getSize(),
               0u);
    // A refused pack leaves no partial archive behind.
    EXPECT_FALSE (scratch.getFile().getChildFile ("out.zip").exists());
    scratch.getFile().deleteRecursively();
}
