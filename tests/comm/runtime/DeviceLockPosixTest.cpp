#include <comm/runtime/DeviceLock.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct RecordingNotifier : dexlin::DeviceInUseNotifier
{
    void showDeviceNotice (const juce::String& t, const juce::String& x) override
    {
        title = t;
        text = x;
        ++count;
    }
    juce::String title, text;
    int count = 0;
};

// A folder of our own for the lock files, so parallel test processes never meet.
class DeviceLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("locks");
        folder.createDirectory();
        dexlin::setDeviceLockFolder (folder.getChildFile ("locks"));
        dexlin::setDeviceInUseNotifier (&notifier);
    }
    void TearDown() override
    {
        dexlin::setDeviceInUseNotifier (nullptr);
        dexlin::setDeviceLockFolder ({});
        folder.deleteRecursively();
    }

    juce::File folder;
    RecordingNotifier notifier;
};

// Holds a lock file in a child process until told to let go.
class OtherProcessHolding
{
public:
    explicit OtherProcessHolding (const juce::File& file)
    {
        const std::string path = file.getFullPathName().toStdString();
        int ready[2], release[2];
        EXPECT_EQ (::pipe (ready), 0);
        EXPECT_EQ (::pipe (release), 0);

        pid = ::fork();
        if (pid == 0)
        {
            ::close (ready[0]);
            ::close (release[1]);
            const int fd = ::open (path.c_str(), O_RDONLY | O_CREAT, 0644);
            char ok = (fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) == 0) ? 1 : 0;
            (void) ! ::write (ready[1], &ok, 1);
            char c;
            (void) ! ::read (release[0], &c, 1);
            ::_exit (0);
        }

        ::close (ready[1]);
        ::close (release[0]);
        char ok = 0;
        EXPECT_EQ (::read (ready[0], &ok, 1), 1);
        EXPECT_EQ (ok, 1) << "the other process could not take the lock";
        ::close (ready[0]);
        releaseFd = release[1];
    }

    ~OtherProcessHolding()
    {
        ::close (releaseFd);
        int status = 0;
        ::waitpid (pid, &status, 0);
    }

private:
    pid_t pid = -1;
    int releaseFd = -1;
};
} // namespace

