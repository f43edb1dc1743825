#pragma once
// Reading and setting one of a backup record's runs of flags (bank A, bank B, ...) by
// its index.
#include <initializer_list>

namespace dexlin
{
/** The flag at `index` of the run; false outside it. */
inline bool flagAt (std::initializer_list<bool> flags, int index) noexcept
{
    return index >= 0 && index < (int) flags.size() && flags.begin()[index];
}

/** Sets the flag at `index` of the run; an index outside it changes nothing. */
inline void setFlagAt (std::initializer_list<bool*> flags, int index, bool on) noexcept
{
    if (index >= 0 && index < (int) flags.size())
        *flags.begin()[index] = on;
}
} // namespace dexlin
