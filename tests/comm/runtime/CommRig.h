#pragma once
// A communication object wired to a simulated device, over virtual MIDI or over a
// pseudo-terminal opened as a serial port, with real threads and timers.
#include <comm/runtime/MidiProcessing.h>
#include <simulator/DeviceSimulator.h>

#include "support/Waits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace dexlin::test
{

enum class Transport
{
    midi,
    serialLine
};

inline const char* transportName (Transport t)
{
    return t == Transport::midi ? "Midi" : "Serial";
}

// Runs the message loop until `done` holds or the time is up: the allowance of
// support/Waits.h on `timeoutMs`, never less than the hang limit (`untilHangMs`). A claim
// about how soon something comes is the test's to make, on a clock the load cannot move.
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto limit = (juce::uint32) untilHangMs (timeoutMs);
    const auto start = juce::Time::getMillisecondCounter();
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() - start > limit)
            return done();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

inline void pumpFor (int ms)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (juce::Time::getMillisecondCounter() - start < (juce::uint32) ms)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

// A line's clock that stands still until the test moves it: a time-out or a pace timed on
// it is what the test sets, whatever the load. It counts its readings by the line's own
// thread, so that a test can tell the line has looked at the time since it last moved.
class HeldClock
{
public:
    explicit HeldClock (juce::uint32 start = 100000) : now (start) {}

    SysExRequest::Clock clock()
    {
        return [this] {
            if (! juce::MessageManager::existsAndIsCurrentThread())
                ++lineReadings;
            return now.load();
        };
    }

    juce::uint32 read() const { return now.load(); }
    void advance (juce::uint32 ms) { now += ms; }

    // Pumps until the line's thread has read the clock often enough to have gone once round
    // its loop since the call, request time-outs included (or the hang limit passed).
    bool seenByTheLine()
    {
        const auto from = lineReadings.load();
        return pumpUntil ([&] { return lineReadings.load() >= from + 8; });
    }

private:
    std::atomic<juce::uint32> now;
    std::atomic<int> lineReadings { 0 };
};

class CommRig
{
public:
    explicit CommRig (Transport t, std::uint8_t model = 0x11, SysExRequest::Clock clockToUse = {},
                      bool pacedLine = false)
        : transport (t), core (model), clock (std::move (clockToUse))
    {
        folder = juce::File::createTempFile ("rig");
        folder.createDirectory();

        CommEnvironment env;
        env.midi = backend;
        env.clock = clock;

        if (t == Transport::midi)
        {
            midiDevice = std::make_unique<sim::MidiDeviceSim> (*backend, core);
            inputText = midiDevice->getInputPortName();
            outputText = midiDevice->getOutputPortName();
        }
        else
        {
            serialDevice = std::make_unique<sim::SerialDeviceSim> (
                core, folder.getChildFile ("ttySIM0").getFullPathName().toStdString(), pacedLine);
            inputText = outputText = juce::String (serialDevice->getPortName());
            env.listSerialPorts = [d = serialDevice.get()] { return d->list(); };
        }

        comm = std::make_unique<MidiProcessing> (env);
        comm->setIncludeSerialPorts (t == Transport::serialLine);
    }

    ~CommRig()
    {
        comm.reset();
        serialDevice.reset();
        midiDevice.reset();
        folder.deleteRecursively();
    }

    bool isListed()
    {
        PortList in, out;
        comm->getInputList (in);
        comm->getOutputList (out);
        auto has = [] (const PortList& l, const juce::String& n) {
            return std::any_of (l.begin(), l.end(), [&] (auto& e) { return e.name == n; });
        };
        return has (in, inputText) && has (out, outputText);
    }

    // Waits for the port lists to show the device, opens its ports and starts the thread.
    bool connect()
    {
        if (! pumpUntil ([this] { return isListed(); }))
            return false;
        return comm->openInputByName (inputText) && comm->openOutputByName (outputText)
               && comm->startCommunication (true, true);
    }

    void unplug()
    {
        if (midiDevice)
            midiDevice->unplug();
        else
            serialDevice->unplug();
    }

    void plugIn()
    {
        if (midiDevice)
            midiDevice->plugIn();
        else
            serialDevice->plugIn();
    }

    // A request for a frame of the device's model with this function.
    std::unique_ptr<SysExRequest> request (std::uint8_t function, sim::Frame payload = { 0x00 })
    {
        const auto f = sim::makeFrame (core.getModelId(), function, payload);
        auto r = std::make_unique<SysExRequest> (juce::MidiMessage (f.data(), (int) f.size()));
        if (clock)
            r->setClock (clock);
        return r;
    }

    static bool ended (const SysExRequest& r) { return r.getState() != SysExRequestState::pending; }

    // Over a serial line a request counts as busy while its bytes are on the wire, by an
    // estimate on the real clock (the wire's pace, 960 bytes a second): once the device has
    // read a frame of up to 96 bytes, that estimate has run out 100 ms later, whatever the
    // load. A test that holds the line's clock waits for it before moving the clock.
    void waitOutTheWire()
    {
        if (serialDevice)
            pumpFor (100);
    }

    Transport transport;
    std::shared_ptr<sim::VirtualMidiBackend> backend = std::make_shared<sim::VirtualMidiBackend>();
    sim::DeviceCore core;
    SysExRequest::Clock clock;
    juce::File folder;
    std::unique_ptr<sim::MidiDeviceSim> midiDevice;
    std::unique_ptr<sim::SerialDeviceSim> serialDevice;
    juce::String inputText, outputText;
    std::unique_ptr<MidiProcessing> comm;
};

} // namespace dexlin::test
