/*
 * Fetches an http or https address with libcurl, into memory or into a caller's callback, and
 * follows redirects itself, one hop at a time, so that every new address passes isAllowedAddress
 * before it is requested. For each hop a Transfer sits behind curl's write and progress callbacks.
 * On the first body bytes it decides whether a 2xx body is kept or a redirect or error page is
 * thrown away, it holds the byte cap, and it stops when the caller's shouldStop or the current
 * thread's exit request fires. fetch turns curl's code and the HTTP status into one FetchStatus,
 * and fetchText and fetchWithProgress wrap it for UTF-8 text and for a download with progress.
 */
#include <update/HttpFetch.h>
#include <update/SiteOrigin.h>

#include <skin/XmlReading.h>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace dexlin
{
namespace
{
void initialiseCurlOnce()
{
    static std::once_flag once;
    // call_once runs the global init just once, even when the first fetches start on several
    // threads at once.
    std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
}

// The state of one hop, shared by the write and progress callbacks; it lives on fetch's stack for
// one curl_easy_perform.
struct Transfer
{
    CURL* curl = nullptr;
    const FetchOptions* options = nullptr;
    juce::MemoryBlock* body = nullptr;
    bool started = false;   // a 2xx body is being delivered
    bool discarding = false; // the body of a redirect or an error page
    bool tooLarge = false, stopped = false;
    juce::int64 received = 0;
    // -1 means the server announced no length.
    juce::int64 length = -1;

    // Runs on the first body bytes. A status outside 200 to 299 means the body is thrown away;
    // otherwise the announced length is kept, and one above the cap (5 MB announced against a 1 MB
    // cap) sets tooLarge and returns false, which aborts the transfer.
    bool begin()
    {
        long code = 0;
        curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &code);
        if (code < 200 || code > 299)
        {
            discarding = true;
            return true;
        }
        started = true;
        curl_off_t announced = -1;
        if (curl_easy_getinfo (curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced >= 0)
            length = (juce::int64) announced;
        if (length > options->maxBytes)
        {
            tooLarge = true;
            return false;
        }
        if (options->onLength)
            options->onLength (length);
        return true;
    }

    // Answering fewer bytes than were given aborts curl's transfer; this is how the cap and a
    // refusing onData stop a fetch.
    static size_t write (char* data, size_t, size_t size, void* user)
    {
        auto& t = *static_cast<Transfer*> (user);
        if (! t.started && ! t.discarding && ! t.begin())
            return 0;
        if (t.discarding)
            return size;
        // The running total is checked too, so a body with no length, or one longer than
        // announced, still stops at maxBytes: with a cap of 100 and 60 received, a chunk of 50
        // aborts.
        if (t.received + (juce::int64) size > t.options->maxBytes)
        {
            t.tooLarge = true;
            return 0;
        }
        t.received += (juce::int64) size;
        // When onData is set it gets the bytes, and body is left unfilled.
        if (t.options->onData)
        {
            if (! t.options->onData (data, size))
            {
                t.stopped = true;
                return 0;
            }
        }
        else if (t.body != nullptr)
            t.body->append (data, size);
        return size;
    }

    // curl calls this from time to time even when no data arrives, so a stalled transfer still
    // sees a stop; a non-zero answer aborts it.
    static int progress (void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto& t = *static_cast<Transfer*> (user);
        // A fetch on a thread that is asked to end stops too, whoever started it.
        auto* thread = juce::Thread::getCurrentThread();
        if ((t.options->shouldStop && t.options->shouldStop()) || (thread != nullptr && thread->threadShouldExit()))
        {
            t.stopped = true;
            return 1;
        }
        return 0;
    }
};
} // namespace

FetchResult fetch (const juce::String& firstAddress, const FetchOptions& options, juce::MemoryBlock* body)
{
    initialiseCurlOnce();
    FetchResult result;
    juce::String address = firstAddress;

    // There are maxRedirects + 1 requests at most: with 2, a third redirect leaves the loop.
    for (int hop = 0; hop <= options.maxRedirects; ++hop)
    {
        // Each redirect target is checked here too, not only the first address.
        if (! isAllowedAddress (address))
        {
            result.status = FetchStatus::refused;
            return result;
        }

        // A new handle for each hop, freed on every return; if init fails, the result keeps its
        // default status.
        std::unique_ptr<CURL, void (*) (CURL*)> curl (curl_easy_init(), curl_easy_cleanup);
        if (curl == nullptr)
            return result;

        Transfer t;
        t.curl = curl.get();
        t.options = &options;
        t.body = body;

        auto* c = curl.get();
        curl_easy_setopt (c, CURLOPT_URL, address.toRawUTF8());
        curl_easy_setopt (c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt (c, CURLOPT_FOLLOWLOCATION, 0L); // each redirect is checked here
        curl_easy_setopt (c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt (c, CURLOPT_CONNECTTIMEOUT_MS, (long) options.connectTimeoutMs);
        curl_easy_setopt (c, CURLOPT_LOW_SPEED_LIMIT, (long) options.lowSpeedBytes);
        curl_easy_setopt (c, CURLOPT_LOW_SPEED_TIME, (long) options.lowSpeedSeconds);
        // Lets curl refuse a size it is told in advance; write holds the cap for bodies of unknown
        // length.
        curl_easy_setopt (c, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) options.maxBytes);
        curl_easy_setopt (c, CURLOPT_WRITEFUNCTION, &Transfer::write);
        curl_easy_setopt (c, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt (c, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
        curl_easy_setopt (c, CURLOPT_XFERINFODATA, &t);
        // Without this the progress callback never runs, and a stop request goes unseen while data
        // is stalled.
        curl_easy_setopt (c, CURLOPT_NOPROGRESS, 0L);

        const auto code = curl_easy_perform (c);
        long status = 0;
        curl_easy_getinfo (c, CURLINFO_RESPONSE_CODE, &status);
        result.httpStatus = (int) status;
        result.length = t.length;

        // A stop or the cap aborts with an error code, so these flags are checked before the code.
        if (t.stopped)
            result.status = FetchStatus::stopped;
        else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            result.status = FetchStatus::tooLarge;
        else if (code == CURLE_PARTIAL_FILE)
            result.status = FetchStatus::truncated;
        else if (code != CURLE_OK)
            result.status = FetchStatus::failed;
        else if (status >= 300 && status <= 399)
        {
            // The string belongs to the handle, so it is copied into address before the handle is
            // freed at the end of this hop.
            char* next = nullptr;
            if (curl_easy_getinfo (c, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || next == nullptr)
            {
                result.status = FetchStatus::httpError;
                return result;
            }
            // A redirect that is not valid UTF-8 is refused before it becomes text.
            if (! utf8BytesToText (next, std::strlen (next), address))
            {
                result.status = FetchStatus::refused;
                return result;
            }
            continue;
        }
        else if (status < 200 || status > 299)
            result.status = FetchStatus::httpError;
        else
        {
            // A 2xx with an empty body never reaches write, so the length and onLength are handled
            // here.
            if (! t.started)
                t.begin(); // an empty body
            result.length = t.length;
            result.status = FetchStatus::complete;
        }
        return result;
    }

    // Reached only when every hop was a redirect.
    result.status = FetchStatus::httpError; // too many redirects
    return result;
}

bool fetchText (const juce::String& address, juce::int64 maxBytes, juce::String& text)
{
    // Cleared first, so a failed fetch leaves the text empty.
    text.clear();
    FetchOptions options;
    options.maxBytes = maxBytes;
    juce::MemoryBlock body;
    if (! fetch (address, options, &body).ok())
        return false;
    // Only valid UTF-8 becomes text: the framework's string and XML code assume it.
    return utf8BytesToText (body.getData(), body.getSize(), text);
}

// The options are a copy, so these callbacks replace the caller's only here. Progress is received
// / total: 250 of 1000 bytes gives 0.25. With an unknown length it goes straight to 1.0, and with
// a length of 0 it stays as it is. The lambdas capture locals by reference, which holds because
// fetch returns before those locals end.
FetchResult fetchWithProgress (const juce::String& address, FetchOptions options, juce::MemoryBlock& data,
                               double* progress)
{
    juce::int64 total = -1, received = 0;
    options.onLength = [&] (juce::int64 length) {
        total = length;
        if (total < 0 && progress != nullptr)
            *progress = 1.0;
    };
    options.onData = [&] (const void* bytes, size_t size) {
        data.append (bytes, size);
        received += (juce::int64) size;
        if (total > 0 && progress != nullptr)
            *progress = (double) received / (double) total;
        return true;
    };
    return fetch (address, options);
}
} // namespace dexlin
