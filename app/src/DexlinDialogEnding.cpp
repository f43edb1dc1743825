// How a send ends: the one place where a send's end is decided and said, Cancel (and the
// cancel a close or a signal asks for), and the wait while the device programs a firmware.
// How a quit ends a transfer is in DexlinDialogQuit.cpp.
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
juce::String breakOffAdvice (dxDevice* device)
{
    juce::String cancelled;
    if (device == nullptr || ! device->getTransferCancelledText (cancelled))
        return {};
    return cancelled.fromFirstOccurrenceOf ("\n", false, false).trim();
}

/** What the unit answered to an image's closing message, as its box says it. */
juce::String closingAnswerText (const juce::String& model, const juce::String& what, juce::uint32 resultCode)
{
    return resultCode == 0 ? "The " + model + " has answered that it has finished programming " + what + "."
                           : "The " + model + " has answered that programming " + what + " failed (result code "
                                 + juce::String (resultCode) + ").\nReboot the " + model + " and send the file again.";
}

/** Cut midway, a file of this kind leaves the device to be rebooted before another attempt. */
bool cutNeedsReboot (FileKind kind)
{
    return kind == FileKind::Firmware || kind == FileKind::AuxFirmware || kind == FileKind::VelmixFile
           || kind == FileKind::SystemBackup || kind == FileKind::FootControllerData;
}
} // namespace

bool DexlinDialog::sentFirmwareKind() const noexcept
{
    return sentKind == FileKind::Firmware || sentKind == FileKind::AuxFirmware || sentKind == FileKind::VelmixFile;
}

bool DexlinDialog::deviceHoldsWholeFile() const
{
    return midi != nullptr && sentFirmwareKind() && midi->sender.isLastMessageWritten();
}

int DexlinDialog::imageBeingProgrammed() const
{
    if (midi == nullptr || ! sentFirmwareKind())
        return -1;
    const auto current = midi->sender.getCurrentMessage();
    if (! current.queued || ! current.written || current.answered)
        return -1;
    // Only a message the device answers once it has programmed the image says that it
    // programs: an image answered as it is taken is programmed after the send.
    for (size_t i = 0; i < sentImages.size(); ++i)
        if (sentImages[i].closing != 0 && current.functionId == sentImages[i].closing)
            return (int) i;
    return -1;
}

bool DexlinDialog::lastImageAnsweredAsTaken() const
{
    return sentFirmwareKind() && ! sentImages.empty() && sentImages.back().closing == 0;
}

bool DexlinDialog::unitProgramsAfterEnd() const
{
    return programmingHold.active || (lastImageAnsweredAsTaken() && (transferEnd == TransferEnd::finished || postTransferWait));
}

juce::String DexlinDialog::programmedWhat (int image) const
{
    // A file of one image keeps the words it always had; of two, each image is named.
    if (sentImages.size() > 1 && image >= 0 && image < (int) sentImages.size())
        return sentImages[(size_t) image].kind == FileKind::AuxFirmware ? "its new auxiliary firmware" : "its new firmware";
    return sentKind == FileKind::Firmware ? juce::String ("its new firmware") : juce::String ("the file it was sent");
}

void DexlinDialog::startProgrammingHold (juce::uint8 functionId, juce::uint32 sentAt, juce::uint32 timeoutMs)
{
    auto& hold = programmingHold;
    // The listener queued behind this closing message, if a tick saw it written, stays: it may
    // have taken the answer already.
    if (hold.watch != nullptr && (hold.watchedFunction != functionId || hold.watchedSentAt != sentAt))
        dropClosingWatch();
    hold.active = true;
    hold.functionId = functionId;
    hold.sentAt = sentAt;
    hold.boundMs = timeoutMs + programmingGraceMs;
    hold.said.clear();
    hold.unitSeenGone = transferEnd == TransferEnd::holdsFileConnectionLost;
}

void DexlinDialog::dropClosingWatch()
{
    auto& hold = programmingHold;
    if (hold.watch == nullptr)
        return;
    // A request the thread would not give back within its wait is left to it rather than
    // freed under it.
    if (midi != nullptr && ! midi->withdrawRequest (hold.watch.get()))
        (void) hold.watch.release();
    hold.watch.reset();
}

void DexlinDialog::watchClosingAnswer()
{
    auto& hold = programmingHold;
    if (hold.active || midi == nullptr)
        return;
    const auto image = running && tab == Tab::send ? imageBeingProgrammed() : -1;
    const auto current = midi->sender.getCurrentMessage();
    const bool same = hold.watch != nullptr && image >= 0 && hold.watchedFunction == current.functionId
                      && hold.watchedSentAt == current.sentAt;
    if (same)
        return;
    // Answered in time (the listener has ended by itself), or the send is over.
    dropClosingWatch();
    if (image < 0)
        return;
    queueClosingWatch (current.functionId, current.sentAt, current.timeoutMs + programmingGraceMs + 1000);
}

