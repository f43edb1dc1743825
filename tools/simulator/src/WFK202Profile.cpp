/*
 * Simulates a WFK202 unit that sends dumps on its own. attach only sets the model id and silences
 * the core, and startDump plays a list of timed events on a player thread through the Output
 * callback. Each played event is also recorded in sent, so sentBytes and sentCount report what was
 * sent, and waitUntilDumpSent blocks until the player clears playing. gapsMs measures the spacing
 * of the frames the core received.
 */
#include <simulator/WFK202Profile.h>

#include <chrono>

namespace dexlin::sim
{
WFK202Profile::WFK202Profile (std::uint8_t m, Output out) : model (m), output (std::move (out)) {}

WFK202Profile::~WFK202Profile()
{
    // play checks quit between 1 ms sleeps and stops before its next event, so join does not wait
    // out the remaining dump.
    quit = true;
    if (player.joinable())
        player.join();
}

void WFK202Profile::attach (DeviceCore& core)
{
    core.setModelId (model);
    core.setSilent (true);
}

void WFK202Profile::setOutput (Output out)
{
    std::lock_guard<std::mutex> g (lock);
    output = std::move (out);
}

std::vector<WFK202Profile::Event> WFK202Profile::makeDump (std::uint8_t m, int messages, int gapMs, bool mixed)
{
    const Frame others[] = { { 0xC0, 0x05 }, { 0xB0, 0x07, 0x64 }, { 0xFE } };
    std::vector<Event> events;
    for (int i = 0; i < messages; ++i)
    {
        Frame payload;
        // Length steps by 37 modulo 120: messages 0 to 4 get 8, 45, 82, 119 and 36 bytes.
        const int length = 8 + (i * 37) % 120; // sections of different sizes
        for (int k = 0; k < length; ++k)
            payload.push_back ((std::uint8_t) ((i * 31 + k * 7) & 0x7F));
        // The first event goes out at once; later ones wait gapMs.
        events.push_back ({ makeFrame (m, dumpFunction, payload), i == 0 ? 0 : gapMs });
        // With mixed set, each even-numbered message except the last is followed, after half a
        // gap, by the next of the three other messages in turn. Five messages get extras after
        // messages 0 and 2.
        if (mixed && i + 1 < messages && i % 2 == 0)
            events.push_back ({ others[(size_t) (i / 2) % 3], gapMs / 2 });
    }
    return events;
}

Frame WFK202Profile::joined (const std::vector<Event>& events)
{
    Frame out;
    for (auto& e : events)
        out.insert (out.end(), e.bytes.begin(), e.bytes.end());
    return out;
}

void WFK202Profile::startDump (std::vector<Event> events)
{
    // A dump already playing is waited for in full before the next one starts.
    if (player.joinable())
        player.join();
    {
        std::lock_guard<std::mutex> g (lock);
        // Set before the thread starts, so a waitUntilDumpSent called right away does not see the
        // old false.
        playing = true;
    }
    player = std::thread ([this, e = std::move (events)]() mutable { play (std::move (e)); });
}

void WFK202Profile::play (std::vector<Event> events)
{
    for (auto& e : events)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (e.gapMs);
        while (! quit && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        if (quit)
            break;
        // The output is copied under the lock and called outside it. The event is recorded in sent
        // even when no output is set.
        Output out;
        {
            std::lock_guard<std::mutex> g (lock);
            out = output;
            sent.insert (sent.end(), e.bytes.begin(), e.bytes.end());
            ++sentEvents;
        }
        if (out)
            out (e.bytes);
    }
    {
        std::lock_guard<std::mutex> g (lock);
        playing = false;
    }
    finished.notify_all();
}

bool WFK202Profile::waitUntilDumpSent (int timeoutMs) const
{
    std::unique_lock<std::mutex> l (lock);
    // Returns false if the dump is still playing after timeoutMs.
    return finished.wait_for (l, std::chrono::milliseconds (timeoutMs), [this] { return ! playing; });
}

Frame WFK202Profile::sentBytes() const
{
    std::lock_guard<std::mutex> g (lock);
    return sent;
}

size_t WFK202Profile::sentCount() const
{
    std::lock_guard<std::mutex> g (lock);
    return sentEvents;
}

void WFK202Profile::clearSent()
{
    std::lock_guard<std::mutex> g (lock);
    sent.clear();
    sentEvents = 0;
}

std::vector<int> WFK202Profile::gapsMs (const DeviceCore& core)
{
    const auto frames = core.getReceived();
    std::vector<int> gaps;
    // N frames give N - 1 gaps, and fewer than two frames give none.
    for (size_t i = 1; i < frames.size(); ++i)
        gaps.push_back ((int) (frames[i].atMs - frames[i - 1].atMs));
    return gaps;
}
} // namespace dexlin::sim
