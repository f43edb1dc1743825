// The main dialog's connection loop: the 100 ms tick, the device-in-use lock and the
// start-up queries, the step labels, the replies, and forgetting the connection.
#include <app/DexlinDialog.h>

#include <app/AppInfo.h>
#include <app/Launcher.h>
#include <app/WindowEvents.h>
#include <comm/protocol/ModelNames.h>
#include <comm/protocol/SysExFrame.h>
#include <comm/runtime/MidiProcessing.h>
#include <comm/syx/CabIrFiles.h>
#include <comm/syx/CommonUtils.h>
#include <comm/syx/ModelRules.h>
#include <devices/PresetTranslator.h>
#include <devices/dxDevice.h>
#include <panels/dxPanel.h>
#include <widgets/Alerts.h>
#include <widgets/LabelStyle.h>
#include "DexlinDialogShared.h"

#include <algorithm>
#include <cmath>

namespace dexlin
{
using namespace dialog;

namespace
{
void setVisibleIf (juce::Component* c, bool visible)
{
    if (c != nullptr)
        c->setVisible (visible);
}

void setEnabledIf (juce::Component* c, bool enabled)
{
    if (c != nullptr)
        c->setEnabled (enabled);
}
} // namespace

bool DexlinDialog::deviceNeedsInput() const { return selectedDevice != nullptr && selectedDevice->needsInputPort(); }
bool DexlinDialog::deviceNeedsOutput() const { return selectedDevice != nullptr && selectedDevice->needsOutputPort(); }

bool DexlinDialog::devicePortsReady() const
{
    return midi != nullptr && midi->isRunning() && (midi->isInputPresent() || ! deviceNeedsInput())
           && (midi->isOutputPresent() || ! deviceNeedsOutput());
}

void DexlinDialog::timerCallback()
{
    // Window events stranded in the display connection's queue (a close request among
    // them) would otherwise wait for the next event: at rest, for the user's next move.
    dispatchQueuedWindowEvents();
    pollUpdateCheckThread();
    const auto now = juce::Time::getMillisecondCounter();

    if (midi != nullptr)
    {
        // A port found gone and reopened between two ticks (the ticks held up) reads as
        // present again: the connection was lost all the same, and is taken as lost once.
        const auto losses = midi->getPortLossCount();
        const bool lostMeanwhile = losses != seenPortLosses;
        seenPortLosses = losses;
        const bool ready = devicePortsReady() && ! lostMeanwhile;
        const auto model = selectedModelId;

        pollProgrammingHold();
        // The line first, then the controls: whether the device programs is read from the
        // line's thread each time, and the controls then follow a state at least as late as
        // the one the line shows, so that no control is left to start something under a line
        // that says the device programs.
        updateProgress();
        updateStepLabels();

        if (ready)
        {
            // A device programming an image it holds is asked nothing, not even who it is once
            // it is back: what it owes is the answer to the image's closing message.
            if (selectedDevice != nullptr && ! programmingHold.active)
                advanceConnection (now);

            if (transferEndOwed && ! programmingHold.active)
            {
                transferEndOwed = false;
                sendTransferEnd();
            }

            if (tab == Tab::send)
            {
                pollTransfer();
                // The unit's answers may tell that a file loaded before them does not fit it;
                // its box waits for any box or chooser already open to close.
                if (! isHeld() && ! preparingSend && juce::Component::getCurrentlyModalComponent() == nullptr)
                    judgeLoadedFileAgain();
            }
            else
                pollBackup();
        }
        else
        {
            closePanels();
            if (model != 254)
            {
                resetConnectionState();
                const bool textShown = endTransferOnLostConnection();
                // The device programs a firmware it took in whole while it is away (it may
                // well be rebooting): the wait for it goes on.
                pollPostTransferWait (now, textShown);
                if (elapsedMs (lastReopenTime, now) > 1000)
                    reopenPorts();
            }
        }
    }
    else
    {
        updateStepLabels();
    }
    // The tick may have opened a port again: the buttons name it now, not a tick later.
    updatePortButtons();

    processQueue();

    const int period = isResting() ? restingTickMs : tickMs;
    if (getTimerInterval() != period)
        startTimer (period);
}

bool DexlinDialog::isResting() const
{
    return selectedDevice == nullptr && selectedModelId == 254 && (midi == nullptr || ! midi->isRunning())
           && ! running && ! postTransferWait && ! programmingHold.active && ! transferEndOwed && updateCheckThread == nullptr
           && softwareUpdater == nullptr && firmwareUpdater == nullptr && ! isPanelShown()
           && getQueuedCount() == 0 && (svgBotEyes == nullptr || ! svgBotEyes->isVisible());
}

void DexlinDialog::wakeTick()
{
    // Not before the constructor starts the tick, nor once the destructor has stopped it.
    if (isTimerRunning() && getTimerInterval() != tickMs)
        startTimer (tickMs);
}

void DexlinDialog::advanceConnection (juce::uint32 now)
{
    if (*deviceLock == nullptr)
    {
        juce::String inName, outName;
        if (! midi->getInputName (true, inName))
            inName.clear();
        if (! midi->getOutputName (true, outName))
            outName.clear();
        if (! acquireDeviceLock (*deviceLock, selectedModelId, inName, outName))
        {
            closePorts (false);
            return;
        }
    }

    // A question is asked again once its mark has expired, but never while the same
    // question still waits in the queue or for its answer: a device that does not answer
    // would otherwise collect a growing queue of them, which every later request waits behind.
    const auto ask = [this, now] (juce::uint8 function, TextPairRecord& mark) {
        if (mark.isPending (now))
            return;
        auto query = emptyMessage();
        buildSysEx (query, function, nullptr, 0, currentModelId.load());
        if (isAsking (query))
            return;
        sendRequest (query);
        mark.setPending (now);
    };

    // Nothing is asked between the messages of a send or a backup: the unit answers in
    // order, and its answers there are the transfer's. What is still unknown is asked once
    // the transfer has ended.
    auto* device = selectedDevice;
    if (device->queriesFirmwareVersion() && ! versionKnown && ! running)
        ask (0x08, versionMark);

    if (device->sendsStatusQuery() && ! statusKnown && ! running)
        ask (0x47, statusMark);

    if (device->checksOnlineFirmware())
    {
        if (! connected)
            return;
        if (! firmwareCheckDone && ! onlineCheckMark.isPending (now))
        {
            // The check may show a box with its own message loop, in which this tick
            // fires again: the mark is set first so that no second check starts.
            onlineCheckMark.setPending (now);
            checkFirmwareUpdate();
        }
    }

    if (connected && ! displayOffsetSent && selectedDevice != nullptr)
    {
        auto query = emptyMessage();
        selectedDevice->buildDisplayOffsetQuery (firmwareReply, query);
        if (isPresent (query))
            sendRequest (query);
        displayOffsetSent = true;
    }
}

void DexlinDialog::updateStepLabels()
{
    // While a quit waits for the end of the transfer it cancelled, the screen stays as it is
    // during a transfer: nothing can be started, and there is nothing left to cancel.
    const bool busy = running || quitWaiting;
    // While the device programs the firmware it was sent ("Please wait..."), nothing may be
    // begun or chosen that would reach it: no second send, no other file, device or port.
    const bool held = isHeld();
    const bool out = midi != nullptr && midi->isOutputPresent();
    const bool in = midi != nullptr && midi->isInputPresent();
    const bool sendTab = tab == Tab::send;
    const bool device = selectedDevice != nullptr;

    // Activity indicator: lit for at least 50 ms per burst, dark for at least 50 ms between.
    if (svgBotEyes != nullptr && midi != nullptr)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (svgBotEyes->isVisible())
        {
            if (now - eyesShownAt >= 50)
            {
                svgBotEyes->setVisible (false);
                eyesHiddenAt = now;
            }
        }
        else if (now - eyesHiddenAt >= 50)
        {
            const bool traffic = midi->takeSentFlag() || midi->takeArrivalFlag();
            if (traffic)
            {
                svgBotEyes->setVisible (true);
                eyesShownAt = now;
            }
        }
    }

