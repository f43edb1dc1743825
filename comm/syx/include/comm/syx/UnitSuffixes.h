#pragma once
// The unit suffixes that parameter widgets show after a value, by unit code.
// One table for the whole program: widgets set their units text from it and
// the common utilities look codes up by suffix.
namespace dexlin
{
inline constexpr const char* unitSuffixes[] = { "", "dB", "Hz", "sec", "ms", "%", "deg", "ct", "pF" };
inline constexpr int numUnitSuffixes = 9;
} // namespace dexlin
