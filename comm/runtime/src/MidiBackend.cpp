#include <comm/runtime/MidiBackend.h>

namespace dexlin
{
namespace
{
class JuceInput final : public MidiBackendInput
{
public:
    explicit JuceInput (std::unique_ptr<juce::MidiInput> in) : input (std::move (in)) {}
    ~JuceInput() override { input->stop(); }

    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

class JuceOutput final : public MidiBackendOutput
{
public:
    explicit JuceOutput (std::unique_ptr<juce::MidiOutput> out) : output (std::move (out)) {}

    void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};
} // namespace

juce::Array<juce::MidiDeviceInfo> JuceMidiBackend::getInputDevices()
{
    return juce::MidiInput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiBackend::getOutputDevices()
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiBackendInput> JuceMidiBackend::openInput (const juce::String& identifier,
                                                              juce::MidiInputCallback* callback)
{
    if (identifier.isEmpty())
        return {};

    if (auto in = juce::MidiInput::openDevice (identifier, callback))
        return std::make_unique<JuceInput> (std::move (in));

    return {};
}

std::unique_ptr<MidiBackendOutput> JuceMidiBackend::openOutput (const juce::String& identifier)
{
    if (identifier.isEmpty())
        return {};

    if (auto out = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<JuceOutput> (std::move (out));

    return {};
}

} // namespace dexlin
