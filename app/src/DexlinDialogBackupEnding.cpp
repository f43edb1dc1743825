// How a backup ends: one reason, set once, for the box, and the partial file that holds
// the whole items the unfinished step brought; the steps never asked for and the files
// written before, as the ending box names them.
#include <app/DexlinDialog.h>

#include <app/AppInfo.h>
#include <comm/protocol/AnswerStructure.h>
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
    // However it ended, the box says what the backup wrote and what is in none of its files,
    // as a time-out's does: a partial file alone would hide the whole files written before it
    // and what the user still has to back up. The request in flight did not complete: what
    // it kept goes into the partial file first, so that the box can name what it lacks.
    if (unasked == nullptr)
        dropBackupRequest (true);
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
/** True when `b` counts on from `a` by one: "D" after "C", "18" after "17", "010" after
    "009". */
bool countsOn (const juce::String& a, const juce::String& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const auto digits = "0123456789";
    if (a.containsOnly (digits) && b.containsOnly (digits))
        return b.getLargeIntValue() == a.getLargeIntValue() + 1;
    return a.length() == 1 && b.length() == 1 && juce::CharacterFunctions::isLetter (a[0]) && b[0] == a[0] + 1
           && juce::CharacterFunctions::isUpperCase (a[0]) == juce::CharacterFunctions::isUpperCase (b[0]);
}

/** The number or the single letter that ends a name, what comes before it, and the total
    a number may be counted of: "Cab Bank" and "C" of "Cab Bank C", "User Cab", "12" and
    "1024" of "User Cab 12/1024". False for a name that is a range or a part of a step. */
bool splitCounted (const juce::String& name, juce::String& stem, juce::String& counter, juce::String& total)
{
    if (name.contains (" to ") || name.containsAnyOf (",:()"))
        return false;
    const auto space = name.lastIndexOfChar (' ');
    if (space <= 0)
        return false;
    stem = name.substring (0, space);
    counter = name.substring (space + 1).upToFirstOccurrenceOf ("/", false, false);
    total = name.substring (space + 1).fromFirstOccurrenceOf ("/", true, false);
    const auto digits = "0123456789";
    if (total.isNotEmpty() && (total.length() < 2 || ! total.substring (1).containsOnly (digits)))
        return false;
    return counter.isNotEmpty()
           && (counter.containsOnly (digits) || (total.isEmpty() && counter.length() == 1 && juce::CharacterFunctions::isUpperCase (counter[0])));
}

/** True when the item `b` is the one right after `a`: "Cab Bank D" after "Cab Bank C",
    "Preset Bank 18" after "Preset Bank 17", "User Cab 12/1024" after "User Cab 11/1024". */
bool itemFollows (const juce::String& a, const juce::String& b)
{
    juce::String stemA, stemB, countA, countB, totalA, totalB;
    return splitCounted (a, stemA, countA, totalA) && splitCounted (b, stemB, countB, totalB) && stemA == stemB
           && totalA == totalB && countsOn (countA, countB);
}

/** A backup file's folder, its extension and its name between them cut at the minus signs:
    "IIXL-<stamp>-bank-C.syx" gives "IIXL", the stamp, "bank" and "C". */
struct FileNameParts
{
    juce::String folder, extension;
    juce::StringArray tokens;
};

FileNameParts partsOfFileName (const juce::String& path)
{
    FileNameParts parts;
    const auto slash = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    parts.folder = path.substring (0, slash + 1);
    auto name = path.substring (slash + 1);
    if (const auto dot = name.lastIndexOfChar ('.'); dot > 0)
    {
        parts.extension = name.substring (dot);
        name = name.substring (0, dot);
    }
    parts.tokens.addTokens (name, "-", {});
    return parts;
}

