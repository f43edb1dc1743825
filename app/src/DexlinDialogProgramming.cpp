// While the device programs an image it holds whole: which image that is, the hold that keeps
// everything from the device until it answers, the answer's box, the rest of a file sent on
// after an answer the program's own wait missed, and answers the device still owes.
#include <app/DexlinDialog.h>

#include <app/AppInfo.h>
#include <app/WallClock.h>
#include <comm/protocol/SysExFrame.h>
#include <comm/protocol/SysExParsers.h>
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
/** What the unit answered to an image's closing message, as its box says it. `sentTime`, when
    set, names the send it answers: one the program stopped waiting for long before. */
juce::String closingAnswerText (const juce::String& model, const juce::String& what, juce::uint32 resultCode,
                                juce::Time sentTime = {})
{
    const auto which = sentTime.toMilliseconds() == 0 ? what : what + ", the whole of which it was sent at " + sentTime.formatted ("%H:%M");
    return resultCode == 0 ? "The " + model + " has answered that it has finished programming " + which + "."
                           : "The " + model + " has answered that programming " + which + " failed (result code "
                                 + juce::String (resultCode) + ").\nReboot the " + model + " and send the file again.";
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

int DexlinDialog::closedImage (bool answered) const
{
    if (midi == nullptr || ! sentFirmwareKind())
        return -1;
    const auto current = midi->sender.getCurrentMessage();
    if (! current.queued || ! current.written || current.answered != answered)
        return -1;
    // Only a message the device answers once it has programmed the image says that it
    // programs: an image answered as it is taken is programmed after the send.
    for (size_t i = 0; i < sentImages.size(); ++i)
        if (sentImages[i].closing != 0 && current.functionId == sentImages[i].closing)
            return (int) i;
    return -1;
}

int DexlinDialog::imageBeingProgrammed() const { return closedImage (false); }

int DexlinDialog::answeredClosingImage() const { return closedImage (true); }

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
    hold.saidId = 0;
    hold.closingBoxId = 0;
    hold.lostBoxId = 0;
    hold.unitSeenGone = transferEnd == TransferEnd::holdsFileConnectionLost;
    hold.sentTime = juce::Time::getCurrentTime() - juce::RelativeTime::milliseconds ((juce::int64) elapsedMs (sentAt, lineNowMs()));
    // Only the program's own wait ended the send: what the user asked (a cancel, a close) or a
    // lost connection stands whatever the unit answers.
    hold.resumable = transferEnd == TransferEnd::holdsFileUnanswered;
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
    hold.said.clear();
    const auto saidId = std::exchange (hold.saidId, 0);
    const auto closingId = std::exchange (hold.closingBoxId, 0);
    // The box that said the connection took the file while the unit programs says what the
    // hold's end makes untrue: the unit has answered, or the program no longer waits for it
    // (the bound's box says what to do then).
    closeEndBox (std::exchange (hold.lostBoxId, 0));
    if (! answered)
        return;
    // The unit has said how its programming ended: no wait or notice for it is left, and the
    // boxes that said it goes on programming by itself (shown at once, held behind the close
    // question, or the close's own) are wrong now. The answer replaces them.
    postTransferWait = firmwareNoticeDue = false;
    closeEndBox (saidId);
    closeEndBox (closingId);
    const auto image = programmedImage >= 0 ? programmedImage : (int) sentImages.size() - 1;
    answeredImage = image;
    answeredCode = resultCode;
    // Only the program's own wait stopped the send: the unit has finished the image in the time
    // it takes, and the send goes on with the next as if the answer had come in time; unless
    // the user has chosen to close. While the user is asked, the answer settles it.
    if (resultCode == 0 && std::exchange (hold.resumable, false))
    {
        // Kept for the user's answer only while there is a rest that could go.
        if (holdNotices && canResumeAfterImage (image))
        {
            resumeDue = image;
            return;
        }
        if (resumeAfterImage (image))
            return;
    }
    tellClosingAnswer (image, resultCode);
}