    if (btnTabSend != nullptr)
    {
        btnTabSend->setToggleState (sendTab ? 0 : 1);
        btnTabSend->setEnabled (! held);
    }
    if (btnTabRecv != nullptr)
    {
        btnTabRecv->setToggleState (sendTab ? 1 : 0);
        btnTabRecv->setEnabled (! held && firmwarePanel == nullptr);
    }

    const auto setText = [] (TVXLabelComponent* label, const char* text) {
        if (label != nullptr && label->getText() != text)
            label->setText (text, juce::dontSendNotification);
    };
    setText (labelDescription[1].get(), sendTab ? "CHOOSE A FILE TO SEND" : "CHOOSE WHERE TO SAVE FILES");
    setText (labelDescription[2].get(), sendTab ? "SEND THE FILE!" : "RECEIVE FILES!");

    if (btnDevice != nullptr)
    {
        setEnabledWithAlpha (*btnDevice, ! held, 0.3f, 1.0f);
        if (! device)
            btnDevice->setLabelText ("Select Device");
    }

    updatePortButtons();

    // The line's text follows the answers as they come; the line and the device's tick are
    // shown only here, at a tick's start: a line shown means that the tick after the answer,
    // which asks for what the connection asks once, has begun.
    const bool warning = updateConnectionLine();
    // The tick is the skin's sign of a good connection: only beside "Connected", or while
    // the unit has had no chance to answer yet.
    setVisibleIf (checkConnected.get(), selectedModelId != 254 && (connected || ! warning));
    setVisibleIf (labelConnected.get(), in && out && labelConnected != nullptr && labelConnected->getText().isNotEmpty());
    setVisibleIf (checkInput.get(), device && deviceNeedsInput() && in);
    setVisibleIf (checkOutput.get(), device && deviceNeedsOutput() && out);
    setEnabledIf (btnBrowse.get(), ! held && out);

