#pragma once
// The simulated device that stands in for the absent hardware in tests.
//
// DeviceCore answers what it receives and records every frame byte for byte with its
// arrival time. Out of the box it answers the firmware-version query (0x08) with its
// model and version, the status query (0x47) with its counts, and every other message
// with a result (0x64) echoing the function id with its result code. It never echoes
// what it receives. Device families add their own replies with setResponder(); tests
// steer single frames (silence, a delay, an error code) with setRule().
//
// Two transports carry it: MidiDeviceSim, a virtual MIDI cable through
// VirtualMidiBackend, and SerialDeviceSim, a pseudo-terminal that the program opens as
// a serial port through a stable link (so a replug can point it at a fresh terminal).
#include <simulator/PseudoTerminal.h>
#include <simulator/VirtualMidiBackend.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <serial/Serial.h>

namespace dexlin::sim
{

using Frame = std::vector<std::uint8_t>;

struct ReceivedFrame
{
    Frame bytes;
    juce::uint32 atMs = 0; // the framework's millisecond counter on arrival
};

// Builds a frame of the maker's protocol: F0 00 5E 2A model function payload checksum F7.
Frame makeFrame (std::uint8_t model, std::uint8_t function, const Frame& payload);

class DeviceCore
{
public:
    // What to do with one received frame.
    struct Action
    {
        bool silent = false;   // answer nothing
        int resultCode = -1;   // for the default 0x64 answer: -1 uses the configured code
        int delayMs = -1;      // -1 uses the configured delay
        // A pause of pauseMs inside the answer, after its frame pauseAfterFrame (counted
        // from 0), as a device busy with something else would make; -1: none.
        int pauseAfterFrame = -1;
        int pauseMs = 0;
        // The answer of a message the unit acts on before it answers anything else (a closing
        // message whose image it writes to flash first): answers to the messages received
        // while it is owed wait behind it, as in Replies.
        bool holdsLaterAnswers = false;
    };
    using Rule = std::function<Action (size_t frameIndex, const Frame& frame)>;

    // Answers for one request; may answer several frames, or none.
    using Responder = std::function<std::vector<Frame> (DeviceCore& device, const Frame& request)>;

    struct Replies
    {
        std::vector<Frame> frames;
        int delayMs = 0;
        int pauseAfterFrame = -1; // as in Action
        int pauseMs = 0;
        // Until this answer has gone out, the answers to every message received after it are
        // held: they then follow it in the order received, each no sooner than its own delay
        // after it (a unit writing its flash reads what comes meanwhile only once it is done).
        bool holdsLaterAnswers = false;
    };

    explicit DeviceCore (std::uint8_t modelId = 0x11);
    ~DeviceCore();

    void setModelId (std::uint8_t model);
    std::uint8_t getModelId() const;
    // Version fields of the 0x08 answer: major, minor and the four values after them.
    void setFirmwareVersion (int major, int minor, std::array<int, 4> more = {});
    void setStatus (std::array<std::uint16_t, 5> counts);
    void setResultCode (std::uint8_t code);
    void setSilent (bool silent);
    void setReplyDelayMs (int ms);
    // A pause after every answer frame leaves, as a slow line would make (0: none); it
    // holds for the frames still to go from the moment it is set.
    void setReplyGapUs (int us);
    // Waits out the gap (called by the transports after each frame).
    void pauseAfterReply() const;
    void setRule (Rule rule);
    // The rule in force (a profile's, say), for one that adds to it rather than replaces it.
    Rule getRule() const;
    void setResponder (std::uint8_t function, Responder responder);

    // Records the frame and says what to answer (called by the transports).
    Replies receive (const Frame& frame);

    // The default answers, for responders that want to build on them.
    Frame firmwareVersionReply() const;
    Frame statusReply() const;
    Frame resultReply (std::uint8_t function, std::uint8_t code) const;