void DexlinDialog::tellClosingAnswer (int image, juce::uint32 resultCode)
{
    // The answer the user was told to wait for: said once, as the device gave it.
    auto text = closingAnswerText (currentEntry.name, programmedWhat (image), resultCode);
    // An image of the file that never went is still to be sent.
    if (resultCode == 0)
        if (const auto unsent = unsentImageText (image); unsent.isNotEmpty())
            text << "\n\n" << unsent << ".";
    showEndBox (text, resultCode != 0);
    // The last image of a file whose rest went on after an earlier image's late answer: the
    // file has gone whole, and the send ends as a whole send does, with the notice of what to
    // watch for on the unit's screen.
    if (resultCode == 0 && resumedFromBytes > 0 && image + 1 >= (int) sentImages.size() && selectedDevice != nullptr)
        showFirmwareNotice();
}

juce::String DexlinDialog::unsentImageText (int image) const
{
    if (image < 0 || image + 1 >= (int) sentImages.size())
        return {};
    return juce::String ("The ") + (sentImages[(size_t) image + 1].kind == FileKind::AuxFirmware ? "auxiliary firmware" : "firmware")
           + " image that follows in the file was not sent: "
           + (loadedData.isEmpty() ? "load the file again and send it" : "send the file again");
}

bool DexlinDialog::canResumeAfterImage (int image) const
{
    // Only the file that was sent, still loaded, on the connection it was sent on, and never
    // once the user has chosen to close: the program ends with no send running.
    if (midi == nullptr || selectedDevice == nullptr || image < 0 || image + 1 >= (int) sentImages.size()
        || loadedData.isEmpty() || connectionResets != sentResets || closeChosen || quitWaiting || ! devicePortsReady())
        return false;
    const auto from = sentImages[(size_t) image].end;
    return from != 0 && from < sentPlanData.getSize();
}

std::vector<size_t> DexlinDialog::imageStopPoints() const
{
    std::vector<size_t> points;
    if (! sentFirmwareKind())
        return points;
    // The sender holds the file from `resumedFromBytes` on.
    for (size_t i = 0; i + 1 < sentImages.size(); ++i)
        if (sentImages[i].closing != 0 && sentImages[i].end > resumedFromBytes)
            points.push_back (sentImages[i].end - resumedFromBytes);
    return points;
}

bool DexlinDialog::keepImageAnsweredInTime()
{
    if (midi == nullptr || ! running || tab != Tab::send)
        return false;
    const auto stoppedAt = midi->sender.stoppedAtPoint();
    if (stoppedAt == 0)
        return false;
    // The image whose closing message ends where the sender stopped, answered.
    int image = -1;
    for (size_t i = 0; i + 1 < sentImages.size(); ++i)
        if (sentImages[i].closing != 0 && sentImages[i].end > resumedFromBytes && sentImages[i].end - resumedFromBytes <= stoppedAt)
            image = (int) i;
    if (image < 0)
        return false;
    // As if the answer had come after the program's own wait: the send has ended with the
    // image, and the rest goes, or not, on the user's answer.
    midi->sender.resetState();
    running = false;
    programmedImage = -1;
    sendTransferEnd();
    resumeDue = answeredImage = image;
    answeredCode = 0;
    updateProgress();
    updateStepLabels();
    return true;
}

bool DexlinDialog::resumeAfterImage (int image)
{
    if (! canResumeAfterImage (image))
        return false;
    const auto from = sentImages[(size_t) image].end;
    auto& sender = midi->sender;
    {
        const juce::ScopedLock sl (sender.getStateLock());
        const auto state = sender.getState();
        if (state == MultiMsgState::running || state == MultiMsgState::paused)
            return false;
        sender.resetState();
        // The start of the transfer went with the first image: the rest follows it directly.
        sender.setFirstMessage (nullptr, true, 0);
        if (! sender.loadMessages (static_cast<const juce::uint8*> (sentPlanData.getData()) + from, sentPlanData.getSize() - from,
                                   (juce::uint8) sentSelector))
            return false;
    }
    sender.start (sentInterval);
    running = true;
    cancelAsked = TransferEnd::none;
    transferEnd = TransferEnd::none;
    programmedImage = answeredImage = -1;
    resumedFromBytes = from;
    updateProgress();
    updateStepLabels();
    return true;
}

void DexlinDialog::closeEndBox (int id)
{
    if (id == 0)
        return;
    // Held while a quit asks, it is dropped unseen; open, that box (never another of its text).
    heldNotices.erase (std::remove_if (heldNotices.begin(), heldNotices.end(), [id] (const HeldNotice& n) { return n.id == id; }),
                       heldNotices.end());
    closeAlert (id);
    // Forgotten now, not once its window has gone: a signal meanwhile says only what is true.
    forgetEndBox (id);
}

