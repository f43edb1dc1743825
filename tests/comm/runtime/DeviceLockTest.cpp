// The device-in-use lock as every system's implementation must behave; built once with
// the POSIX lock and once with the framework's.
#include "comm/runtime/DeviceLockTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace dexlin;
using namespace dexlin::test;

namespace
{
// Holds the named lock in a child process until told to let go.
class OtherProcessHolding
{
public:
    explicit OtherProcessHolding (const juce::String& lockName)
    {
        int ready[2], release[2];
        EXPECT_EQ (::pipe (ready), 0);
        EXPECT_EQ (::pipe (release), 0);

        pid = ::fork();
        if (pid == 0)
        {
            ::close (ready[0]);
            ::close (release[1]);
            DeviceInUseLock lock (lockName);
            char ok = lock.tryEnter() == DeviceInUseLock::Result::acquired ? 1 : 0;
            (void) ! ::write (ready[1], &ok, 1);
            char c;
            (void) ! ::read (release[0], &c, 1);
            ::_exit (0); // the system lets go of the lock with the process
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
        EXPECT_EQ (makeLockName ((juce::uint16) c.model, c.in, c.out), juce::String (c.expected)) << c.expected;
}

TEST_F (DeviceLockTest, TakesReleasesAndRetakes)
{
    const auto in = port ("USB MIDI In"), out = port ("USB MIDI Out");
    const auto name = lockName (0x10, in, out);

    DeviceLockSlot slot;
    EXPECT_TRUE (acquireDeviceLock (slot, 0x10, in, out));
    ASSERT_NE (slot, nullptr);
    EXPECT_TRUE (slot->isHeld());
    EXPECT_EQ (slot->getName(), name);

    // Again for the same device and ports: the held lock is given up first.
    EXPECT_TRUE (acquireDeviceLock (slot, 0x10, in, out));

    // A second holder of the same name inside this process is refused too.
    DeviceInUseLock other (name);
    EXPECT_EQ (other.tryEnter(), DeviceInUseLock::Result::heldElsewhere);
    EXPECT_FALSE (other.isHeld());

    releaseDeviceLock (slot);
    EXPECT_EQ (slot, nullptr);
    releaseDeviceLock (slot); // empty slot: nothing
    EXPECT_EQ (other.tryEnter(), DeviceInUseLock::Result::acquired);
    EXPECT_EQ (other.tryEnter(), DeviceInUseLock::Result::acquired) << "entering a held lock again keeps it";
    other.exit();
    other.exit(); // not held: nothing
    EXPECT_FALSE (other.isHeld());
    EXPECT_EQ (notifier.count, 0);
}

TEST_F (DeviceLockTest, AnotherProcessHoldingMakesAcquireFailWithTheNotice)
{
    const auto in = port ("In"), out = port ("Out");
    lockName (0x12, in, out);
    lockName (0x11, in, out + " 2");

    DeviceLockSlot slot;
    {
        OtherProcessHolding holder (lockName (0x11, in, out));

        EXPECT_FALSE (acquireDeviceLock (slot, 0x11, in, out));
        EXPECT_EQ (slot, nullptr);
        EXPECT_EQ (notifier.count, 1);
        EXPECT_EQ (notifier.title, "Dexlin");
        EXPECT_EQ (notifier.text, "The device you selected is in use by another Trelvox Audio application.\n\n"
                                  "Please quit that application before continuing with Dexlin.");

        // Another model or another port pair has a lock of its own.
        EXPECT_TRUE (acquireDeviceLock (slot, 0x12, in, out));
        EXPECT_TRUE (acquireDeviceLock (slot, 0x11, in, out + " 2"));
    }

    EXPECT_TRUE (acquireDeviceLock (slot, 0x11, in, out)); // free once the other process ended
    EXPECT_EQ (notifier.count, 1);
}