    if (editorDirectory != nullptr)
    {
        const auto text = sendTab ? loadedName : getDirectory (Tab::receive);
        if (editorDirectory->getText() != text)
            editorDirectory->setText (text, false);
    }

    setVisibleIf (btnFirmwareAvailable.get(),
                  sendTab && firmwareAvailable && ! downloadedFirmwareLoaded && firmwarePanel == nullptr);
    if (btnFirmwareAvailable != nullptr) // the offer waits, faded, for a transfer's end
        setEnabledWithAlpha (*btnFirmwareAvailable, ! held, 0.5f, 1.0f);
    setVisibleIf (btnFirmwareReady.get(), sendTab && firmwareAvailable && downloadedFirmwareLoaded);

    // Nothing can go out while the device still sends the rest of a cancelled answer.
    const bool lineFinishing = isLineFinishingCancelledAnswer();
    const bool beginEnabled = ! lineFinishing && (sendTab ? (! loadedData.isEmpty() && ! held) : (in && ! held));
    setEnabledIf (btnBegin.get(), beginEnabled);
    setEnabledIf (progressBar.get(), busy);
    const bool singleItem = loadedKind == FileKind::Preset || loadedKind == FileKind::Cab;
    setEnabledIf (btnCancel.get(), busy && ! quitWaiting && ! (sendTab && singleItem));
    setVisibleIf (checkTransmit.get(), sendTab && busy);
    setVisibleIf (labelProgress.get(),
                  busy || postTransferWait || programmingHold.active || resumeDue >= 0 || closeQuestionOpen || lineFinishing);

    const bool delayShown = sendTab && device && out && currentEntry.usesBufferDelay;
    setVisibleIf (labelBufDelay.get(), delayShown);
    if (sliderBufDelay != nullptr)
    {
        sliderBufDelay->setVisible (delayShown);
        sliderBufDelay->setEnabled (delayShown ? ! busy : (out && ! busy));
    }

    setVisibleIf (btnRecvHelp.get(), ! sendTab && ! busy && btnBegin != nullptr && btnBegin->isEnabled());

    // While the device programs its firmware, or a quit waits for its transfer's end, a box
    // is about to say how it went and the user is to watch the device: nothing else starts,
    // by the mouse or the keyboard (a disabled control takes no focus and gives up the one it
    // had), so no help page, update check, window or file manager opens over that box or under it.
    for (auto* starter : startingControls())
    {
        // The help links draw no disabled look of their own: they fade as the device button does.
        if (auto* link = dynamic_cast<TVXDrawableButton*> (starter))
            setEnabledWithAlpha (*link, ! isStandingBy(), 0.5f, 1.0f);
        else
            setEnabledIf (starter, ! isStandingBy());
    }
}

std::vector<juce::Component*> DexlinDialog::startingControls() const
{
    return { checkHideLegacyDevices.get(), labelCheckUpdate.get(), labelCopyright.get(), btnManual.get(),
             btnVideo.get(), btnForum.get(), btnSupport.get(), btnShowFile.get(), btnFirmwareReady.get() };
}

bool DexlinDialog::isStartingControl (const juce::Component* c) const
{
    const auto controls = startingControls();
    return c != nullptr && std::find (controls.begin(), controls.end(), c) != controls.end();
}