/** True when the file `b` is the one a backup writes right after `a`: the next step's file
    ("IIXL-<stamp>-bank-D.syx" after "...-bank-C.syx"), or the next of the items it numbers
    in their folder ("<folder>/002-Lead.syx" after "<folder>/001-Clean.syx", whatever the
    items are called). */
bool fileFollows (const juce::String& a, const juce::String& b)
{
    const auto pa = partsOfFileName (a), pb = partsOfFileName (b);
    if (pa.folder != pb.folder || pa.extension != pb.extension || pa.tokens.isEmpty() || pb.tokens.isEmpty())
        return false;
    if (pa.folder.isNotEmpty() && pa.tokens[0].containsOnly ("0123456789") && countsOn (pa.tokens[0], pb.tokens[0]))
        return true;
    if (pa.tokens.size() != pb.tokens.size())
        return false;
    int differing = 0;
    bool counted = false;
    for (int i = 0; i < pa.tokens.size(); ++i)
        if (pa.tokens[i] != pb.tokens[i])
        {
            ++differing;
            counted = countsOn (pa.tokens[i], pb.tokens[i]);
        }
    return differing == 1 && counted;
}

/** Every name, one to a line; three or more in a row are folded into one range ("Cab Bank
    C to Cab Bank H"), so that a long list stays whole and still fits a box. */
