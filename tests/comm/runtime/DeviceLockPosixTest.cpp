// The POSIX lock's own rules: one safe file per lock name inside one lock folder, and a
// lock that cannot be made is a failure, never "held".
#include "comm/runtime/DeviceLockTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace dexlin;
using namespace dexlin::test;

TEST (DeviceLockName, MapsToOneSafeFileName)
{
    for (auto name : { "TVX.10./dev/ttyUSB0./dev/ttyUSB0", "TVX.A.../../../etc.x", "..", "", "TVX.\xc3\xa9.%2F." })
    {
        const auto file = lockFileNameFor (juce::CharPointer_UTF8 (name));
        EXPECT_FALSE (file.containsChar ('/')) << file;
        EXPECT_FALSE (file == "." || file == ".." || file.isEmpty()) << file;
        EXPECT_TRUE (file.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-%~")) << file;
    }
    // Distinct names stay distinct, also where escaping is involved.
    EXPECT_NE (lockFileNameFor ("TVX.1./a"), lockFileNameFor ("TVX.1.%2Fa"));

    const auto longA = lockFileNameFor ("TVX.1." + juce::String::repeatedString ("x", 400) + "a");
    const auto longB = lockFileNameFor ("TVX.1." + juce::String::repeatedString ("x", 400) + "b");
    EXPECT_LE (longA.length(), 200);
    EXPECT_NE (longA, longB);
}

TEST_F (DeviceLockTest, HostilePortNamesStayInsideTheLockFolder)
{
    DeviceLockSlot slot;
    EXPECT_TRUE (acquireDeviceLock (slot, 0x10, "../../../escape", "a/b/../c"));
    EXPECT_TRUE (acquireDeviceLock (slot, 0x10, "/dev/ttyUSB0", ".."));

    const auto lockFolder = folder.getChildFile ("locks");
    EXPECT_EQ (lockFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    EXPECT_EQ (lockFolder.getNumberOfChildFiles (juce::File::findDirectories), 0);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // just the lock folder
}

TEST_F (DeviceLockTest, ALockThatCannotBeCreatedIsAFailureNotHeld)
{
    // The lock folder's place is taken by a plain file.
    const auto blocker = folder.getChildFile ("locks");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    DeviceInUseLock lock (makeLockName (0x10, "In", "Out"));
    EXPECT_EQ (lock.tryEnter(), DeviceInUseLock::Result::failed);
    EXPECT_FALSE (lock.getLastError().isEmpty());

    DeviceLockSlot slot;
    EXPECT_FALSE (acquireDeviceLock (slot, 0x10, "In", "Out"));
    EXPECT_EQ (slot, nullptr);
    EXPECT_EQ (notifier.count, 1);
    EXPECT_FALSE (notifier.text.contains ("in use by another"));

    // A planted link in the folder is refused, never followed.
    blocker.deleteFile();
    blocker.createDirectory();
    const auto target = folder.getChildFile ("target");
    target.replaceWithText ("x");
    const auto linkPath = blocker.getChildFile (lockFileNameFor (makeLockName (0x10, "In", "Out")));
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), linkPath.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (lock.tryEnter(), DeviceInUseLock::Result::failed);

    // A FIFO planted under the lock's name would block a plain open until a writer came:
    // it is refused at once, like any other file that is not a regular one.
    ASSERT_TRUE (linkPath.deleteFile());
    ASSERT_EQ (::mkfifo (linkPath.getFullPathName().toRawUTF8(), 0666), 0);
    EXPECT_EQ (lock.tryEnter(), DeviceInUseLock::Result::failed);
    EXPECT_TRUE (lock.getLastError().contains ("not a regular file")) << lock.getLastError();
}
