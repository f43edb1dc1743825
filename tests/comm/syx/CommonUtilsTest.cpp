/*
 * Tests small shared helpers: numbered list items, numeric text checks, unit and id lookups,
 * natural ordering, 7-bit text copying, block copying and writing a block to a file. The
 * file-writing fixture makes a temporary folder for each test and deletes it afterwards. One test
 * lowers the process file size limit so that a write fails part-way, then restores the limit
 * before checking the results.
 */
#include "comm/syx/SyxTestUtils.h"

#include <comm/syx/CommonUtils.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace dexlin;
using namespace dexlin::test;

TEST (MakeNumberedItems, PadsToTheDigitsOfTheCount)
{
    juce::StringArray items;
    // Twelve items need two digits, so they run 01 to 12 with the suffix after the number; 1000
    // needs four digits, and 9 needs only one.
    makeNumberedItems (12, {}, "  ", items);
    ASSERT_EQ (items.size(), 12);
    EXPECT_EQ (items[0], "01  ");
    EXPECT_EQ (items[11], "12  ");

    items.clear();
    makeNumberedItems (1000, "Bank ", ":", items);
    ASSERT_EQ (items.size(), 1000);
    EXPECT_EQ (items[0], "Bank 0001:");
    EXPECT_EQ (items[999], "Bank 1000:");

    items.clear();
    makeNumberedItems (9, {}, {}, items);
    EXPECT_EQ (items.joinIntoString (","), "1,2,3,4,5,6,7,8,9");

    items = juce::StringArray { "kept" };
    // Counts of 0 and -3 add nothing, and the existing item stays.
    makeNumberedItems (0, "x", "y", items);
    makeNumberedItems (-3, "x", "y", items);
    EXPECT_EQ (items, juce::StringArray { "kept" }) << "appends, and nothing for a count below 1";
}

