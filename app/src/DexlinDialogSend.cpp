// The main dialog's send path: loading a file for sending (browsed or dropped), Begin,
// polling the paced sender, progress, cancel (also the one a quit asks for), and drag and drop.
#include <app/DexlinDialog.h>

#include <app/AppInfo.h>
#include <app/Launcher.h>
#include <comm/protocol/SysExFrame.h>
#include <comm/runtime/MidiProcessing.h>
#include <comm/syx/CabIrFiles.h>
#include <comm/syx/CommonUtils.h>
#include <comm/syx/ModelRules.h>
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

/** The family's word on a transfer that broke off (what may have been overwritten, a
    reboot before the next attempt): its text after a cancel without the first line, which
    says that the user cancelled. Empty when the family has none. */
juce::String breakOffAdvice (dxDevice* device)
{
    juce::String cancelled;
    if (device == nullptr || ! device->getTransferCancelledText (cancelled))
        return {};
    return cancelled.fromFirstOccurrenceOf ("\n", false, false).trim();
}

/** The text followed by the words the device adds about this send, when it has any. */
juce::String withSendNote (const juce::String& text, const dxDevice* device, const char* gap = "\n\n")
{
    if (device == nullptr || device->getSendNote().isEmpty())
        return text;
    return text + gap + device->getSendNote();
}

/** Whether the maker's header F0 00 5E 2A begins any message of the data. */
bool holdsMakerMessage (const juce::MemoryBlock& data)
{
    const juce::uint8 maker[] = { 0xF0, 0x00, 0x5E, 0x2A };
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    return std::search (bytes, bytes + data.getSize(), maker, maker + 4) != bytes + data.getSize();
}

/** Laid over the window while a quit waits for the end of the transfer it cancelled: the
    window goes on showing how that end goes, drawn as it is, and takes no click or key
    meanwhile. */
class QuitShield : public juce::Component
{
public:
    explicit QuitShield (juce::Component& window) : owner (window)
    {
        setWantsKeyboardFocus (true);
        owner.addAndMakeVisible (this);
        setBounds (owner.getLocalBounds());
        toFront (true);
    }

    ~QuitShield() override { owner.removeChildComponent (this); }

    bool keyPressed (const juce::KeyPress&) override { return true; }

private:
    juce::Component& owner;
};

/** Laid over the closing window once a confirmed close has ended the backup: how it ended, in
    the look of the program's boxes but without a button, for as long as it takes to read.
    The user has chosen to close, so there is nothing to answer; a click or a key closes it
    at once. Takes no click or key for the window behind it. */
class ClosingNotice : public juce::Component
{
public:
    ClosingNotice (juce::Component& window, const juce::String& noticeText) : owner (window), text (noticeText)
    {
        setComponentID ("closingNotice");
        getProperties().set ("text", text);
        setWantsKeyboardFocus (true);
        owner.addAndMakeVisible (this);
        setBounds (owner.getLocalBounds());
        toFront (true);
        layOut();
    }

    ~ClosingNotice() override { owner.removeChildComponent (this); }

    bool dismissed = false;

    bool keyPressed (const juce::KeyPress&) override
    {
        dismissed = true;
        return true;
    }
    void mouseDown (const juce::MouseEvent&) override { dismissed = true; }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black.withAlpha (0.35f));
        g.setColour (findColour (juce::AlertWindow::backgroundColourId));
        g.fillRect (panel);
        g.setColour (findColour (juce::AlertWindow::outlineColourId));
        g.drawRect (panel, 1);
        layout.draw (g, panel.reduced (margin).toFloat());
    }

private:
    void layOut()
    {
        auto* methods = dynamic_cast<juce::AlertWindow::LookAndFeelMethods*> (&getLookAndFeel());
        const auto font = methods != nullptr ? methods->getAlertWindowMessageFont() : juce::Font (15.0f);
        float widest = 0.0f;
        for (const auto& line : juce::StringArray::fromLines (text))
            widest = juce::jmax (widest, font.getStringWidthFloat (line));
        const auto width = (float) std::ceil (juce::jmin (widest, (float) (getWidth() - 4 * margin))) + 2.0f;
        juce::AttributedString shown;
        shown.setJustification (juce::Justification::topLeft);
        shown.setWordWrap (juce::AttributedString::byWord);
        shown.append (breakLongWords (text, font, width - 2.0f), font, findColour (juce::AlertWindow::textColourId));
        layout.createLayout (shown, width);
        panel = juce::Rectangle<int> ((int) width + 2 * margin, (int) std::ceil (layout.getHeight()) + 2 * margin)
                    .withCentre (getLocalBounds().getCentre());
    }

    static constexpr int margin = 20;
    juce::Component& owner;
    juce::String text;
    juce::TextLayout layout;
    juce::Rectangle<int> panel;
};
} // namespace

