#pragma once
// The port layer: the lists of input and output ports (MIDI devices first, then the
// machine's serial ports in both lists), at most one open input and one open output
// (each a MIDI device, or the one serial port whose thread serves both directions), the
// buffer of every incoming message, and the sending of one message at a time.
//
// Threads: the message thread refreshes the lists and opens, closes and names ports; the
// communication thread takes the incoming messages, sends, checks and reopens ports; the
// MIDI input thread and the serial-port thread add incoming messages.
//
// Locks, in the only order they nest:
//   input-list lock or output-list lock (held through a whole opening)
//     -> port lock (the open port objects and the current entries; held through a whole
//        opening or closing, and through a send, so no thread frees a port another uses)
//       -> the backend's own delivery lock (stopping a MIDI input), or the wait for the
//          serial-port thread to end (up to 1000 ms)
//   The incoming lock is a leaf: taken by the delivering threads with nothing else held.
//   The arrival hook runs after the incoming lock is released, with no lock of this object
//   held (its owner only signals a wake-up event there).
//   The list locks are re-entrant and never held together.
#include <comm/runtime/CommPortThread.h>
#include <comm/runtime/MidiBackend.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace dexlin
{

enum class PortKind : juce::int32
{
    midiDevice = 0,
    serialPort = 1
};

struct PortDescriptor
{
    juce::String name;       // what is opened and remembered: device name or serial port path
    juce::String identifier; // display text: device name, or the serial port's description
    juce::String hardwareId; // serial ports only
    PortKind kind = PortKind::midiDevice;

    bool operator== (const PortDescriptor& o) const
    {
        return name == o.name && identifier == o.identifier && hardwareId == o.hardwareId && kind == o.kind;
    }
    bool operator!= (const PortDescriptor& o) const { return ! operator== (o); }
};

using PortList = std::vector<PortDescriptor>;

class MidiPortManager;

// Hands every message of an open MIDI input (and of the serial-port thread) to its owner.
class TVXMidiInputCallback : public juce::MidiInputCallback
{
public:
    ~TVXMidiInputCallback() override = default;
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handlePartialSysexMessage (juce::MidiInput*, const juce::uint8*, int, double) override {}
    void setOwner (MidiPortManager* newOwner) noexcept { owner = newOwner; }

private:
    std::atomic<MidiPortManager*> owner { nullptr };
};

class MidiPortManager
{
public:
    // `onArrival`, when given, runs on the delivering thread after each incoming message has
    // been stored: the communication thread's wake-up.
    explicit MidiPortManager (MidiBackend& backend, std::function<void()> onArrival = {});
    ~MidiPortManager();

    // Opening by position in the side's list.
    bool openInput (int index);
    bool openOutput (int index);

    // Opens the first entry that opens whose name equals the text; failing that, the
    // first whose name, or else identifier, contains it (an empty text matches every
    // entry). The exact pass keeps "/dev/ttyUSB1" from landing on "/dev/ttyUSB10".
    bool openInputByName (const juce::String& text);
    bool openOutputByName (const juce::String& text);

    // Opens the first entry of that side whose name equals the text.
    bool openExactPort (bool inputSide, const juce::String& text);

    // True when something was closed. Closing either side of the serial port closes both.
    bool closeInput();
    bool closeOutput();

    // Whether the open port of that side is still listed (false when none is open), and
    // still the device that is listed under its name: a MIDI device that went and came back
    // has a new identifier, and the port still open on the old one is dead.
    bool isInputListed() const;
    bool isOutputListed() const;

    // Whether a port is open on that side and works as far as the port itself can tell: the
    // serial port's thread has its line open and runs, a MIDI port has not failed. Nothing is
    // listed or enumerated, so it is cheap enough for every tick; a MIDI device's absence
    // shows in isInputListed and isOutputListed.
    bool isInputWorking() const { return isWorking (true); }
    bool isOutputWorking() const { return isWorking (false); }

    // The open port's name (nameWanted) or identifier; false, out untouched, when closed.
    bool getInputName (bool nameWanted, juce::String& out) const;
    bool getOutputName (bool nameWanted, juce::String& out) const;

    // Whether a port (MIDI, or the serial thread) is open on that side.
    bool isInputOpen() const;
    // Whether what comes in comes over the serial line (no MIDI input, the serial port open).
    bool isInputSerial() const;
    bool isOutputOpen() const;

    // Sends at once through the MIDI output, else queues on the serial-port thread;
    // sets the sent flag in every case but null.
    void sendMessage (const juce::MidiMessage* message);

    // The serial line's progress (CommPortThread::getLineActivity and isLineBusy) while
    // the serial port is the open output; false, outputs untouched, over MIDI or closed.
    bool getSerialLineProgress (juce::uint32& activity, bool& busy) const;
    // A reply came over the serial line: what was written has arrived (nothing over MIDI).
    void endSerialLineEstimate();

    bool addIncoming (const juce::MidiMessage& message);
    // Moves every incoming message, in arrival order, to the end of `destination`.
    bool takeIncoming (std::vector<juce::MidiMessage>& destination);

    bool takeSentFlag() { return sent.exchange (false); }
    bool takeArrivalFlag() { return arrived.exchange (false); }
    bool setSentFlag() { sent = true; return true; }
    bool setArrivalFlag() { arrived = true; return true; }

    void getInputList (PortList& out) const;
    void getOutputList (PortList& out) const;
    void setInputList (const PortList& list);
    void setOutputList (const PortList& list);

    void setCurrentInput (const PortDescriptor& d);
    void setCurrentOutput (const PortDescriptor& d);
    PortDescriptor getCurrentInput() const;
    PortDescriptor getCurrentOutput() const;

    MidiBackend& getBackend() noexcept { return backend; }

private:
    struct Side;
    bool openByIndex (bool inputSide, int index);
    bool openMatching (bool inputSide, const juce::String& text, bool exactOnly);
    bool openMidiEntry (bool inputSide, int index, const PortDescriptor& entry);
    bool openSerialEntry (bool inputSide, const PortDescriptor& entry);
    bool closeSideLocked (bool inputSide);
    void stopSerialThreadLocked();
    bool isListed (bool inputSide) const;
    bool isWorking (bool inputSide) const;
    bool isOpenDeviceStillThere (bool inputSide) const;
    bool getName (bool inputSide, bool nameWanted, juce::String& out) const;

    MidiBackend& backend;

    juce::CriticalSection portLock;
    std::unique_ptr<MidiBackendInput> input;
    std::unique_ptr<MidiBackendOutput> output;
    std::unique_ptr<CommPortThread> serialThread;
    PortDescriptor currentInput, currentOutput;
    // The backend's identifiers of the open MIDI devices (empty when none).
    juce::String inputDeviceId, outputDeviceId;

    TVXMidiInputCallback inputCallback;
    const std::function<void()> onArrival;

    juce::CriticalSection incomingLock;
    std::vector<juce::MidiMessage> incoming;

    std::atomic<bool> arrived { false };
    std::atomic<bool> sent { false };

    juce::CriticalSection inputsLock, outputsLock;
    PortList inputs, outputs;

    JUCE_DECLARE_NON_COPYABLE (MidiPortManager)
};

// Builds the two lists from the backend's devices and, when wanted, the given serial
// ports (which stand at the end of both lists).
void buildPortLists (MidiBackend& backend, const std::vector<serial::SerialPortEntry>* serialPorts,
                     PortList& inputs, PortList& outputs);

} // namespace dexlin
