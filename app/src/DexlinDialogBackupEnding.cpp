// How a backup ends: one reason, set once, for the box, and the partial file that holds
// the whole items the unfinished step brought; the steps never asked for and the files
// written before, as the ending box names them.
#include <app/DexlinDialog.h>

#include <app/AppInfo.h>
#include <comm/runtime/MidiProcessing.h>
#include <devices/dxDevice.h>
#include <widgets/Alerts.h>
#include "DexlinDialogShared.h"

namespace dexlin
{
using namespace dialog;

void DexlinDialog::endCancelledBackup (bool connectionLost, const juce::StringArray* unasked)
{
    // A cancel asked for before the device went away is what ended the backup.
    const auto end = cancelAsked != TransferEnd::none ? cancelAsked
                     : connectionLost                 ? TransferEnd::connectionLost
                                                      : TransferEnd::cancelledByUser;
    // However it ended, the box says what the backup wrote and what it never asked for, as
    // a time-out's does: a partial file alone would hide the whole files written before it
    // and the steps the user still has to back up. The request in flight did not complete,
    // so the rest of its step, if any, comes first.
    const auto epilogue = backupEpilogue (unasked != nullptr ? *unasked : takeUnaskedBackupSteps (! stepDone));
    if (end == TransferEnd::connectionLost)
        endBackup (end, "The connection to the device was lost; the backup did not complete.", true, false, true, epilogue);
    else
        endBackup (end, "Backup has been cancelled.", true, false, true, epilogue);
}

bool DexlinDialog::endBackupIfNothingInFlight()
{
    if (backupRequest == nullptr || ! isCancel (cancelAsked))
        return false;
    // A request the device has not been written (a retry waiting its turn, or queued behind
    // the wait for a late answer) is taken back now: nothing goes to the device after a
    // cancel. The one in flight keeps its grace, and one already answered is taken whole.
    const bool unwritten = retryPending
                           || (isPresent (backupRequest->getMessage()) && ! backupRequest->wasWritten()
                               && backupRequest->getState() == SysExRequestState::pending);
    if (! unwritten)
        return false;
    endCancelledBackup();
    return true;
}

void DexlinDialog::holdUnwrittenBackupRequest()
{
    if (backupRequest == nullptr || retryPending || midi == nullptr || ! isPresent (backupRequest->getMessage())
        || backupRequest->wasWritten() || backupRequest->getState() != SysExRequestState::pending)
        return;
    if (! midi->withdrawRequest (backupRequest.get()))
        return;
    // Asked again as a retry is, without counting as one and without its delay: the device
    // never had it.
    retryPending = true;
    retryTime = juce::Time::getMillisecondCounter() - 2 * retryDelayMs;
}

juce::String DexlinDialog::refusedAnswerText() const
{
    // The place the device named, as the backup dialog shows places: the family knows how
    // its dialog numbers banks, presets and cab slots.
    const auto named = selectedDevice != nullptr ? selectedDevice->describeNamedPlace (refusedHeader) : juce::String();
    return "Asked for " + stepDescription + ", the " + currentEntry.name + " answered " + juce::String (refusedAttempts)
           + (refusedAttempts == 1 ? " time" : " times") + " with another place: " + named + ". Nothing of it was taken.";
}

juce::String DexlinDialog::shownReceivedPath (const juce::String& path)
{
    // Named as it lies in the receive folder, which the Show button opens.
    const auto folder = getDirectory (Tab::receive);
    if (juce::File::isAbsolutePath (path) && juce::File::isAbsolutePath (folder)
        && juce::File (path).isAChildOf (juce::File (folder)))
        return juce::File (path).getRelativePathFrom (juce::File (folder));
    return path;
}

namespace
{
/** Some names, one to a line or in one line, and how many more there are beyond the first few. */
juce::String fewOf (const juce::StringArray& names, const juce::String& separator)
{
    constexpr int shownAtMost = 6;
    juce::StringArray shown;
    for (int i = 0; i < names.size() && i < shownAtMost; ++i)
        shown.add (names[i]);
    auto text = shown.joinIntoString (separator);
    if (names.size() > shownAtMost)
        text << separator << "and " << (names.size() - shownAtMost) << " more";
    return text;
}
} // namespace

namespace
{
/** A request's description without the count that places it in its step: "Bank D, patch 385"
    for "Bank D, patch 385 (2 of 128)", "User Cab Bank 1: slot 2" for "... slot 2 of 128". */
juce::String withoutCount (const juce::String& description)
{
    const auto isCount = [] (const juce::String& s) {
        const auto n = s.upToFirstOccurrenceOf (" of ", false, false);
        const auto of = s.fromFirstOccurrenceOf (" of ", false, false);
        return n.isNotEmpty() && of.isNotEmpty() && n.containsOnly ("0123456789") && of.containsOnly ("0123456789");
    };
    const auto d = description.trim();
    if (d.endsWithChar (')'))
    {
        const auto open = d.lastIndexOf (" (");
        if (open > 0 && isCount (d.substring (open + 2, d.length() - 1)))
            return d.substring (0, open);
    }
    const auto of = d.lastIndexOf (" of ");
    if (of > 0)
    {
        const auto number = d.substring (0, of).fromLastOccurrenceOf (" ", false, false);
        if (isCount (number + d.substring (of)))
            return d.substring (0, of);
    }
    return d;
}

/** What a step's requests share ("Bank D" of "Bank D, patch 385"), the separator after it,
    and the rest; the whole description as the head when it has no such part. */
struct DescriptionParts
{
    juce::String head, separator, rest;
};

DescriptionParts partsOf (const juce::String& description)
{
    for (const auto* separator : { ", ", ": " })
        if (description.contains (separator))
            return { description.upToFirstOccurrenceOf (separator, false, false), separator,
                     description.fromFirstOccurrenceOf (separator, false, false) };
    return { description, {}, {} };
}
} // namespace

juce::StringArray DexlinDialog::takeUnaskedBackupSteps (bool stepUnfinished)
{
    // The device hands out its steps one request at a time; those it still holds were never
    // asked of the device. A step of several requests is named by the first and last of them
    // ("Preset Bank 17 to Preset Bank 32"), or by what they share ("Bank B" for "Bank B,
    // patch 128 (1 of 128)" and so on). The rest of an unfinished step is named by its
    // requests ("Bank D, patch 385 to patch 511"): the step itself was asked for.
    juce::StringArray steps;
    if (selectedDevice == nullptr)
        return steps;
    juce::String prefix, file, description, first, last;
    double progress = 0.0;
    bool done = false;
    int inStep = 0;
    bool restOfStep = stepUnfinished;
    const auto addStep = [&] {
        const auto from = partsOf (withoutCount (first)), to = partsOf (withoutCount (last));
        if (inStep == 1 || first == last)
            steps.add (withoutCount (first));
        else if (from.head == to.head && from.rest.isNotEmpty() && to.rest.isNotEmpty())
            steps.add (restOfStep ? from.head + from.separator + from.rest + " to " + to.rest : from.head);
        else
            steps.add (withoutCount (first) + " to " + withoutCount (last));
        inStep = 0;
        restOfStep = false;
    };
    // Bounded: a family never holds more than a few thousand requests.
    for (int n = 0; n < 100000; ++n)
    {
        auto request = selectedDevice->nextBackupRequest (prefix, file, description, progress, done);
        if (request == nullptr)
            break;
        if (inStep++ == 0)
            first = description;
        last = description;
        if (done)
            addStep();
    }
    if (inStep > 0)
        addStep();
    return steps;
}

juce::String DexlinDialog::backupEpilogue (const juce::StringArray& unasked) const
{
    juce::String epilogue;
    if (! writtenBackupFiles.isEmpty())
        epilogue << "\nBackup files written before it:\n" << fewOf (writtenBackupFiles, "\n");
    if (! unasked.isEmpty())
        epilogue << "\nNever asked for:\n" << fewOf (unasked, "\n");
    return epilogue;
}

void DexlinDialog::endTimedOutBackup()
{
    // The step's whole items, however they came, are in the buffer before the text says
    // what is kept.
    dropBackupRequest (true);
    // What the backup did and did not write, besides the step's own partial file.
    const auto unasked = takeUnaskedBackupSteps (! stepDone);
    const bool keepsBytes = ! receiveBuffer.isEmpty() || (backupRequest != nullptr && backupRequest->getReplyCount() > 0);
    juce::String text = "Message timeout: " + stepDescription;
    // The device did answer every attempt, each time with something other than what was
    // asked: that is what the box says, not that it stayed silent.
    if (! keepsBytes && refusedAttempts > retryCount)
        text = refusedAnswerText();
    if (! keepsBytes)
        text << (writtenBackupFiles.isEmpty() ? "\nNo file was written." : "\nNo file was written for this step.");
    endBackup (TransferEnd::timedOut, text, true, false, true, backupEpilogue (unasked));
}

void DexlinDialog::endBackup (TransferEnd end, juce::String text, bool partial, bool warning, bool namePartialFile,
                              const juce::String& epilogue)
{
    if (transferEnd == TransferEnd::none)
        transferEnd = end;
    // A step ended before its request completed keeps the whole messages that request
    // brought, as it keeps those of the step's earlier requests: they go into the partial
    // file together.
    dropBackupRequest (partial);
    cancelAsked = TransferEnd::none;
    retryPending = false;
    stepDone = false;
    if (partial && ! receiveBuffer.isEmpty())
    {
        juce::String written;
        const auto failure = saveReceivedFile (true, &written);
        if (failure.isEmpty() && namePartialFile)
            text << "\nPartial backup file written to disk:\n" << shownReceivedPath (written);
        else if (failure.isEmpty())
            text << "\nPartial backup file written to disk.";
        else
        {
            text << "\n" << failure;
            warning = true;
        }
    }
    receiveBuffer.reset();
    running = false;
    text << epilogue;
    showEndBox (text, warning);
}

namespace
{
bool keepAttempt (SysExRequest& request, const std::vector<juce::MidiMessage>& late, juce::MemoryBlock& into)
{
    // Whatever ended the backup (a cancel, a lost port, a time-out), what is kept of the
    // attempt is whole items only: a header without its data and closing message is no
    // preset, and a file ending in one is refused when it is sent back. Of the attempt's own
    // answer, or of what came late for an earlier one, whichever brought more.
    std::vector<juce::MidiMessage> own;
    juce::MidiMessage m;
    for (size_t i = 0; request.getReply (m, i); ++i)
        own.push_back (m);
    const auto ownWhole = MidiProcessing::wholeItemsOf (own);
    auto lateKept = MidiProcessing::wholeItemsOf (late);
    auto kept = ownWhole;
    if (lateKept.size() > ownWhole.size())
        kept = std::move (lateKept);
    // Grown once: appended message by message, the buffer would be copied whole for each of
    // thousands of messages, and the cancel waits for it.
    size_t total = 0;
    for (auto& k : kept)
        total += (size_t) k.getRawDataSize();
    auto at = into.getSize();
    into.setSize (at + total);
    for (auto& k : kept)
    {
        into.copyFrom (k.getRawData(), (int) at, (size_t) k.getRawDataSize());
        at += (size_t) k.getRawDataSize();
    }
    // Kept once: a cancel that ends the backup after this must not add them again.
    request.clearReplies();
    return ! kept.empty();
}
} // namespace

void DexlinDialog::dropBackupRequest (bool keepReplies)
{
    if (backupRequest == nullptr)
        return;
    // What came for it after an attempt timed out (the line was still taken in for it) is the
    // step's too; it is taken first, then the request is taken back, so that nothing is added
    // to either from here on.
    const auto late = midi != nullptr ? midi->takeLateAnswer (backupRequest.get()) : std::vector<juce::MidiMessage>();
    const bool withdrawn = midi == nullptr || midi->withdrawRequest (backupRequest.get());
    if (keepReplies && keepAttempt (*backupRequest, late, receiveBuffer))
    {
        heldFileName = stepFileName;
        heldItemPrefix = itemPrefix;
    }
    // A request the thread would not give back within its wait is left to it rather than
    // freed under it.
    if (! withdrawn)
        (void) backupRequest.release();
    backupRequest.reset();
}

void DexlinDialog::keepBackupReplies()
{
    if (backupRequest == nullptr || backupRequest->getReplyCount() == 0)
        return;
    // The first request whose messages the buffer holds names, with the last, what a partial
    // file holds.
    if (receiveBuffer.isEmpty())
        heldFirstFileName = stepFileName;
    backupRequest->appendRepliesTo (receiveBuffer);
    // Kept once: a cancel that ends the backup after this must not add them again.
    backupRequest->clearReplies();
    heldFileName = stepFileName;
    heldItemPrefix = itemPrefix;
}
} // namespace dexlin
