// How a send ends and how a quit ends a transfer: the one place where a send's end is
// decided and said, Cancel (and the cancel a close or a signal asks for), the wait while the
// device programs a firmware, and the closing window's screens.
#include <app/DexlinDialog.h>

#include <app/AppInfo.h>
#include <comm/runtime/MidiProcessing.h>
#include <devices/dxDevice.h>
#include <widgets/Alerts.h>
#include "DexlinDialogShared.h"

#include <algorithm>

namespace dexlin
{
using namespace dialog;

namespace
{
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
        text << "\nNothing of the file was sent to the " << currentEntry.name << ".";
    // The family's word on a transfer that broke off holds for one cut off by the lost
    // device too.
    else if (const auto advice = breakOffAdvice (selectedDevice); advice.isNotEmpty())
        text << "\n" << advice;
    // The connection took the loaded file with it: what was cut off is sent again from it.
    if (loadedData.isEmpty())
        text << "\nLoad the file again once the device is connected.";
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

void DexlinDialog::cancelTransfer()
{
    if (tab == Tab::send)
    {
        if (cancelSend() && cancelAsked == TransferEnd::none)
            cancelAsked = TransferEnd::cancelledByUser;
    }
    else if (backupRequest != nullptr && cancelAsked == TransferEnd::none)
    {
        cancelAsked = TransferEnd::cancelledByUser;
        cancelTime = juce::Time::getMillisecondCounter();
        endBackupIfNothingInFlight();
    }
}

bool DexlinDialog::concludeSend (MultiMsgState state, juce::uint32 now, bool deviceThere)
{
    // Set once, by what ended the send first: a cancel asked for (by the user, a close or a
    // signal) decides whatever the sender did after it, so a cut send never reads as whole.
    if (transferEnd == TransferEnd::none)
    {
        if (cancelAsked != TransferEnd::none)
            transferEnd = cancelAsked;
        else if (state == MultiMsgState::finished)
            transferEnd = TransferEnd::finished;
        else if (! deviceThere)
            transferEnd = TransferEnd::connectionLost;
        else
            switch (state)
            {
                case MultiMsgState::cancelled: transferEnd = TransferEnd::cancelledByUser; break;
                case MultiMsgState::timedOut: transferEnd = TransferEnd::timedOut; break;
                case MultiMsgState::deviceError: transferEnd = TransferEnd::refused; break;
                default: transferEnd = TransferEnd::connectionLost; break;
            }
    }

    // The sender is idle before any box opens, so no later tick handles the same end again.
    midi->sender.resetState();
    running = false;
    // The device hears that the transfer has ended; one that is away, once it is back.
    if (deviceThere)
        sendTransferEnd();
    else
        transferEndOwed = true;

    juce::String text;
    // The user has chosen to close, and the program ends: no box waits for a second OK.
    if (transferEnd == TransferEnd::cancelledByClose || ! sendEndText (transferEnd, state, text, now))
        return false;
    showInfo (text); // held, and handed to the signal's route, while a signal ends the send
    return true;
}

bool DexlinDialog::sendEndText (TransferEnd end, MultiMsgState state, juce::String& text, juce::uint32 now)
{
    switch (end)
    {
        case TransferEnd::finished:
            return takeFinishedSend (text, now);
        case TransferEnd::cancelledByUser:
        case TransferEnd::cancelledByClose:
        case TransferEnd::cancelledBySignal:
            return getSendCancelledText (text);
        case TransferEnd::timedOut:
            text = "No response received.\nPlease ensure the device is connected and powered on, then try again.";
            // Part of the file may be on the device: the family's word on a transfer that
            // broke off holds for it.
            if (midi->sender.wasAnyWritten())
                if (const auto advice = breakOffAdvice (selectedDevice); advice.isNotEmpty())
                    text << "\n" << advice;
            return true;
        case TransferEnd::refused:
            // The device said no to a message of the file: what came before it is on the
            // device, what came after never went.
            text = "The " + currentEntry.name + " refused the transfer (result code " + juce::String (midi->sender.getErrorCode())
                   + "): it did not complete.";
            if (const auto advice = breakOffAdvice (selectedDevice); advice.isNotEmpty())
                text << "\n" << advice;
            return true;
        case TransferEnd::connectionLost:
            text = lostTransferText();
            return state != MultiMsgState::idle;
        case TransferEnd::none:
            break;
    }
    return false;
}

juce::String DexlinDialog::firmwareGoesOnText() const
{
    const auto& model = currentEntry.name;
    const auto what = sentKind == FileKind::Firmware ? juce::String ("its new firmware") : juce::String ("the file it was sent");
    return "The " + model + " is still programming " + what + ", and goes on by itself after "
           + AppInfo::productName + " has closed: do not switch it off meanwhile.\n\nPlease watch the screen of your "
           + model
           + (sentKind == FileKind::Firmware ? " for the \"UPDATE COMPLETE\" message with further instructions."
                                             : " and wait until the \"Programming...\" message disappears before rebooting.");
}

//==============================================================================
// Quitting while a transfer runs.
bool DexlinDialog::confirmClose()
{
    // A second quit request while the question is open (the system's, say) waits for the answer.
    if (holdNotices)
        return false;
    if (! isTransferUnderWay())
    {
        // The device goes on with the firmware it took in whether the program runs or not:
        // the user is told so before it ends, in a box the ending waits for.
        // The box says what the firmware notice would: the wait ends with it, so that the
        // notice cannot open as well while the box waits for its OK.
        if (std::exchange (postTransferWait, false) && selectedDevice != nullptr)
            showInfo (firmwareGoesOnText(), true);
        return true;
    }

    // The ticks go on while the question is open, and a transfer may end meanwhile. Its box
    // is held back: opened over the question it would take the key meant for the question.
    holdNotices = true;
    holdUnwrittenBackupRequest();
    const bool close = showAlert (AlertBox::okCancel (AppInfo::productName,
                                                      "Closing the application will cancel the current transfer.\nDo you want to close?"))
                       == 1;
    // The answer is read against the state as it is now: a transfer that ended while the
    // question was open needs no cancel.
    const bool quit = close && (! isTransferUnderWay() || cancelTransferForQuit (TransferEnd::cancelledByClose));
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
    {
        if (postTransferWait && selectedDevice != nullptr)
            said.add (firmwareGoesOnText());
        return said;
    }
    // Whatever the ending would show is held and handed back instead: a box nobody closes
    // would hold the quit.
    const bool wasHolding = std::exchange (holdNotices, true);
    const auto earlier = heldNotices.size();
    (void) cancelTransferForQuit (TransferEnd::cancelledBySignal, false);
    for (auto i = earlier; i < heldNotices.size(); ++i)
        said.add (heldNotices[i].text);
    heldNotices.resize (earlier);
    holdNotices = wasHolding;
    return said;
}

bool DexlinDialog::cancelTransferForQuit (TransferEnd why, bool askToForce)
{
    transferEndRequest = nullptr;
    if (backupRequest != nullptr)
    {
        // With Cancel's grace for the request in flight: a short one about to end still goes
        // into the file. One not yet written goes at once.
        if (cancelAsked == TransferEnd::none)
        {
            cancelAsked = why;
            cancelTime = juce::Time::getMillisecondCounter();
        }
        endBackupIfNothingInFlight();
    }
    else if (midi != nullptr)
    {
        if (cancelSend())
        {
            if (cancelAsked == TransferEnd::none)
                cancelAsked = why;
        }
        else if (isTransferUnderWay() && askToForce)
            return showAlert (AlertBox::okCancel (AppInfo::productName, "Transfer could not be canceled.\nPress 'OK' to force quit."))
                   == 1;
    }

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
        endCancelledBackup();
    return true;
}

bool DexlinDialog::endTransferOnLostConnection()
{
    // A device that is gone answers nothing: a backup waiting for it would wait for ever,
    // and a cancel with it. The backup ends now, the way a cancel ends it, and says why.
    if (backupRequest != nullptr)
    {
        endCancelledBackup (true);
        return false;
    }

    // A send cut off by the lost port has ended once its sender stopped: the screen stops
    // showing a transfer, so that another device or port can be chosen while this one is
    // away, and says that the transfer broke off. The device hears of the end when it is back.
    // A send whose last answer had come before the ports were seen gone went through: it ends
    // as finished, whatever the ports did afterwards.
    const auto state = midi->sender.getState();
    if (tab == Tab::send && running && state != MultiMsgState::running && state != MultiMsgState::paused)
        return concludeSend (state, juce::Time::getMillisecondCounter(), false);
    return false;
}
} // namespace dexlin
