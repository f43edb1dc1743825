// How a send ends: the one place where a send's end is decided and said, Cancel (and the
// cancel a close or a signal asks for), and the wait after a firmware-type file. What happens
// while the device programs an image it holds is in DexlinDialogProgramming.cpp; how a quit
// ends a transfer is in DexlinDialogQuit.cpp.
#include <app/DexlinDialog.h>

#include <app/AppInfo.h>
#include <app/WallClock.h>
#include <comm/protocol/SysExFrame.h>
#include <comm/protocol/SysExParsers.h>
#include <comm/runtime/MidiProcessing.h>
#include <devices/DeviceAlerts.h>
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
juce::String breakOffAdvice (const juce::String& cancelled)
{
    return cancelled.fromFirstOccurrenceOf ("\n", false, false).trim();
}

/** Cut midway, a file of this kind leaves the device to be rebooted before another attempt. */
bool cutNeedsReboot (FileKind kind)
{
    return kind == FileKind::Firmware || kind == FileKind::AuxFirmware || kind == FileKind::VelmixFile
           || kind == FileKind::SystemBackup || kind == FileKind::FootControllerData;
}
} // namespace

int DexlinDialog::showEndBox (const juce::String& text, bool warning, bool firmwareEnd)
{
    if (holdNotices || closingBoxesShown)
    {
        const auto id = ++endBoxCount;
        heldNotices.push_back ({ text, warning, firmwareEnd, id });
        return id;
    }
    const auto id = rememberEndBox (text);
    showEndAlert (warning ? AlertBox::warning (AppInfo::productName, text, false) : AlertBox::information (AppInfo::productName, text, false),
                  id);
    return id;
}

bool DexlinDialog::takeFinishedSend (juce::String& text, juce::uint32 now)
{
    bool hasText = selectedDevice != nullptr && sentCompleteText.isNotEmpty();
    if (hasText)
        text = withSendNote (sentCompleteText, selectedDevice);
    // A send that wrote none of the file's messages took nothing to the device, whatever the
    // sender's end reads.
    if (midi != nullptr && ! midi->sender.wasAnyOfListWritten() && resumedFromBytes == 0)
    {
        text = "Nothing of the file was sent to the " + currentEntry.name + ": it held no message the "
               + currentEntry.name + " takes.";
        return true;
    }
    // The downloaded firmware is sent: its offer and "ready to install" banner are done.
    if (sentDownloadedFirmware)
        firmwareAvailable = false;
    if (sentFirmwareKind())
    {
        startPostTransferWait (now, true);
        // A device that programs the file during a wait after the send must not be rebooted
        // before the wait is over: the notice that ends it says when (once "Programming..."
        // has gone), and no box says "reboot" meanwhile.
        if (selectedDevice != nullptr && selectedDevice->getPostTransferDelayMs() > 0)
            hasText = false;
    }
    return hasText;
}

void DexlinDialog::startPostTransferWait (juce::uint32 now, bool noticeDue)
{
    postTransferWait = true;
    firmwareNoticeDue = noticeDue;
    waitStart = now;
}

void DexlinDialog::pollPostTransferWait (juce::uint32 now, bool textShownNow)
{
    if (! postTransferWait || selectedDevice == nullptr)
        return;
    if (elapsedMs (waitStart, now) >= (juce::uint32) juce::jmax (0, selectedDevice->getPostTransferDelayMs()))
    {
        postTransferWait = false;
        if (std::exchange (firmwareNoticeDue, false) && ! textShownNow)
            showFirmwareNotice();
    }
}

void DexlinDialog::showFirmwareNotice()
{
    // The family shows its own box (worded its own way); it is taken here so that it is held
    // with the dialog's boxes while they are held: opened over the close question it would
    // take the key meant for the question.
    std::vector<DeviceAlert> said;
    const auto route = setDeviceAlertFunction ([&said] (const DeviceAlert& alert) { said.push_back (alert); });
    selectedDevice->showFirmwareCompleteNotice();
    setDeviceAlertFunction (route);
    for (const auto& alert : said)
    {
        if (holdNotices)
            heldNotices.push_back ({ alert.message, alert.icon == AlertIcon::warning, unitProgramsAfterEnd(), ++endBoxCount });
        // Shown as the send's other ending boxes are, so that a signal while it is open still
        // says what it says.
        else if (! alert.blocking)
            showEndBox (alert.message, alert.icon == AlertIcon::warning);
        else if (route)
            route (alert);
        else
            showFrameworkAlert (alert);
    }
}

