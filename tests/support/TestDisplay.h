#pragma once
// The X display a test program uses. CTest hands each test that needs a display one of the
// displays listed in the resource file it was given (`displays`: CI starts several, so
// that window tests run side by side, each alone on its own display); an id that is a
// display number becomes DISPLAY before anything talks to the X server. The build's own
// resource file lists one display, "default": the one DISPLAY already names.
#include <cctype>
#include <cstdlib>
#include <string>

namespace dexlin::test
{
inline void useTheDisplayTheRunnerGave()
{
    // "id:<id>,slots:1" in the variable of the test's first (only) resource group.
    const char* given = std::getenv ("CTEST_RESOURCE_GROUP_0_DISPLAYS");
    if (given == nullptr)
        return;
    const std::string text (given);
    if (text.rfind ("id:", 0) != 0)
        return;
    const std::string id = text.substr (3, text.find (',') - 3);
    if (id.empty())
        return;
    for (const char c : id)
        if (! std::isdigit ((unsigned char) c))
            return;
    setenv ("DISPLAY", (":" + id).c_str(), 1);
}
} // namespace dexlin::test
