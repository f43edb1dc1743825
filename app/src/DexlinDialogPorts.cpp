// The main dialog's devices and ports: the registry of device families and the device menu,
// the port menus, choosing, closing and reopening the ports, and the port buttons, which
// name the port the program has open.
#include <app/DexlinDialog.h>

#include <comm/runtime/MidiProcessing.h>
#include <devices/dxDevice.h>
#include <widgets/Alerts.h>
#include "DexlinDialogShared.h"

namespace dexlin
{
using namespace dialog;

void DexlinDialog::addDevice (dxDevice* device)
{
    if (device == nullptr)
        return;
    registeredDevices.add (device);
    device->appendModelsTo (mergedModels);
}

int DexlinDialog::findModelEntry (int modelId) const
{
    for (size_t i = 0; i < mergedModels.size(); ++i)
        if (mergedModels[i].modelId == modelId)
            return (int) i;
    return -1;
}

dxDevice* DexlinDialog::findDeviceForModel (int modelId) const
{
    if (modelId < 0 || modelId > 255)
        return nullptr;
    for (auto* d : registeredDevices)
        if (d->acceptsModel ((uint8_t) modelId))
            return d;
    return nullptr;
}

juce::PopupMenu DexlinDialog::buildDeviceMenu() const
{
    const bool hide = checkHideLegacyDevices != nullptr && checkHideLegacyDevices->isVisible()
                      && checkHideLegacyDevices->getToggleState();
    juce::PopupMenu menu;
    const ModelEntry* utility = nullptr;
    for (const auto& e : mergedModels)
    {
        if (e.modelId == 0)
            continue;
        if (e.modelId == 255)
        {
            if (tab == Tab::send)
                utility = &e;
            continue;
        }
        if (e.legacy && hide)
            continue;
        menu.addItem (e.modelId, e.name, true, false);
    }
    if (utility != nullptr)
    {
        menu.addSeparator();
        menu.addItem (utility->modelId, utility->name, true, false);
    }
    return menu;
}

void DexlinDialog::showDeviceMenu()
{
    const auto chosen = showMenu (buildDeviceMenu(), btnDevice.get());
    if (chosen != 0)
        selectDevice (chosen);
}

juce::PopupMenu DexlinDialog::buildPortMenu (bool inputSide) const
{
    juce::PopupMenu menu;
    menu.addItem (-1, noPortName);
    menu.addSeparator();
    PortList ports;
    if (midi != nullptr)
    {
        if (inputSide)
            midi->getInputList (ports);
        else
            midi->getOutputList (ports);
    }
    for (size_t i = 0; i < ports.size(); ++i)
        menu.addItem ((int) i + 1, ports[i].identifier);
    return menu;
}


void DexlinDialog::showInputPortMenu() { showPortMenu (true); }
void DexlinDialog::showOutputPortMenu() { showPortMenu (false); }

void DexlinDialog::showPortMenu (bool inputSide)
{
    auto* button = inputSide ? btnInput.get() : btnOutput.get();
    if (midi == nullptr || button == nullptr)
        return;
    // The list is read again after the menu: its lines are what the user saw, and a
    // refresh in between may have moved them; the name is taken from the fresh copy only
    // when the line still shows the same port.
    PortList shown;
    if (inputSide)
        midi->getInputList (shown);
    else
        midi->getOutputList (shown);
    const auto chosen = showMenu (buildPortMenu (inputSide), button);
    if (chosen == -1)
        selectPort (inputSide, noPortName);
    else if (chosen >= 1 && (size_t) chosen <= shown.size())
        selectPort (inputSide, shown[(size_t) chosen - 1].name);
}

bool DexlinDialog::selectDevice (int modelId)
{
    wakeTick();
    closePorts (true);
    transferEndOwed = false; // owed to the device chosen before
    const auto index = findModelEntry (modelId);
    if (index < 0)
        return false;

    currentEntry = mergedModels[(size_t) index];
    selectedModelId = currentEntry.modelId;
    if (btnDevice != nullptr)
        btnDevice->setLabelText (currentEntry.name);

    // The device is known before the ports open, so that only the directions it needs
    // are used.
    selectedDevice = findDeviceForModel (modelId);
    if (selectedDevice != nullptr && midi != nullptr)
        midi->setIncludeSerialPorts (selectedDevice->listsSerialPorts());

    selectInputPort (currentEntry.inputPortName);
    selectOutputPort (currentEntry.outputPortName);
    currentModelId.store (currentEntry.modelId);

    if (sliderBufDelay != nullptr)
        sliderBufDelay->setValue (currentEntry.bufferDelayMs, juce::dontSendNotification);

    // Ctrl held while choosing: the model's skipped firmware is forgotten and the
    // feed's firmware offered again.
    if (juce::ModifierKeys::getCurrentModifiersRealtime().isCtrlDown())
    {
        removeSkipFirmwareEntry (currentEntry.modelId);
        setFirmwareOfferForced (true);
    }
    return true;
}

bool DexlinDialog::selectPort (bool inputSide, const juce::String& name)
{
    if (midi == nullptr)
        return false;
    const bool useInput = selectedDevice == nullptr || selectedDevice->needsInputPort();
    const bool useOutput = selectedDevice == nullptr || selectedDevice->needsOutputPort();

    resetConnectionState();
    (inputSide ? inputPortName : outputPortName) = name;

    if (midi->isRunning())
    {
        midi->stopProcessingThread();
        if (inputSide)
            midi->closeInput();
        else
            midi->closeOutput();
        releaseDeviceLock (*deviceLock);
    }

    if (! namesPort (name))
        return false;
    const bool opened = inputSide ? midi->openInputByName (name) : midi->openOutputByName (name);
    return opened && midi->startCommunication (useInput, useOutput);
}

bool DexlinDialog::selectInputPort (const juce::String& name) { return selectPort (true, name); }
bool DexlinDialog::selectOutputPort (const juce::String& name) { return selectPort (false, name); }

void DexlinDialog::closePorts (bool forgetDevice)
{
    selectInputPort (noPortName);
    selectOutputPort (noPortName);
    resetConnectionState();
    if (forgetDevice)
    {
        // The wait while the device programs a firmware is that device's: it ends with it.
        postTransferWait = false;
        selectedDevice = nullptr;
        currentEntry = ModelEntry();
        selectedModelId = 254;
    }
    inputPortName.clear();
    outputPortName.clear();
}

juce::String DexlinDialog::openPortText (bool inputSide) const
{
    // Read from the port itself, not from the present flag: that is the port check's word,
    // up to a second old. The check reopens a port it found gone and calls it present only at
    // its next pass, and a reopening by the tick calls present a port whose line has died.
    if (midi == nullptr)
        return {};
    const auto& ports = midi->getPortManager();
    juce::String text;
    if (! (inputSide ? ports.isInputWorking() : ports.isOutputWorking())
        || ! (inputSide ? ports.getInputName (false, text) : ports.getOutputName (false, text)))
        return {};
    return text;
}

void DexlinDialog::updatePortButtons()
{
    const bool held = isHeld();
    const auto portButton = [&] (TVXDrawableButton* b, bool inputSide, const char* prompt) {
        if (b == nullptr)
            return;
        juce::String label;
        bool enabled = false;
        if (selectedDevice == nullptr)
            label = prompt;
        else if (! (inputSide ? selectedDevice->needsInputPort() : selectedDevice->needsOutputPort()))
            label = "Port is not needed";
        else
        {
            enabled = selectedModelId != 254 && ! held;
            label = openPortText (inputSide);
            if (label.isEmpty())
                label = prompt;
        }
        if (b->getLabelText() != label)
            b->setLabelText (label);
        setEnabledWithAlpha (*b, enabled, 0.7f, 1.0f);
    };
    portButton (btnInput.get(), true, "Select an Input Port");
    portButton (btnOutput.get(), false, "Select an Output Port");
}

void DexlinDialog::reopenPorts()
{
    if (midi == nullptr)
        return;
    bool inOpen = false, outOpen = false;
    if (namesPort (inputPortName))
        inOpen = midi->isInputPresent() || midi->openInputByName (inputPortName);
    if (namesPort (outputPortName))
        outOpen = midi->isOutputPresent() || midi->openOutputByName (outputPortName);
    if (inOpen || outOpen)
        midi->startCommunication (true, true);
    lastReopenTime = juce::Time::getMillisecondCounter();
}
} // namespace dexlin
