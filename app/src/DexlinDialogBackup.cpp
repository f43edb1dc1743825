// The main dialog's backup path: the backup requests step by step, the received
// files, and the panels laid over the dialog (backup dialogs, firmware notice, Show).
#include <app/DexlinDialog.h>

#include <app/AppInfo.h>
#include <app/Launcher.h>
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

namespace dexlin
{
using namespace dialog;

//==============================================================================
// Receive tab.
void DexlinDialog::requestNextBackupStep()
{
    if (retryPending && backupRequest != nullptr)
    {
        // The same request goes out again expecting the same answer: everything the device
        // set when it built the request stays, and only the failed attempt is forgotten.
        backupRequest->rearm (backupBuiltReplies);
    }
    else
    {
        backupRequest.reset();
        if (selectedDevice != nullptr)
            backupRequest = selectedDevice->nextBackupRequest (itemPrefix, stepFileName, stepDescription, stepProgress,
                                                               stepDone);
        if (backupRequest != nullptr)
            backupBuiltReplies = backupRequest->getExpectedReplies();
        retryPending = false;
        retryCount = 0;
        retryTime = 0;
    }

    if (backupRequest != nullptr && isPresent (backupRequest->getMessage()) && midi != nullptr)
        midi->enqueueRequest (backupRequest.get());
}

namespace
{
// A cancel lets the request in flight finish for this long, so that a short one's answer
// still goes into the partial file; a longer one (a whole-device dump may take minutes) is
// taken back, and the backup ends on screen at once.
constexpr juce::uint32 cancelGraceMs = 800;
constexpr juce::uint32 retryDelayMs = 1500;
} // namespace

void DexlinDialog::backupRequestEnded()
{
    if (tab == Tab::receive && backupRequest != nullptr && ! retryPending && devicePortsReady())
        pollBackup();
}

void DexlinDialog::pollBackup()
{
    const auto now = juce::Time::getMillisecondCounter();

    if (retryPending)
    {
        if (backupCancel)
            endCancelledBackup();
        else if (elapsedMs (retryTime, now) > retryDelayMs)
        {
            requestNextBackupStep();
            retryPending = false;
        }
    }
    else if (backupRequest != nullptr)
    {
        const auto state = backupRequest->getState();
        // A request that expects no answer (one its device could not build) has brought
        // nothing: counting its no replies as all of them would call the step done.
        const auto expected = backupRequest->getExpectedReplies();
        const bool allReplies = expected > 0 && (int) backupRequest->getReplyCount() == expected;
        const bool unsent = ! isPresent (backupRequest->getMessage());

        if (unsent && ! allReplies)
        {
            // A step request with no message that still awaits replies is never sent and
            // never answered, however often it is tried: the backup ends here. What the
            // step's earlier requests brought is kept in its partial file.
            endTimedOutBackup();
            return;
        }

        if ((state == SysExRequestState::complete || (unsent && state == SysExRequestState::pending)) && allReplies)
        {
            keepBackupReplies();
            const bool stepWritten = stepDone;
            if (stepDone)
            {
                stepDone = false;
                juce::String written;
                const auto failure = saveReceivedFile (false, &written);
                if (failure.isEmpty())
                    writtenBackupFiles.add (shownReceivedPath (written));
                if (failure.isNotEmpty())
                {
                    // The step's data is not on disk: the backup has failed, whatever follows.
                    // The box says what was and was not done, as the time-out box does.
                    auto epilogue = backupEpilogue (takeUnaskedBackupSteps (false));
                    if (epilogue.isNotEmpty())
                        epilogue = "\n" + epilogue; // after the failure's own paragraphs
                    endBackup (failure, false, true, false, epilogue);
                    return;
                }
            }
            if (backupCancel)
            {
                // The request in flight finished within the cancel's grace. Had it been the
                // backup's last, nothing was cut short: every file is whole, and a backup
                // called cancelled would send the user to make it again for nothing.
                if (stepWritten && takeUnaskedBackupSteps (false).isEmpty())
                    endBackup ("Backup complete.", false);
                else
                    endCancelledBackup();
            }
            else
            {
                requestNextBackupStep();
                if (backupRequest == nullptr)
                    endBackup ("Backup complete.", false);
            }
        }
        else if (state == SysExRequestState::timedOut || state == SysExRequestState::complete)
        {
            if (backupCancel)
                endCancelledBackup();
            else if (retryCount < 3)
            {
                retryPending = true;
                retryTime = now;
                ++retryCount;
            }
            else
                endTimedOutBackup();
        }
        else if (backupCancel && elapsedMs (cancelTime, now) > cancelGraceMs)
            endCancelledBackup();
    }

    running = backupRequest != nullptr;
}

bool DexlinDialog::isBackupRequestAnswered() const
{
    return backupRequest != nullptr && backupRequest->getState() == SysExRequestState::complete;
}

void DexlinDialog::endCancelledBackup (bool connectionLost)
{
    if (connectionLost)
        endBackup ("The connection to the device was lost; the backup did not complete.", true, false, true);
    else
        endBackup ("Backup has been cancelled.", true, false, true);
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
    if (! keepsBytes)
        text << (writtenBackupFiles.isEmpty() ? "\nNo file was written." : "\nNo file was written for this step.");
    endBackup (text, true, false, true, backupEpilogue (unasked));
}

void DexlinDialog::endBackup (juce::String text, bool partial, bool warning, bool namePartialFile,
                              const juce::String& epilogue)
{
    // A step ended before its request completed keeps the whole messages that request
    // brought, as it keeps those of the step's earlier requests: they go into the partial
    // file together.
    dropBackupRequest (partial);
    backupCancel = false;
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
    if (warning)
        showWarning (text);
    else
        showInfo (text);
}

namespace
{
bool keepAttempt (SysExRequest& request, const std::vector<juce::MidiMessage>& late, bool wholeItemsOnly,
                  juce::MemoryBlock& into)
{
    // The attempt in progress, cut off by a cancel or a lost port, keeps the whole messages it
    // brought. Once an attempt has timed out, what is kept is whole items only (a header
    // without its data and closing message is no preset): of the attempt's own answer, or of
    // what came late for an earlier one, whichever brought more.
    std::vector<juce::MidiMessage> own;
    juce::MidiMessage m;
    for (size_t i = 0; request.getReply (m, i); ++i)
        own.push_back (m);
    const auto ownWhole = MidiProcessing::wholeItemsOf (own);
    auto lateKept = MidiProcessing::wholeItemsOf (late);
    auto kept = wholeItemsOnly ? ownWhole : own;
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
    if (keepReplies && keepAttempt (*backupRequest, late, retryCount > 0 || retryPending, receiveBuffer))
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

bool DexlinDialog::isLineFinishingCancelledAnswer() const
{
    // Only a device that is still there can go on sending: once a port of its has gone
    // (the backup ends then, as it does) there is nothing to wait for.
    return devicePortsReady() && midi->isFinishingWithdrawnAnswer();
}

bool DexlinDialog::writeReceivedFile (bool partial)
{
    const auto failure = saveReceivedFile (partial);
    if (failure.isNotEmpty())
        showWarning (failure);
    return failure.isEmpty();
}

juce::String DexlinDialog::spanFileName (const juce::String& first, const juce::String& last)
{
    // "KT4-<stamp>-preset-bank-1.syx" and "KT4-<stamp>-preset-bank-14.syx" give
    // "KT4-<stamp>-preset-bank-1-to-14.syx": the parts the two names share, and where they
    // differ, the first's "-to-" the last's.
    if (first.isEmpty() || first == last)
        return last;
    const auto extension = last.endsWithIgnoreCase (".syx") ? last.getLastCharacters (4) : juce::String();
    const auto stem = [&] (const juce::String& name) {
        return name.endsWithIgnoreCase (".syx") ? name.dropLastCharacters (4) : name;
    };
    juce::StringArray a, b;
    a.addTokens (stem (first), "-", {});
    b.addTokens (stem (last), "-", {});
    int head = 0;
    while (head < a.size() - 1 && head < b.size() - 1 && a[head] == b[head])
        ++head;
    int tail = 0;
    while (tail < a.size() - head - 1 && tail < b.size() - head - 1 && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    juce::StringArray parts;
    for (int i = 0; i < head; ++i)
        parts.add (a[i]);
    juce::StringArray from, to;
    for (int i = head; i < a.size() - tail; ++i)
        from.add (a[i]);
    for (int i = head; i < b.size() - tail; ++i)
        to.add (b[i]);
    parts.add (from.joinIntoString ("-") + "-to-" + to.joinIntoString ("-"));
    for (int i = a.size() - tail; i < a.size(); ++i)
        parts.add (a[i]);
    return parts.joinIntoString ("-") + extension;
}

juce::String DexlinDialog::saveReceivedFile (bool partial, juce::String* writtenPath)
{
    // Named as the last request whose messages the buffer holds was named: a step's later
    // request, whose name may say more, has brought nothing to it. A partial file of a step
    // whose requests are named apart (a set of banks, each named for its bank) is named for
    // the first and the last whose messages it holds.
    juce::String path;
    if (heldFileName.isNotEmpty())
    {
        path = getDirectory (Tab::receive);
        if (! path.endsWithChar (juce::File::getSeparatorChar()))
            path << juce::File::getSeparatorString();
        path << (partial ? spanFileName (heldFirstFileName, heldFileName) : heldFileName);
    }
    else
        path = makeReceivedPresetFileName (receiveBuffer, heldItemPrefix);

    if (partial)
    {
        if (path.endsWithIgnoreCase (".syx"))
            path = path.dropLastCharacters (4);
        path << "-partial.syx";
    }

    // A file of an earlier backup is never written over: two backups within one second
    // share their time stamp, and the later one takes the next free name beside it.
    if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
        path = juce::File (path).getNonexistentSibling (true).getFullPathName();

    // The data goes to a file beside the target that replaces it only once complete: a
    // failed write leaves nothing half-written under the backup's name.
    const auto error = writeBlockToFile (path, receiveBuffer);
    juce::String text;
    if (error.isNotEmpty())
        text = "The backup file could not be written:\n" + path + "\n\n" + error + "\n\n"
               + keepElsewhere (path, receiveBuffer);
    receiveBuffer.reset();
    heldFileName.clear();
    heldFirstFileName.clear();
    heldItemPrefix.clear();
    if (writtenPath != nullptr)
        *writtenPath = path;
    return text;
}

juce::String DexlinDialog::keepElsewhere (const juce::String& failedPath, const juce::MemoryBlock& data)
{
    // What the device sent may not be had again (a dump started on the unit, a device that
    // has changed since): it goes to the first of these folders that takes it, under the
    // name it was meant to have.
    const juce::File failed (failedPath);
    const auto name = juce::File::createLegalFileName (failed.getFileNameWithoutExtension());
    juce::String tried, reason;
    for (auto where : { juce::File::userDocumentsDirectory, juce::File::userHomeDirectory, juce::File::tempDirectory })
    {
        const auto folder = juce::File::getSpecialLocation (where);
        if (folder == juce::File() || folder == failed.getParentDirectory())
            continue;
        const auto file = folder.getNonexistentChildFile (name.isNotEmpty() ? name : juce::String ("Unnamed"), ".syx", true);
        const auto error = writeBlockToFile (file.getFullPathName(), data);
        if (error.isEmpty())
            return "The received data was saved instead to:\n" + file.getFullPathName();
        tried = file.getFullPathName();
        reason = error;
    }
    if (tried.isEmpty())
        return "The received data could not be saved anywhere else.";
    return "The received data could not be saved elsewhere either:\n" + tried + "\n\n" + reason;
}

juce::String DexlinDialog::makeReceivedPresetFileName (const juce::MemoryBlock& received, const juce::String& prefix)
{
    const auto folder = juce::File (getDirectory (Tab::receive));
    juce::String name;
    const auto* b = static_cast<const juce::uint8*> (received.getData());
    if (received.getSize() > 5 && b[0] == 0xf0 && b[1] == 0x00 && b[2] == 0x5e && b[3] == 0x2a)
    {
        const auto function = b[5];
        if (function == 0x7a || function == 0x5a)
        {
            juce::MemoryBlock words;
            if (parseCabIrFile (received, words) && words.getSize() >= 2
                && ! (static_cast<const juce::uint8*> (words.getData())[0] == 0xff
                      && static_cast<const juce::uint8*> (words.getData())[1] == 0xff))
            {
                juce::String cabName;
                if (cabNameFromWords (words, cabName))
                {
                    juce::String clean;
                    for (auto c : cabName)
                        clean << (c >= 0x80 ? juce::juce_wchar (' ') : c);
                    name = clean;
                }
            }
        }
        else if (function == 0x77)
        {
            PresetTranslator translator;
            if (translator.loadFromSysEx (received, b[4]))
            {
                translator.getPresetName (name);
                name = name.trim();
            }
        }
    }
    if (name.isEmpty())
        name = "Unnamed";

    const auto legal = prefix + juce::File::createLegalFileName (name);
    return folder.getNonexistentChildFile (legal, ".syx", true).getFullPathName();
}

//==============================================================================
// Panels.
void DexlinDialog::closePanels()
{
    if (shownBackupPanel != nullptr)
    {
        removeChildComponent (shownBackupPanel);
        shownBackupPanel->removeListener();
        shownBackupPanel = nullptr;
        repaint(); // the circles come back
    }
    if (firmwarePanel != nullptr)
    {
        firmwarePanel.reset();
        repaint();
    }
    setMainControlsVisible (true);
}

void DexlinDialog::setMainControlsVisible (bool show)
{
    juce::Component* controls[] = { labelStep[0].get(), labelStep[1].get(), labelStep[2].get(), labelStep[3].get(),
                                    labelDescription[0].get(), labelDescription[1].get(), labelDescription[2].get(),
                                    labelDescription[3].get(), btnDevice.get(), btnInput.get(), btnOutput.get(),
                                    btnBrowse.get(), editorDirectory.get(), btnShowFile.get(), btnBegin.get(),
                                    progressBar.get(), btnCancel.get() };
    bool changed = false;
    for (auto* c : controls)
        if (c != nullptr && c->isVisible() != show)
        {
            c->setVisible (show);
            changed = true;
        }

    // Called on every tick while the ports are absent: an unchanged screen is not
    // painted again.
    if (changed)
        repaint();
}

void DexlinDialog::showBackupPanel (dxBackupPanel* panel)
{
    closePanels();
    if (panel == nullptr)
        return;

    panel->setDeviceInfo (firmwareReply, statusReply);
    shownBackupPanel = panel;
    panel->setListener (this);
    addAndMakeVisible (panel);
    panel->toFront (true);
    // Begin is under the pointer's place in the panel: a double-click must not choose there.
    panel->ignorePressesOfOpeningClick();
    setMainControlsVisible (false);
}

void DexlinDialog::showFileClicked()
{
    // Only absolute paths are looked at: a setting edited by hand may hold anything.
    const auto existing = [] (const juce::String& path) {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    };

    if (tab == Tab::receive)
    {
        // The receive folder opens in the desktop's file manager. Anything else under that
        // setting opens nothing: a file would be run or opened by its program instead.
        const auto folder = existing (getDirectory (Tab::receive));
        if (folder.isDirectory())
            launch (folder.getFullPathName());
        return;
    }

    if (downloadedFirmwareLoaded)
    {
        showInfo ("The downloaded firmware file is contained in Dexlin memory. It is not written to disk.", true);
        return;
    }

    const auto location = existing (loadedPath.isNotEmpty() ? loadedPath : getDirectory (Tab::send));
    if (location != juce::File() && location.exists())
        revealFile (location);
}

void DexlinDialog::panelOkayClicked()
{
    if (handleFirmwarePanelOkay())
        return;

    if (selectedDevice != nullptr)
    {
        receiveBuffer.reset();
        // Each backup names its own files: nothing of an earlier one's names is reused.
        heldFileName.clear();
        heldFirstFileName.clear();
        heldItemPrefix.clear();
        retryPending = false;
        retryCount = 0;
        backupCancel = false;
        writtenBackupFiles.clear();
        selectedDevice->beginBackup();
        requestNextBackupStep();
        running = backupRequest != nullptr;
    }
    closePanels();
}

void DexlinDialog::panelCancelClicked()
{
    if (! handleFirmwarePanelCancel())
        closePanels();
}
} // namespace dexlin
