#include <comm/runtime/MidiPortManager.h>

namespace dexlin
{

void TVXMidiInputCallback::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    if (auto* o = owner.load())
        o->addIncoming (message);
}

void buildPortLists (MidiBackend& backend, const std::vector<serial::SerialPortEntry>* serialPorts,
                     PortList& inputs, PortList& outputs)
{
    inputs.clear();
    outputs.clear();

    for (auto& d : backend.getInputDevices())
        inputs.push_back ({ d.name, d.name, {}, PortKind::midiDevice });
    for (auto& d : backend.getOutputDevices())
        outputs.push_back ({ d.name, d.name, {}, PortKind::midiDevice });

    if (serialPorts == nullptr)
        return;

    for (auto& p : *serialPorts)
    {
        const juce::String port (juce::CharPointer_UTF8 (p.port.c_str()));
        juce::String description (juce::CharPointer_UTF8 (p.description.c_str()));
        if (description.isEmpty() || description == "n/a")
            description = port;

        const PortDescriptor entry { port, description, juce::String (juce::CharPointer_UTF8 (p.hardwareId.c_str())),
                                     PortKind::serialPort };
        inputs.push_back (entry);
        outputs.push_back (entry);
    }
}

//==============================================================================
MidiPortManager::MidiPortManager (MidiBackend& b, std::function<void()> arrivalHook)
    : backend (b), onArrival (std::move (arrivalHook))
{
    inputCallback.setOwner (this);
}

MidiPortManager::~MidiPortManager()
{
    closeInput();
    closeOutput();
    inputCallback.setOwner (nullptr);
}

bool MidiPortManager::openInput (int index)
{
    return openByIndex (true, index);
}

bool MidiPortManager::openOutput (int index)
{
    return openByIndex (false, index);
}

bool MidiPortManager::openByIndex (bool inputSide, int index)
{
    const juce::ScopedLock listLock (inputSide ? inputsLock : outputsLock);
    const auto& list = inputSide ? inputs : outputs;

    if (index < 0 || (size_t) index >= list.size())
        return false;

    const auto entry = list[(size_t) index];
    const juce::ScopedLock pl (portLock);

    switch (entry.kind)
    {
        case PortKind::midiDevice: return openMidiEntry (inputSide, index, entry);
        case PortKind::serialPort: return openSerialEntry (inputSide, entry);
    }
    return false;
}

bool MidiPortManager::openMidiEntry (bool inputSide, int index, const PortDescriptor& entry)
{
    closeSideLocked (inputSide);

    // The backend's list may have changed since ours was built: open the device of the
    // entry's name, preferring the one at the entry's position when it still has it.
    const auto devices = inputSide ? backend.getInputDevices() : backend.getOutputDevices();
    juce::String identifier;

    if (index < devices.size() && devices.getReference (index).name == entry.name)
        identifier = devices.getReference (index).identifier;
    else
        for (auto& d : devices)
            if (d.name == entry.name)
            {
                identifier = d.identifier;
                break;
            }

    if (identifier.isEmpty())
        return false;

    if (inputSide)
    {
        input = backend.openInput (identifier, &inputCallback);
        if (input == nullptr)
            return false;
        input->start();
        currentInput = entry;
        inputDeviceId = identifier;
    }
    else
    {
        output = backend.openOutput (identifier);
        if (output == nullptr)
            return false;
        currentOutput = entry;
        outputDeviceId = identifier;
    }
    return true;
}

bool MidiPortManager::openSerialEntry (bool inputSide, const PortDescriptor& entry)
{
    // Already open for both directions, unless its line has died (unplugged): that one is
    // opened anew, so that a device plugged back in is reached at once rather than after the
    // port check's next pass, and a dead line is never taken for an open one.
    if (serialThread != nullptr && entry.name == currentInput.name && serialThread->isThreadRunning())
        return true;

    // The serial port serves both directions: whatever is open on either side goes, so
    // no MIDI port lingers beside it.
    closeSideLocked (true);
    closeSideLocked (false);

    serialThread = std::make_unique<CommPortThread> (inputCallback, entry.name);
    serialThread->startThread();
    currentInput = entry;
    currentOutput = entry;
    return true;
}

