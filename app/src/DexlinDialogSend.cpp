// The main dialog's send path: loading a file for sending (browsed or dropped), Begin,
// polling the paced sender, progress, and drag and drop. How a send ends is in DexlinDialogEnding.cpp.
#include <app/DexlinDialog.h>

#include <app/AppInfo.h>
#include <app/Launcher.h>
#include <comm/protocol/SysExFrame.h>
#include <comm/runtime/MidiProcessing.h>
#include <comm/syx/CabIrFiles.h>
#include <comm/syx/CommonUtils.h>
#include <comm/syx/ModelRules.h>
#include <comm/syx/SysExMessageList.h>
#include <devices/FamilyFiles.h>
#include <devices/PresetTranslator.h>
#include <devices/dxDevice.h>
#include <panels/dxPanel.h>
#include <widgets/Alerts.h>
#include <widgets/LabelStyle.h>
#include "DexlinDialogShared.h"

#include <algorithm>

namespace dexlin
{
using namespace dialog;

//==============================================================================
// Send tab.
namespace
{
/** At least one message from F0 to F7 is in the data. */
bool holdsSysExMessage (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto* end = bytes + data.getSize();
    const auto* start = std::find (bytes, end, (juce::uint8) 0xf0);
    return start != end && std::find (start, end, (juce::uint8) 0xf7) != end;
}

/** Why a file the device classified as None is refused: what is said after the file's name. */
juce::String noneRefusalReason (dxDevice& device, const juce::MemoryBlock& data, const juce::String& model)
{
    // The counts are this file's only when its messages were counted, that is when it
    // starts with the maker's header.
    if (familyfiles::startsWithMakerHeader (data))
        if (const auto presets = device.countOfFunction (0x77); presets > 1)
            return " holds " + juce::String (presets) + " presets, which the " + model
                   + " takes neither as one bank nor as all banks: it cannot be sent as it is.";
    return " holds no message the " + model + " knows: there is nothing in it to send.";
}

/** Whether the maker's header F0 00 5E 2A begins any message of the data. */
bool holdsMakerMessage (const juce::MemoryBlock& data)
{
    const juce::uint8 maker[] = { 0xF0, 0x00, 0x5E, 0x2A };
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    return std::search (bytes, bytes + data.getSize(), maker, maker + 4) != bytes + data.getSize();
}
} // namespace

std::vector<DexlinDialog::SentImage> DexlinDialog::imagesOf (const juce::MemoryBlock& data, FileKind kind, const dxDevice& device)
{
    std::vector<SentImage> images;
    if (kind != FileKind::Firmware && kind != FileKind::AuxFirmware && kind != FileKind::VelmixFile)
        return images;
    // The file's messages as the sender cuts them (the maker's header of any model), each
    // image told by the message that closes it.
    const FileKind kinds[] = { FileKind::Firmware, FileKind::AuxFirmware, FileKind::VelmixFile };
    SysExMessageList list;
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    size_t start = 0, length = 0;
    const bool loaded = list.load (data.getData(), data.getSize(), 254);
    while (loaded && list.next (start, length))
        if (length > 5)
            for (auto k : kinds)
                if (const auto closing = device.imageClosingFunction (k); closing != 0 && bytes[start + 5] == closing)
                    images.push_back ({ closing, k, start + length });
    if (images.empty())
        images.push_back ({ 0, kind, data.getSize() });
    return images;
}

void DexlinDialog::loadFileForSending (const juce::MemoryBlock& data, const juce::String& path,
                                       bool isDownloadedFirmware)
{
    wakeTick();
    // Nothing replaces the file that is being sent or confirmed.
    if (! canLoadForSending() || selectedDevice == nullptr)
        return;

    const auto what = isDownloadedFirmware ? juce::String ("The downloaded firmware")
                                           : "The file \"" + path.substring (path.lastIndexOfChar (juce::File::getSeparatorChar()) + 1) + "\"";
    juce::String errorText;
    auto kind = FileKind::None;
    if (refusesForSending (data, what, kind, errorText))
    {
        showAlert (AlertBox::information (AppInfo::productName, errorText, true));
        loadedData.reset();
        loadedKind = kind;
        loadedPath.clear();
        loadedName.clear();
        return;
    }

    copyBlock (loadedData, data); // an empty file is loaded too (it sends nothing)
    downloadedFirmwareLoaded = isDownloadedFirmware;
    loadedKind = kind;
    loadedWithVersion = versionKnown;
    loadedWithStatus = statusKnown;
    if (isDownloadedFirmware)
    {
        loadedName = currentEntry.name + " firmware " + feedVersionText;
        loadedPath.clear();
    }
    else
    {
        loadedPath = path;
        const auto sep = path.lastIndexOfChar (juce::File::getSeparatorChar());
        loadedName = sep >= 0 ? path.substring (sep + 1) : path;
    }
    if (progressBar != nullptr)
        progressBar->setProgress (0.0);
}

bool DexlinDialog::refusesForSending (const juce::MemoryBlock& data, const juce::String& what, FileKind& kind,
                                      juce::String& errorText)
{
    tellDeviceTheAnswers();
    errorText.clear();
    kind = FileKind::None;
    bool refused = false;

    // A file that nothing can be sent from is refused with a word, not loaded for a Begin
    // that would do nothing.
    if (data.isEmpty() || ! holdsSysExMessage (data))
    {
        errorText = what + (data.isEmpty() ? " is empty" : " holds no SysEx messages") + ": there is nothing in it to send.";
        refused = true;
    }
    else
    {
        kind = (FileKind) selectedDevice->identifyFile (data, errorText);
        refused = kind == FileKind::Unsupported || kind == FileKind::WrongModel;
        // A file of no kind the device sends (another maker's SysEx, a KT4 file of 9 to
        // 128 presets) would load for a Begin that does nothing: it is refused with a word.
        if (kind == FileKind::None && ! selectedDevice->sendsAnyFile())
        {
            errorText = what + noneRefusalReason (*selectedDevice, data, currentEntry.name);
            refused = true;
        }
        // A family that sends any file cuts it into messages at the maker's header: a
        // file of another maker's SysEx would go out as nothing, without a word.
        else if (selectedDevice->sendsAnyFile() && ! holdsMakerMessage (data))
        {
            errorText = what + " holds no message that begins with the maker's header (F0 00 5E 2A), the only messages the "
                        + currentEntry.name + " sends: there is nothing in it to send.";
            refused = true;
        }
    }
    return refused;
}

bool DexlinDialog::judgeLoadedFileAgain()
{
    if (loadedWithVersion == versionKnown && loadedWithStatus == statusKnown)
        return true;
    loadedWithVersion = versionKnown;
    loadedWithStatus = statusKnown;
    if (selectedDevice == nullptr || loadedData.isEmpty())
        return true;

    const auto what = downloadedFirmwareLoaded ? juce::String ("The downloaded firmware") : "The file \"" + loadedName + "\"";
    const auto data = loadedData;
    juce::String errorText;
    auto kind = FileKind::None;
    if (! refusesForSending (data, what, kind, errorText))
    {
        loadedKind = kind;
        return true;
    }
    // Unloaded before the box, whose own message loop the tick goes on in.
    loadedData.reset();
    loadedKind = kind;
    loadedPath.clear();
    loadedName.clear();
    downloadedFirmwareLoaded = false;
    showAlert (AlertBox::information (AppInfo::productName,
                                      errorText + "\n\n" + what + " was loaded before the " + currentEntry.name
                                          + " had answered, and is no longer loaded: nothing was sent.",
                                      true));
    return false;
}

DexlinDialog::UnitAnswers DexlinDialog::unitAnswers() const
{
    return { versionKnown, statusKnown, firmwareReply, statusReply };
}

bool DexlinDialog::UnitAnswers::operator== (const UnitAnswers& o) const
{
    const auto& f = firmware;
    const auto& g = o.firmware;
    const auto& s = status;
    const auto& t = o.status;
    return versionKnown == o.versionKnown && statusKnown == o.statusKnown && f.modelId == g.modelId && f.major == g.major
           && f.minor == g.minor && s.userCabCount == t.userCabCount && s.presetCount == t.presetCount && s.value1 == t.value1;
}

bool DexlinDialog::planCanGo (const TransmitPlan& plan, uint8_t selector, const juce::MemoryBlock& file)
{
    // The messages as the sender will cut them.
    int messages = 0;
    bool malformed = false;
    SysExMessageList list;
    size_t start = 0, length = 0;
    const auto* bytes = static_cast<const juce::uint8*> (plan.data.getData());
    if (! plan.data.isEmpty() && list.load (plan.data.getData(), plan.data.getSize(), selector))
        while (list.next (start, length))
        {
            ++messages;
            malformed = malformed || ! isWritableMessage (bytes + start, length);
        }
    // An empty plan is told below, as it always was (its data may go as nothing at all).
    if (plan.data.isEmpty() || (messages > 0 && ! malformed))
        return true;

    leaveTransferModeOf (plan);
    if (! file.isEmpty())
        showInfo (malformed ? "Nothing was sent: what was prepared of the file for the " + currentEntry.name
                                  + " holds a message it cannot take."
                            : "Nothing was sent: what was prepared of the file holds no message for the " + currentEntry.name
                                  + ".");
    return false;
}

void DexlinDialog::leaveTransferModeOf (const TransmitPlan& plan)
{
    if (! isPresent (plan.preMessage))
        return;
    auto message = emptyMessage();
    selectedDevice->buildTransferModeMessage (false, message);
    if (isPresent (message))
        sendRequest (message);
}

void DexlinDialog::browseClicked()
{
    if (tab == Tab::send)
    {
        auto location = getDirectory (Tab::send);
        juce::FileChooser chooser ("Select a file", juce::File (location), "*.syx", nativeChooser);
        if (chooser.browseForFileToOpen())
        {
            const auto file = chooser.getResult();
            location = file.getParentDirectory().getFullPathName();
            juce::MemoryBlock data;
            file.loadFileAsData (data);
            loadFileForSending (data, file.getFullPathName(), false);
        }
        setDirectory (Tab::send, location);
    }
    else
    {
        auto location = getDirectory (Tab::receive);
        juce::FileChooser chooser ("Choose save location", juce::File (location), {}, nativeChooser);
        if (chooser.browseForDirectory())
            location = chooser.getResult().getFullPathName();
        setDirectory (Tab::receive, location);
    }
}

void DexlinDialog::beginClicked()
{
    if (selectedDevice == nullptr)
        return;

    // A device that programs an image it holds takes nothing new until it has answered.
    if (programmingHold.active)
        return;

    if (tab == Tab::receive)
    {
        closePanels();
        // The device picks its dialog by what it was told (the Halvex II's by the model).
        tellDeviceTheAnswers();
        if (auto* panel = selectedDevice->getBackupPanel())
        {
            showBackupPanel (panel);
            repaint();
        }
        return;
    }

    if (midi == nullptr)
        return;

    // While the device programs a firmware it was sent, nothing else goes to it.
    if (running || preparingSend || postTransferWait)
        return;
    TransmitPlan plan;
    // The confirmation dialog runs its own message loop, in which the tick goes on: a lost
    // connection drops the loaded file meanwhile. The device reads a copy of its own.
    const auto name = loadedName;
    const auto data = loadedData;
    const auto resets = connectionResets;
    // A file judged before the unit answered is judged again first (the tick does so too,
    // but not while a box or a dialog of this dialog's is open).
    if (! judgeLoadedFileAgain())
        return;
    const auto answersAsked = unitAnswers();
    preparingSend = true;
    selectedDevice->clearSendNote();
    const bool prepared = selectedDevice->prepareTransmit (name, data, plan);
    preparingSend = false;
    if (! prepared)
        return;
    if (running || selectedDevice == nullptr)
        return;
    // The end of the send is told from the plan made here: judging the file again (below, or
    // at a tick once the unit answers) may reset what the family counted for it.
    juce::String completeText, cancelledText;
    if (! selectedDevice->getTransferCompleteText (completeText))
        completeText.clear();
    if (! selectedDevice->getTransferCancelledText (cancelledText))
        cancelledText.clear();
    const auto kindPlanned = selectedDevice->getFileKind();
    const bool planReadsAnswers = selectedDevice->planReadsAnswers();
    // What the unit said while the send was being confirmed may refuse the file.
    if (resets == connectionResets && ! judgeLoadedFileAgain())
        return;
    // What was confirmed was meant for the connection the file was loaded on. Once that was
    // lost (even if the device is back), nothing goes out, and the dropped file is told.
    if (resets != connectionResets || ! devicePortsReady())
    {
        showInfo ("The connection to the " + currentEntry.name + " was lost while the send was being confirmed: "
                  "nothing was sent.\nLoad the file again once the device is connected.");
        return;
    }

    // What the unit said while the send was being confirmed was not before the user who chose
    // there: a plan built from its answers (its model, firmware, size) is for what it had
    // said when the dialog opened. Nothing goes; Begin asks again with what it says now.
    if ((planReadsAnswers && ! (unitAnswers() == answersAsked)) || selectedDevice->getFileKind() != kindPlanned)
    {
        showInfo ("The " + currentEntry.name + " answered while the send was being confirmed, and what was chosen may not "
                  "suit what it said: nothing was sent.\nClick Begin again to send the file as the " + currentEntry.name
                  + " takes it.");
        return;
    }

    const auto selector = messageSelectorFor (versionKnown, firmwareReply);
    if (isPresent (plan.preMessage))
        sendRequest (plan.preMessage);

    auto& sender = midi->sender;
    if (isPresent (plan.firstMessage))
        sender.setFirstMessage (&plan.firstMessage, plan.firstMessageExpectsReply, plan.firstMessageDelayMs);
    else
        sender.setFirstMessage (nullptr, true, 0);

    if (! planCanGo (plan, selector, data))
        return;
    if (plan.data.isEmpty())
    {
        // With nothing to send, the transfer mode closes at once. Whatever the family, the
        // user is told: a Begin that ends without a word reads as a send that went.
        leaveTransferModeOf (plan);
        // (A Begin that came after the loaded file was forgotten, before a tick disabled
        // the button, had no file to tell about.)
        if (! data.isEmpty())
            showInfo (withSendNote ("Nothing was sent: the file held nothing that could be prepared for the "
                                        + currentEntry.name + ".",
                                    selectedDevice, "\n"));
        return;
    }

    sender.clearTimeouts();
    sender.setDefaultTimeout (3000);
    for (const auto& t : plan.replyTimeouts)
    {
        if (t.functionId == 0)
            sender.setDefaultTimeout (t.timeoutMs);
        else
            sender.addTimeout (t.functionId, t.timeoutMs);
    }
    sender.setNoReplyMode (! (selectedDevice->needsInputPort() && plan.waitForReplies));

    int interval = 1;
    if (sliderBufDelay != nullptr && sliderBufDelay->isVisible())
        interval = (int) sliderBufDelay->getValue();

    {
        const juce::ScopedLock sl (sender.getStateLock());
        const auto state = sender.getState();
        if (state != MultiMsgState::running && state != MultiMsgState::paused)
            sender.loadMessages (plan.data.getData(), plan.data.getSize(), selector);
    }
    sender.start (interval);
    running = true;
    cancelAsked = TransferEnd::none;
    transferEnd = TransferEnd::none;
    sentKind = loadedKind;
    sentName = loadedName;
    sentDownloadedFirmware = downloadedFirmwareLoaded;
    sentCompleteText = completeText;
    sentCancelledText = cancelledText;
    sentImages = imagesOf (plan.data, sentKind, *selectedDevice);
    programmedImage = -1;
    sentPlanData = plan.data;
    sentSelector = selector;
    sentInterval = interval;
    sentResets = connectionResets;
    resumedFromBytes = 0;
    answeredImage = -1;
}

void DexlinDialog::pollTransfer()
{
    if (midi == nullptr)
        return;
    const auto now = juce::Time::getMillisecondCounter();
    const auto state = midi->sender.getState();
    bool textShown = false;

    // Stopped after an image the unit answered while the close question is open: the send is
    // over for now, and the answer waits for the user's.
    if (state == MultiMsgState::paused && keepImageAnsweredInTime())
        return;
    if (state == MultiMsgState::running || state == MultiMsgState::paused)
        running = true;
    else if (running)
    {
        textShown = concludeSend (state, now);
        // The line says at once what the end left (the unit still programming, say), not what
        // the send was doing, however long the next tick is held up.
        updateProgress();
        updateStepLabels();
    }
    else
        midi->sender.resetState(); // a stop no send of this dialog's was waiting for

    pollPostTransferWait (now, textShown);

    // A firmware download that ended during the transfer is loaded now that it has ended.
    if (firmwareHeld && canLoadForSending())
    {
        juce::MemoryBlock firmware;
        heldFirmware.swapWith (firmware);
        loadDownloadedFirmware (firmware);
    }
}

void DexlinDialog::updateProgress()
{
    if (progressBar == nullptr)
        return;

    juce::String label;
    double value = 0.0;
    bool percentage = true;

    if (quitWaiting)
    {
        // The cancel the close asked for is under way: it is no longer pending on the user.
        // The transfer has ended for the quit once its message in flight has ended and the
        // device has heard of the end, not when the sender stopped (at the tick after the
        // cancel): the line says so for as long as the quit waits for it.
        percentage = false;
        if (! quitAwaitsEnd || ! transferStillEnding())
            label = "Closing...";
        else
            label = tab == Tab::send ? "Ending the transfer before closing..." : "Ending the backup before closing...";
    }
    else if (const auto image = tab == Tab::send && running ? imageBeingProgrammed() : -1; image >= 0)
    {
        // The device holds an image whole and programs it before it answers the message that
        // closes it (a minute or two): the screen says so, and which image of a file of two,
        // not that the transfer stands where that image ends.
        value = 1.0;
        percentage = false;
        label = "The " + currentEntry.name + " is programming " + programmedWhat (image);
        if (sentImages.size() > 1)
            label << " (image " << (image + 1) << " of " << (int) sentImages.size() << ")";
        label << "...";
    }
    else if (tab == Tab::send && running && midi != nullptr)
    {
        value = midi->sender.progress;
        // Sent on after an image answered late, the sender holds only the rest of the file.
        if (resumedFromBytes > 0 && resumedFromBytes < sentPlanData.getSize())
        {
            const auto whole = (double) sentPlanData.getSize();
            value = ((double) resumedFromBytes + value * (whole - (double) resumedFromBytes)) / whole;
        }
        label = "Transferring sysex...";
    }
    else if (programmingHold.active)
    {
        // The program no longer waits for the closing answer, but the device still owes it:
        // nothing goes to the device until it has come, and the screen says why and until when.
        value = 1.0;
        percentage = false;
        label = programmingHoldText();
    }
    else if (tab == Tab::send && postTransferWait)
    {
        value = 1.0;
        percentage = false;
        label = "Please wait...";
    }
    else if (tab == Tab::receive && running)
    {
        label = "Now receiving: " + stepDescription;
        // A failed attempt is asked again, up to three times, 1.5 s after it ended: the
        // line says so once the retry has gone out, or it would stand still for up to four
        // time-outs. Until then the device may still be sending the failed attempt's answer
        // late, and the line says that it is waited for.
        const bool retrySent = backupRequest != nullptr && ! retryPending && backupRequest->wasWritten();
        const int retriesSent = retrySent ? retryCount : juce::jmax (0, retryCount - 1);
        const auto late = backupRequest != nullptr && midi != nullptr ? midi->getLateAnswerProgress (backupRequest.get())
                                                   : MidiProcessing::LateAnswerProgress();
        if (retriesSent > 0)
            label << " (retry " << retriesSent << " of 3)";
        if (late.waiting)
            label << " (waiting for a late answer)";
        // The device is still sending an earlier answer, which goes to no one: this request
        // is answered, or written, only once it is over.
        else if (midi != nullptr && midi->isFinishingWithdrawnAnswer())
            label << " (waiting for the device to finish an earlier answer)";
        if (isCancel (cancelAsked))
            label << " (Cancel pending)";
        if (stepProgress >= 0.0)
            value = stepProgress;
        else if (late.waiting && late.expected > 0)
            value = (double) late.replies / (double) late.expected;
        else if (backupRequest != nullptr && backupRequest->getExpectedReplies() > 0)
            value = (double) backupRequest->getReplyCount() / (double) backupRequest->getExpectedReplies();
    }
    else if (isLineFinishingCancelledAnswer())
    {
        percentage = false;
        label = "Waiting for the device to finish sending...";
        // A long answer may go on for many minutes: the count shows that it still comes.
        const auto arrived = midi->getWithdrawnAnswerMessageCount();
        label << " (" << arrived << (arrived == 1 ? " message" : " messages") << " received)";
    }
    else if (closeQuestionOpen || resumeDue >= 0)
    {
        // The transfer has ended behind the close question, which still speaks of it: the line
        // says what is true, not nothing.
        percentage = false;
        label = closeQuestionLine (value);
    }

    // The bar repaints itself when what it shows changes; an unchanged bar is left alone,
    // so that an idle tick draws nothing.
    progressBar->setPercentageDisplay (percentage);
    progressBar->setProgress (value);
    if (labelProgress != nullptr && labelProgress->getText() != label)
        labelProgress->setText (label, juce::dontSendNotification);
}

juce::String DexlinDialog::closeQuestionLine (double& value) const
{
    const auto& model = currentEntry.name;
    value = 1.0;
    if (tab == Tab::send)
    {
        // The unit has finished an image: the rest of the file goes, or not, on the user's
        // answer, and nothing else is begun meanwhile.
        if (resumeDue >= 0)
            return "The " + model + " has finished programming"
                   + (canResumeAfterImage (resumeDue) ? ": the rest of the file follows if you stay..." : ".");
        // A device answers in order: the closing answer of the file's last image ended the send.
        const bool lastImageAnswered = transferEnd == TransferEnd::finished && sentFirmwareKind() && ! sentImages.empty()
                                       && sentImages.back().closing != 0;
        if (answeredImage >= 0 && answeredCode != 0)
        {
            value = 0.0;
            return "The " + model + " has answered that programming failed.";
        }
        if (answeredImage >= 0 || lastImageAnswered)
            return "The " + model + " has finished programming.";
        if (transferEnd == TransferEnd::finished)
            return "The transfer is complete.";
        value = 0.0;
        // The program no longer holds the unit back, and it has not answered.
        if (holdsFile (transferEnd))
            return "The " + model + " has not answered that it has finished programming.";
        return "The transfer has ended.";
    }
    value = 0.0;
    return "The backup has ended.";
}

//==============================================================================
// Drag and drop.
bool DexlinDialog::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1 && midi != nullptr && midi->isOutputPresent() && ! running && ! postTransferWait
           && ! programmingHold.active && ! isPanelShown();
}

void DexlinDialog::fileDragEnter (const juce::StringArray&, int, int)
{
    dropHighlight = true;
    repaint();
}

void DexlinDialog::fileDragMove (const juce::StringArray&, int, int) {}

void DexlinDialog::fileDragExit (const juce::StringArray&)
{
    dropHighlight = false;
    repaint();
}

void DexlinDialog::filesDropped (const juce::StringArray& files, int, int)
{
    wakeTick();
    const auto path = files.isEmpty() ? juce::String() : files[0];
    if (tab == Tab::receive)
    {
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
            setDirectory (Tab::receive, path);
    }
    else if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
    {
        const juce::File file (path);
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        setDirectory (Tab::send, file.getFullPathName());
        // The drop has ended: its highlight goes before a refusal box can open over it.
        dropHighlight = false;
        repaint();
        loadFileForSending (data, file.getFullPathName(), false);
    }
    dropHighlight = false;
    repaint();
}
} // namespace dexlin