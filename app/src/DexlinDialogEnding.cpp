// How a send ends: the one place where a send's end is decided and said, Cancel (and the
// cancel a close or a signal asks for), and the wait while the device programs a firmware.
// How a quit ends a transfer is in DexlinDialogQuit.cpp.
#include <app/DexlinDialog.h>

#include <app/AppInfo.h>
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
            heldNotices.push_back ({ alert.message, alert.icon == AlertIcon::warning, true });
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
        // The device that holds the whole file programs it whatever the program does: a
        // cancel then ends only the program's wait for its last answer.
        if (cancelAsked != TransferEnd::none)
            transferEnd = deviceHoldsWholeFile() ? TransferEnd::deviceHoldsFile : cancelAsked;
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
    if (! sendEndText (transferEnd, state, text, now))
        return false;
    // The user has chosen to close, and the program ends: no box waits for a second OK, but
    // for a device left with part of a file it must be rebooted for.
    if (transferEnd == TransferEnd::cancelledByClose && ! (cutNeedsReboot (sentKind) && midi->sender.wasAnyWritten()))
        return false;
    // Held, and handed to the signal's route, while a quit ends the send.
    const bool firmwareEnd = sentFirmwareKind() && (transferEnd == TransferEnd::finished || transferEnd == TransferEnd::deviceHoldsFile);
    if (holdNotices)
        heldNotices.push_back ({ text, false, firmwareEnd });
    else
        showInfo (text);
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
            // The device programs the file as after a send that went to its end, and the box
            // says what the notice would.
            if (sentDownloadedFirmware)
                firmwareAvailable = false;
            startPostTransferWait (now, false);
            text = firmwareGoesOnText (cancelAsked != TransferEnd::cancelledByUser);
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

juce::String DexlinDialog::firmwareGoesOnText (bool programEnds) const
{
    const auto& model = currentEntry.name;
    const auto what = sentKind == FileKind::Firmware ? juce::String ("its new firmware") : juce::String ("the file it was sent");
    const auto goesOn = programEnds ? "is still programming " + what + ", and goes on by itself after " + AppInfo::productName
                                          + " has closed"
                                    : "has taken in the whole of " + what + " and goes on programming it by itself ("
                                          + AppInfo::productName + " no longer waits for its answer)";
    return "The " + model + " " + goesOn + ": do not switch it off meanwhile.\n\nPlease watch the screen of your " + model
           + (sentKind == FileKind::Firmware ? " for the \"UPDATE COMPLETE\" message with further instructions."
                                             : " and wait until the \"Programming...\" message disappears before rebooting.");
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
