#pragma once
// Shared by the device-lock tests: a notifier that records, and a fixture that gives every
// test its own lock folder (the POSIX lock) and its own port names (any lock: the
// framework's keeps its locks in one system-wide place), so parallel runs never meet.
#include <comm/runtime/DeviceLock.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace dexlin::test
{
struct RecordingNotifier : DeviceInUseNotifier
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

class DeviceLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("locks");
        folder.createDirectory();
        setDeviceLockFolder (folder.getChildFile ("locks"));
        setDeviceInUseNotifier (&notifier);
    }

    void TearDown() override
    {
        setDeviceInUseNotifier (nullptr);
        setDeviceLockFolder ({});
        folder.deleteRecursively();
        // The framework's lock on this system leaves a file named after the lock.
        for (const auto& name : namesUsed)
            for (auto base : { "/var/tmp", "/tmp" })
                juce::File (base).getChildFile (name).deleteFile();
    }

    // A port name of this test process only.
    juce::String port (const juce::String& base) const { return base + " " + juce::String (::getpid()); }

    // The lock name of a device and port pair, remembered for the clean-up.
    juce::String lockName (int model, const juce::String& in, const juce::String& out)
    {
        const auto name = makeLockName ((juce::uint16) model, in, out);
        namesUsed.addIfNotAlreadyThere (name);
        return name;
    }

    juce::File folder;
    RecordingNotifier notifier;
    juce::StringArray namesUsed;
};
} // namespace dexlin::test