    // A realtime byte the device sends on its own every periodMs (0: no more), between its
    // answers, as a unit sending active sensing (FE) or clock (F8) does; each byte keeps its
    // own period. The transports carry it over MIDI and over the serial line.
    void setRealtime (std::uint8_t byte, int periodMs);
    using RealtimeSink = std::function<void (std::uint8_t byte)>;
    // The transports register where the bytes go; removing waits for a byte on its way.
    int addRealtimeSink (RealtimeSink sink);
    void removeRealtimeSink (int id);

    std::vector<ReceivedFrame> getReceived() const;
    size_t getReceivedCount() const;
    void clearReceived();
    // Waits (up to timeoutMs) until at least `count` frames were received.
    bool waitForReceived (size_t count, int timeoutMs) const;

private:
    mutable std::mutex lock;
    mutable std::condition_variable received;
    std::uint8_t model;
    int versionMajor = 1, versionMinor = 0;
    std::array<int, 4> versionMore {};
    std::array<std::uint16_t, 5> status { 0, 0, 0, 0, 0 };
    std::uint8_t resultCode = 0;
    bool silent = false;
    int delayMs = 0;
    std::atomic<int> gapUs { 0 };
    Rule rule;
    std::vector<std::pair<std::uint8_t, Responder>> responders;
    std::vector<ReceivedFrame> frames;

    void runRealtime();
    std::mutex realtimeLock;
    std::condition_variable realtimeWake;
    std::map<std::uint8_t, int> realtimePeriods;
    bool realtimeQuit = false;
    std::thread realtimeThread;
    std::mutex sinkLock; // held while a byte is handed to the sinks
    std::vector<std::pair<int, RealtimeSink>> realtimeSinks;
    int nextSinkId = 1;
};

// Sends frames after their delay, on a thread of its own. Answers go by due time (a quick
// answer may overtake a slow one, as a backup retry answered before a late answer does),
// except behind an answer that holds later ones (Replies::holdsLaterAnswers): what is
// scheduled while it is owed waits for it and then keeps the order it came in.
class ReplyScheduler
{
public:
    using Sink = std::function<void (const Frame&)>;
    explicit ReplyScheduler (Sink sink);
    ~ReplyScheduler();
    void schedule (DeviceCore::Replies replies);
    // As schedule(), unless everything owed was dropped since `generation` was read (the
    // answer to a message taken before a reboot or an unplug is dropped with the rest).
    void schedule (DeviceCore::Replies replies, std::uint64_t generation);
    // Sends a frame at once, ahead of answers due later and past an answer that holds
    // later ones (bytes no one asked for, or a late answer a test gives now).
    void sendNow (Frame frame);
    // Sends `frame` at once in place of the answer that holds later ones, which is dropped,
    // and lets those held behind it follow; false, sending nothing, when none is owed.
    bool giveHeldNow (Frame frame);
    // Drops every answer owed: those due, a held-back one and everything held behind it.
    void cancelAll();
    // Changes with every cancelAll().
    std::uint64_t generation();

private:
    struct Entry
    {
        Frame frame;
        int pauseMs = 0;             // the pause that follows the frame, 0 for none
        bool holder = false;         // a frame of the answer that holds later ones
        bool releasesHeld = false;   // its last frame
    };
    void run();
    // Both under `lock`.
    void place (DeviceCore::Replies replies, std::chrono::steady_clock::time_point due);
    void releaseHeld();

    Sink sink;
    std::mutex lock;
    std::condition_variable wake;
    // By due time; frames due at the same time keep their order.
    std::multimap<std::chrono::steady_clock::time_point, Entry> pending;
    bool holding = false;      // an answer that holds later ones is still owed
    std::deque<DeviceCore::Replies> heldBehind; // in the order scheduled
    // When the last of the answers let go after a held one is due: an answer to a message
    // that came meanwhile (scheduled a moment after the release) goes no sooner.
    std::chrono::steady_clock::time_point releasedUntil {};
    bool quit = false;
    std::uint64_t cancelled = 0; // how often cancelAll() ran: a pause of an answer since dropped ends
    std::thread thread;
};

// The device behind a virtual MIDI cable: the program sees an input port and an output
// port of the given names.
class MidiDeviceSim
{
public:
    MidiDeviceSim (VirtualMidiBackend& backend, DeviceCore& core, juce::String inputPortName = "Sim Device Out",
                   juce::String outputPortName = "Sim Device In");
    ~MidiDeviceSim();

