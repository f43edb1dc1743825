#include "TestHome.h"

#include <cstdlib>

namespace dexlin::test
{
namespace
{
juce::String env (const char* name)
{
    const char* v = std::getenv (name);
    return v != nullptr ? juce::String (v) : juce::String();
}

void writeScript (const juce::File& file, const juce::String& text)
{
    file.replaceWithText (text, false, false, "\n");
    file.setExecutePermission (true);
}

juce::StringArray readCalls (const juce::File& log)
{
    // Calls are separated by a line holding only "--end--".
    juce::StringArray calls;
    calls.addTokens (log.loadFileAsString(), "\x1e", {});
    calls.removeEmptyStrings();
    for (auto& c : calls)
        c = c.trimCharactersAtEnd ("\n");
    return calls;
}
} // namespace

TestHome::TestHome() : folder (juce::String(), juce::TemporaryFile::useHiddenFile)
{
    home = folder.getFile();
    home.createDirectory();
    oldHome = env ("HOME");
    oldPath = env ("PATH");

    auto bin = getStubFolder();
    bin.createDirectory();

    // Each argument on its own line; a record separator after each call.
    // Openers run side by side: each writes its whole record (arguments, then the
    // separator) in one write, so records of two openers never interleave.
    const juce::String record = "#!/bin/sh\nrecord=$(for a in \"$@\"; do printf '%s\\n' \"$a\"; done; printf '\\036')\n"
                                "printf '%s' \"$record\" >> \"";
    writeScript (bin.getChildFile ("xdg-open"), record + home.getChildFile ("xdg-open.log").getFullPathName() + "\"\n");
    writeScript (bin.getChildFile ("zenity"),
                 record + home.getChildFile ("zenity.log").getFullPathName() + "\"\nanswer=\""
                     + home.getChildFile ("zenity.answer").getFullPathName()
                     + "\"\n[ -s \"$answer\" ] || exit 1\ncat \"$answer\"\n");

    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
}

TestHome::~TestHome()
{
    setenv ("HOME", oldHome.toRawUTF8(), 1);
    setenv ("PATH", oldPath.toRawUTF8(), 1);
    home.deleteRecursively();
}

juce::StringArray TestHome::getLaunches() const { return readCalls (home.getChildFile ("xdg-open.log")); }
juce::StringArray TestHome::getFileChooserCalls() const { return readCalls (home.getChildFile ("zenity.log")); }

void TestHome::setFileChooserAnswer (const juce::File& file) const
{
    home.getChildFile ("zenity.answer").replaceWithText (file == juce::File() ? "" : file.getFullPathName() + "\n");
}
} // namespace dexlin::test
