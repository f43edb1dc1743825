#pragma once
// Where the maker's web site is, fixed when the program is built, and which addresses
// the update services may fetch: HTTPS anywhere, plain HTTP only on the built-in origin
// itself when that is a loopback test origin. Nothing else (no file:, no other scheme).
#include <juce_core/juce_core.h>

namespace dexlin
{
/** scheme://host[:port] without a trailing slash. */
juce::String siteOrigin();

/** The feed path's fixed segment. */
inline constexpr const char* feedPathSegment = "qzvortamlekwin";

/** True when the update services may fetch this address. */
bool isAllowedAddress (const juce::String& address);

/** A loopback origin built in for tests takes the port of the test server started at
    run time; answers false and changes nothing for any other built-in origin. */
bool useLoopbackPort (int port);
} // namespace dexlin
