/*
 * Simulates a unit that answers SysEx frames, reachable either over a virtual MIDI backend or
 * through a pseudo-terminal behind a symlink. Each incoming message goes through
 * DeviceCore::receive, which records it, chooses the answer frames (a per-function responder or a
 * built-in reply) and lets a Rule set silence, delay, pauses and holding. The resulting Replies go
 * to a ReplyScheduler thread, which hands each frame to a sink at its due time. While an answer
 * that holds is pending, later answers wait behind it, and cancelAll drops everything queued
 * before it. DeviceCore also runs a thread that sends periodic single realtime bytes to sinks the
 * simulators register while they exist.
 */
#include <simulator/DeviceSimulator.h>

#include "FrameFields.h"

#include <comm/runtime/CommPortThread.h> // the serial framing rule, for reading what the program writes

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace dexlin::sim
{

// The simulator writes its frames by itself, straight from the protocol's description
// and without the program's frame codec: a fault in the codec must not agree with itself
// in the tests that run the program against this device.
using frames::appendSeptets;

// Builds F0 00 5E 2A, model, function, payload, checksum, F7. For example, model 0x10, function
// 0x08 and no payload give the XOR F0^00^5E^2A^10^08 = 0x9C, which is masked to 0x1C.
Frame makeFrame (std::uint8_t model, std::uint8_t function, const Frame& payload)
{
    // Room for the whole frame first: growing the six-byte header by the payload made the
    // optimiser see a copy past its end and warn about it.
    Frame frame;
    // Six header bytes plus the checksum and F7 make the eight bytes added to the payload.
    frame.reserve (payload.size() + 8);
    for (std::uint8_t byte : { std::uint8_t (0xF0), std::uint8_t (0x00), std::uint8_t (0x5E), std::uint8_t (0x2A), model, function })
        frame.push_back (byte);
    frame.insert (frame.end(), payload.begin(), payload.end());

    // The XOR of every byte from F0 through the last payload byte, kept to 7 bits.
    std::uint8_t checksum = 0;
    for (auto byte : frame)
        checksum ^= byte;

    // The mask keeps the checksum below 0x80, so it can never be read as a status byte.
    frame.push_back (checksum & 0x7F);
    frame.push_back (0xF7);
    return frame;
}

//==============================================================================
DeviceCore::DeviceCore (std::uint8_t modelId) : model (modelId) {}

// The quit flag is set under the realtime lock so runRealtime cannot check it and then miss the
// notification before it starts waiting.
DeviceCore::~DeviceCore()
{
    {
        std::lock_guard<std::mutex> g (realtimeLock);
        realtimeQuit = true;
    }
    realtimeWake.notify_all();
    if (realtimeThread.joinable())
        realtimeThread.join();
}

// A period of zero or less removes the byte. Once started, the thread keeps running until
// destruction, even after every period is removed.
void DeviceCore::setRealtime (std::uint8_t byte, int periodMs)
{
    {
        std::lock_guard<std::mutex> g (realtimeLock);
        if (periodMs > 0)
            realtimePeriods[byte] = periodMs;
        else
            realtimePeriods.erase (byte);
        // Started on first use: a device without realtime bytes runs no thread for them.
        if (! realtimeThread.joinable() && ! realtimePeriods.empty())
            realtimeThread = std::thread ([this] { runRealtime(); });
    }
    // Wakes runRealtime so it recomputes its next deadline with the changed periods.
    realtimeWake.notify_all();
}

// Ids only grow, so an id removed once is never handed out again.
int DeviceCore::addRealtimeSink (RealtimeSink sink)
{
    std::lock_guard<std::mutex> g (sinkLock);
    realtimeSinks.emplace_back (nextSinkId, std::move (sink));
    return nextSinkId++;
}

void DeviceCore::removeRealtimeSink (int id)
{
    std::lock_guard<std::mutex> g (sinkLock);
    realtimeSinks.erase (std::remove_if (realtimeSinks.begin(), realtimeSinks.end(), [id] (auto& s) { return s.first == id; }),
                         realtimeSinks.end());
}

// Each byte is first due one period after the loop first sees it, and each send sets the next due
// time one period from that moment. For example, with a period of 100 ms added at T, the byte goes
// out at T+100, then at about T+200, and late wake-ups never cause a burst.
void DeviceCore::runRealtime()
{
    using clock = std::chrono::steady_clock;
    std::map<std::uint8_t, clock::time_point> due;
    std::unique_lock<std::mutex> l (realtimeLock);
    while (! realtimeQuit)
    {
        const auto now = clock::now();
        std::vector<std::uint8_t> sendNow;
        // The one-hour bound only matters when no byte is set: setRealtime and the destructor wake
        // the wait early.
        auto next = now + std::chrono::hours (1);
        for (auto& [byte, period] : realtimePeriods)
        {
            auto& when = due.try_emplace (byte, now + std::chrono::milliseconds (period)).first->second;
            if (when <= now)
            {
                sendNow.push_back (byte);
                when = now + std::chrono::milliseconds (period);
            }
            next = std::min (next, when);
        }
        // Forgets the due times of removed bytes, so a byte set again starts a fresh period.
        for (auto it = due.begin(); it != due.end();)
            it = realtimePeriods.count (it->first) != 0 ? std::next (it) : due.erase (it);

        if (! sendNow.empty())
        {
            // The realtime lock is released while the sinks run, so setRealtime is not blocked by
            // a slow sink. sinkLock is still held, so removeRealtimeSink waits until a delivery in
            // progress has finished.
            l.unlock();
            {
                std::lock_guard<std::mutex> g (sinkLock);
                for (auto byte : sendNow)
                    for (auto& s : realtimeSinks)
                        s.second (byte);
            }
            l.lock();
            // Time has passed during delivery, so due times are checked again before waiting.
            continue;
        }
        realtimeWake.wait_until (l, next);
    }
}

void DeviceCore::setModelId (std::uint8_t m)
{
    std::lock_guard<std::mutex> g (lock);
    model = m;
}

std::uint8_t DeviceCore::getModelId() const
{
    std::lock_guard<std::mutex> g (lock);
    return model;
}

void DeviceCore::setFirmwareVersion (int major, int minor, std::array<int, 4> more)
{
    std::lock_guard<std::mutex> g (lock);
    versionMajor = major;
    versionMinor = minor;
    versionMore = more;
}

void DeviceCore::setStatus (std::array<std::uint16_t, 5> counts)
{
    std::lock_guard<std::mutex> g (lock);
    status = counts;
}

void DeviceCore::setResultCode (std::uint8_t code)
{
    std::lock_guard<std::mutex> g (lock);
    resultCode = code;
}

void DeviceCore::setSilent (bool s)
{
    std::lock_guard<std::mutex> g (lock);
    silent = s;
}

void DeviceCore::setReplyDelayMs (int ms)
{
    std::lock_guard<std::mutex> g (lock);
    delayMs = ms;
}

// gapUs is read with load() in pauseAfterReply, so it is set without the lock.
void DeviceCore::setReplyGapUs (int us)
{
    gapUs = us;
}

// The simulators' scheduler sinks call this after each frame they write, so it delays the
// scheduler thread and with it the next frame.
void DeviceCore::pauseAfterReply() const
{
    if (const auto us = gapUs.load(); us > 0)
        std::this_thread::sleep_for (std::chrono::microseconds (us));
}

void DeviceCore::setRule (Rule r)
{
    std::lock_guard<std::mutex> g (lock);
    rule = std::move (r);
}

DeviceCore::Rule DeviceCore::getRule() const
{
    std::lock_guard<std::mutex> g (lock);
    return rule;
}

// Keeps one responder per function: setting a function again replaces its responder.
void DeviceCore::setResponder (std::uint8_t function, Responder responder)
{
    std::lock_guard<std::mutex> g (lock);
    for (auto& r : responders)
        if (r.first == function)
        {
            r.second = std::move (responder);
            return;
        }
    responders.emplace_back (function, std::move (responder));
}

Frame DeviceCore::firmwareVersionReply() const
{
    std::lock_guard<std::mutex> g (lock);
    // Major, minor and the four values after them: one septet each.
    Frame payload;
    // Each value keeps only its low 7 bits, so a version number of 130 would be sent as 2.
    for (auto value : { versionMajor, versionMinor, versionMore[0], versionMore[1], versionMore[2], versionMore[3] })
        appendSeptets (payload, (std::uint32_t) value, 1);
    return makeFrame (model, 0x08, payload);
}

Frame DeviceCore::statusReply() const
{
    std::lock_guard<std::mutex> g (lock);
    // Five counts of two septets each.
    Frame payload;
    // A count up to 16383 fits. For example, 1024 is sent as 0x00 followed by 0x08.
    for (auto count : status)
        appendSeptets (payload, count, 2);
    return makeFrame (model, 0x47, payload);
}

Frame DeviceCore::resultReply (std::uint8_t function, std::uint8_t code) const
{
    std::lock_guard<std::mutex> g (lock);
    // The function answered and its result code.
    Frame payload;
    appendSeptets (payload, function, 1);
    appendSeptets (payload, code, 1);
    return makeFrame (model, 0x64, payload);
}

// Every frame is recorded, including malformed or silenced ones. The settings are copied under the
// lock, and the rule and responder run outside it, so they can call back into this object
// (resultReply, getReceived) without deadlocking.
DeviceCore::Replies DeviceCore::receive (const Frame& frame)
{
    Rule currentRule;
    Responder responder;
    Action action;
    size_t index = 0;
    int code = 0;
    // A frame too short to hold a function byte counts as function 0.
    const std::uint8_t function = frame.size() > 6 ? frame[5] : 0;
    {
        std::lock_guard<std::mutex> g (lock);
        index = frames.size();
        // Stamped with the JUCE millisecond counter, so the gaps between received frames can be
        // measured from getReceived.
        frames.push_back ({ frame, juce::Time::getMillisecondCounter() });
        received.notify_all();

        currentRule = rule;
        action.silent = silent;
        action.delayMs = delayMs;
        code = resultCode;
        for (auto& r : responders)
            if (r.first == function)
                responder = r.second;
    }

    // The rule's silence adds to the core's silence. Its delay and result code override the core's
    // values only when they are zero or more, and its pause and holding fields are always taken
    // from the rule.
    if (currentRule)
    {
        const auto a = currentRule (index, frame);
        action.silent = action.silent || a.silent;
        if (a.delayMs >= 0)
            action.delayMs = a.delayMs;
        if (a.resultCode >= 0)
            code = a.resultCode;
        action.pauseAfterFrame = a.pauseAfterFrame;
        action.pauseMs = a.pauseMs;
        action.holdsLaterAnswers = a.holdsLaterAnswers;
    }

    Replies replies;
    // Negative delays and pauses are sent as zero.
    replies.delayMs = juce::jmax (0, action.delayMs);
    replies.pauseAfterFrame = action.pauseAfterFrame;
    replies.pauseMs = juce::jmax (0, action.pauseMs);
    replies.holdsLaterAnswers = action.holdsLaterAnswers;

    // Only whole SysEx frames are answered.
    if (action.silent || frame.size() < 7 || frame.front() != 0xF0 || frame.back() != 0xF7)
        return replies;

    // A responder takes precedence even over functions 0x08 and 0x47, and it may return no frames,
    // which means no answer. Any other function gets a result reply carrying the current code.
    if (responder)
        replies.frames = responder (*this, frame);
    else if (function == 0x08)
        replies.frames.push_back (firmwareVersionReply());
    else if (function == 0x47)
        replies.frames.push_back (statusReply());
    else
        replies.frames.push_back (resultReply (function, (std::uint8_t) code));

    return replies;
}

std::vector<ReceivedFrame> DeviceCore::getReceived() const
{
    std::lock_guard<std::mutex> g (lock);
    return frames;
}

size_t DeviceCore::getReceivedCount() const
{
    std::lock_guard<std::mutex> g (lock);
    return frames.size();
}

void DeviceCore::clearReceived()
{
    std::lock_guard<std::mutex> g (lock);
    frames.clear();
}

// Counts every frame since the last clearReceived, not just new ones, and returns true at once if
// that count has already been reached.
bool DeviceCore::waitForReceived (size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> l (lock);
    return received.wait_for (l, std::chrono::milliseconds (timeoutMs), [&] { return frames.size() >= count; });
}

//==============================================================================
ReplyScheduler::ReplyScheduler (Sink s) : sink (std::move (s)), thread ([this] { run(); }) {}

ReplyScheduler::~ReplyScheduler()
{
    {
        std::lock_guard<std::mutex> g (lock);
        quit = true;
    }
    wake.notify_all();
    thread.join();
}

void ReplyScheduler::schedule (DeviceCore::Replies replies)
{
    schedule (std::move (replies), generation());
}

// since is the generation read before the frame was received: if cancelAll ran in between, the
// answer is dropped. Empty replies return before this check and leave the holding state unchanged.
void ReplyScheduler::schedule (DeviceCore::Replies replies, std::uint64_t since)
{
    if (replies.frames.empty())
        return;

    {
        std::lock_guard<std::mutex> g (lock);
        if (since != cancelled)
            return;
        // While a holding answer is pending, whole batches wait in arrival order, and their delays
        // are counted from their release.
        if (holding)
        {
            heldBehind.push_back (std::move (replies));
            return;
        }
        // No answer is due before the last released batch, so a new reply cannot overtake held
        // ones. For example, if a released batch is due at T+50, a reply with no delay scheduled
        // at T+10 is still due at T+50.
        const auto due = std::max (releasedUntil, std::chrono::steady_clock::now() + std::chrono::milliseconds (replies.delayMs));
        place (std::move (replies), due);
    }
    wake.notify_all();
}

// pending is ordered by due time. Each frame is marked as a holder when its batch holds, and the
// batch's last frame releases the held batches once it is sent.
void ReplyScheduler::place (DeviceCore::Replies replies, std::chrono::steady_clock::time_point due)
{
    // Callers pass only non-empty replies: schedule returns early on empty ones, and held batches
    // come only from schedule.
    const auto last = replies.frames.size() - 1;
    for (size_t i = 0; i <= last; ++i) // after any frame due at the same time
        pending.emplace (due, Entry { std::move (replies.frames[i]), (int) i == replies.pauseAfterFrame ? replies.pauseMs : 0,
                                      replies.holdsLaterAnswers, replies.holdsLaterAnswers && i == last });
    // Holding begins when the batch is placed, not when its first frame is sent.
    holding = holding || replies.holdsLaterAnswers;
}

// Runs under the lock, called from run after a holding batch's last frame has been sent.
void ReplyScheduler::releaseHeld()
{
    // The unit turns to what came while it was busy, in the order it came: each answer no
    // sooner than its own delay from now, and none before the one ahead of it.
    holding = false;
    auto earliest = std::chrono::steady_clock::now();
    // Stops at a released batch that holds again: the batches behind it wait for that batch's last
    // frame.
    while (! heldBehind.empty() && ! holding)
    {
        auto replies = std::move (heldBehind.front());
        heldBehind.pop_front();
        earliest = std::max (earliest, std::chrono::steady_clock::now() + std::chrono::milliseconds (replies.delayMs));
        place (std::move (replies), earliest);
    }
    releasedUntil = std::max (releasedUntil, earliest);
}

// Bypasses both holding and the generation check, and is due now, so it is sent ahead of any
// answer due later.
void ReplyScheduler::sendNow (Frame frame)
{
    {
        std::lock_guard<std::mutex> g (lock);
        pending.emplace (std::chrono::steady_clock::now(), Entry { std::move (frame), 0, false, false });
    }
    wake.notify_all();
}

// Replaces every pending frame of the holding batch with the given frame, due now, which both
// holds and releases. Sending it therefore frees the held batches. Returns false when no holding
// frame is pending.
bool ReplyScheduler::giveHeldNow (Frame frame)
{
    {
        std::lock_guard<std::mutex> g (lock);
        const auto owed = std::find_if (pending.begin(), pending.end(), [] (auto& e) { return e.second.holder; });
        if (owed == pending.end())
            return false;
        for (auto it = owed; it != pending.end();)
            it = it->second.holder ? pending.erase (it) : std::next (it);
        pending.emplace (std::chrono::steady_clock::now(), Entry { std::move (frame), 0, true, true });
    }
    wake.notify_all();
    return true;
}

std::uint64_t ReplyScheduler::generation()
{
    std::lock_guard<std::mutex> g (lock);
    return cancelled;
}

void ReplyScheduler::cancelAll()
{
    {
        std::lock_guard<std::mutex> g (lock);
        pending.clear();
        heldBehind.clear();
        holding = false;
        releasedUntil = {};
        // Bumping the generation makes schedule drop answers to frames received before this call.
        ++cancelled;
    }
    // A pause inside an answer ends with it: a device unplugged mid-answer sends nothing more.
    wake.notify_all();
}

void ReplyScheduler::run()
{
    std::unique_lock<std::mutex> l (lock);
    while (! quit)
    {
        if (pending.empty())
        {
            wake.wait (l);
            continue;
        }

        const auto due = pending.begin()->first;
        if (std::chrono::steady_clock::now() < due)
        {
            wake.wait_until (l, due);
            continue;
        }

        auto entry = std::move (pending.begin()->second);
        pending.erase (pending.begin());
        // The generation is captured before the sink runs unlocked, so a cancelAll during the
        // write stops the release below and cuts the pause short.
        const auto answer = cancelled;
        l.unlock();
        sink (entry.frame);
        l.lock();
        if (entry.releasesHeld && cancelled == answer)
            releaseHeld();
        const auto pauseMs = entry.pauseMs;
        // Pauses after this frame only, ending early on quit or on a cancelAll.
        if (pauseMs > 0)
            wake.wait_for (l, std::chrono::milliseconds (pauseMs), [&] { return quit || cancelled != answer; });
    }
}

//==============================================================================
MidiDeviceSim::MidiDeviceSim (VirtualMidiBackend& b, DeviceCore& c, juce::String in, juce::String out)
    : backend (b), core (c), inputPortName (std::move (in)), outputPortName (std::move (out)),
      scheduler ([this] (const Frame& f) {
          // The device's answers arrive on the input port that the program reads.
          backend.deliver (inputPortName, juce::MidiMessage (f.data(), (int) f.size()));
          core.pauseAfterReply();
      })
{
    plugIn();
    // Realtime bytes are only delivered while the device is plugged in.
    realtimeSink = core.addRealtimeSink ([this] (std::uint8_t byte) {
        if (plugged)
            backend.deliver (inputPortName, juce::MidiMessage ((int) byte));
    });
}

void MidiDeviceSim::sendUnasked (const Frame& message)
{
    scheduler.sendNow (message);
}

void MidiDeviceSim::reboot()
{
    scheduler.cancelAll();
}

bool MidiDeviceSim::giveHeldAnswerNow (const Frame& answer)
{
    return scheduler.giveHeldNow (answer);
}

// The realtime sink is removed first: removeRealtimeSink waits for a delivery in progress, so no
// byte reaches this object after it is destroyed.
MidiDeviceSim::~MidiDeviceSim()
{
    core.removeRealtimeSink (realtimeSink);
    unplug();
}

void MidiDeviceSim::plugIn()
{
    // exchange makes a second plugIn do nothing; unplug mirrors it.
    if (plugged.exchange (true))
        return;

    backend.addInputPort (inputPortName);
    // What the program writes to the output port becomes a received frame, and the answers are
    // scheduled under the generation read before it was received.
    backend.addOutputPort (outputPortName, [this] (const juce::MidiMessage& m) {
        // Read before the message is recorded: a test that saw it arrive and then reboots the
        // unit finds its answer dropped with the rest.
        const auto generation = scheduler.generation();
        scheduler.schedule (core.receive (Frame (m.getRawData(), m.getRawData() + m.getRawDataSize())), generation);
    });
}

void MidiDeviceSim::unplug()
{
    if (! plugged.exchange (false))
        return;

    backend.removeOutputPort (outputPortName);
    backend.removeInputPort (inputPortName);
    // Drops every answer still queued, along with any pause in progress.
    scheduler.cancelAll();
}

//==============================================================================
SerialDeviceSim::SerialDeviceSim (DeviceCore& c, std::string link, bool pacedLine)
    : core (c), linkPath (std::move (link)), paced (pacedLine), scheduler ([this] (const Frame& f) {
          writeAnswer (f);
          core.pauseAfterReply();
      })
{
    plugIn();
    realtimeSink = core.addRealtimeSink ([this] (std::uint8_t byte) {
        // frameLock is the lock writeAnswer holds for a whole answer, including its paced sleeps,
        // so a realtime byte never lands inside an answer. Both paths take frameLock before
        // terminalLock.
        std::lock_guard<std::mutex> f (frameLock);
        std::lock_guard<std::mutex> g (terminalLock);
        if (terminal != nullptr)
            terminal->write (&byte, 1);
    });
}

void SerialDeviceSim::sendUnasked (const Frame& message)
{
    scheduler.sendNow (message);
}

void SerialDeviceSim::reboot()
{
    scheduler.cancelAll();
}

bool SerialDeviceSim::giveHeldAnswerNow (const Frame& answer)
{
    return scheduler.giveHeldNow (answer);
}

void SerialDeviceSim::setLineNoise (LineNoise noise)
{
    realtimeInAnswers = noise.realtimeInAnswers;
    strayBytesBetween = noise.strayBytesBetween;
}

void SerialDeviceSim::writeAnswer (const Frame& frame)
{
    std::lock_guard<std::mutex> f (frameLock);
    Frame bytes;
    // The stray bytes go before the frame's F0.
    if (strayBytesBetween)
        bytes.insert (bytes.end(), std::begin (strayBytes), std::end (strayBytes));
    bytes.insert (bytes.end(), frame.begin(), frame.end());
    // Puts a MIDI timing clock byte in the middle of frames longer than 8 bytes, counted from the
    // end so that stray bytes in front do not move it out of the frame. For a 10-byte frame it
    // goes after the frame's fifth byte.
    if (realtimeInAnswers && frame.size() > 8)
        bytes.insert (bytes.end() - (std::ptrdiff_t) (frame.size() / 2), (std::uint8_t) 0xF8);

    if (! paced)
    {
        std::lock_guard<std::mutex> g (terminalLock);
        if (terminal != nullptr)
            terminal->write (bytes);
        return;
    }

    // A slice at a time, each once its line time has passed (96 bytes are 100 ms of a
    // 9600-baud line): the last byte arrives when it would on the wire.
    constexpr size_t slice = 96;
    const auto start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < bytes.size(); at += slice)
    {
        const auto n = std::min (slice, bytes.size() - at);
        // Each slice waits until its last byte's line time at 960 bytes a second. For example, 200
        // bytes go out as 96, 96 and 8, written at 100 ms, 200 ms and about 208 ms.
        std::this_thread::sleep_until (start + std::chrono::microseconds ((long long) (at + n) * 1000000 / 960));
        std::lock_guard<std::mutex> g (terminalLock);
        // With no terminal, or a failed write, the rest of the answer is dropped.
        if (terminal == nullptr || ! terminal->write (bytes.data() + at, n))
            return;
    }
}

