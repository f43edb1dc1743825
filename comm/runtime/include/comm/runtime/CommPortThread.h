#pragma once
// The thread that owns one open serial port: it turns the incoming byte stream into
// whole SysEx messages, handed to a MIDI input callback exactly as a MIDI input would,
// and writes the messages queued for sending. One thread serves both directions.
//
// Queued output and a stop request wake the thread at once. The port has no wake-up of
// its own, so it is polled: every 0.2 ms for a short while after a write (when a reply is
// most likely), every millisecond while bytes moved in the last few tens of ms, and every
// 10 ms once the line has been idle.
//
// Locks: the outgoing lock is a leaf (held only to append to or take the queue, never
// through a write); the port's read and write locks are taken by this thread alone, with
// no lock of this object held; the thread's wake-up event is signalled after the outgoing
// lock is released. Delivery to the receiver runs with no lock of this object held.
#include <juce_audio_devices/juce_audio_devices.h>

#include <serial/Serial.h>

#include <memory>
#include <vector>

namespace dexlin
{

// Cuts a byte stream into SysEx messages: F0 starts a message (and restarts one being
// collected), F7 ends it, F7 included; any other status byte 0x80..0xF6 (a channel or
// system common message) ends the collecting and is dropped with its data bytes; bytes
// F8..FF inside a message are kept as data, data bytes while idle are dropped; a message
// is cut at 4096 bytes.
class SerialMessageAssembler
{
public:
    static constexpr int maxMessageBytes = 4096;

    // Feeds one byte; true when it completed a message, which is then in
    // getMessage()/getMessageSize() until the next byte is fed.
    bool feed (juce::uint8 byte) noexcept;

    const juce::uint8* getMessage() const noexcept { return buffer; }
    int getMessageSize() const noexcept { return completedLength; }

    // True while a message has started and its F7 has not come yet.
    bool isCollecting() const noexcept { return state == 0; }

    // Whether the byte fed last belongs to a frame of the maker's SysEx (one that starts
    // F0 00 5E 2A; from its fourth byte on): the one sign on the line that an answer is on its
    // way. Realtime bytes inside it, other makers' SysEx and everything outside a frame are not.
    bool tookMakersFrameByte() const noexcept { return tookMakersByte; }

private:
    bool isMakersFrame() const noexcept;

    juce::uint8 buffer[maxMessageBytes] {};
    int length = 0;
    int completedLength = 0;
    int state = -1; // -1 idle, 0 collecting, 1 complete
    bool tookMakersByte = false;
};

class CommPortThread final : public juce::Thread
{
public:
    static constexpr juce::uint32 baudRate = 9600;
    static constexpr juce::uint32 ioTimeoutMs = 100;
    static constexpr size_t readChunkBytes = 4096;
    // Outgoing bytes are written in slices of this size, each drained before the next
    // (67 ms at 9600 baud), so a stop request is noticed between slices: stopping never
    // has to wait for a long message to drain.
    static constexpr size_t writeSliceBytes = 64;
    // Port polling: replyPollMicros within replyWatchMs of a write, busyPollMs while bytes
    // moved within the last recentTrafficMs, idlePollMs until quietAfterMs have passed
    // without traffic, then quietPollMs. Queued output and a stop end any wait at once; what
    // arrives on a quiet line waits in the terminal's buffer (seconds of it at this rate).
    static constexpr int replyPollMicros = 200;
    static constexpr juce::uint32 replyWatchMs = 20;
    static constexpr int busyPollMs = 1;
    static constexpr juce::uint32 recentTrafficMs = 50;
    static constexpr int idlePollMs = 10;
    static constexpr juce::uint32 quietAfterMs = 1000;
    static constexpr int quietPollMs = 50;

    // Complete messages go to `receiver` (on this thread, without a source).
    CommPortThread (juce::MidiInputCallback& receiver, const juce::String& portName);

    // The owner stops the thread first; the port closes here at the latest.
    ~CommPortThread() override;

    // Queues the message's bytes, whole (bytes after an inner F7 included), and wakes the
    // thread to write them; nothing for null. Safe from any thread.
    void queueOutgoing (const juce::MidiMessage* message);
    void queueOutgoing (const void* data, size_t size);

    const juce::String& getPortName() const noexcept { return portName; }

    // Whether the port was opened (stays true after it closed again).
    bool hasOpened() const noexcept { return opened.load(); }

    // Progress on the line, by which the request in flight counts its time-out: a count
    // that grows whenever a slice of outgoing bytes has been written or bytes of an
    // arriving frame of the maker's SysEx have been read (stray bytes between messages,
    // channel messages, realtime bytes and other makers' SysEx do not count), and
    // whether the bytes written so far can still be on their way out (their line time at
    // the port's baud rate has not yet passed since they were handed to the port: a
    // terminal that buffers them says nothing of when they leave). Safe from any thread.
    juce::uint32 getLineActivity() const noexcept { return lineActivity.load(); }
    bool isLineBusy() const noexcept;
    // The device answered what was written last, which proves the bytes written so far have
    // arrived: the line counts as free from now on, whatever their estimated line time says.
    // Safe from any thread.
    void endLineEstimate() noexcept;

    // Line time of `bytes` at the port's rate: 10 bits per byte (start, 8 data, stop).
    static double lineTimeMs (size_t bytes) noexcept { return (double) bytes * 10000.0 / (double) baudRate; }

    void run() override;

private:
    // Each true when it moved bytes.
    bool readWaitingBytes (serial::Serial& port);
    bool writeQueued (serial::Serial& port);
    // Writes one message in slices; false when the thread was asked to exit meanwhile.
    bool writeMessage (serial::Serial& port, const juce::MemoryBlock& message);

    juce::MidiInputCallback& receiver;
    const juce::String portName;

    std::unique_ptr<juce::uint8[]> readBuffer;
    SerialMessageAssembler assembler;

    juce::CriticalSection outgoingLock;
    std::vector<juce::MemoryBlock> outgoing;

    std::atomic<bool> opened { false };
    std::atomic<juce::uint32> lineActivity { 0 };
    std::atomic<double> lineFreeAtMs { 0.0 }; // high-resolution counter

    JUCE_DECLARE_NON_COPYABLE (CommPortThread)
};

} // namespace dexlin