void DexlinDialog::loadFileForSending (const juce::MemoryBlock& data, const juce::String& path,
                                       bool isDownloadedFirmware)
{
    wakeTick();
    // Nothing replaces the file that is being sent or confirmed.
    if (! canLoadForSending() || selectedDevice == nullptr)
        return;

    selectedDevice->setStatusReplyKnown (statusKnown);
    selectedDevice->setDeviceInfo (currentEntry.modelId, firmwareReply, statusReply);
    juce::String errorText;
    auto kind = FileKind::None;
    bool refused = false;

    // A file that nothing can be sent from is refused with a word, not loaded for a Begin
    // that would do nothing.
    const auto what = isDownloadedFirmware ? juce::String ("The downloaded firmware")
                                           : "The file \"" + path.substring (path.lastIndexOfChar (juce::File::getSeparatorChar()) + 1) + "\"";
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

    if (refused)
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

    if (tab == Tab::receive)
    {
        closePanels();
        selectedDevice->setStatusReplyKnown (statusKnown);
        selectedDevice->setDeviceInfo (currentEntry.modelId, firmwareReply, statusReply);
        auto* panel = selectedDevice->getBackupPanel();
        if (panel == nullptr)
            return;
        panel->setDeviceInfo (firmwareReply, statusReply); // tells the panel once
        shownBackupPanel = panel;
        panel->setListener (this);
        addAndMakeVisible (panel);
        panel->toFront (true);
        // Begin is under the pointer's place in the panel: a double-click must not choose there.
        panel->ignorePressesOfOpeningClick();
        setMainControlsVisible (false);
        repaint();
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
    preparingSend = true;
    selectedDevice->clearSendNote();
    const bool prepared = selectedDevice->prepareTransmit (name, data, plan);
    preparingSend = false;
    if (! prepared)
        return;
    if (running || selectedDevice == nullptr)
        return;
    // What was confirmed was meant for the connection the file was loaded on. Once that was
    // lost (even if the device is back), nothing goes out, and the dropped file is told.
    if (resets != connectionResets || ! devicePortsReady())
    {
        showInfo ("The connection to the " + currentEntry.name + " was lost while the send was being confirmed: "
                  "nothing was sent.\nLoad the file again once the device is connected.");
        return;
    }

    if (isPresent (plan.preMessage))
        sendRequest (plan.preMessage);

    auto& sender = midi->sender;
    if (isPresent (plan.firstMessage))
        sender.setFirstMessage (&plan.firstMessage, plan.firstMessageExpectsReply, plan.firstMessageDelayMs);
    else
        sender.setFirstMessage (nullptr, true, 0);

    if (plan.data.isEmpty())
    {
        // A device switched into its transfer mode must not be left there: with nothing
        // to send, close the mode at once. Whatever the family, the user is told: a Begin
        // that ends without a word reads as a send that went.
        if (isPresent (plan.preMessage))
        {
            auto message = emptyMessage();
            selectedDevice->buildTransferModeMessage (false, message);
            if (isPresent (message))
                sendRequest (message);
        }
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

    const auto selector = messageSelectorFor (versionKnown, firmwareReply);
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
    sendCancelledForQuit = false;
    sentKind = loadedKind;
    sentDownloadedFirmware = downloadedFirmwareLoaded;
}

void DexlinDialog::pollTransfer()
{
    if (midi == nullptr)
        return;
    const auto now = juce::Time::getMillisecondCounter();
    const auto state = midi->sender.getState();
    juce::String text;
    bool showText = false;

    switch (state)
    {
        case MultiMsgState::running:
        case MultiMsgState::paused:
            running = true;
            break;
        case MultiMsgState::cancelled:
            showText = getSendCancelledText (text);
            break;
        case MultiMsgState::finished:
            showText = takeFinishedSend (text, now);
            break;
        case MultiMsgState::timedOut:
            text = "No response received.\nPlease ensure the device is connected and powered on, then try again.";
            // Part of the file may be on the device: the family's word on a transfer that
            // broke off holds for it.
            if (midi->sender.wasAnyWritten())
                if (const auto advice = breakOffAdvice (selectedDevice); advice.isNotEmpty())
                    text << "\n" << advice;
            showText = true;
            break;
        case MultiMsgState::deviceError:
        {
            // The device said no to a message of the file: what came before it is on the
            // device, what came after never went.
            text = "The " + currentEntry.name + " refused the transfer (result code " + juce::String (midi->sender.getErrorCode())
                   + "): it did not complete.";
            if (const auto advice = breakOffAdvice (selectedDevice); advice.isNotEmpty())
                text << "\n" << advice;
            showText = true;
            break;
        }
        case MultiMsgState::outputLost:
            // The port went and came back before a tick saw it gone: the send broke off all the same.
            text = lostTransferText();
            showText = true;
            break;
        case MultiMsgState::idle:
            break;
    }

    if (state != MultiMsgState::running && state != MultiMsgState::paused)
    {
        if (running)
        {
            midi->sender.resetState();
            running = false;
            sendTransferEnd();
        }

        // A send the user cancelled by quitting ends without a box: the program is ending.
        if (showText && ! sendCancelledForQuit)
            showInfo (text);
    }

    pollPostTransferWait (now, showText);

    // A firmware download that ended during the transfer is loaded now that it has ended.
    if (firmwareHeld && canLoadForSending())
    {
        juce::MemoryBlock firmware;
        heldFirmware.swapWith (firmware);
        loadDownloadedFirmware (firmware);
    }
}

bool DexlinDialog::takeFinishedSend (juce::String& text, juce::uint32 now)
{
    const bool hasText = selectedDevice != nullptr && selectedDevice->getTransferCompleteText (text);
    if (hasText)
        text = withSendNote (text, selectedDevice);
    // The downloaded firmware is sent: its offer and "ready to install" banner are done.
    if (sentDownloadedFirmware)
        firmwareAvailable = false;
    if (sentKind == FileKind::Firmware || sentKind == FileKind::AuxFirmware || sentKind == FileKind::VelmixFile)
    {
        postTransferWait = true;
        waitStart = now;
    }
    return hasText;
}

void DexlinDialog::pollPostTransferWait (juce::uint32 now, bool textShownNow)
{
    if (! postTransferWait || selectedDevice == nullptr)
        return;
    if (elapsedMs (waitStart, now) >= (juce::uint32) juce::jmax (0, selectedDevice->getPostTransferDelayMs()))
    {
        postTransferWait = false;
        if (! textShownNow)
            selectedDevice->showFirmwareCompleteNotice();
    }
}

bool DexlinDialog::getSendCancelledText (juce::String& text) const
{
    juce::String cancelled;
    if (selectedDevice == nullptr || ! selectedDevice->getTransferCancelledText (cancelled))
        return false;
    // The family's advice (presets overwritten, a reboot before the next attempt) is for a
    // transfer that reached the device; of one that never did, nothing can be true but that.
    if (midi != nullptr && ! midi->sender.wasAnyWritten())
        cancelled = cancelled.upToFirstOccurrenceOf ("\n", false, false) + "\nNothing of the file was sent to the "
                    + currentEntry.name + ".";
    text = cancelled;
    return true;
}

juce::String DexlinDialog::lostTransferText() const
{
    juce::String text = "The connection to the device was lost; the transfer did not complete.";
    if (midi != nullptr && ! midi->sender.wasAnyWritten())
        return text + "\nNothing of the file was sent to the " + currentEntry.name + ".";
    // The family's word on a transfer that broke off holds for one cut off by the lost
    // device too.
    if (const auto advice = breakOffAdvice (selectedDevice); advice.isNotEmpty())
        text << "\n" << advice;
    return text;
}

void DexlinDialog::sendTransferEnd()
{
    if (selectedDevice == nullptr)
        return;
    auto message = emptyMessage();
    selectedDevice->buildTransferModeMessage (false, message);
    if (isPresent (message))
        transferEndRequest = sendRequest (message);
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
        percentage = false;
        if (! running)
            label = "Closing...";
        else
            label = tab == Tab::send ? "Ending the transfer before closing..." : "Ending the backup before closing...";
    }
    else if (tab == Tab::send && running && midi != nullptr)
    {
        value = midi->sender.progress;
        label = "Transferring sysex...";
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
        if (backupCancel)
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

    // The bar repaints itself when what it shows changes; an unchanged bar is left alone,
    // so that an idle tick draws nothing.
    progressBar->setPercentageDisplay (percentage);
    progressBar->setProgress (value);
    if (labelProgress != nullptr && labelProgress->getText() != label)
        labelProgress->setText (label, juce::dontSendNotification);
}

void DexlinDialog::cancelTransfer()
{
    if (tab == Tab::send)
        cancelSend();
    else if (! backupCancel)
    {
        backupCancel = true;
        cancelTime = juce::Time::getMillisecondCounter();
    }
}

//==============================================================================
// Quitting while a transfer runs.
bool DexlinDialog::confirmClose()
{
    // A second quit request while the question is open (the system's, say) waits for the answer.
    if (holdNotices)
        return false;
    if (! isTransferUnderWay())
        return true;

    // The ticks go on while the question is open, and a transfer may end meanwhile. Its box
    // is held back: opened over the question it would take the key meant for the question.
    holdNotices = true;
    const bool close = showAlert (AlertBox::okCancel (AppInfo::productName,
                                                      "Closing the application will cancel the current transfer.\nDo you want to close?"))
                       == 1;
    // The answer is read against the state as it is now: a transfer that ended while the
    // question was open needs no cancel.
    const bool quit = close && (! isTransferUnderWay() || cancelTransferForQuit());
    if (quit && tab == Tab::receive)
    {
        // The user has chosen to close: how the backup ended is said on the closing window,
        // which goes by itself, not in a box that would wait for a second OK. A failure to
        // write keeps its box: data went elsewhere, or nowhere.
        juce::StringArray said;
        std::vector<HeldNotice> boxes;
        for (auto& notice : heldNotices)
            if (notice.warning)
                boxes.push_back (notice);
            else
                said.add (notice.text);
        heldNotices = std::move (boxes);
        if (! said.isEmpty())
            showClosingNotice (said.joinIntoString ("\n\n"));
    }
    holdNotices = false;
    // When the program ends, a box that does not block would vanish unseen.
    showHeldNotices (quit);
    return quit;
}

void DexlinDialog::showClosingNotice (const juce::String& text)
{
    constexpr juce::uint32 readingTimeMs = 4000;
    // The screen behind it says that the program is closing, not that it is ready for more.
    quitWaiting = true;
    updateStepLabels();
    updateProgress();
    {
        ClosingNotice notice (*this, text);
        notice.grabKeyboardFocus();
        const auto start = juce::Time::getMillisecondCounter();
        while (! notice.dismissed && elapsedMs (start, juce::Time::getMillisecondCounter()) < readingTimeMs)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    quitWaiting = false;
}

bool DexlinDialog::cancelSend()
{
    if (midi == nullptr || ! midi->sender.cancel())
        return false;
    // A message of the file still waiting in the queue (behind questions a silent device
    // leaves unanswered, say) is taken back: nothing of the file goes out after a cancel.
    midi->sender.withdrawUnwritten ([this] (SysExRequest& request) { return midi->withdrawRequest (&request); });
    return true;
}

bool DexlinDialog::isTransferUnderWay() const
{
    if (backupRequest != nullptr)
        return true;
    if (midi == nullptr)
        return false;
    const auto state = midi->sender.getState();
    return state == MultiMsgState::running || state == MultiMsgState::paused;
}

juce::StringArray DexlinDialog::endTransferWithoutAsking()
{
    juce::StringArray said;
    if (! isTransferUnderWay())
        return said;
    // Whatever the ending would show is held and handed back instead: a box nobody closes
    // would hold the quit.
    const bool wasHolding = std::exchange (holdNotices, true);
    const auto earlier = heldNotices.size();
    (void) cancelTransferForQuit (false);
    for (auto i = earlier; i < heldNotices.size(); ++i)
        said.add (heldNotices[i].text);
    heldNotices.resize (earlier);
    holdNotices = wasHolding;
    return said;
}

bool DexlinDialog::cancelTransferForQuit (bool askToForce)
{
    transferEndRequest = nullptr;
    if (backupRequest != nullptr)
    {
        // With Cancel's grace: a short request about to end still goes into the file.
        if (! backupCancel)
            cancelTime = juce::Time::getMillisecondCounter();
        backupCancel = true;
    }
    else if (midi != nullptr && ! cancelSend() && isTransferUnderWay() && askToForce)
        return showAlert (AlertBox::okCancel (AppInfo::productName, "Transfer could not be canceled.\nPress 'OK' to force quit."))
               == 1;
    // The user knows that the send is cancelled, and the program is ending: its end needs no box.
    if (backupRequest == nullptr)
        sendCancelledForQuit = true;

    // The cancel ends on the ticks exactly as Cancel's does: the device's end-of-transfer
    // message goes out, a backup's received data is written as its partial file. A device
    // that no longer answers holds the quit for a few seconds at most.
    constexpr juce::uint32 longestWaitMs = 5000;
    const auto start = juce::Time::getMillisecondCounter();
    const auto ending = [this] {
        return running || transferEndOwed || backupRequest != nullptr
               || (transferEndRequest != nullptr && isQueued (transferEndRequest));
    };
    // Nothing is started meanwhile: the window takes no click or key while the quit waits,
    // but it is drawn as it is and says what it waits for.
    {
        QuitShield shield (*this);
        quitWaiting = true;
        updateStepLabels();
        updateProgress();
        while (ending() && elapsedMs (start, juce::Time::getMillisecondCounter()) < longestWaitMs)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        quitWaiting = false;
    }

    // The ticks could not end the backup (its device went away): it ends here, as a cancel
    // does, what the finished requests brought going into the partial file, and its box
    // saying whether that file was written.
    if (backupRequest != nullptr)
        endBackup ("Backup has been cancelled.", true, false, true);
    return true;
}

//==============================================================================
// Drag and drop.
bool DexlinDialog::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1 && midi != nullptr && midi->isOutputPresent() && ! running && ! postTransferWait
           && ! isPanelShown();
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