void DexlinDialog::onFirmwareVersionReply (const FirmwareVersionReply& reply, const bool& ok)
{
    deviceSilent = false;
    // Only a reply the version parser read is a version: any other answer to the question
    // (a result message naming it, say) leaves the unit without one, and the line says so.
    // It is asked again at the pace of a question left unanswered, not at once: a unit that
    // keeps answering so would otherwise be asked at every tick.
    if (ok)
    {
        firmwareReply = reply;
        versionMark.flag = false;
    }
    versionKnown = ok;
    versionRefused = ! ok;

    if (ok && reply.modelId == currentEntry.modelId)
    {
        connected = true;
        juce::String modelName;
        formatFirmwareVersion (reply, modelName, versionText);
    }
    updateConnectionLine();
    tellBackupPanelTheAnswers();
}

juce::String DexlinDialog::connectionLineText (bool& warning) const
{
    warning = true;
    if (connected)
    {
        warning = statusRefused && ! statusKnown && selectedDevice != nullptr && selectedDevice->sendsStatusQuery();
        return "Connected (FW: " + versionText + ")" + (warning ? noStatusText : "");
    }
    // A unit of another model never connects as the model chosen: the line names it.
    if (versionKnown)
    {
        const auto other = modelName (firmwareReply.modelId);
        if (other.isEmpty() || findModelEntry (firmwareReply.modelId) < 0)
            return "Unknown device connected (model " + juce::String (firmwareReply.modelId) + ")";
        return other + " connected:\nchoose it in the device menu";
    }
    if (versionRefused)
        return noVersionText;
    if (deviceSilent)
        return notAnsweringText;
    warning = false;
    return {};
}

bool DexlinDialog::updateConnectionLine()
{
    bool warning = false;
    const auto text = connectionLineText (warning);
    if (labelConnected == nullptr)
        return warning;
    if (labelConnected->getText() != text)
    {
        labelConnected->setText (text, juce::dontSendNotification);
        fitConnectionLine();
    }
    showNotAnsweringColour (warning);
    return warning;
}

void DexlinDialog::fitConnectionLine()
{
    if (connectionLineBounds.isEmpty())
        connectionLineBounds = labelConnected->getBounds();
    auto bounds = connectionLineBounds;
    const auto font = labelConnected->getFont();
    const auto lines = juce::StringArray::fromLines (labelConnected->getText());
    float widest = 0.0f;
    for (const auto& line : lines)
        widest = juce::jmax (widest, font.getStringWidthFloat (line));
    const auto needed = (int) std::ceil (widest) + labelConnected->getBorderSize().getLeftAndRight() + 2;
    // As wide as the text needs, but no further than the firmware offer below the line
    // reaches (the panel's edge); a text of two lines about the same middle as one.
    const auto right = btnFirmwareAvailable != nullptr ? btnFirmwareAvailable->getRight() : getWidth() - 25;
    bounds.setWidth (juce::jlimit (bounds.getWidth(), juce::jmax (bounds.getWidth(), right - bounds.getX()), needed));
    if (lines.size() > 1)
        bounds = bounds.withSizeKeepingCentre (bounds.getWidth(), bounds.getHeight() * lines.size()).withX (bounds.getX());
    labelConnected->setBounds (bounds);
}

void DexlinDialog::showNotAnsweringColour (bool notAnswering)
{
    // The skin draws the line in its "connected" colour, beside a tick: a missing answer
    // is said in a warning colour, so the line does not read as good news.
    if (labelConnected == nullptr || notAnswering == notAnsweringShown)
        return;
    if (notAnswering)
    {
        skinConnectedColour = labelConnected->findColour (juce::Label::textColourId);
        labelConnected->setColour (juce::Label::textColourId, juce::Colour (0xffb34700));
    }
    else
        labelConnected->setColour (juce::Label::textColourId, skinConnectedColour);
    notAnsweringShown = notAnswering;
}

void DexlinDialog::onStatusQueryReply (const StatusQueryReply& reply, const bool& ok)
{
    deviceSilent = false;
    statusReply = reply;
    statusKnown = ok;
    statusRefused = ! ok;
    // Answered with no status (a result message, say), the question is asked again at the
    // pace of one left unanswered, not at the next tick.
    if (ok)
        statusMark.flag = false;
    updateConnectionLine();
    tellBackupPanelTheAnswers();
}

void DexlinDialog::onOtherReply (SysExRequest* request)
{
    if (selectedDevice != nullptr)
        selectedDevice->handleReply (request);
}

