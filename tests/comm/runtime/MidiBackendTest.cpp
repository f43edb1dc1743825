// The framework's MIDI devices as the port lists see them, on this machine: listing them
// again and again prints the sound library's complaints once, not once per listing, and a
// different complaint still shows.
#include <comm/runtime/MidiBackend.h>

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace
{
// Everything written to stderr while it lives goes to a file instead.
class CapturedStderr
{
public:
    CapturedStderr()
    {
        std::fflush (stderr);
        saved = ::dup (STDERR_FILENO);
        ::dup2 (fileno (file.get()), STDERR_FILENO);
    }

    juce::StringArray lines()
    {
        restore();
        juce::StringArray out;
        out.addLines (tempFile.getFile().loadFileAsString());
        out.removeEmptyStrings();
        return out;
    }

    ~CapturedStderr() { restore(); }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush (stderr);
        ::dup2 (saved, STDERR_FILENO);
        ::close (saved);
        saved = -1;
    }

    juce::TemporaryFile tempFile;
    std::unique_ptr<FILE, int (*) (FILE*)> file { std::fopen (tempFile.getFile().getFullPathName().toRawUTF8(), "w"), &std::fclose };
    int saved = -1;
};

int count (const juce::StringArray& lines, const juce::String& text)
{
    int n = 0;
    for (auto& l : lines)
        n += l.contains (text) ? 1 : 0;
    return n;
}
} // namespace

TEST (JuceMidiBackend, RepeatedListingsPrintEachSoundLibraryErrorOnce)
{
    CapturedStderr captured;
    dexlin::JuceMidiBackend backend;
    for (int i = 0; i < 4; ++i)
    {
        backend.getInputDevices();
        backend.getOutputDevices();
    }
    const auto lines = captured.lines();

    // Without sound devices each listing fails to open the sequencer; with them nothing
    // is printed at all. Either way no line comes twice.
    for (auto& l : lines)
        EXPECT_EQ (1, count (lines, l)) << l;
}

TEST (JuceMidiBackend, ADifferentSoundLibraryErrorStillShows)
{
    dexlin::JuceMidiBackend backend;
    CapturedStderr captured;
    snd_lib_error ("test.c", 1, "first", -2, "cannot open %s", "/dev/snd/seq");
    snd_lib_error ("test.c", 1, "first", -2, "cannot open %s", "/dev/snd/seq");
    snd_lib_error ("test.c", 2, "second", 0, "another failure");
    const auto lines = captured.lines();

    EXPECT_EQ (1, count (lines, "cannot open /dev/snd/seq"));
    EXPECT_EQ (1, count (lines, "(second) another failure"));
    EXPECT_EQ (2, lines.size());
}