bool DexlinDialog::getSendCancelledText (juce::String& text) const
{
    auto cancelled = sentCancelledText;
    if (selectedDevice == nullptr || cancelled.isEmpty())
        return false;
    // The family's advice (presets overwritten, a reboot before the next attempt) is for a
    // transfer that reached the device; of one that never did, nothing can be true but that.
    if (! anyOfFileWritten())
        cancelled = cancelled.upToFirstOccurrenceOf ("\n", false, false) + "\nNothing of the file was sent to the "
                    + currentEntry.name + ".";
    text = cancelled;
    return true;
}

juce::String DexlinDialog::lostTransferText() const
{
    juce::String text = "The connection to the device was lost; the transfer did not complete.";
    if (! anyOfFileWritten())
        text << "\nNothing of the file was sent to the " << currentEntry.name << ".";
    // The family's word on a transfer that broke off holds for one cut off by the lost
    // device too.
    else if (const auto advice = breakOffAdvice (sentCancelledText); advice.isNotEmpty())
        text << "\n" << advice;
    // The connection took the loaded file with it: what was cut off is sent again from it.
    if (loadedData.isEmpty())
        text << "\nLoad the file again once the device is connected.";
    return text;
}

bool DexlinDialog::anyOfFileWritten() const
{
    // The sender knows only the part of the file it was last loaded with: after the rest of a
    // file was sent on, the images before it went too.
    return resumedFromBytes > 0 || (midi != nullptr && midi->sender.wasAnyWritten());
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
        cancelTime = lineNowMs();
        endBackupIfNothingInFlight();
    }
}

