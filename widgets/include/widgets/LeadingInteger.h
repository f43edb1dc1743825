#pragma once
#include <juce_core/juce_core.h>

namespace dexlin
{
/** The decimal integer a text begins with: leading blanks skipped, an optional sign, the
    digits up to the first other character; 0 when it begins with no number. Values beyond
    the int range are held at its ends. */
int parseLeadingInteger (const juce::String& text);
} // namespace dexlin
