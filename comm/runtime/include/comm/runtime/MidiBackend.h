#pragma once
// Where the port layer gets its MIDI devices from. The program uses the framework's
// devices; tests put a virtual set of ports in their place.
#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace dexlin
{

// An open MIDI input. After stop() returns (and after destruction) the callback is never
// called again.
class MidiBackendInput
{
public:
    virtual ~MidiBackendInput() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    // True once the device under this open port has gone (it can never deliver again).
    virtual bool hasFailed() const { return false; }
};

// An open MIDI output.
class MidiBackendOutput
{
public:
    virtual ~MidiBackendOutput() = default;
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
    // True once the device under this open port has gone (nothing written arrives).
    virtual bool hasFailed() const { return false; }
};

class MidiBackend
{
public:
    virtual ~MidiBackend() = default;

    // The devices as they are now, in the backend's order.
    virtual juce::Array<juce::MidiDeviceInfo> getInputDevices() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getOutputDevices() = 0;

    // Opens by the backend's identifier; null when it cannot be opened. The input
    // delivers on a thread of its own once started.
    virtual std::unique_ptr<MidiBackendInput> openInput (const juce::String& identifier,
                                                         juce::MidiInputCallback* callback) = 0;
    virtual std::unique_ptr<MidiBackendOutput> openOutput (const juce::String& identifier) = 0;
};

// The framework's MIDI devices. Creating one makes the sound library print each distinct
// error once, instead of every time the devices are listed.
class JuceMidiBackend final : public MidiBackend
{
public:
    JuceMidiBackend();
    juce::Array<juce::MidiDeviceInfo> getInputDevices() override;
    juce::Array<juce::MidiDeviceInfo> getOutputDevices() override;
    std::unique_ptr<MidiBackendInput> openInput (const juce::String& identifier,
                                                 juce::MidiInputCallback* callback) override;
    std::unique_ptr<MidiBackendOutput> openOutput (const juce::String& identifier) override;
};

} // namespace dexlin