bool DexlinDialog::concludeSend (MultiMsgState state, juce::uint32 now, bool deviceThere)
{
    // Set once, by what ended the send first: a cancel asked for (by the user, a close or a
    // signal) decides whatever the sender did after it, so a cut send never reads as whole.
    if (transferEnd == TransferEnd::none)
    {
        auto cancel = cancelAsked;
        // The whole of a file answered as it is taken is on the device once its last message
        // is written: a cancel has nothing left to take back. The device's answer to that
        // message decides, as at the end of any send of the file: until it comes, or its
        // time-out runs, the send waits for it.
        if (cancel != TransferEnd::none && lastImageAnsweredAsTaken() && midi->sender.isLastMessageWritten())
        {
            const auto last = midi->sender.getCurrentMessage();
            if (last.queued && ! last.ended)
                return false;
            cancel = TransferEnd::none;
            state = ! last.queued || (last.answered && last.resultCode == 0) ? MultiMsgState::finished
                    : last.answered                                         ? MultiMsgState::deviceError
                    : deviceThere                                           ? MultiMsgState::timedOut
                                                                            : MultiMsgState::outputLost;
        }
        // What the device was doing decides: once the message that closes an image is written
        // and not answered, the device holds that image whole and programs it whatever the
        // program does. A cancel, the program's own time-out or a lost port then end only the
        // program's wait for that answer. (Once the file's last message is answered, the
        // device holds all of it: a cancel that comes before the send has finished too.)
        auto holding = imageBeingProgrammed();
        // The unit may have answered the closing message between the cancel and this tick: it
        // has then said how its programming ended, and that answer is what the user is told.
        if (const auto answered = answeredClosingImage(); holding < 0 && answered >= 0 && cancel != TransferEnd::none)
            holding = answered;
        if (holding < 0 && deviceHoldsWholeFile() && cancel != TransferEnd::none)
            holding = (int) sentImages.size() - 1;
        const auto current = midi->sender.getCurrentMessage();
        programmedImage = holding;
        programmedWaitMs = current.timeoutMs;
        if (cancel != TransferEnd::none)
            transferEnd = holding >= 0 ? TransferEnd::deviceHoldsFile : cancel;
        else if (state == MultiMsgState::finished)
            transferEnd = TransferEnd::finished;
        // An image ended by a message the device answers only once it has programmed the
        // image: its silence, or a lost port, is the programming. An image without one (the
        // file's last message is all) is answered as it is taken, before the programming: a
        // silence there says nothing of what the device took.
        else if (holding >= 0 && sentImages[(size_t) holding].closing != 0)
            transferEnd = deviceThere && state == MultiMsgState::timedOut   ? TransferEnd::holdsFileUnanswered
                          : deviceThere && state == MultiMsgState::cancelled ? TransferEnd::deviceHoldsFile
                                                                             : TransferEnd::holdsFileConnectionLost;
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

    // The program stopped waiting for an image's closing answer that the device still owes
    // (also when its own wait for it ran out: the device goes on programming all the same):
    // nothing more is written to the device until it has come, or until the unit must have
    // finished.
    if (holdsFile (transferEnd))
    {
        // An answer already there ends the hold at once, with its own box.
        const auto current = midi->sender.getCurrentMessage();
        if (current.written && (! current.answered || answeredClosingImage() >= 0))
            startProgrammingHold (current.functionId, current.sentAt, current.timeoutMs);
    }
    else
        dropClosingWatch();

    // The sender is idle before any box opens, so no later tick handles the same end again.
    midi->sender.resetState();
    running = false;
    // The device hears that the transfer has ended; one that is away, once it is back.
    if (deviceThere)
        sendTransferEnd();
    else
        transferEndOwed = true;

    juce::String text;
    const bool hasText = sendEndText (transferEnd, state, text, now);
    // The answer may have come already (the listener took it the moment the program's own wait
    // ran out): it is told in place of the box that says the unit has not answered.
    if (programmingHold.active)
    {
        programmingHold.said = text;
        pollProgrammingHold();
        if (! programmingHold.active)
            return true;
    }
    if (! hasText)
        return false;
    // The user has chosen to close, and the program ends: no box waits for a second OK, but
    // for a device left with part of a file it must be rebooted for.
    if (transferEnd == TransferEnd::cancelledByClose && ! (cutNeedsReboot (sentKind) && anyOfFileWritten()))
        return false;
    // Held, and handed to the signal's route, while a quit ends the send.
    const bool firmwareEnd = sentFirmwareKind() && (transferEnd == TransferEnd::finished || holdsFile (transferEnd))
                             && unitProgramsAfterEnd();
    const auto id = showEndBox (text, false, firmwareEnd);
    if (programmingHold.active && programmingHold.said == text)
        programmingHold.saidId = id;
    // A unit that still owes an earlier closing answer left the send unanswered: that answer,
    // when it comes, makes the box wrong.
    if (transferEnd == TransferEnd::timedOut)
        closeWithOwedAnswer (id);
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
        case TransferEnd::deviceHoldsFile:
        case TransferEnd::holdsFileUnanswered:
        case TransferEnd::holdsFileConnectionLost:
            // The device programs the image as after a send that went to its end, and the box
            // says what the notice would. A downloaded firmware whose every image went is done.
            if (sentDownloadedFirmware && programmedImage + 1 >= (int) sentImages.size())
                firmwareAvailable = false;
        {
            startPostTransferWait (now, false);
            const auto why = end == TransferEnd::holdsFileUnanswered       ? GoesOn::unanswered
                             : end == TransferEnd::holdsFileConnectionLost ? GoesOn::connectionLost
                             : cancelAsked == TransferEnd::cancelledByUser ? GoesOn::cancelled
                                                                           : GoesOn::programEnds;
            programmingHold.saidWhy = why;
            text = firmwareGoesOnText (why);
            return true;
        }
        case TransferEnd::timedOut:
            // A unit still programming an image it was sent before answers nothing until it has
            // finished: that, not a reboot, is what the user is told.
            if (const auto programming = stillProgrammingText(); programming.isNotEmpty())
            {
                text = "No response received.\n\n" + programming;
                return true;
            }
            text = "No response received.\nPlease ensure the device is connected and powered on, then try again.";
            // Part of the file may be on the device: the family's word on a transfer that
            // broke off holds for it.
            if (anyOfFileWritten())
                if (const auto advice = breakOffAdvice (sentCancelledText); advice.isNotEmpty())
                    text << "\n" << advice;
            return true;
        case TransferEnd::refused:
            // The device said no to a message of the file: what came before it is on the
            // device, what came after never went.
        {
            // Refused at the file's last message after a cancel, the sender never read the code.
            auto code = midi->sender.getErrorCode();
            if (code == 0)
                code = midi->sender.getCurrentMessage().resultCode;
            text = "The " + currentEntry.name + " refused the transfer (result code " + juce::String (code) + "): it did not complete.";
            if (const auto advice = breakOffAdvice (sentCancelledText); advice.isNotEmpty())
                text << "\n" << advice;
            return true;
        }
        case TransferEnd::connectionLost:
            text = lostTransferText();
            return state != MultiMsgState::idle;
        case TransferEnd::none:
            break;
    }
    return false;
}

