#pragma once
// Opens links, folders and files with the desktop's default program. The path or
// address goes to `xdg-open` as one argument, with no shell in between, so no
// character of it can change what is run.
#include <juce_core/juce_core.h>

#include <functional>

namespace dexlin
{
/** Starts `xdg-open` with the target and returns without waiting for it; false when it
    could not be started. An empty target starts nothing. When the opener is missing the
    user is told so once a run, with the package to install; when it runs but cannot open
    the target (no program for it, the target gone), a box says so with the reason. */
bool launch (const juce::String& target);

/** Opens the folder that holds `file` (the file's own folder for a folder). */
bool revealFile (const juce::File& file);

/** The argument list `launch` starts: the program and the target as one argument; a
    target that begins with '-' is made a relative path so it is never read as an option. */
juce::StringArray launchCommand (const juce::String& target);

/** Tests see what would be launched in place of starting it; empty restores launching. */
void setLaunchHandler (std::function<bool (const juce::String&)> handler);
} // namespace dexlin
