// How a quit ends a transfer: the close question, the cancel a close or a signal asks for,
// the quit's wait while the transfer's end is handled on the ticks (the device's
// end-of-transfer message included), what the ending says before the program ends (a box,
// the closing window, or the text handed to a signal's route), and the closing window's
// screens. How a send itself ends is in DexlinDialogEnding.cpp.
#include <app/DexlinDialog.h>

#include <app/AppInfo.h>
#include <comm/runtime/MidiProcessing.h>
#include <devices/dxDevice.h>
#include <widgets/Alerts.h>
#include "DexlinDialogShared.h"

#include <algorithm>
#include <csignal>
#include <iostream>

namespace dexlin
{
using namespace dialog;

namespace
{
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

void sayOnTerminal (const juce::String& text)
{
   #if JUCE_WINDOWS
    std::cerr << AppInfo::productName << ": " << text << std::endl;
   #else
    // Written as the program ends on a hang-up, say, when its standard error may lead
    // nowhere: a pipe whose reader has gone would end the program with SIGPIPE.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset (&ignore.sa_mask);
    const bool ignoring = ::sigaction (SIGPIPE, &ignore, &previous) == 0;
    std::cerr << AppInfo::productName << ": " << text << std::endl;
    if (ignoring)
        ::sigaction (SIGPIPE, &previous, nullptr);
   #endif
}

bool DexlinDialog::confirmClose()
{
    // A second quit request while the question is open (the system's, say) waits for the answer.
    if (holdNotices)
        return false;
    // A hold that still owes the rest of the file is asked about as a send is: the rest goes
    // once the unit answers, unless the user chooses to close.
    if (! isTransferUnderWay() && ! owesRestOfFile())
    {
        // The user has chosen to close: nothing starts by itself from now on (the rest of a
        // file, once the unit answers), and a box that promised it no longer stands.
        closeChosen = true;
        closeStaleHoldBox();
        // What the ending says is shown before the program ends, in boxes the ending waits for.
        holdNotices = true;
        // A send that has ended (by Cancel, say) but not yet on the ticks, the close having
        // come in the same tick, ends first: the device hears of it.
        finishSendEndForQuit();
        // The device goes on with the firmware it took in whether the program runs or not:
        // the user is told so. The box says what the firmware notice would: the wait ends
        // with it, so that the notice cannot open as well while the box waits for its OK.
        sayFirmwareGoesOn();
        holdNotices = false;
        showHeldNotices (true);
        return true;
    }

    // The ticks go on while the question is open, and a transfer may end meanwhile. Its box
    // is held back: opened over the question it would take the key meant for the question.
    holdNotices = true;
    holdUnwrittenBackupRequest();
    // Nor does the next image of the file start by itself: once the unit has answered the one
    // it programs, the sender stops there, and the answer waits for the user's as a late one does.
    if (tab == Tab::send && running && midi != nullptr)
        midi->sender.setStopPoints (imageStopPoints());
    // Behind the question the line goes on saying what is true, also once the transfer has ended.
    closeQuestionOpen = true;
    const bool close = showAlert (AlertBox::okCancel (AppInfo::productName,
                                                      "Closing the application will cancel the current transfer.\nDo you want to close?"))
                       == 1;
    closeQuestionOpen = false;
    keepImageAnsweredInTime();
    if (midi != nullptr)
        midi->sender.setStopPoints ({});
    // The answer is read against the state as it is now: a transfer that ended while the
    // question was open needs no cancel.
    const bool quit = close && (! isTransferUnderWay() || cancelTransferForQuit (TransferEnd::cancelledByClose));
    if (quit)
    {
        closeChosen = true;
        closeStaleHoldBox();
    }
    // The unit answered, in time for the rest of the file to go, while the question was open:
    // the user's answer settles it. Closing, nothing more goes and the box says what the unit
    // answered; staying, the rest goes now.
    if (const auto image = std::exchange (resumeDue, -1); image >= 0 && (quit || ! resumeAfterImage (image)))
        tellClosingAnswer (image, 0);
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
        // The closing window goes within seconds: the terminal keeps what it said, the list
        // of what was not backed up with it.
        for (const auto& text : said)
            sayOnTerminal (text);
        if (! said.isEmpty())
            showClosingNotice (said.joinIntoString ("\n\n"));
    }
    else if (quit)
    {
        // A send that ended while the question was open still tells the device; a firmware
        // the device took in is said to go on by itself, in place of what its end said.
        finishSendEndForQuit();
        sayFirmwareGoesOn();
    }
    holdNotices = false;
    // When the program ends, a box that does not block would vanish unseen.
    showHeldNotices (quit);
    return quit;
}

void DexlinDialog::sayFirmwareGoesOn (size_t from, bool endWait)
{
    const auto isFirmwareEnd = [] (const HeldNotice& notice) { return notice.firmwareEnd; };
    const auto first = heldNotices.begin() + (std::ptrdiff_t) juce::jmin (from, heldNotices.size());
    const bool said = std::any_of (first, heldNotices.end(), isFirmwareEnd);
    heldNotices.erase (std::remove_if (first, heldNotices.end(), isFirmwareEnd), heldNotices.end());
    // A wait after a unit answered that it has finished programming (its closing answer came)
    // is no programming: its notice is what is left to say, not that the unit goes on.
    const bool programs = unitProgramsAfterEnd();
    const bool noticeDue = firmwareNoticeDue;
    const bool waiting = endWait ? std::exchange (postTransferWait, false) : postTransferWait;
    if (endWait)
        firmwareNoticeDue = false;
    if (endWait && waiting && ! programs && noticeDue && selectedDevice != nullptr)
        showFirmwareNotice();
    // A unit that programs an image whose closing answer nothing waits for any more (after
    // Cancel's box) is left programming as well.
    if ((said || (waiting && programs) || programmingHold.active) && selectedDevice != nullptr)
    {
        // The unit's answer, should it come before the program has ended, makes it wrong.
        const auto id = ++endBoxCount;
        heldNotices.push_back ({ firmwareGoesOnText(), false, false, id });
        if (programmingHold.active)
            programmingHold.closingBoxId = id;
    }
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

juce::StringArray DexlinDialog::endTransferWithoutAsking()
{
    // Whatever the ending would show is held and handed back instead: a box nobody closes
    // would hold the quit.
    const bool wasHolding = std::exchange (holdNotices, true);
    const auto earlier = heldNotices.size();
    // The program ends: nothing starts by itself any more, and a box that promised it is untrue.
    closeChosen = true;
    closeStaleHoldBox();
    // A send stopped after an image the unit answered while the question was open has ended
    // with that image: nothing was cut.
    keepImageAnsweredInTime();
    if (const auto image = std::exchange (resumeDue, -1); image >= 0)
        tellClosingAnswer (image, 0);
    if (isTransferUnderWay())
        (void) cancelTransferForQuit (TransferEnd::cancelledBySignal, false);
    else
        finishSendEndForQuit();
    sayFirmwareGoesOn (earlier, false);
    juce::StringArray said;
    // A box that already says how the transfer ended, open on a screen nobody may be reading.
    for (const auto& open : openEndBoxes)
        said.addIfNotAlreadyThere (open.second);
    // Held too are the texts of a transfer that ended while the close question was open:
    // the program ends before the question is answered and they are shown.
    for (const auto& notice : heldNotices)
        said.addIfNotAlreadyThere (notice.text);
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
            cancelTime = lineNowMs();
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
    // message goes out, a backup's received data is written as its partial file.
    waitWhileTransferEnds();

    // The ticks could not end the backup (its device went away): it ends here, as a cancel
    // does, what the finished requests brought going into the partial file, and its box
    // saying whether that file was written.
    if (backupRequest != nullptr)
        endCancelledBackup();
    return true;
}

void DexlinDialog::finishSendEndForQuit()
{
    const bool endUnhandled = tab == Tab::send && running && ! isTransferUnderWay();
    if (endUnhandled || (transferEndRequest != nullptr && isQueued (transferEndRequest)))
        waitWhileTransferEnds();
}

void DexlinDialog::waitWhileTransferEnds()
{
    // A device that no longer answers holds the quit for a few seconds at most.
    constexpr juce::uint32 longestWaitMs = 5000;
    const auto start = juce::Time::getMillisecondCounter();
    // Nothing is started meanwhile: the window takes no click or key while the quit waits,
    // but it is drawn as it is and says what it waits for.
    QuitShield shield (*this);
    quitWaiting = quitAwaitsEnd = true;
    updateStepLabels();
    updateProgress();
    while (transferStillEnding() && elapsedMs (start, juce::Time::getMillisecondCounter()) < longestWaitMs)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    quitWaiting = quitAwaitsEnd = false;
}

bool DexlinDialog::transferStillEnding() const
{
    return running || transferEndOwed || backupRequest != nullptr
           || (transferEndRequest != nullptr && isQueued (transferEndRequest));
}
} // namespace dexlin