    // Sends bytes no one asked for (a control change when a knob turns) at once: after the
    // answers already due, ahead of those due later, past a held-back answer.
    void sendUnasked (const Frame& message);

    // Both ports vanish (open handles go dead) / appear again.
    void unplug();
    void plugIn();
    bool isPlugged() const { return plugged; }
    // The unit restarts: it drops every answer it owes and answers afresh what comes next,
    // while its ports stay as they are (listed, open, the same identifiers).
    void reboot();
    // As ReplyScheduler::giveHeldNow.
    bool giveHeldAnswerNow (const Frame& answer);

    const juce::String& getInputPortName() const noexcept { return inputPortName; }
    const juce::String& getOutputPortName() const noexcept { return outputPortName; }

private:
    VirtualMidiBackend& backend;
    DeviceCore& core;
    const juce::String inputPortName, outputPortName;
    ReplyScheduler scheduler;
    std::atomic<bool> plugged { false };
    int realtimeSink = 0;
};

// The device behind a pseudo-terminal, listed under a stable link path.
class SerialDeviceSim
{
public:
    // `linkPath`: where the link to the terminal is made (its folder must exist).
    // `paced`: a 9600-baud line (960 bytes/s) both ways: the program's bytes are taken no
    // faster, and answers leave no faster.
    SerialDeviceSim (DeviceCore& core, std::string linkPath, bool paced = false);

    // What a real line may carry besides the answers: a realtime clock byte (F8) in the
    // middle of every answer of more than a few bytes (which the program keeps as data),
    // and a few stray data bytes before every answer (which the program drops).
    struct LineNoise
    {
        bool realtimeInAnswers = false;
        bool strayBytesBetween = false;
    };
    void setLineNoise (LineNoise noise);
    static constexpr std::uint8_t strayBytes[3] = { 0x01, 0x7F, 0x33 };
    ~SerialDeviceSim();

    // Sends bytes no one asked for (a control change when a knob turns) at once: after the
    // answers already due, ahead of those due later, past a held-back answer.
    void sendUnasked (const Frame& message);

    // The terminal hangs up and the link goes / a fresh terminal behind the same link.
    void unplug();
    void plugIn();
    bool isPlugged() const { return plugged; }
    // The unit restarts: it drops every answer it owes and answers afresh what comes next,
    // while the line stays open (no hang-up, the same terminal behind the link).
    void reboot();
    // As ReplyScheduler::giveHeldNow.
    bool giveHeldAnswerNow (const Frame& answer);

    const std::string& getPortName() const noexcept { return linkPath; }
    // The listing entry for the port while it is plugged in.
    serial::SerialPortEntry getEntry() const { return { linkPath, "Simulated device", "SIM" }; }
    // The listing as the machine would show it now.
    std::vector<serial::SerialPortEntry> list() const;

    // Stops / resumes taking bytes from the line (the program's writes then back up).
    void setReading (bool reading);

    // Every byte taken from the line, in order, framed or not.
    std::vector<std::uint8_t> getRawBytes() const;
    void clearRawBytes();

private:
    void readLoop();
    void stopReader();
    void writeAnswer (const Frame& frame);

    DeviceCore& core;
    const std::string linkPath;
    const bool paced;
    std::unique_ptr<PseudoTerminal> terminal;
    std::mutex terminalLock; // the terminal while replies are written
    std::mutex frameLock;    // held through a whole answer frame: a realtime byte goes between frames
    int realtimeSink = 0;
    ReplyScheduler scheduler;
    std::atomic<bool> readerQuit { false };
    std::atomic<bool> reading { true };
    std::atomic<bool> plugged { false };
    std::atomic<bool> realtimeInAnswers { false }, strayBytesBetween { false };
    mutable std::mutex rawLock;
    std::vector<std::uint8_t> rawBytes;
    std::thread reader;
};

} // namespace dexlin::sim
