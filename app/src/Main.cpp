// The program's entry: the framework creates the application object and runs its loop.
#include <app/DexlinApplication.h>
#include <app/OutputPipes.h>

// Before anything is written: a debug build of the framework writes its version while the
// program's statics are made, before main.
#if ! JUCE_WINDOWS
[[gnu::constructor (101)]] static void beforeAnyOutput()
{
    dexlin::surviveOutputWithoutReader();
}
#endif

START_JUCE_APPLICATION (dexlin::DexlinApplication)
