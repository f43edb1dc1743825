#include <comm/runtime/CommPortThread.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

namespace dexlin
{

namespace
{
constexpr juce::uint8 makersPrefix[] = { 0xF0, 0x00, 0x5E, 0x2A };
}

bool SerialMessageAssembler::feed (juce::uint8 b) noexcept
{
    tookMakersByte = false;

    if (b == 0xF0)
    {
        state = 0;
        length = 0;
    }
    else if (b >= 0x80 && b <= 0xF6)
    {
        // A channel or system common message: whatever was being collected lost its end,
        // and the message itself is nothing the program reads over this line. Its data
        // bytes, and realtime bytes after it, are dropped as any while idle.
        state = -1;
        length = 0;
        return false;
    }
    else if (b == 0xF7)
    {
        state = 1;
    }

    if ((state == 0 || state == 1) && length < maxMessageBytes)
        buffer[length++] = b;
    // Realtime bytes come whatever the device does; only the maker's frame is an answer on
    // its way (past the cut too: the device is still sending it).
    if (state == 0 || state == 1)
        tookMakersByte = b < 0xF8 && isMakersFrame();

    if (state != 1)
        return false;

    completedLength = length;
    state = -1;
    length = 0;
    return true;
}

bool SerialMessageAssembler::isMakersFrame() const noexcept
{
    // Known from its fourth byte on: its first three count with the bytes that follow them.
    if (length < (int) sizeof (makersPrefix))
        return false;
    return std::equal (std::begin (makersPrefix), std::end (makersPrefix), buffer);
}

//==============================================================================
CommPortThread::CommPortThread (juce::MidiInputCallback& r, const juce::String& name)
    : juce::Thread ("CommPortThread"), receiver (r), portName (name),
      readBuffer (new juce::uint8[readChunkBytes])
{
}

CommPortThread::~CommPortThread()
{
    // The owner stops the thread first; make sure of it, since run() owns the port.
    stopThread (-1);
}

void CommPortThread::queueOutgoing (const juce::MidiMessage* message)
{
    if (message != nullptr)
        queueOutgoing (message->getRawData(), (size_t) message->getRawDataSize());
}

void CommPortThread::queueOutgoing (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return;

    {
        const juce::ScopedLock sl (outgoingLock);
        outgoing.emplace_back (data, size);
    }
    notify();
}

void CommPortThread::run()
{
    try
    {
        serial::SerialTimeouts timeouts;
        timeouts.interByteTimeout = serial::SerialTimeouts::noInterByteLimit;
        timeouts.readTimeoutConstant = ioTimeoutMs;
        timeouts.readTimeoutMultiplier = 0;
        timeouts.writeTimeoutConstant = ioTimeoutMs;
        timeouts.writeTimeoutMultiplier = 0;

        serial::Serial port (portName.toStdString(), baudRate, timeouts);

        if (! port.isPortOpen())
            return;

        opened = true;

        bool trafficSeen = false, writeSeen = false;
        juce::uint32 lastTraffic = 0, lastWrite = 0;

        while (! threadShouldExit())
        {
            const bool read = readWaitingBytes (port);
            const bool wrote = ! threadShouldExit() && writeQueued (port);

            const auto now = juce::Time::getMillisecondCounter();
            if (read || wrote)
            {
                trafficSeen = true;
                lastTraffic = now;
            }
            if (wrote)
            {
                writeSeen = true;
                lastWrite = now;
            }

            if (writeSeen && now - lastWrite <= replyWatchMs)
            {
                // The answer to what was just written is due: look again soon. Output queued
                // meanwhile is taken on the next pass, a stop is seen at the loop's head.
                std::this_thread::sleep_for (std::chrono::microseconds (replyPollMicros));
            }
            else
            {
                // Queued output and a stop request end the wait early.
                const auto quietFor = trafficSeen ? now - lastTraffic : quietAfterMs + 1;
                wait (quietFor <= recentTrafficMs ? busyPollMs : quietFor <= quietAfterMs ? idlePollMs : quietPollMs);
            }
        }
        // The port closes as `port` goes out of scope; output still queued is dropped
        // with the thread object.
    }
    catch (const std::exception&)
    {
        // The port failed to open or failed under us (unplugged): the thread ends
        // silently, and the device's requests end by their time-out.
    }
}

bool CommPortThread::isLineBusy() const noexcept
{
    return juce::Time::getMillisecondCounterHiRes() < lineFreeAtMs.load();
}

void CommPortThread::endLineEstimate() noexcept
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    auto freeAt = lineFreeAtMs.load();
    while (freeAt > now && ! lineFreeAtMs.compare_exchange_weak (freeAt, now))
    {
    }
}

bool CommPortThread::readWaitingBytes (serial::Serial& port)
{
    const auto waiting = port.bytesAvailable();
    if (waiting == 0)
        return false;

    const double stamp = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    const auto got = port.read (readBuffer.get(), juce::jmin (waiting, readChunkBytes));

    bool messageBytes = false;
    for (size_t i = 0; i < got; ++i)
    {
        const bool complete = assembler.feed (readBuffer[i]);
        // Counted once a read, and before the message it belongs to is handed on: whoever
        // sees the message sees the activity that brought it.
        if (! messageBytes && assembler.tookMakersFrameByte())
        {
            messageBytes = true;
            ++lineActivity;
        }
        if (complete)
            receiver.handleIncomingMidiMessage (
                nullptr, juce::MidiMessage (assembler.getMessage(), assembler.getMessageSize(), stamp));
    }

    return got > 0;
}

bool CommPortThread::writeQueued (serial::Serial& port)
{
    // Take the queue in one move, so queueing never waits for a slow line.
    std::vector<juce::MemoryBlock> batch;
    {
        const juce::ScopedLock sl (outgoingLock);
        batch.swap (outgoing);
    }

    for (auto& message : batch)
        if (! writeMessage (port, message))
            break; // asked to exit: what is left is discarded, not drained

    return ! batch.empty();
}

bool CommPortThread::writeMessage (serial::Serial& port, const juce::MemoryBlock& message)
{
    auto data = static_cast<const std::uint8_t*> (message.getData());
    size_t left = message.getSize();

    while (left > 0)
    {
        if (threadShouldExit())
            return false;

        const auto slice = juce::jmin (left, writeSliceBytes);
        const auto handedAt = juce::Time::getMillisecondCounterHiRes();
        const auto written = port.write (data, slice);
        port.flush();

        // The slice leaves the line no sooner than its line time after the line was free;
        // a drain that took longer (a real line) says when it did.
        const auto drainedAt = juce::Time::getMillisecondCounterHiRes();
        const auto freeAt = juce::jmax (lineFreeAtMs.load(), handedAt) + lineTimeMs (written);
        lineFreeAtMs = juce::jmax (freeAt, drainedAt);
        ++lineActivity;

        if (written < slice)
            return true; // the line took no more within its time-out: the rest is not retried

        data += slice;
        left -= slice;
    }

    return true;
}

} // namespace dexlin