bool MidiPortManager::openInputByName (const juce::String& text)
{
    return openMatching (true, text, false);
}

bool MidiPortManager::openOutputByName (const juce::String& text)
{
    return openMatching (false, text, false);
}

bool MidiPortManager::openExactPort (bool inputSide, const juce::String& text)
{
    return openMatching (inputSide, text, true);
}

bool MidiPortManager::openMatching (bool inputSide, const juce::String& text, bool exactOnly)
{
    const juce::ScopedLock listLock (inputSide ? inputsLock : outputsLock);
    const auto& list = inputSide ? inputs : outputs;
    std::vector<bool> tried (list.size(), false);

    // An opening may fail and is then followed by the next match; the list cannot change
    // meanwhile, since its lock is held (and is re-entrant for openByIndex).
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == text)
        {
            tried[i] = true;
            if (openByIndex (inputSide, (int) i))
                return true;
        }

    if (exactOnly)
        return false;

    for (size_t i = 0; i < list.size(); ++i)
        if (! tried[i] && (text.isEmpty() || list[i].name.contains (text) || list[i].identifier.contains (text)))
            if (openByIndex (inputSide, (int) i))
                return true;

    return false;
}

bool MidiPortManager::closeInput()
{
    const juce::ScopedLock pl (portLock);
    return closeSideLocked (true);
}

bool MidiPortManager::closeOutput()
{
    const juce::ScopedLock pl (portLock);
    return closeSideLocked (false);
}

bool MidiPortManager::closeSideLocked (bool inputSide)
{
    bool closed = false;

    if (inputSide && input != nullptr)
    {
        input->stop();
        input.reset();
        inputDeviceId.clear();
        closed = true;
    }
    if (! inputSide && output != nullptr)
    {
        output.reset();
        outputDeviceId.clear();
        closed = true;
    }

    if (serialThread != nullptr)
    {
        stopSerialThreadLocked();
        currentInput = PortDescriptor();
        currentOutput = PortDescriptor();
        return true;
    }

    if (closed)
        (inputSide ? currentInput : currentOutput) = PortDescriptor();

    return closed;
}

void MidiPortManager::stopSerialThreadLocked()
{
    // The thread writes in short slices and checks for the stop between them, so it ends
    // within this wait; deleting it closes the port.
    serialThread->stopThread (1000);
    serialThread.reset();
}

bool MidiPortManager::isListed (bool inputSide) const
{
    juce::String name;
    if (! getName (inputSide, true, name))
        return false;

    // A device that went and came back between two list refreshes is still listed, but
    // the open port is dead: a serial thread ends when its line fails, and a MIDI port may
    // know that its device is gone. The framework's ports never say so; what shows it there
    // is the system's identifier, which a returning device gets anew. Either way the side
    // counts as absent, so the port check reopens it on the device there now.
    {
        const juce::ScopedLock pl (portLock);
        if (serialThread != nullptr && ! serialThread->isThreadRunning())
            return false;
        const bool failed = inputSide ? (input != nullptr && input->hasFailed())
                                      : (output != nullptr && output->hasFailed());
        if (failed || ! isOpenDeviceStillThere (inputSide))
            return false;
    }

    const juce::ScopedLock listLock (inputSide ? inputsLock : outputsLock);
    for (auto& e : inputSide ? inputs : outputs)
        if (e.name == name)
            return true;
    return false;
}

bool MidiPortManager::isWorking (bool inputSide) const
{
    const juce::ScopedLock pl (portLock);
    // The serial port serves both sides, with no MIDI port beside it. A thread just started
    // works once it has the port open: one started on a line that is gone ends without.
    if (serialThread != nullptr)
        return serialThread->isThreadRunning() && serialThread->hasOpened();
    return inputSide ? input != nullptr && ! input->hasFailed() : output != nullptr && ! output->hasFailed();
}

bool MidiPortManager::isOpenDeviceStillThere (bool inputSide) const
{
    // Called with the port lock held. The backend is asked as it is now, not the lists of
    // the last refresh: a device gone and back within a refresh leaves those unchanged.
    const bool midiOpen = inputSide ? input != nullptr : output != nullptr;
    if (! midiOpen)
        return true;
    const auto& opened = inputSide ? inputDeviceId : outputDeviceId;
    for (auto& d : inputSide ? backend.getInputDevices() : backend.getOutputDevices())
        if (d.identifier == opened)
            return true;
    return false;
}

