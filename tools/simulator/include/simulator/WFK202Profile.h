#pragma once
// The simulated WFK-202 foot controller (model 2, the Original/MK II, or 4, the MK3).
// It never answers: every message the program sends is recorded with its arrival time
// (DeviceCore) and nothing goes back, so a test measures the pacing from the recorded
// times. Of its own accord it sends a dump, as the user starts one on the controller:
// n messages of function 0x75 with gaps between them, optionally mixed with other MIDI
// events (a program change, a controller, active sensing), played on a thread of its
// own into the program's input port.
#include <simulator/DeviceSimulator.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace dexlin::sim
{
class WFK202Profile
{
public:
    static constexpr std::uint8_t originalModelId = 0x02;
    static constexpr std::uint8_t mk3ModelId = 0x04;
    static constexpr std::uint8_t dumpFunction = 0x75;

    /** One event the controller sends, after `gapMs` of quiet. */
    struct Event
    {
        Frame bytes;
        int gapMs = 0;
    };

    /** Where the controller's own messages go (the program's input port). */
    using Output = std::function<void (const Frame&)>;

    explicit WFK202Profile (std::uint8_t model = originalModelId, Output output = {});
    ~WFK202Profile();

    WFK202Profile (const WFK202Profile&) = delete;
    WFK202Profile& operator= (const WFK202Profile&) = delete;

    /** Sets the core's model and makes it silent: it records and never answers. */
    void attach (DeviceCore& core);
    void setOutput (Output output);
    std::uint8_t getModelId() const noexcept { return model; }

    /** A dump of `messages` messages of function 0x75 of different lengths, `gapMs` apart;
        with `mixed`, other MIDI events stand between some of them. */
    static std::vector<Event> makeDump (std::uint8_t model, int messages, int gapMs, bool mixed = false);
    /** The events' bytes, joined in order: what a recording of them holds. */
    static Frame joined (const std::vector<Event>& events);

    /** Starts sending the events (each after its gap) and returns at once; a dump still
        playing is finished first. */
    void startDump (std::vector<Event> events);
    /** True once every event of the last dump has gone out (waits up to timeoutMs). */
    bool waitUntilDumpSent (int timeoutMs) const;
    /** Every event sent so far, joined in order. */
    Frame sentBytes() const;
    size_t sentCount() const;
    void clearSent();

    /** The times between successive messages the core received, in ms. */
    static std::vector<int> gapsMs (const DeviceCore& core);

private:
    void play (std::vector<Event> events);

    const std::uint8_t model;
    mutable std::mutex lock;
    mutable std::condition_variable finished;
    Output output;
    Frame sent;
    size_t sentEvents = 0;
    bool playing = false;
    std::atomic<bool> quit { false };
    std::thread player;
};
} // namespace dexlin::sim