void DexlinDialog::queueClosingWatch (juce::uint8 functionId, juce::uint32 sentAt, juce::uint32 timeoutMs)
{
    auto& hold = programmingHold;
    if (hold.watch == nullptr)
    {
        auto message = emptyMessage();
        buildSysEx (message, functionId, nullptr, 0, currentEntry.modelId);
        hold.watch = std::make_unique<SysExRequest> (message);
        hold.watch->setListenOnly (true);
        // Queued while the closing request may still wait for its answer: it ends by itself
        // when that request is answered.
        hold.watch->setOnlyIfUnanswered (true);
        hold.watchedFunction = functionId;
        hold.watchedSentAt = sentAt;
    }
    else
        hold.watch->rearm (1);
    // Its own time-out is only a backstop: the hold's bound ends it first.
    hold.watch->setTimeout (timeoutMs);
    midi->enqueueRequest (hold.watch.get());
}

void DexlinDialog::endProgrammingHold (bool answered, juce::uint32 resultCode)
{
    auto& hold = programmingHold;
    dropClosingWatch();
    if (! std::exchange (hold.active, false))
        return;
    wakeTick();
    const auto said = std::exchange (hold.said, {});
    if (! answered)
        return;
    // The unit has said how its programming ended: no wait or notice for it is left, and the
    // box that said it goes on programming by itself is wrong now. The answer replaces it.
    postTransferWait = firmwareNoticeDue = false;
    if (said.isNotEmpty())
    {
        heldNotices.erase (std::remove_if (heldNotices.begin(), heldNotices.end(), [&] (const HeldNotice& n) { return n.text == said; }),
                           heldNotices.end());
        for (const auto& open : openEndBoxes)
            if (open.second == said)
            {
                closeAlert (said);
                break;
            }
    }
    // The answer the user was told to wait for: said once, as the device gave it.
    const auto image = programmedImage >= 0 ? programmedImage : (int) sentImages.size() - 1;
    const auto what = programmedWhat (image);
    const auto& model = currentEntry.name;
    auto text = closingAnswerText (model, what, resultCode);
    // An image of the file that never went is still to be sent.
    if (resultCode == 0 && image >= 0 && image + 1 < (int) sentImages.size())
        text << "\n\nThe " << (sentImages[(size_t) image + 1].kind == FileKind::AuxFirmware ? "auxiliary firmware" : "firmware")
             << " image that follows in the file was not sent: "
             << (loadedData.isEmpty() ? "load the file again and send it." : "send the file again.");
    showEndBox (text, resultCode != 0);
}

void DexlinDialog::pollProgrammingHold()
{
    tellOwedClosingAnswers();
    watchClosingAnswer();
    auto& hold = programmingHold;
    if (! hold.active || midi == nullptr)
        return;
    // After a cancel the closing request stays the sender's current one, in the queue, until
    // the next send starts (which the hold keeps from starting): an answer in time is read there.
    const auto current = midi->sender.getCurrentMessage();
    if (current.queued && current.answered && current.functionId == hold.functionId && current.sentAt == hold.sentAt)
        return endProgrammingHold (true, current.resultCode);
    if (hold.watch != nullptr && hold.watch->getState() == SysExRequestState::complete)
    {
        juce::uint32 code = 0;
        juce::MidiMessage reply;
        FunctionResult result;
        for (size_t i = 0; hold.watch->getReply (reply, i); ++i)
            if (parseFunctionResult (reply, result) && result.functionId == hold.functionId && result.result != 0)
                code = result.result;
        return endProgrammingHold (true, code);
    }
    const auto elapsed = elapsedMs (hold.sentAt, lineNowMs());
    if (elapsed >= hold.boundMs)
    {
        // The unit may answer yet: its answer is then told, and taken for nothing sent later.
        const auto image = programmedImage >= 0 ? programmedImage : (int) sentImages.size() - 1;
        const auto what = programmedWhat (image);
        const auto& model = currentEntry.name;
        // A unit seen gone meanwhile (rebooted, say) answers nothing it was asked before.
        const bool mayAnswer = ! hold.unitSeenGone;
        if (mayAnswer)
        {
            owedClosings.push_back ({ hold.functionId, model, what });
            midi->oweResultOf (hold.functionId);
        }
        const auto minutes = (hold.boundMs + 59999) / 60000;
        endProgrammingHold (false);
        juce::String text = "The " + model + " has not answered that it has finished programming " + what + ", "
                            + juce::String (minutes) + " minutes after it was sent the whole of it, and "
                            + AppInfo::productName + " no longer holds back what you send to it.\n\nPlease check the screen of your "
                            + model;
        text << (sentKind == FileKind::Firmware ? ": once it shows the \"UPDATE COMPLETE\" message, follow its instructions."
                                                : ": once the \"Programming...\" message has disappeared, reboot it.")
             << " Should it show no progress, reboot the " << model << " and send the file again.";
        if (mayAnswer)
            text << " Should it still answer, " << AppInfo::productName << " tells you what it answered.";
        showEndBox (text, true);
        return;
    }

    // The listener waits behind the closing request and takes the answer the moment the
    // program's own wait for it has run out; ended without it (a port lost meanwhile), it
    // listens again.
    if (hold.watch != nullptr && hold.watch->getState() == SysExRequestState::pending)
        return;
    queueClosingWatch (hold.functionId, hold.sentAt, hold.boundMs - elapsed + 1000);
}

