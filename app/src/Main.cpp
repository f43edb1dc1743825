// The program's entry: the framework creates the application object and runs its loop.
#include <app/DexlinApplication.h>

START_JUCE_APPLICATION (dexlin::DexlinApplication)
