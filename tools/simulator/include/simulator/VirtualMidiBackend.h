#pragma once
// A MIDI backend whose ports exist only in this process: tests add and remove them at
// any time, from any thread. What the program sends to an output port reaches a
// receiver function at once, on the sending thread; what a test delivers to an input
// port reaches the program's callback on the backend's own delivery thread, as the
// framework's MIDI input thread would deliver it.
#include <comm/runtime/MidiBackend.h>

#include <functional>
#include <memory>
#include <thread>

namespace dexlin::sim
{

class VirtualMidiBackend final : public dexlin::MidiBackend
{
public:
    using Receiver = std::function<void (const juce::MidiMessage&)>;

    VirtualMidiBackend();
    ~VirtualMidiBackend() override;

    // Ports appear at the end of their list. Names may repeat.
    void addInputPort (const juce::String& name);
    void addOutputPort (const juce::String& name, Receiver receiver = {});

    // Every port of that name vanishes: open handles on it go dead (sends are dropped,
    // nothing more is delivered) and stay dead when a port of that name is added again.
    // A port added again gets a new identifier, as the system gives a returning device.
    void removeInputPort (const juce::String& name);
    void removeOutputPort (const juce::String& name);

    // Whether a dead handle says so (hasFailed). On by default; off, the ports stand for
    // the framework's, which never report that their device has gone.
    void setFailureReported (bool reported);

    // Ports of that name (present and future) refuse to open.
    void setOpenFails (const juce::String& name, bool fails);

    // Queues a message for the input ports of that name; false when none is listed.
    bool deliver (const juce::String& inputPortName, const juce::MidiMessage& message);

    // Blocks until every message delivered so far has been handed to the callbacks.
    void waitUntilDelivered();

    // Number of handles currently open on ports of that name (inputs plus outputs).
    int getOpenCount (const juce::String& name) const;

    juce::Array<juce::MidiDeviceInfo> getInputDevices() override;
    juce::Array<juce::MidiDeviceInfo> getOutputDevices() override;
    std::unique_ptr<dexlin::MidiBackendInput> openInput (const juce::String& identifier,
                                                       juce::MidiInputCallback* callback) override;
    std::unique_ptr<dexlin::MidiBackendOutput> openOutput (const juce::String& identifier) override;

    struct Core;

private:
    std::shared_ptr<Core> core;
    std::thread deliveryThread;
};

} // namespace dexlin::sim