void DexlinDialog::onNoReply (SysExRequest* request)
{
    // Only a question the device was really asked tells that it does not answer: one
    // dropped unwritten because a port had gone says nothing of the device.
    const auto function = getFunctionId (request->getMessage());
    if ((function != 0x08 && function != 0x47) || ! request->wasWritten() || selectedDevice == nullptr || ! devicePortsReady())
        return;
    // A status left unanswered counts as none given only once the version has come: before
    // it, the unit is only silent, and a backup dialog must not be built as for a unit that
    // gives no status while its answers may still be on their way.
    if (function == 0x47 && versionKnown)
        statusRefused = true;
    // A unit that has answered its version question, with a version or without one, is not
    // silent for leaving its status unanswered.
    if (! connected && (function == 0x08 || (! versionKnown && ! versionRefused)))
    {
        deviceSilent = true;
        versionRefused = false;
    }
    if (function == 0x47)
        tellBackupPanelTheAnswers();
}

void DexlinDialog::resetConnectionState()
{
    ++connectionResets;
    // A downloaded firmware waiting for a transfer's end was meant for this connection.
    if (firmwareHeld)
        showInfo (droppedFirmwareText (feedVersionText, currentEntry.name));
    versionKnown = statusKnown = false;
    deviceSilent = versionRefused = statusRefused = false;
    firmwareReply = {};
    statusReply = {};
    connected = false;
    displayOffsetSent = false;
    versionMark.flag = statusMark.flag = onlineCheckMark.flag = false;
    firmwareCheckDone = firmwareAvailable = false;
    feedVersionText.clear();
    // The unit programs an image it holds, and an image of the file it was sent from never
    // went: the connection takes the file with it, and the user is told so. A unit that holds
    // the whole file needs it no more.
    // The unit still programs, and must not be switched off; and nothing new goes to it until
    // the hold has ended, which the box says when at the latest. A file of one image is needed
    // again only should the unit show no progress: its box is replaced only while the box that
    // named the file is open, not added once that box has been read.
    const auto programmed = programmedImage >= 0 ? programmedImage : (int) sentImages.size() - 1;
    const auto saidId = programmingHold.saidId;
    const bool saidOpen = saidId != 0
                          && (std::any_of (openEndBoxes.begin(), openEndBoxes.end(), [saidId] (const auto& b) { return b.first == saidId; })
                              || std::any_of (heldNotices.begin(), heldNotices.end(), [saidId] (const auto& n) { return n.id == saidId; }));
    if (programmingHold.active && ! running && ! loadedData.isEmpty() && (programmed + 1 < (int) sentImages.size() || saidOpen))
    {
        const auto& model = currentEntry.name;
        juce::String text = "The connection to the " + model + " was lost while it programs what it was sent: "
                            + noLongerLoadedText (loadedName) + ".\nThe " + model
                            + " goes on programming by itself: do not switch it off meanwhile. ";
        if (programmed + 1 < (int) sentImages.size())
            text << "Load the file again and send it once the " << model << " shows that it has finished.";
        else
            text << "Should its screen show no progress for several minutes, reboot the " << model
                 << ", load the file again and send it.";
        text << "\n\n" << heldUntilText (model, programmingHoldEnd());
        closeEndBox (std::exchange (programmingHold.lostBoxId, 0));
        programmingHold.lostBoxId = showEndBox (text);
    }
    if (programmingHold.active)
        programmingHold.unitSeenGone = true;
    // Another device, or the same one gone and back, owes nothing of what was asked before.
    owedClosings.clear();
    if (midi != nullptr)
        midi->forgetOwedResults();
    loadedData.reset();
    loadedPath.clear();
    loadedName.clear();
    loadedKind = FileKind::None;
    // The box that promised to send the rest of the file, or to send it again, went with it.
    closeStaleHoldBox();
    // An answer kept for the close question's answer promised the rest of a file that has
    // gone: it is told now, with the image that was not sent.
    if (const auto image = std::exchange (resumeDue, -1); image >= 0)
        tellClosingAnswer (image, 0);
    downloadedFirmwareLoaded = false;
    firmwareHeld = false;
    heldFirmware.reset();
    feedEntry = {};
    firmwareCheckDone = firmwareAvailable = firmwareOfferForced = false;
    // A firmware check still asking the site was for this connection: its answer is dropped.
    if (firmwareUpdater != nullptr)
        firmwareUpdater->dropFirmwareCheck();
    // The end of a send not yet handled is kept for whoever handles it (the tick, or the
    // lost-connection end, which tells a finished send from a broken one).
    if (midi != nullptr && ! running && midi->sender.getState() != MultiMsgState::running)
        midi->sender.resetState();
}
} // namespace dexlin