TEST (IsNumericText, SignsPointsAndDigits)
{
    struct Case
    {
        const char* text;
        bool allowSign, allowPoint, numeric;
    };
    // allowSign permits one leading sign and allowPoint a single point. A lone sign passes, empty
    // text fails, spaces and letters fail, and a sign counts only at the start.
    const Case cases[] {
        { "-1.5", true, true, true },  { "1-5", true, true, false }, { "1.2.3", true, true, false },
        { "+", true, false, true },    { "5", false, false, true },  { "-5", false, true, false },
        { "1.5", true, false, false }, { ".5", false, true, true },  { "", true, true, false },
        { "12a", true, true, false },  { " 1", true, true, false },  { "+-1", true, true, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isNumericText (c.text, c.allowSign, c.allowPoint), c.numeric)
            << "\"" << c.text << "\" sign " << c.allowSign << " point " << c.allowPoint;
}

TEST (CommonUtils, LookupsAndTextHelpers)
{
    EXPECT_EQ (unitCodeForSuffix ("dB"), 1);
    EXPECT_EQ (unitCodeForSuffix ("db"), -1) << "case counts";
    // An empty suffix maps to 0 and an unknown one to -1; the lookup is case-sensitive.
    EXPECT_EQ (unitCodeForSuffix (""), 0);
    EXPECT_EQ (unitCodeForSuffix ("pF"), 8);

    // A row with id -1 ends the table; id 3 appears twice, and the first row wins.
    const IdNameRow rows[] { { 3, "three" }, { 7, "seven" }, { 3, "again" }, { -1, nullptr } };
    EXPECT_EQ (nameForId (rows, 3), "three");
    EXPECT_EQ (nameForId (rows, 7), "seven");
    EXPECT_EQ (nameForId (rows, 4), "");
    EXPECT_EQ (nameForId (nullptr, 3), "");

    const juce::String a ("file2"), b ("file10");
    EXPECT_LT (compareNatural (&a, &b), 0);
    EXPECT_GT (compareNatural (&b, &a), 0);
    // A null operand compares equal instead of failing.
    EXPECT_EQ (compareNatural (&a, nullptr), 0);

    // Bytes of 0x80 and above become spaces, while 0x7F and plain ASCII are copied. Exactly 5
    // bytes are written, so the sixth keeps its x and no terminator is added.
    const char source[] = { 'a', (char) 0x80, 'b', (char) 0xFF, 0x7F };
    char target[6] = { 'x', 'x', 'x', 'x', 'x', 'x' };
    copySevenBitText (source, 5, target);
    EXPECT_EQ (std::string (target, 6), std::string ("a b \x7Fx"));
    copySevenBitText (nullptr, 5, target); // refused, no crash
    copySevenBitText (source, 5, nullptr);
}

TEST (CommonUtils, CopyBlockTakesEmptyAndFullBlocks)
{
    const juce::MemoryBlock empty, three ("abc", 3);
    juce::MemoryBlock to ("xyzw", 4);
    // Copying an empty block empties the target, and copying a block onto itself keeps its
    // content.
    copyBlock (to, three);
    EXPECT_EQ (to.toString(), "abc");
    copyBlock (to, empty); // the framework's copy would hand memcpy a null pointer here
    EXPECT_TRUE (to.isEmpty());
    copyBlock (to, empty);
    EXPECT_TRUE (to.isEmpty());
    copyBlock (to, three);
    copyBlock (to, to);
    EXPECT_EQ (to.toString(), "abc");
}

class WriteBlockToFile : public ::testing::Test
{
protected:
    // TemporaryFile only supplies a unique path; SetUp makes a folder there and TearDown removes
    // it with everything in it.
    juce::TemporaryFile folder { "dexlin-write" };
    juce::File root = folder.getFile();

    void SetUp() override { ASSERT_TRUE (root.createDirectory().wasOk()); }
    void TearDown() override { root.deleteRecursively(); }

    static juce::MemoryBlock contentOf (const juce::File& f)
    {
        juce::MemoryBlock m;
        f.loadFileAsData (m);
        return m;
    }
};

TEST_F (WriteBlockToFile, CreatesFoldersAndReplacesTheWholeFile)
{
    const auto file = root.getChildFile ("a/b/backup.syx");
    // An empty string means success; the missing folders a and b are created.
    EXPECT_EQ (writeBlockToFile (file.getFullPathName(), block ("F0 01 02 03 04 05 F7")), "");
    EXPECT_EQ (hex (contentOf (file)), "F0 01 02 03 04 05 F7");

    EXPECT_EQ (writeBlockToFile (file.getFullPathName(), block ("F0 09 F7")), "");
    EXPECT_EQ (hex (contentOf (file)), "F0 09 F7") << "a shorter block leaves no old bytes behind";

    EXPECT_EQ (writeBlockToFile (file.getFullPathName(), {}), "");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getSize(), 0) << "an empty block makes an empty file";

    // Exactly one entry remains, whether hidden files are counted or not.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "no temporary file is left behind";
}

TEST_F (WriteBlockToFile, FailuresAreReportedAndKeepTheOldFile)
{
    const auto file = root.getChildFile ("old.syx");
    ASSERT_TRUE (file.replaceWithData ("previous", 8));

    // A write that the system refuses part-way: a file size limit below the block size
    // (as a full disk would). The old file must survive untouched.
    struct rlimit saved {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored, so exceeding the limit makes the write fail instead of ending the
    // process.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 4096 bytes is far below the 100000-byte block, so the write is cut off part-way.
    small.rlim_cur = 4096;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);
    juce::MemoryBlock big (100000, true);
    const auto error = writeBlockToFile (file.getFullPathName(), big);
    // The limit and the handler are restored before any check runs.
    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_NE (error, "");
    EXPECT_EQ (file.loadFileAsString(), "previous");
    // Only old.syx remains in the folder.
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "temporary file removed";

    // A folder where the file should be, a file where a folder should be, no path.
    EXPECT_NE (writeBlockToFile (root.getFullPathName(), block ("01")), "");
    EXPECT_TRUE (root.isDirectory());
    EXPECT_NE (writeBlockToFile (file.getChildFile ("inner.syx").getFullPathName(), block ("01")), "");
    EXPECT_EQ (file.loadFileAsString(), "previous");
    EXPECT_NE (writeBlockToFile ("", block ("01")), "");
}
