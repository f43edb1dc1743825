#pragma once
// A private home folder for a test that opens windows or starts the program: HOME points
// at a new temporary folder, and stub `xdg-open` and `zenity` come first on PATH. The
// stubs log every call, one argument per line, to files the test reads; the stub zenity
// prints the answer a test wrote, as a file chooser would. Restores both on destruction.
#include <juce_core/juce_core.h>

namespace dexlin::test
{
class TestHome
{
public:
    TestHome();
    ~TestHome();

    const juce::File& getHome() const noexcept { return home; }
    juce::File getSettingsFile() const { return home.getChildFile (".Dexlin/Dexlin.settings"); }

    /** Each launch as the arguments it was given, one launch per entry ("\n" between arguments). */
    juce::StringArray getLaunches() const;
    /** The next answer of the stub zenity (a path); empty makes it answer "cancelled". */
    void setFileChooserAnswer (const juce::File& file) const;
    juce::StringArray getFileChooserCalls() const;

    juce::File getStubFolder() const { return home.getChildFile ("stub-bin"); }

private:
    juce::TemporaryFile folder;
    juce::File home;
    juce::String oldHome, oldPath;
};
} // namespace dexlin::test
