#pragma once
// What the program writes on its standard output and error (the framework's lines, the MIDI
// layer's, what a quit says) may go to a pipe whose reader has gone: `dexlin 2>&1 | tee log`
// from a terminal that was then closed. Such a write must be lost, not end the program in
// the middle of a backup.

namespace dexlin
{
/** From now on a write to a pipe nobody reads fails with EPIPE, in every thread, instead of
    ending the process with SIGPIPE. Programs started from this one get the default back as
    they start. A SIGPIPE the process was started to ignore stays ignored. Called before
    anything is written, once; a later call changes nothing. */
void surviveOutputWithoutReader();
} // namespace dexlin
