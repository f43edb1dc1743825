/*
 * Builds one simulated device and exposes it to the program. The constructor picks the behaviour
 * profile by model id or family name and attaches it to the shared DeviceCore. It then puts the
 * core behind one transport: a pseudo-terminal for serial families, or ports on the shared virtual
 * MIDI backend. environment() hands that backend and a serial port lister to the program's
 * communication object. unplug, plugIn, reboot, sendUnasked and giveHeldAnswerNow only pass
 * through to whichever transport was built. makeSimulatedSetup chooses the transport and port
 * texts from the program's own device objects.
 */
#include <simapp/SimulatedSetup.h>

#include <app/MainAppWindow.h>
#include <devices/dxDevice.h>

#include <algorithm>

namespace dexlin::sim
{
SimulatedSetup::SimulatedSetup (const FamilyInfo& family, bool serialLine, const juce::String& inputText,
                                const juce::String& outputText, const juce::File& folder, bool pacedLine)
    : core (family.modelId)
{
    // These three model ids get the Halvex II profile; kt4 and halvex3 are matched by name
    // instead.
    if (family.modelId == 0x03 || family.modelId == 0x06 || family.modelId == 0x07)
    {
        HalvexIIProfile::Settings settings;
        settings.model = family.modelId;
        halvexII = std::make_unique<HalvexIIProfile> (settings);
        halvexII->attach (core);
    }
    else if (std::string (family.name) == "kt4")
    {
        kt4 = std::make_unique<KT4Profile>();
        kt4->attach (core);
    }
    else if (family.modelId == 0x05 || family.modelId == 0x0A)
    {
        pl6 = std::make_unique<PL6Profile> (PL6Profile::Settings { family.modelId == 0x0A });
        pl6->attach (core);
    }
    else if (std::string (family.name) == "halvex3")
    {
        halvexIII = std::make_unique<HalvexIIIProfile>();
        halvexIII->attach (core);
    }
    else if (std::string (family.name) == "rv2" || std::string (family.name) == "rv7")
    {
        RVProfile::Settings settings;
        settings.model = family.modelId;
        rv = std::make_unique<RVProfile> (settings);
        rv->attach (core);
    }
    else
        plainProfile.attach (core, family);
    if (serialLine)
    {
        folder.createDirectory();
        serialDevice = std::make_unique<SerialDeviceSim> (
            core, folder.getChildFile ("ttyDEXLINSIM").getFullPathName().toStdString(), pacedLine);
        // A serial device has one port, so both menu texts are the pseudo-terminal's description.
        inputPortText = outputPortText = serialDevice->getEntry().description;
    }
    else
    {
        midiDevice = std::make_unique<MidiDeviceSim> (*backend, core, inputText, outputText);
        // Plugged in at once, so the ports are listed before the program first looks.
        midiDevice->plugIn();
        inputPortText = inputText;
        outputPortText = outputText;
    }
    // The foot controller profile is attached after the transport: its dump is delivered straight
    // into the backend on the input port, and only while a MIDI device is plugged in.
    if (family.modelId == WFK202Profile::originalModelId || family.modelId == WFK202Profile::mk3ModelId)
    {
        wfk202 = std::make_unique<WFK202Profile> (family.modelId);
        wfk202->attach (core);
        wfk202->setOutput ([this] (const Frame& f) {
            if (midiDevice != nullptr && midiDevice->isPlugged())
                backend->deliver (inputPortText, juce::MidiMessage (f.data(), (int) f.size()));
        });
    }
}

SimulatedSetup::~SimulatedSetup()
{
    // wfk202 goes first because its output callback reads midiDevice and backend, which member
    // order alone would destroy before it.
    wfk202.reset();
    serialDevice.reset();
    midiDevice.reset();
}

CommEnvironment SimulatedSetup::environment() const
{
    CommEnvironment env;
    env.midi = backend;
    if (serialDevice != nullptr)
        env.listSerialPorts = [d = serialDevice.get()] { return d->list(); };
    else
        env.listSerialPorts = [] { return std::vector<serial::SerialPortEntry>(); };
    return env;
}

bool SimulatedSetup::isListedBy (const MidiProcessing& comm) const
{
    PortList in, out;
    comm.getInputList (in);
    comm.getOutputList (out);
    auto has = [] (const PortList& l, const juce::String& text) {
        return std::any_of (l.begin(), l.end(), [&] (auto& e) { return e.identifier == text; });
    };
    // Both the input and the output identifier must be listed.
    return has (in, inputPortText) && has (out, outputPortText);
}

void SimulatedSetup::unplug()
{
    // The constructor builds exactly one of serialDevice and midiDevice, so the other branch
    // always has a device.
    if (serialDevice != nullptr)
        serialDevice->unplug();
    else
        midiDevice->unplug();
}

void SimulatedSetup::plugIn()
{
    if (serialDevice != nullptr)
        serialDevice->plugIn();
    else
        midiDevice->plugIn();
}

void SimulatedSetup::reboot()
{
    if (serialDevice != nullptr)
        serialDevice->reboot();
    else
        midiDevice->reboot();
}

bool SimulatedSetup::giveHeldAnswerNow (const Frame& answer)
{
    return serialDevice != nullptr ? serialDevice->giveHeldAnswerNow (answer) : midiDevice->giveHeldAnswerNow (answer);
}

void SimulatedSetup::sendUnasked (const Frame& message)
{
    if (serialDevice != nullptr)
        serialDevice->sendUnasked (message);
    else
        midiDevice->sendUnasked (message);
}

bool SimulatedSetup::setFinalAnswerDelayMs (int ms)
{
    // The Halvex III is checked before the RV families; any other family keeps no delay.
    if (halvexIII != nullptr)
        halvexIII->setLateAnswerMs (ms);
    else if (rv != nullptr)
        rv->setFinalDelayMs (ms);
    else
        return false;
    return true;
}

bool SimulatedSetup::useHalvexIII (const HalvexIIIProfile::Settings& settings)
{
    if (halvexIII == nullptr)
        return false;
    auto profile = std::make_unique<HalvexIIIProfile> (settings);
    profile->attach (core);
    // store() now returns the new profile's store, so anything set on the old one does not carry
    // over.
    halvexIII = std::move (profile);
    return true;
}

std::string lateClosingNote (const Frame& message, int delayMs)
{
    // Messages of five bytes or fewer have no byte 5. A six-byte message with 0x7F there, answered
    // 4000 ms late, gives "closing message of the image taken; answered 4000 ms late".
    if (message.size() <= 5 || delayMs <= 0)
        return {};
    const auto late = "; answered " + std::to_string (delayMs) + " ms late";
    if (message[5] == 0x7F || message[5] == 0x6F)
        return "closing message of the image taken" + late;
    if (message[5] == 0x5F)
        return "closing message of the Velmix file taken" + late;
    return {};
}

std::unique_ptr<SimulatedSetup> makeSimulatedSetup (const std::string& familyName, const juce::File& folder, bool pacedLine)
{
    const auto* family = findFamily (familyName);
    if (family == nullptr)
        return nullptr;

    bool serialLine = false; // most families reach their device over MIDI
    juce::String input, output;
    for (auto& device : makeDeviceFamilies())
    {
        // The first device object that accepts the model decides, because the loop breaks after
        // it; if several model entries match, the last one's port names win.
        if (! device->acceptsModel (family->modelId))
            continue;
        serialLine = device->listsSerialPorts();
        for (const auto& e : device->getModels())
            if (e.modelId == family->modelId)
            {
                input = e.inputPortName;
                output = e.outputPortName;
            }
        break;
    }
    // A family without port texts of its own is chosen by hand from the port menus.
    if (input.isEmpty())
        input = juce::String (family->name) + " Out";
    if (output.isEmpty())
        output = juce::String (family->name) + " In";
    return std::make_unique<SimulatedSetup> (*family, serialLine, input, output, folder, pacedLine);
}
} // namespace dexlin::sim
