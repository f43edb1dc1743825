#include <comm/runtime/MidiBackend.h>

#if JUCE_ALSA
 #include <alsa/asoundlib.h>

 #include <cstdarg>
 #include <cstdio>
 #include <mutex>
 #include <set>
 #include <string>
#endif

namespace dexlin
{
namespace
{
#if JUCE_ALSA
// The framework asks the ALSA sequencer afresh each time the port lists are rebuilt
// (every 2 s, once per direction). On a machine without sound devices every attempt fails
// the same way, and the library's own handler printed the same line each time. Each
// distinct error (where it arose, and its code) is printed once; a different failure still
// shows when it first happens.
std::mutex alsaErrorsLock;
std::set<std::string>* alsaErrorsSeen = nullptr; // never freed: the library may call late in exit

void printAlsaErrorOnce (const char* file, int line, const char* function, int err, const char* format, ...)
{
    char text[512] = {};
    va_list args;
    va_start (args, format);
    std::vsnprintf (text, sizeof (text), format != nullptr ? format : "", args);
    va_end (args);

    const auto key = std::string (file != nullptr ? file : "") + ":" + std::to_string (line) + ":"
                   + (function != nullptr ? function : "") + ":" + std::to_string (err) + ":" + text;
    {
        const std::lock_guard<std::mutex> g (alsaErrorsLock);
        if (alsaErrorsSeen == nullptr)
            alsaErrorsSeen = new std::set<std::string>();
        if (! alsaErrorsSeen->insert (key).second)
            return;
    }

    std::fprintf (stderr, "ALSA lib %s:%d:(%s) %s%s%s (shown once)\n", file != nullptr ? file : "?", line,
                  function != nullptr ? function : "?", text, err != 0 ? ": " : "", err != 0 ? snd_strerror (err) : "");
}

void filterAlsaErrors()
{
    static std::once_flag installed;
    std::call_once (installed, [] { snd_lib_error_set_handler (&printAlsaErrorOnce); });
}
#else
void filterAlsaErrors() {}
#endif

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

JuceMidiBackend::JuceMidiBackend()
{
    filterAlsaErrors();
}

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