juce::String DexlinDialog::firmwareGoesOnText (GoesOn why) const
{
    const auto& model = currentEntry.name;
    const auto image = programmedImage >= 0 ? programmedImage : (int) sentImages.size() - 1;
    const auto what = programmedWhat (image);
    juce::String text = "The " + model + " ";
    switch (why)
    {
        case GoesOn::cancelled:
            text << "has taken in the whole of " << what << " and goes on programming it by itself (" << AppInfo::productName
                 << " sends it nothing until it has answered that it has finished)";
            break;
        case GoesOn::programEnds:
            text << "is still programming " << what << ", and goes on by itself after " << AppInfo::productName << " has closed";
            break;
        case GoesOn::unanswered:
            text << "has taken in the whole of " << what << " and has not yet answered that it has programmed it ("
                 << AppInfo::productName << " waited " << juce::String ((programmedWaitMs + 999) / 1000)
                 << " seconds). It goes on programming it by itself";
            break;
        case GoesOn::connectionLost:
            // The connection took the loaded file with it.
            text << "was programming " << what << " when its connection was lost: " << noLongerLoadedText (sentName)
                 << ". It holds the whole of it and goes on programming it by itself";
            break;
    }
    text << ": do not switch it off meanwhile.\n\nPlease watch the screen of your " << model;

    // An image of the file that never went: the device finishes the one it holds first.
    const bool imageUnsent = image >= 0 && image + 1 < (int) sentImages.size();
    if (imageUnsent)
    {
        const auto unsent = sentImages[(size_t) image + 1].kind == FileKind::AuxFirmware ? "auxiliary firmware" : "firmware";
        // A lost connection took the loaded file with it: it is loaded again to be sent.
        text << " until it shows that it has finished.\n\nThe " << unsent << " image that follows in the file was not sent";
        // Only the program's own wait ended the send: the rest of the file follows by itself
        // once the unit answers within the hold.
        // (Not once the user has chosen to close: nothing new starts then.)
        if (why == GoesOn::unanswered && ! loadedData.isEmpty() && ! closeChosen)
            text << " yet: " << AppInfo::productName << " sends it as soon as the " << model
                 << " answers that it has finished. Should it not answer, send the file again once the " << model
                 << " shows that it has finished.";
        else
            text << ": " << (loadedData.isEmpty() ? "load the file again and send it" : "send the file again") << " once the "
                 << model << " shows that it has finished.";
    }
    else
        text << (sentKind == FileKind::Firmware ? " for the \"UPDATE COMPLETE\" message with further instructions."
                                                : " and wait until the \"Programming...\" message disappears before rebooting.");
    if (why == GoesOn::unanswered)
        text << "\n\nShould its screen show no progress for several minutes, reboot the " << model
             << (loadedData.isEmpty() ? ", load the file again and send it." : " and send the file again.");
    // Nothing new is taken meanwhile, and only the box can say until when: the file to load
    // again has gone. (The time is the hold's, fixed when it began, so that the text stays
    // the same for as long as it is true.)
    if (why == GoesOn::connectionLost && programmingHold.active)
    {
        const auto bound = programmingHold.sentTime + juce::RelativeTime::milliseconds ((juce::int64) programmingHold.boundMs);
        text << "\n\n" << heldUntilText (model, latestWholeMinute (bound.toMilliseconds()));
    }
    return text;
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

bool DexlinDialog::owesRestOfFile() const
{
    // Only the program's own wait ended the send: the box promised the rest once the unit
    // answers, and a close drops that promise as it would cut a running send.
    const auto& hold = programmingHold;
    const auto image = programmedImage >= 0 ? programmedImage : (int) sentImages.size() - 1;
    return (hold.active && hold.resumable && canResumeAfterImage (image)) || (resumeDue >= 0 && canResumeAfterImage (resumeDue));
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
