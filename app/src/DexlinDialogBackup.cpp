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
        refusedAttempts = 0;
    }

    if (backupRequest != nullptr && isPresent (backupRequest->getMessage()) && midi != nullptr)
        midi->enqueueRequest (backupRequest.get());
}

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
        if (isCancel (cancelAsked))
            endCancelledBackup();
        else if (elapsedMs (retryTime, now) > retryDelayMs && ! holdNotices)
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
                    endBackup (TransferEnd::refused, failure, false, true, false, epilogue);
                    return;
                }
            }
            if (isCancel (cancelAsked))
            {
                // The request in flight finished within the cancel's grace. Had it been the
                // backup's last, nothing was cut short: every file is whole, and a backup
                // called cancelled would send the user to make it again for nothing.
                const auto unasked = takeUnaskedBackupSteps (! stepWritten);
                if (stepWritten && unasked.isEmpty())
                    endBackup (TransferEnd::finished, "Backup complete.", false);
                else
                    endCancelledBackup (false, &unasked);
            }
            else
            {
                requestNextBackupStep();
                if (backupRequest == nullptr)
                    endBackup (TransferEnd::finished, "Backup complete.", false);
            }
        }
        else if (state == SysExRequestState::timedOut || state == SysExRequestState::complete)
        {
            // An attempt that brought nothing but items naming another place was answered,
            // just not with what it asked for: the ending says so if every attempt was.
            if (const auto refused = backupRequest->getRefusedHeader();
                refused.getRawDataSize() > 2 && backupRequest->getReplyCount() == 0)
            {
                ++refusedAttempts;
                refusedHeader = refused;
            }
            if (isCancel (cancelAsked))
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
        // The grace waits on the device's answer, so it runs on the line's clock, as the
        // request's own time-out does.
        else if (isCancel (cancelAsked) && elapsedMs (cancelTime, lineNowMs()) > cancelGraceMs)
            endCancelledBackup();
    }

    running = backupRequest != nullptr;
}

juce::uint32 DexlinDialog::lineNowMs() const
{
    return midi != nullptr ? midi->nowMs() : juce::Time::getMillisecondCounter();
}

bool DexlinDialog::isBackupRequestAnswered() const
{
    return backupRequest != nullptr && backupRequest->getState() == SysExRequestState::complete;
}

size_t DexlinDialog::getBackupReplyCount() const
{
    return backupRequest != nullptr ? backupRequest->getReplyCount() : 0;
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
    // Where the data went instead is said as a transfer's end is: a signal while the box is
    // open still says it.
    if (failure.isNotEmpty())
        showEndBox (failure, true);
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

    shownBackupPanel = panel;
    tellBackupPanelTheAnswers();
    panel->setListener (this);
    addAndMakeVisible (panel);
    panel->toFront (true);
    // Begin is under the pointer's place in the panel: a double-click must not choose there.
    panel->ignorePressesOfOpeningClick();
    setMainControlsVisible (false);
}

bool DexlinDialog::backupAnswersGiven() const
{
    if (selectedDevice == nullptr || ! selectedDevice->queriesFirmwareVersion())
        return true;
    return versionKnown && firmwareReply.modelId == currentEntry.modelId
           && (statusKnown || statusRefused || ! selectedDevice->sendsStatusQuery());
}

void DexlinDialog::tellDeviceTheAnswers()
{
    selectedDevice->setStatusReplyKnown (statusKnown);
    selectedDevice->setVersionRefused (versionRefused);
    selectedDevice->setDeviceInfo (currentEntry.modelId, firmwareReply, statusReply);
}

void DexlinDialog::tellBackupPanelTheAnswers()
{
    if (shownBackupPanel == nullptr)
        return;
    if (selectedDevice != nullptr)
        tellDeviceTheAnswers();
    juce::String refusal;
    if (! backupAnswersGiven())
    {
        // The same words as Begin's box on the send tab: which answer is missing. A status the
        // unit refused is not waited for; one still on its way is.
        const auto& model = currentEntry.name;
        dxDevice::MissingAnswer missing;
        if (selectedDevice != nullptr)
            missing = selectedDevice->missingAnswer (statusRefused ? dxDevice::AnswersRead::version
                                                                   : dxDevice::AnswersRead::versionAndStatus,
                                                     "click OK again", "click Begin again");
        if (! missing.isMissing())
            missing = { "The " + model + " has not answered yet", "Once the " + model + " shows that it is connected, click OK again." };
        refusal = missing.said
                  + (missing.anotherModel ? juce::String (": no backup was begun.\n")
                                          : juce::String (": Dexlin cannot tell what it holds, and no backup was begun.\n"))
                  + missing.toDo;
    }
    shownBackupPanel->setUnansweredText (refusal);
    // A status that did not come is no status: the panel reads none.
    shownBackupPanel->setDeviceInfo (firmwareReply, statusKnown ? statusReply : StatusQueryReply());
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
        cancelAsked = TransferEnd::none;
        transferEnd = TransferEnd::none;
        writtenBackupFiles.clear();
        cutRequest = {};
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