TEST (DeviceLockName, IsBuiltFromModelAndTrimmedPortNames)
{
    struct Case
    {
        int model;
        const char *in, *out, *expected;
    } cases[] = {
        { 0x10, "USB MIDI In", "USB MIDI Out", "TVX.10.USB-MIDI-In.USB-MIDI-Out" },
        { 0x0A, "", "", "TVX.A.." },
        { 0x0A, " In ", "\tOut\r\n", "TVX.A.In.Out" },
        { 0x1F, "a\tb  c", "", "TVX.1F.a\tb--c." },
        { 0xFF, "/dev/ttyUSB0", "/dev/ttyUSB0", "TVX.FF./dev/ttyUSB0./dev/ttyUSB0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (dexlin::makeLockName ((juce::uint16) c.model, c.in, c.out), juce::String (c.expected)) << c.expected;
}

TEST (DeviceLockName, MapsToOneSafeFileName)
{
    for (auto name : { "TVX.10./dev/ttyUSB0./dev/ttyUSB0", "TVX.A.../../../etc.x", "..", "", "TVX.\xc3\xa9.%2F." })
    {
        const auto file = dexlin::lockFileNameFor (juce::CharPointer_UTF8 (name));
        EXPECT_FALSE (file.containsChar ('/')) << file;
        EXPECT_FALSE (file == "." || file == ".." || file.isEmpty()) << file;
        EXPECT_TRUE (file.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-%~")) << file;
    }
    // Distinct names stay distinct, also where escaping is involved.
    EXPECT_NE (dexlin::lockFileNameFor ("TVX.1./a"), dexlin::lockFileNameFor ("TVX.1.%2Fa"));

    const auto longA = dexlin::lockFileNameFor ("TVX.1." + juce::String::repeatedString ("x", 400) + "a");
    const auto longB = dexlin::lockFileNameFor ("TVX.1." + juce::String::repeatedString ("x", 400) + "b");
    EXPECT_LE (longA.length(), 200);
    EXPECT_NE (longA, longB);
}

TEST_F (DeviceLockTest, TakesReleasesAndRetakes)
{
    dexlin::DeviceLockSlot slot;
    EXPECT_TRUE (dexlin::acquireDeviceLock (slot, 0x10, "USB MIDI In", "USB MIDI Out"));
    ASSERT_NE (slot, nullptr);
    EXPECT_TRUE (slot->isHeld());

    // Again for the same device and ports: the held lock is given up first.
    EXPECT_TRUE (dexlin::acquireDeviceLock (slot, 0x10, "USB MIDI In", "USB MIDI Out"));

    // A second holder of the same name inside this process is refused too.
    dexlin::DeviceInUseLock other (dexlin::makeLockName (0x10, "USB MIDI In", "USB MIDI Out"));
    EXPECT_EQ (other.tryEnter(), dexlin::DeviceInUseLock::Result::heldElsewhere);

    dexlin::releaseDeviceLock (slot);
    EXPECT_EQ (slot, nullptr);
    dexlin::releaseDeviceLock (slot); // empty slot: nothing
    EXPECT_EQ (other.tryEnter(), dexlin::DeviceInUseLock::Result::acquired);
    EXPECT_EQ (notifier.count, 0);
}

TEST_F (DeviceLockTest, AnotherProcessHoldingMakesAcquireFailWithTheNotice)
{
    const auto name = dexlin::makeLockName (0x11, "In", "Out");
    dexlin::DeviceInUseLock probe (name);
    ASSERT_EQ (probe.tryEnter(), dexlin::DeviceInUseLock::Result::acquired); // creates the folder and file
    probe.exit();

    dexlin::DeviceLockSlot slot;
    {
        OtherProcessHolding holder (probe.getFile());

        EXPECT_FALSE (dexlin::acquireDeviceLock (slot, 0x11, "In", "Out"));
        EXPECT_EQ (slot, nullptr);
        EXPECT_EQ (notifier.count, 1);
        EXPECT_EQ (notifier.title, "Dexlin");
        EXPECT_EQ (notifier.text, "The device you selected is in use by another Trelvox Audio application.\n\n"
                                  "Please quit that application before continuing with Dexlin.");

        // Another model or another port pair has a lock of its own.
        EXPECT_TRUE (dexlin::acquireDeviceLock (slot, 0x12, "In", "Out"));
        EXPECT_TRUE (dexlin::acquireDeviceLock (slot, 0x11, "In", "Out 2"));
    }

    EXPECT_TRUE (dexlin::acquireDeviceLock (slot, 0x11, "In", "Out")); // free once the other process ended
    EXPECT_EQ (notifier.count, 1);
}

TEST_F (DeviceLockTest, HostilePortNamesStayInsideTheLockFolder)
{
    dexlin::DeviceLockSlot slot;
    EXPECT_TRUE (dexlin::acquireDeviceLock (slot, 0x10, "../../../escape", "a/b/../c"));
    EXPECT_TRUE (dexlin::acquireDeviceLock (slot, 0x10, "/dev/ttyUSB0", ".."));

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

    dexlin::DeviceInUseLock lock (dexlin::makeLockName (0x10, "In", "Out"));
    EXPECT_EQ (lock.tryEnter(), dexlin::DeviceInUseLock::Result::failed);
    EXPECT_FALSE (lock.getLastError().isEmpty());

    dexlin::DeviceLockSlot slot;
    EXPECT_FALSE (dexlin::acquireDeviceLock (slot, 0x10, "In", "Out"));
    EXPECT_EQ (slot, nullptr);
    EXPECT_EQ (notifier.count, 1);
    EXPECT_FALSE (notifier.text.contains ("in use by another"));

    // A planted link in the folder is refused, never followed.
    blocker.deleteFile();
    blocker.createDirectory();
    const auto target = folder.getChildFile ("target");
    target.replaceWithText ("x");
    const auto linkPath = blocker.getChildFile (dexlin::lockFileNameFor (dexlin::makeLockName (0x10, "In", "Out")));
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), linkPath.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (lock.tryEnter(), dexlin::DeviceInUseLock::Result::failed);
}
