#pragma once
// Fetches one address for the update services, with the limits a download from the
// internet needs: only allowed addresses (every redirect checked the same way), the
// HTTP status checked, a connection time-out and a low-speed limit so a silent server
// cannot hold a caller forever, a size cap, and a body shorter than its announced
// length reported as truncated, never as complete.
#include <juce_core/juce_core.h>

#include <functional>

namespace dexlin
{
struct FetchOptions
{
    juce::int64 maxBytes = 1 << 20;
    int connectTimeoutMs = 10000;
    /** The transfer ends when fewer than lowSpeedBytes arrive per second for this long. */
    int lowSpeedSeconds = 20;
    int lowSpeedBytes = 1;
    int maxRedirects = 5;
    /** Told once, before the first data, with the announced length (-1 when none). */
    std::function<void (juce::int64 length)> onLength;
    /** Each piece of the body as it arrives; answering false stops the transfer. Without
        it the body collects in the block given to fetch. */
    std::function<bool (const void* data, size_t size)> onData;
    /** Asked often, also while nothing arrives; true stops the transfer. */
    std::function<bool()> shouldStop;
};

enum class FetchStatus
{
    complete,
    refused,    // the address (or a redirect) is not one the services may fetch
    httpError,  // a status outside 2xx, or too many redirects
    tooLarge,   // more than maxBytes
    truncated,  // the body ended before its announced length
    stopped,    // shouldStop or onData asked to stop
    failed      // no connection, time-out, or another transport error
};

struct FetchResult
{
    FetchStatus status = FetchStatus::failed;
    int httpStatus = 0;
    juce::int64 length = -1;
    bool ok() const noexcept { return status == FetchStatus::complete; }
};

FetchResult fetch (const juce::String& address, const FetchOptions& options, juce::MemoryBlock* body = nullptr);

/** A download into `data`, with `*progress` (when given) following the received share of
    the announced length, or set to 1 at once when no length is announced (the bar then
    shows activity). `options` gives the caps and the stop test; its data and length
    callbacks are set here. */
FetchResult fetchWithProgress (const juce::String& address, FetchOptions options, juce::MemoryBlock& data,
                               double* progress);

/** A small text document (feed, notes): empty and false on any failure, a body that is
    not valid UTF-8 (or holds a zero byte) included. */
bool fetchText (const juce::String& address, juce::int64 maxBytes, juce::String& text);

/** Size caps of what the services fetch. */
namespace fetchCaps
{
inline constexpr juce::int64 feed = 256 * 1024;
inline constexpr juce::int64 notes = 1024 * 1024;
inline constexpr juce::int64 firmware = 16 * 1024 * 1024;
inline constexpr juce::int64 installer = 256 * 1024 * 1024;
} // namespace fetchCaps
} // namespace dexlin