SerialDeviceSim::~SerialDeviceSim()
{
    core.removeRealtimeSink (realtimeSink);
    unplug();
}

std::vector<serial::SerialPortEntry> SerialDeviceSim::list() const
{
    if (plugged)
        return { getEntry() };
    return {};
}

// While reading is false, readLoop idles and written bytes wait in the terminal.
void SerialDeviceSim::setReading (bool r)
{
    reading = r;
}

std::vector<std::uint8_t> SerialDeviceSim::getRawBytes() const
{
    std::lock_guard<std::mutex> g (rawLock);
    return rawBytes;
}

void SerialDeviceSim::clearRawBytes()
{
    std::lock_guard<std::mutex> g (rawLock);
    rawBytes.clear();
}

// If the terminal cannot be opened or the link cannot be made, the device stays unplugged and
// reports nothing.
void SerialDeviceSim::plugIn()
{
    if (plugged)
        return;

    auto fresh = std::make_unique<PseudoTerminal>();
    if (! fresh->isOpen())
        return;

    // Point the link at the fresh terminal in one step.
    const auto temp = linkPath + ".new";
    ::unlink (temp.c_str());
    // A symlink at a temporary name renamed over the link path replaces the old link in one step,
    // so the path always names a terminal or nothing.
    if (::symlink (fresh->getSlavePath().c_str(), temp.c_str()) != 0 || ::rename (temp.c_str(), linkPath.c_str()) != 0)
        return;

    {
        std::lock_guard<std::mutex> g (terminalLock);
        terminal = std::move (fresh);
    }
    // readerQuit is cleared before the thread starts, or a reader started after an unplug would
    // exit at once.
    readerQuit = false;
    reader = std::thread ([this] { readLoop(); });
    plugged = true;
}