void DexlinDialog::closeStaleHoldBox()
{
    auto& hold = programmingHold;
    if (! hold.active || hold.said.isEmpty() || firmwareGoesOnText (hold.saidWhy) == hold.said)
        return;
    closeEndBox (std::exchange (hold.saidId, 0));
    hold.said.clear();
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
        const auto minutes = (hold.boundMs + 59999) / 60000;
        const auto unsent = unsentImageText (image);
        OwedClosing owed;
        if (mayAnswer)
            owed = { midi->oweResultOf (hold.functionId), model, what, unsent, hold.sentTime, 0, hold.saidId, {} };
        endProgrammingHold (false);
        juce::String text = "The " + model + " has not answered that it has finished programming " + what + ", "
                            + juce::String (minutes) + " minutes after it was sent the whole of it, and "
                            + AppInfo::productName + " no longer holds back what you send to it.\n\nPlease check the screen of your "
                            + model;
        text << (sentKind == FileKind::Firmware ? ": once it shows the \"UPDATE COMPLETE\" message, follow its instructions."
                                                : ": once the \"Programming...\" message has disappeared, reboot it.")
             << " Should it show no progress, reboot the " << model
             << (loadedData.isEmpty() ? ", load the file again and send it." : " and send the file again.");
        if (mayAnswer)
            text << " Should it still answer, " << AppInfo::productName << " tells you what it answered.";
        if (unsent.isNotEmpty())
            text << "\n\n" << unsent << " once the " << model << " shows that it has finished.";
        owed.boxId = showEndBox (text, true);
        if (mayAnswer)
            owedClosings.push_back (owed);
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
    MidiProcessing::OwedResult result;
    while (midi->takeOwedResult (result))
    {
        const auto owed = std::find_if (owedClosings.begin(), owedClosings.end(),
                                        [&result] (const OwedClosing& o) { return o.ticket == result.ticket; });
        if (owed == owedClosings.end())
            continue;
        const auto o = *owed;
        owedClosings.erase (owed);
        // The unit answered something sent since, and answers in order: it owes nothing more
        // (restarted, it answers afresh), and there is nothing to tell of the old send.
        if (! result.answered)
            continue;
        // The boxes that said it had not answered are wrong now (the bound's, the program's own
        // wait's, and those of what it left unanswered since); the answer names the send it
        // answers, long over, so that it is not read as news of the one running now.
        closeEndBox (o.boxId);
        closeEndBox (o.waitBoxId);
        for (const auto id : o.unansweredBoxIds)
            closeEndBox (id);
        auto text = closingAnswerText (o.model, o.what, result.resultCode, o.sentTime);
        if (result.resultCode == 0 && o.unsent.isNotEmpty())
            text << "\n\n" << o.unsent << ".";
        showEndBox (text, result.resultCode != 0);
    }
}

juce::String DexlinDialog::stillProgrammingText() const
{
    if (owedClosings.empty())
        return {};
    const auto& o = owedClosings.back();
    return "The " + o.model + " may still be programming " + o.what + ", the whole of which it was sent at "
           + o.sentTime.formatted ("%H:%M") + ", and answers nothing until it has finished. Please wait until its screen shows "
           "that it has finished, then try again; only if it shows no progress, reboot the " + o.model + ".";
}

void DexlinDialog::closeWithOwedAnswer (int id)
{
    if (id != 0 && ! owedClosings.empty())
        owedClosings.back().unansweredBoxIds.push_back (id);
}

juce::Time DexlinDialog::programmingHoldEnd() const
{
    const auto& hold = programmingHold;
    const auto left = hold.boundMs - juce::jmin (hold.boundMs, elapsedMs (hold.sentAt, lineNowMs()));
    // The time shown is the latest the hold lasts: a part of a minute counts as the whole.
    return latestWholeMinute (juce::Time::currentTimeMillis() + (juce::int64) left);
}

juce::String DexlinDialog::programmingHoldText() const
{
    // Which image it programs was said in the box; the line has room for what to wait for.
    return "The " + currentEntry.name + " is still programming: nothing is sent to it until it answers (by "
           + programmingHoldEnd().formatted ("%H:%M") + ")...";
}
} // namespace dexlin