juce::String allOf (const juce::StringArray& names, bool (*follows) (const juce::String&, const juce::String&))
{
    juce::StringArray lines;
    for (int i = 0; i < names.size();)
    {
        int end = i;
        while (end + 1 < names.size() && follows (names[end], names[end + 1]))
            ++end;
        if (end - i >= 2)
            lines.add (names[i] + " to " + names[end]);
        else
            for (int k = i; k <= end; ++k)
                lines.add (names[k]);
        i = end + 1;
    }
    return lines.joinIntoString ("\n");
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

juce::String DexlinDialog::describeCutRequest (const CutRequest& cut) const
{
    // Some of the cut request's items are in the partial file, in the order the device sends
    // them: the rest of them are missing, named after the last one kept ("Preset Bank 2,
    // preset 3" is followed by "preset 4" and on). An item kept is whole by its own header,
    // and the request asked for a number of items, not of messages: an empty cab place
    // answers in two messages where a full one takes ten.
    const auto name = withoutCount (cut.description);
    if (cut.keptItems <= 0 || cut.askedItems <= 0)
        return name;
    const int missing = cut.askedItems - cut.keptItems;
    if (missing <= 0)
        return {};
    // The place is named as the backup dialog names it: "preset 3", or "preset A3" where
    // the number follows the bank's letter. Counted on only inside one bank: a request of
    // several banks (all of them at once) numbers its places anew in each.
    const auto place = selectedDevice != nullptr ? selectedDevice->describeNamedPlace (cut.lastKeptHeader) : juce::String();
    const auto bank = place.upToLastOccurrenceOf (", ", false, false);
    if (place.contains (", ") && bank != name)
        return name + " (incomplete): all after " + place;
    const auto last = place.fromLastOccurrenceOf (", ", false, false);
    const auto unit = last.upToLastOccurrenceOf (" ", false, false);
    const auto token = last.fromLastOccurrenceOf (" ", false, false);
    auto digitsAt = token.length();
    while (digitsAt > 0 && juce::CharacterFunctions::isDigit (token[digitsAt - 1]))
        --digitsAt;
    const auto lead = token.substring (0, digitsAt), number = token.substring (digitsAt);
    if (place.contains (", ") && unit.isNotEmpty() && number.isNotEmpty() && lead.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
    {
        const auto first = number.getLargeIntValue() + 1;
        const auto named = [&] (juce::int64 n) { return unit + " " + lead + juce::String (n); };
        const auto span = missing == 1 ? named (first) : named (first) + " to " + named (first + missing - 1);
        return name + " (incomplete): " + span;
    }
    return name + " (incomplete: " + juce::String (missing) + " of its " + juce::String (cut.askedItems) + " items missing)";
}

juce::StringArray DexlinDialog::takeUnaskedBackupSteps (bool stepUnfinished)
{
    // The device hands out its steps one request at a time; those it still holds were never
    // asked of the device. A step of several requests is named by the first and last of them
    // ("Preset Bank 17 to Preset Bank 32"), or by what they share ("Bank B" for "Bank B,
    // patch 128 (1 of 128)" and so on). The rest of an unfinished step is named by its
    // requests ("Bank D, patch 385 to patch 511"): the step itself was asked for.
    // The request the ending cut off is in no file either, or only in part: it comes first,
    // so that backing up again what the box names brings back everything.
    juce::StringArray steps;
    const auto cut = std::exchange (cutRequest, CutRequest {});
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
    if (cut.present)
    {
        restOfStep = ! cut.endsStep;
        if (cut.keptItems == 0)
        {
            // Nothing of it was kept: it opens the rest of its step, which is named whole
            // when no file holds anything of the step.
            first = last = cut.description;
            inStep = 1;
            restOfStep = ! receiveBuffer.isEmpty();
            if (cut.endsStep)
                addStep();
        }
        else if (const auto lacking = describeCutRequest (cut); lacking.isNotEmpty())
            steps.add (lacking);
    }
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

juce::String DexlinDialog::backupEpilogue (const juce::StringArray& notBackedUp) const
{
    juce::String epilogue;
    if (! writtenBackupFiles.isEmpty())
        epilogue << "\nBackup files written before it:\n" << allOf (writtenBackupFiles, fileFollows);
    // Whole: what is left out here is what the user has to back up again.
    if (! notBackedUp.isEmpty())
        epilogue << "\nNot backed up:\n" << allOf (notBackedUp, itemFollows);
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
    // A unit still programming an image it was sent answers nothing until it has finished.
    const auto programming = stillProgrammingText();
    if (programming.isNotEmpty())
        text << "\n\n" << programming;
    auto epilogue = backupEpilogue (unasked);
    // That paragraph stands apart from the lists that follow it.
    if (programming.isNotEmpty() && epilogue.isNotEmpty())
        epilogue = "\n" + epilogue;
    const auto id = endBackup (TransferEnd::timedOut, text, true, false, true, epilogue);
    if (programming.isNotEmpty())
        closeWithOwedAnswer (id);
}

int DexlinDialog::endBackup (TransferEnd end, juce::String text, bool partial, bool warning, bool namePartialFile,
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
    return showEndBox (text, warning);
}

namespace
{
/** What of an attempt's answer went into the step's data: whole items only. */
struct Kept
{
    int items = 0, messages = 0;
    juce::MidiMessage lastHeader;
};

Kept keepAttempt (SysExRequest& request, const std::vector<juce::MidiMessage>& late, juce::MemoryBlock& into)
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
    // Counted, and the last item's header kept, for the box that names what is missing.
    Kept counted;
    AnswerStructure items;
    juce::MidiMessage opening;
    for (auto& k : kept)
    {
        const bool inside = items.isInsideItem();
        const auto closed = items.getClosedItems();
        items.take (k);
        if (! inside)
            opening = k;
        if (items.getClosedItems() > closed)
            counted.lastHeader = opening;
    }
    counted.items = items.getClosedItems();
    counted.messages = (int) kept.size();
    return counted;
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
    if (keepReplies)
    {
        const auto kept = keepAttempt (*backupRequest, late, receiveBuffer);
        if (kept.messages > 0)
        {
            heldFileName = stepFileName;
            heldItemPrefix = itemPrefix;
        }
        // A request the device could not build asked for nothing it holds: there is nothing
        // to back up again.
        cutRequest = { isPresent (backupRequest->getMessage()), stepDescription, stepDone,
                       itemsAskedBy (backupRequest->getMessage(), backupBuiltReplies), kept.items, kept.lastHeader };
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
