/*
 * Skips leading whitespace, takes an optional sign and reads digits up to the first non-digit,
 * saturating at the int range. For example, "  42abc" gives 42, and no digits gives 0.
 */
#include <widgets/LeadingInteger.h>

#include <limits>

namespace dexlin
{
int parseLeadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    // INT_MAX plus one lets a negative value reach INT_MIN; positive values are capped one below
    // it.
    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin (limit, value * 10 + (juce::int64) (*p - '0'));

    value = negative ? -value : juce::jmin (value, limit - 1);
    return (int) value;
}
} // namespace dexlin