void SerialDeviceSim::stopReader()
{
    readerQuit = true;
    if (reader.joinable())
        reader.join();
}

// The reader is stopped before the terminal is reset, because readLoop uses the terminal without
// taking terminalLock.
void SerialDeviceSim::unplug()
{
    if (! plugged.exchange (false))
        return;

    stopReader();
    scheduler.cancelAll();
    ::unlink (linkPath.c_str());

    std::lock_guard<std::mutex> g (terminalLock);
    terminal.reset(); // hangs up: the program's port fails
}

void SerialDeviceSim::readLoop()
{
    // The same framing rule the program applies to its own serial input.
    auto assembler = std::make_unique<SerialMessageAssembler>();
    constexpr size_t slice = 96; // 100 ms of a 9600-baud line

    while (! readerQuit)
    {
        if (! reading)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
            continue;
        }

        // On a paced line, at most one slice is taken per read.
        const auto bytes = terminal->read (20, paced ? slice : 65536);
        // On a paced line the last of these bytes arrives only after their line time.
        if (paced && ! bytes.empty())
            std::this_thread::sleep_for (std::chrono::microseconds ((long long) bytes.size() * 1000000 / 960));
        {
            std::lock_guard<std::mutex> g (rawLock);
            rawBytes.insert (rawBytes.end(), bytes.begin(), bytes.end());
        }

        // The assembler splits the bytes into whole messages by the program's own serial framing
        // rule. Each message is received and scheduled under the generation read before receive.
        for (auto b : bytes)
            if (assembler->feed (b))
            {
                const auto* m = assembler->getMessage();
                const auto generation = scheduler.generation(); // as over MIDI
                scheduler.schedule (core.receive (Frame (m, m + assembler->getMessageSize())), generation);
            }
    }
}

} // namespace dexlin::sim