bool MidiPortManager::isInputListed() const
{
    return isListed (true);
}

bool MidiPortManager::isOutputListed() const
{
    return isListed (false);
}

bool MidiPortManager::getName (bool inputSide, bool nameWanted, juce::String& out) const
{
    const juce::ScopedLock pl (portLock);
    const bool open = (inputSide ? input != nullptr : output != nullptr) || serialThread != nullptr;
    if (! open)
        return false;

    const auto& current = inputSide ? currentInput : currentOutput;
    out = nameWanted ? current.name : current.identifier;
    return true;
}

bool MidiPortManager::getInputName (bool nameWanted, juce::String& out) const
{
    return getName (true, nameWanted, out);
}

bool MidiPortManager::getOutputName (bool nameWanted, juce::String& out) const
{
    return getName (false, nameWanted, out);
}

bool MidiPortManager::isInputOpen() const
{
    const juce::ScopedLock pl (portLock);
    return input != nullptr || serialThread != nullptr;
}

bool MidiPortManager::isInputSerial() const
{
    const juce::ScopedLock pl (portLock);
    return input == nullptr && serialThread != nullptr;
}

bool MidiPortManager::isOutputOpen() const
{
    const juce::ScopedLock pl (portLock);
    return output != nullptr || serialThread != nullptr;
}

void MidiPortManager::sendMessage (const juce::MidiMessage* message)
{
    if (message == nullptr)
        return;

    {
        const juce::ScopedLock pl (portLock);
        if (output != nullptr)
            output->sendMessageNow (*message);
        else if (serialThread != nullptr)
            serialThread->queueOutgoing (message);
    }
    sent = true;
}

bool MidiPortManager::getSerialLineProgress (juce::uint32& activity, bool& busy) const
{
    const juce::ScopedLock pl (portLock);
    if (output != nullptr || serialThread == nullptr)
        return false;
    activity = serialThread->getLineActivity();
    busy = serialThread->isLineBusy();
    return true;
}

void MidiPortManager::endSerialLineEstimate()
{
    const juce::ScopedLock pl (portLock);
    if (output == nullptr && serialThread != nullptr)
        serialThread->endLineEstimate();
}

bool MidiPortManager::addIncoming (const juce::MidiMessage& message)
{
    {
        const juce::ScopedLock il (incomingLock);
        incoming.push_back (message);
    }
    arrived = true;
    if (onArrival)
        onArrival();
    return true;
}

bool MidiPortManager::takeIncoming (std::vector<juce::MidiMessage>& destination)
{
    const juce::ScopedLock il (incomingLock);
    if (! incoming.empty())
    {
        if (destination.empty())
            destination.swap (incoming);
        else
            destination.insert (destination.end(), incoming.begin(), incoming.end());
        incoming.clear();
    }
    return true;
}

void MidiPortManager::getInputList (PortList& out) const
{
    const juce::ScopedLock l (inputsLock);
    out = inputs;
}

void MidiPortManager::getOutputList (PortList& out) const
{
    const juce::ScopedLock l (outputsLock);
    out = outputs;
}

void MidiPortManager::setInputList (const PortList& list)
{
    const juce::ScopedLock l (inputsLock);
    inputs = list;
}

void MidiPortManager::setOutputList (const PortList& list)
{
    const juce::ScopedLock l (outputsLock);
    outputs = list;
}

void MidiPortManager::setCurrentInput (const PortDescriptor& d)
{
    const juce::ScopedLock pl (portLock);
    currentInput = d;
}

void MidiPortManager::setCurrentOutput (const PortDescriptor& d)
{
    const juce::ScopedLock pl (portLock);
    currentOutput = d;
}

PortDescriptor MidiPortManager::getCurrentInput() const
{
    const juce::ScopedLock pl (portLock);
    return currentInput;
}

PortDescriptor MidiPortManager::getCurrentOutput() const
{
    const juce::ScopedLock pl (portLock);
    return currentOutput;
}

} // namespace dexlin