void DexlinDialog::tellOwedClosingAnswers()
{
    if (midi == nullptr)
        return;
    juce::uint8 function = 0;
    juce::uint32 code = 0;
    while (midi->takeOwedResult (function, code))
    {
        const auto owed = std::find_if (owedClosings.begin(), owedClosings.end(),
                                        [function] (const OwedClosing& o) { return o.functionId == function; });
        if (owed == owedClosings.end())
            continue;
        const auto o = *owed;
        owedClosings.erase (owed);
        showEndBox (closingAnswerText (o.model, o.what, code), code != 0);
    }
}

juce::String DexlinDialog::programmingHoldText() const
{
    const auto& hold = programmingHold;
    const auto left = hold.boundMs - juce::jmin (hold.boundMs, elapsedMs (hold.sentAt, lineNowMs()));
    // The time shown is the latest the hold lasts: a part of a minute counts as the whole.
    const auto until = latestWholeMinute (juce::Time::currentTimeMillis() + (juce::int64) left);
    // Which image it programs was said in the box; the line has room for what to wait for.
    return "The " + currentEntry.name + " is still programming: nothing is sent to it until it answers (by "
           + until.formatted ("%H:%M") + ")...";
}

void DexlinDialog::showEndBox (const juce::String& text, bool warning)
{
    if (holdNotices)
    {
        heldNotices.push_back ({ text, warning });
        return;
    }
    showEndAlert (warning ? AlertBox::warning (AppInfo::productName, text, false) : AlertBox::information (AppInfo::productName, text, false),
                  rememberEndBox (text));
}

bool DexlinDialog::takeFinishedSend (juce::String& text, juce::uint32 now)
{
    bool hasText = selectedDevice != nullptr && selectedDevice->getTransferCompleteText (text);
    if (hasText)
        text = withSendNote (text, selectedDevice);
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
            heldNotices.push_back ({ alert.message, alert.icon == AlertIcon::warning, unitProgramsAfterEnd() });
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
        const auto current = midi->sender.getCurrentMessage();
        if (current.written && ! current.answered)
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
    if (transferEnd == TransferEnd::cancelledByClose && ! (cutNeedsReboot (sentKind) && midi->sender.wasAnyWritten()))
        return false;
    // Held, and handed to the signal's route, while a quit ends the send.
    const bool firmwareEnd = sentFirmwareKind() && (transferEnd == TransferEnd::finished || holdsFile (transferEnd))
                             && unitProgramsAfterEnd();
    if (holdNotices)
        heldNotices.push_back ({ text, false, firmwareEnd });
    else
        showEndBox (text);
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
            startPostTransferWait (now, false);
            text = firmwareGoesOnText (end == TransferEnd::holdsFileUnanswered       ? GoesOn::unanswered
                                       : end == TransferEnd::holdsFileConnectionLost ? GoesOn::connectionLost
                                       : cancelAsked == TransferEnd::cancelledByUser ? GoesOn::cancelled
                                                                                     : GoesOn::programEnds);
            return true;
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
        {
            // Refused at the file's last message after a cancel, the sender never read the code.
            auto code = midi->sender.getErrorCode();
            if (code == 0)
                code = midi->sender.getCurrentMessage().resultCode;
            text = "The " + currentEntry.name + " refused the transfer (result code " + juce::String (code) + "): it did not complete.";
            if (const auto advice = breakOffAdvice (selectedDevice); advice.isNotEmpty())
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
            text << "was programming " << what << " when its connection was lost. It holds the whole of it and goes on "
                 << "programming it by itself";
            break;
    }
    text << ": do not switch it off meanwhile.\n\nPlease watch the screen of your " << model;

    // An image of the file that never went: the device finishes the one it holds first.
    const bool imageUnsent = image >= 0 && image + 1 < (int) sentImages.size();
    if (imageUnsent)
    {
        const auto unsent = sentImages[(size_t) image + 1].kind == FileKind::AuxFirmware ? "auxiliary firmware" : "firmware";
        // A lost connection took the loaded file with it: it is loaded again to be sent.
        text << " until it shows that it has finished.\n\nThe " << unsent << " image that follows in the file was not sent: "
             << (loadedData.isEmpty() ? "load the file again and send it" : "send the file again") << " once the " << model
             << " shows that it has finished.";
    }
    else
        text << (sentKind == FileKind::Firmware ? " for the \"UPDATE COMPLETE\" message with further instructions."
                                                : " and wait until the \"Programming...\" message disappears before rebooting.");
    if (why == GoesOn::unanswered)
        text << "\n\nShould its screen show no progress for several minutes, reboot the " << model << " and send the file again.";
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
