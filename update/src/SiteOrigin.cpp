/*
 * Holds the site origin that feed addresses are built from. It starts as the built-in origin with
 * trailing slashes cut off, behind a mutex, so other threads can read it while a loopback test
 * origin gets its port. isAllowedAddress lets through any https address, and plain http only
 * beneath the current origin.
 */
#include <update/SiteOrigin.h>

#include <SiteConfig.h>

#include <mutex>

namespace dexlin
{
namespace
{
std::mutex originLock;
juce::String origin = juce::String (siteconfig::builtInOrigin).trimCharactersAtEnd ("/");

bool isLoopbackHttp (const juce::String& o)
{
    return o.startsWith ("http://127.0.0.1:") || o == "http://127.0.0.1" || o.startsWith ("http://[::1]");
}
} // namespace

juce::String siteOrigin()
{
    std::lock_guard<std::mutex> l (originLock);
    return origin;
}

bool useLoopbackPort (int port)
{
    std::lock_guard<std::mutex> l (originLock);
    if (! isLoopbackHttp (origin) || port <= 0 || port > 65535)
        return false;
    const auto host = origin.startsWith ("http://[::1]") ? juce::String ("http://[::1]") : juce::String ("http://127.0.0.1");
    origin = host + ":" + juce::String (port);
    return true;
}

bool isAllowedAddress (const juce::String& address)
{
    if (address.containsAnyOf ("\r\n\t ") || address.isEmpty())
        return false;
    if (address.startsWithIgnoreCase ("https://") && address.length() > 8)
        return true;

    const auto o = siteOrigin();
    if (! o.startsWith ("http://"))
        return false;
    // The test origin exactly, followed by its path: "http://127.0.0.1:80" must not let
    // "http://127.0.0.1:8080" or "http://127.0.0.1:80@elsewhere" through.
    return address.startsWith (o + "/");
}
} // namespace dexlin
