#pragma once
// The main window's content: the main screen built from the skin section
// "DexlinDialog", its painting, the per-user settings file, the quit confirmation and
// the dispatch of widget events. The 100 ms tick drives the connection, the send and
// the backup; those paths build on the device families.
#include <comm/transfer/ComponentComm.h>
#include <comm/runtime/DeviceLock.h>
#include <devices/DeviceRecords.h>
#include <panels/dxFirmwarePanelLnF.h>
#include <panels/dxPanel.h>
#include <skin/SkinValues.h>
#include <update/TVXAutoUpdate.h>
#include <update/TVXFirmwareUpdate.h>
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXLabelComponent.h>
#include <widgets/TVXPaintedButton.h>
#include <widgets/TVXProgressBar.h>

#include <map>

namespace dexlin
{
class MidiProcessing;
class dxDevice;
struct AlertBox;
enum class MultiMsgState : int;

/** Says a text of the program's on its standard error, after "Dexlin: ": how a transfer ended,
    where the program ends before a box could say it, or says it on a window that goes. A
    terminal that has hung up, or a pipe that nobody reads any more, loses the text, never the
    program. */
void sayOnTerminal (const juce::String& text);

class DexlinDialog : public juce::Component,
                     public juce::Button::Listener,
                     public juce::ChangeListener,
                     public juce::Timer,
                     public juce::FileDragAndDropTarget,
                     public ComponentComm,
                     public dxPanel::Listener
{
public:
    enum class Tab
    {
        send,
        receive
    };

    static constexpr int width = 850;
    static constexpr int height = 538;

    // The help addresses the four balloon buttons open.
    static constexpr const char* manualAddress = "http://www.trelvox-audio.example/downloads/dexlin/Dexlin-Manual.pdf";
    static constexpr const char* videoAddress = "https://video.trelvox-audio.example/watch?v=dexlin-tour";
    static constexpr const char* supportAddress = "http://www.trelvox-audio.example/support.php";
    static constexpr const char* forumAddress = "http://forum.trelvox-audio.example/";

    DexlinDialog (MidiProcessing* midiProcessing, SkinManager* skin);
    ~DexlinDialog() override;

    //==============================================================================
    void loadSettings();
    void loadSkin (SkinManager* skin);
    std::unique_ptr<juce::Drawable> placeSkinImage (SkinManager* skin, const juce::XmlElement& node);
    void updateCopyrightLabel (juce::String& text) const;

    void paint (juce::Graphics& g) override;
    void paintDropHighlight (juce::Graphics& g, juce::Rectangle<float> target, juce::Colour colour);

    /** Asks before a quit while a send or a backup runs; on OK the transfer is cancelled as
        Cancel does it and ended before the answer (true: the program may quit). */
    bool confirmClose();
    /** Ends a running send or backup as a quit does, without the question (a signal to
        quit: the user may be gone): the device's end-of-transfer message sent, a backup's
        partial file written. Answers what the ending's boxes would have said; none is shown. */
    juce::StringArray endTransferWithoutAsking();

    juce::String getDirectory (Tab tab);
    void setDirectory (Tab tab, const juce::String& path);

    /** The user settings; null when they cannot be opened. */
    juce::PropertiesFile* getUserSettings();
    juce::ApplicationProperties& getApplicationProperties() noexcept { return properties; }
    const juce::String& getStoredWindowState() const noexcept { return windowState; }
    /** The lock the settings file is read and written under: a file of this user's only. */
    static juce::String settingsLockName();

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;

    //==============================================================================
    // The tick and the control states.
    void timerCallback() override;
    void updateStepLabels();

    void onFirmwareVersionReply (const FirmwareVersionReply& reply, const bool& ok) override;
    void onStatusQueryReply (const StatusQueryReply& reply, const bool& ok) override;
    void onOtherReply (SysExRequest* request) override;
    void onNoReply (SysExRequest* request) override;

    // Entry points of the connection, send, backup and update paths.
    void addDevice (dxDevice* device);
    const juce::Array<dxDevice*>& getRegisteredDevices() const noexcept { return registeredDevices; }
    const std::vector<ModelEntry>& getMergedModels() const noexcept { return mergedModels; }
    int findModelEntry (int modelId) const;
    dxDevice* findDeviceForModel (int modelId) const;
    /** The device menu as showDeviceMenu shows it on the tab now shown. */
    juce::PopupMenu buildDeviceMenu() const;
    /** A port menu as it is shown: "<< none >>" (-1), a separator, then the listed ports. */
    juce::PopupMenu buildPortMenu (bool inputSide) const;
    bool selectDevice (int modelId);
    bool selectInputPort (const juce::String& name);
    bool selectOutputPort (const juce::String& name);
    void reopenPorts();
    void loadFileForSending (const juce::MemoryBlock& data, const juce::String& path, bool isDownloadedFirmware);
    /** The selected device judges the data as a file to send, with the unit's last replies;
        true, with the text of the box (which begins with `what` where the dialog words
        it), when it is refused. */
    bool refusesForSending (const juce::MemoryBlock& data, const juce::String& what, FileKind& kind, juce::String& errorText);
    /** The loaded file, judged before the unit's version or status came, is judged again now
        that they have: refused, it is unloaded and its box says so. False when it was. */
    bool judgeLoadedFileAgain();
    /** What the unit has said, as a plan is built from it. */
    struct UnitAnswers
    {
        bool versionKnown = false, statusKnown = false;
        FirmwareVersionReply firmware;
        StatusQueryReply status;
        bool operator== (const UnitAnswers& other) const;
    };
    UnitAnswers unitAnswers() const;
    /** Nothing of the plan goes when the sender would find no message in it, or one with a
        status byte inside: a box says so (and a unit switched into its transfer mode for it
        is switched back). True when the plan may go. */
    bool planCanGo (const TransmitPlan& plan, uint8_t selector, const juce::MemoryBlock& file);
    /** A unit switched into its transfer mode for a plan that sends nothing is switched back
        at once: it must not be left there. */
    void leaveTransferModeOf (const TransmitPlan& plan);
    void requestNextBackupStep();
    /** Writes the receive buffer as the step's file (or its partial file) and empties it.
        A failure is shown in a warning box that names the file and the reason; false then. */
    bool writeReceivedFile (bool partial);
    juce::String makeReceivedPresetFileName (const juce::MemoryBlock& received, const juce::String& itemPrefix);
    void showTab (Tab newTab);
    void startUpdateCheckThread();
    void loadSkipFirmwareList();
    void saveSkipFirmwareList();
    void showDeviceMenu();
    void showInputPortMenu();
    void showOutputPortMenu();
    void closePorts (bool forgetDevice);
    void resetConnectionState();
    void pollTransfer();
    void updateProgress();
    void pollBackup();
    void closePanels();
    /** Lays a backup panel over the main screen with the connected device's replies; the
        dialog listens to it until it closes its panels, and tells it each change of them. */
    void showBackupPanel (dxBackupPanel* panel);
    dxBackupPanel* getShownBackupPanel() const noexcept { return shownBackupPanel; }
    /** Shows or hides the 17 main controls that a panel replaces. */
    void setMainControlsVisible (bool show);
    void browseClicked();
    void beginClicked();
    void cancelTransfer();
    void showFileClicked();
    void showFirmwarePanel();
    void saveDownloadedFirmware();
    /** The check with its dialog; the feed is fetched off the message thread. Only a check
        by hand says that nothing newer was found or that the feed could not be read. */
    void runSoftwareUpdateCheck (bool byHand = true);
    void onInstallerDownloadFinished();
    /** From the tick: once the start-up check's thread has ended, deletes it and, for a
        newer installable version, runs the check with its dialog. */
    void pollUpdateCheckThread();
    TVXAutoUpdate* getSoftwareUpdater() const noexcept { return softwareUpdater.get(); }
    bool isStartupUpdateCheckPending() const noexcept { return updateCheckThread != nullptr; }

    // Firmware notices.
    struct SkipFirmwareEntry
    {
        int modelId = 0, major = 0, minor = 0;
    };
    /** Starts the online firmware check of this connection; its result arrives later. */
    void checkFirmwareUpdate();
    bool isFirmwareCheckPending() const noexcept { return firmwareUpdater != nullptr && firmwareUpdater->isCheckPending(); }
    int findSkipFirmwareEntry (int modelId) const;
    void removeSkipFirmwareEntry (int modelId);
    void setSkipFirmwareEntry (int modelId, int major, int minor);
    const juce::Array<SkipFirmwareEntry>& getSkipFirmwareList() const noexcept { return skipList; }
    void onFirmwareDownloadFinished();
    /** Hands a downloaded firmware to the send path, loaded like a firmware file; while a
        send or a backup is under way it is kept and loaded once the transfer has ended. */
    void loadDownloadedFirmware (const juce::MemoryBlock& data);
    bool isFirmwareOffered() const noexcept { return firmwareAvailable; }
    bool isDownloadedFirmwareLoaded() const noexcept { return downloadedFirmwareLoaded; }
    TVXFirmwareUpdate* getFirmwareUpdater() const noexcept { return firmwareUpdater.get(); }
    dxPanel* getFirmwarePanel() const noexcept { return firmwarePanel.get(); }
    juce::TextEditor* getReleaseNotesEditor() const noexcept { return releaseNotesEditor.get(); }
    /** Set while the device was chosen with Ctrl held: the next check offers the feed's firmware. */
    void setFirmwareOfferForced (bool forced) noexcept { firmwareOfferForced = forced; }
    void showReleaseNotes();

    void panelOkayClicked() override;
    void panelCancelClicked() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    //==============================================================================
    Tab getTab() const noexcept { return tab; }
    bool isHideLegacy() const noexcept { return hideLegacy; }
    bool isBusy() const noexcept { return running; }
    /** Whether the backup's request in flight has its whole answer, not yet taken by the tick. */
    bool isBackupRequestAnswered() const;
    /** The messages of its answer the backup's request in flight has taken so far. */
    size_t getBackupReplyCount() const;
    bool isConnected() const noexcept { return connected; }
    bool isPostTransferWait() const noexcept { return postTransferWait; }
    dxDevice* getSelectedDevice() const noexcept { return selectedDevice; }
    const ModelEntry& getCurrentModelEntry() const noexcept { return currentEntry; }
    const juce::MemoryBlock& getLoadedData() const noexcept { return loadedData; }
    const juce::String& getLoadedName() const noexcept { return loadedName; }
    FileKind getLoadedKind() const noexcept { return loadedKind; }
    bool isDropHighlighted() const noexcept { return dropHighlight; }
    const juce::String& getInputPortName() const noexcept { return inputPortName; }
    const juce::String& getOutputPortName() const noexcept { return outputPortName; }
    bool isPanelShown() const noexcept { return shownBackupPanel != nullptr || firmwarePanel != nullptr; }
    /** The widget built from the skin entry of that name; null when there is none. */
    juce::Component* findWidget (const juce::String& name) const;
    juce::ToggleButton* getHideLegacyBox() const noexcept { return checkHideLegacyDevices.get(); }
    juce::Slider* getBufferDelaySlider() const noexcept { return sliderBufDelay.get(); }
    juce::Colour getDropColour() const noexcept { return dropColour; }

private:
    /** What ended a send or a backup. A transfer has one, set once when it ends (the cancel
        asked for is only its cause until then); the box, the partial file and the screen
        follow from it. */
    enum class TransferEnd
    {
        none,
        finished,
        cancelledByUser,
        cancelledByClose,
        cancelledBySignal,
        // An image (or the whole file) was written before a cancel (by the user, a close or a
        // signal) ended the wait for the answer to its closing message: the device holds it
        // and programs it by itself.
        deviceHoldsFile,
        // The same wait ended with the program's own time-out for that answer, or with the
        // loss of the connection: the device holds the image all the same.
        holdsFileUnanswered,
        holdsFileConnectionLost,
        timedOut,
        refused,
        connectionLost
    };
    static bool holdsFile (TransferEnd end) noexcept
    {
        return end == TransferEnd::deviceHoldsFile || end == TransferEnd::holdsFileUnanswered
               || end == TransferEnd::holdsFileConnectionLost;
    }
    static bool isCancel (TransferEnd end) noexcept
    {
        return end == TransferEnd::cancelledByUser || end == TransferEnd::cancelledByClose
               || end == TransferEnd::cancelledBySignal;
    }

    /** Stores the widget under its skin name, replacing (and deleting) an earlier one. */
    template <typename W>
    W* keep (std::unique_ptr<W>& member, W* widget, const juce::String& name, bool visible);
    void readPaintingEntry (const juce::String& name, const juce::XmlElement& node);
    bool deviceNeedsInput() const;
    /** The device steps of the tick while the needed ports are present: lock, queries,
        online firmware check, display offset. */
    void advanceConnection (juce::uint32 now);
    bool selectPort (bool inputSide, const juce::String& name);
    void showPortMenu (bool inputSide);
    /** The display text of the port open on that side while it works; empty otherwise. */
    juce::String openPortText (bool inputSide) const;
    /** The port buttons name the port open, or ask for one; held while nothing may be chosen. */
    void updatePortButtons();
    bool deviceNeedsOutput() const;
    /** The communication thread runs and the ports the selected device needs are present. */
    bool devicePortsReady() const;
    /** A request in flight has ended: the backup goes on at once rather than on the next tick. */
    void backupRequestEnded();
    /** Writes the receive buffer as the step's file (or its partial file) and empties it;
        answers the failure, naming the file and the reason, or nothing on success. The
        path written goes to `writtenPath` when one is given. */
    juce::String saveReceivedFile (bool partial, juce::String* writtenPath = nullptr);
    /** After a failed write: the data written to a file of the same name in the user's
        documents, else home, else temporary folder; answers the lines that say where, or
        that even that failed and why. */
    static juce::String keepElsewhere (const juce::String& failedPath, const juce::MemoryBlock& data);
    /** Ends the running backup on the cancel asked for, or because the device went away: what
        the unfinished step received goes into its partial file, and one box says how it ended
        (naming the partial file), the files written before and the steps never asked for.
        `unasked`: those steps when the caller has taken them already (a step whose request
        completed ends with its file, and what follows is whole steps). */
    void endCancelledBackup (bool connectionLost = false, const juce::StringArray* unasked = nullptr);
    /** Ends the backup for `end` with one box; `partial`: the unfinished step's whole items
        are written first; `namePartialFile`: the box says which file holds them. */
    int endBackup (TransferEnd end, juce::String text, bool partial, bool warning = false, bool namePartialFile = false,
                   const juce::String& epilogue = {});
    /** The cancel asked for takes back at once a backup request the device has not been
        written yet (a retry, or one queued behind a late answer): only the one in flight
        keeps its grace. True when the backup ended here. */
    bool endBackupIfNothingInFlight();
    /** While the close question is open nothing new goes to the device: a backup request
        waiting its turn is taken back, to be asked again only if the user stays. */
    void holdUnwrittenBackupRequest();
    /** The step was asked for again and again, and every answer named another place: what
        was asked, and what the device named. */
    juce::String refusedAnswerText() const;
    /** Ends the backup after the last retry of a request failed: the box names the partial
        file, or says that nothing of the step was written, and lists the files this backup
        wrote before and the steps it never asked for. */
    void endTimedOutBackup();
    /** What the backup leaves out of every file it wrote, named for the box: the item of
        the request the ending cut off (all of it, or the places its partial file lacks),
        the rest of its step, and the steps the device still holds, which it holds no more
        afterwards. `stepUnfinished`: the step in progress has requests left after the
        current one. Call it once the cut request has been dropped. */
    juce::StringArray takeUnaskedBackupSteps (bool stepUnfinished);
    struct CutRequest;
    /** A cut request's item as a line of the box: the places its partial file lacks, or
        nothing when the file holds all of it. */
    juce::String describeCutRequest (const CutRequest& cut) const;
    /** The lines of an ending box after its own: the files this backup wrote and what is in
        none of them. */
    juce::String backupEpilogue (const juce::StringArray& notBackedUp) const;
    /** The name of a file that holds the messages of the requests named `first` to `last`. */
    static juce::String spanFileName (const juce::String& first, const juce::String& last);
    /** A path in the receive folder as the boxes name it: relative to that folder. */
    juce::String shownReceivedPath (const juce::String& path);
    /** The box after a send cut off by the loss of the device or its port: the transfer did
        not complete, and what the family says of an interrupted transfer of this kind. */
    juce::String lostTransferText() const;
    /** The ports the device needs have gone: a running backup or send ends here. True when
        the send's ending text was shown in this call. */
    bool endTransferOnLostConnection();
    /** What a send that went through to its end leaves to do: the downloaded firmware's offer
        is done, and a firmware-type file starts the wait while the device programs it.
        True, with the text, when the family has a completion text. */
    bool takeFinishedSend (juce::String& text, juce::uint32 now);
    /** The one place a send's end is decided: its reason is set from the cancel asked for,
        else from how the sender stopped; the end-of-transfer message goes out, and the box
        follows from the reason (none for a close: the user chose it and the program ends).
        True when a text was shown (or held for the signal's route). */
    bool concludeSend (MultiMsgState state, juce::uint32 now, bool deviceThere = true);
    /** The box's text for a send that ended for `end`; false when there is none. */
    bool sendEndText (TransferEnd end, MultiMsgState state, juce::String& text, juce::uint32 now);
    /** Why the program no longer waits while the device programs an image it holds whole. */
    enum class GoesOn
    {
        cancelled,     // the user cancelled: the program still runs
        programEnds,   // a close or a signal: the program ends
        unanswered,    // the program's own wait for the closing answer ran out
        connectionLost // the device's port went
    };
    /** While the device programs an image it holds whole (the one of `programmedImage`, else
        the file's last): that it goes on by itself, what to watch for on its screen, and the
        image of the file that was never sent, if any. */
    juce::String firmwareGoesOnText (GoesOn why = GoesOn::programEnds) const;
    /** The box that said the unit goes on by itself no longer says what the program would say
        now (the file it promised to send went with the connection, or the program ends before
        it could): it is closed. */
    void closeStaleHoldBox();
    /** A firmware-type file was sent (firmware, auxiliary firmware, Velmix). */
    bool sentFirmwareKind() const noexcept;
    /** The device holds the whole firmware-type file being sent: its last message is written. */
    bool deviceHoldsWholeFile() const;
    /** The image of the file being sent that the device holds whole and programs now: the
        message that closes it is written and not answered yet (index into `sentImages`); -1
        when none is. */
    int imageBeingProgrammed() const;
    /** The image whose closing message the device has answered while the send was being
        stopped (the sender's current message): its answer says how its programming ended;
        -1 when there is none. */
    int answeredClosingImage() const;
    /** The image whose closing message is the sender's current one, written, and answered
        or not as asked; -1 when there is none. */
    int closedImage (bool answered) const;
    /** What the device is doing with an image it holds whole: "its new firmware", say. */
    juce::String programmedWhat (int image) const;
    /** Nothing is written to the device while it programs an image whose closing answer the
        program stopped waiting for: ends once the answer came or its time-out has run. */
    void pollProgrammingHold();
    /** A box that says how a transfer ended, remembered while it is open: a signal that ends
        the program meanwhile says its text on standard error. Its id is given now, also when
        it is held behind the close question: whatever makes it wrong finds it by that id.
        `firmwareEnd`: said at the end of a firmware-type send (a close's box replaces it). */
    int showEndBox (const juce::String& text, bool warning = false, bool firmwareEnd = false);
    /** Closes the ending box of that id, open or held, once what it says is no longer true. */
    void closeEndBox (int id);
    /** Remembers the text of an ending box about to open under `id` (a new one when 0), until
        forgotten; answers the id. */
    int rememberEndBox (const juce::String& text, int id = 0);
    void forgetEndBox (int id);
    /** Shows the ending box remembered under `id`, and forgets it once it has closed. */
    void showEndAlert (AlertBox box, int id);
    /** Starts the wait while the device programs the firmware-type file it holds; `noticeDue`:
        the firmware notice ends it (a box that said as much already shown: none). */
    void startPostTransferWait (juce::uint32 now, bool noticeDue);
    /** Ends the wait after a firmware-type file once the device's delay has passed, with the
        firmware notice unless the send's text was shown in this same tick. */
    void pollPostTransferWait (juce::uint32 now, bool textShownNow);
    /** The device's firmware notice, held with the dialog's own boxes while they are held. */
    void showFirmwareNotice();
    /** Something of the file went to the device: of the part the sender holds now, or an image
        before it that the device took and answered before the send went on with the rest. */
    bool anyOfFileWritten() const;
    /** The program ends: what the end of a firmware-type send would still say (its text and
        the device's notice held from `from` on, the notice the wait is due to end with) gives
        way to the one box that says that the device goes on programming by itself, held with
        the others. `endWait`: the wait ends with it. */
    void sayFirmwareGoesOn (size_t from = 0, bool endWait = true);
    /** A send that has ended on the sender but not yet on the ticks, or the device's
        end-of-transfer message still queued: the quit waits for them, a few seconds at most. */
    void finishSendEndForQuit();
    /** The quit's wait, the window shielded and saying what it waits for, while the
        transfer's end is still being handled; a few seconds at most. */
    void waitWhileTransferEnds();
    /** The transfer has not yet ended as a quit waits for it to: the send or backup itself,
        the message in flight, the device's end-of-transfer message. */
    bool transferStillEnding() const;
    /** The family's text for a send cancelled by the user; when nothing of the file had been
        written to the device, its first line and that nothing was sent. */
    bool getSendCancelledText (juce::String& text) const;
    /** Cancels a running send: the sender stops, and a message of the file still waiting in
        the queue is taken back. False when no send was running. */
    bool cancelSend();
    /** Frees the backup request, taking it back first from the queue or from flight;
        `keepReplies`: the whole messages it holds go into the receive buffer first. */
    void dropBackupRequest (bool keepReplies = false);
    /** Adds the backup request's replies to the receive buffer, which then holds what the
        request was named for. */
    void keepBackupReplies();
    /** The time on the clock that times the requests to the device. */
    juce::uint32 lineNowMs() const;
    /** The device is still sending the rest of a cancelled answer: nothing else can go out
        until it is in. */
    bool isLineFinishingCancelledAnswer() const;
    /** The device's end-of-transfer message, when it has one. */
    void sendTransferEnd();
    /** A send or a backup is under way. */
    bool isTransferUnderWay() const;
    /** No send runs, but the program owes the rest of the file it sent: the unit programs an
        image past the program's own wait, or answered it while the close question was open,
        and the rest follows once it has answered, or once the user has chosen to stay. */
    bool owesRestOfFile() const;
    /** Cancels the transfer for a quit (`why`: a close or a signal) and waits, a few seconds
        at most, until its end has been handled on the ticks; false when the user chose not to
        force the quit. */
    bool cancelTransferForQuit (TransferEnd why, bool askToForce = true);
    /** The dialog's information and warning boxes. While the quit question is open or a quit
        waits for the transfer's end they are held back, and shown once the question is answered. */
    void showInfo (const juce::String& text, bool modal = false);
    void showWarning (const juce::String& text, bool modal = false);
    void showHeldNotices (bool modal);
    /** Says on the closing window how its transfer ended, without a button, for a few
        seconds or until a click or a key. */
    void showClosingNotice (const juce::String& text);

    // The tick runs every tickMs while anything can change without the user. At rest (no
    // device chosen, no communication thread, no transfer, no update check, update window
    // or panel, nothing queued, the activity light dark) a tick finds nothing to do, and it
    // runs only every restingTickMs; whatever the user does wakes it again at once.
    static constexpr int tickMs = 100;
    static constexpr int restingTickMs = 1000;
    bool isResting() const;
    /** Nothing may be begun or chosen that would reach the device: a send or a backup runs
        (or a quit waits for the end of the one it cancelled), or the device programs the
        firmware it was sent. */
    bool isHeld() const noexcept { return running || quitWaiting || postTransferWait || programmingHold.active || resumeDue >= 0; }
    /** A box is about to say how the transfer ended, and the user is to watch the device:
        the device programs its firmware (before its closing answer, or held once the program
        no longer waits for it), or a quit waits for the transfer's end. Nothing
        starts at all then, not even what never reaches the device. */
    bool isStandingBy() const
    {
        return postTransferWait || quitWaiting || programmingHold.active || resumeDue >= 0 || isProgrammingPhase();
    }
    /** A send runs and the device programs an image it holds whole, before its closing answer. */
    bool isProgrammingPhase() const { return running && tab == Tab::send && imageBeingProgrammed() >= 0; }
    /** The controls that start something without reaching the device: the legacy box, the
        update check, the release notes, the help links, Show and the firmware's save. */
    std::vector<juce::Component*> startingControls() const;
    bool isStartingControl (const juce::Component* c) const;
    void wakeTick();

    SkinManager* skin = nullptr;
    MidiProcessing* midi = nullptr;

    // Settings.
    juce::InterProcessLock prefsLock;
    juce::ApplicationProperties properties;
    juce::String windowState;
    bool hideLegacy = false;

    // Selection and connection.
    Tab tab = Tab::send;
    dxDevice* selectedDevice = nullptr;
    juce::Array<dxDevice*> registeredDevices; // borrowed, in registration order
    std::vector<ModelEntry> mergedModels;
    ModelEntry currentEntry;
    juce::uint8 selectedModelId = 254;
    bool displayOffsetSent = false;
    juce::uint32 lastReopenTime = 0;
    juce::uint32 seenPortLosses = 0; // the communication object's count of ports found gone, as last read
    juce::String inputPortName, outputPortName;
    bool connected = false;
    bool running = false;
    bool transferEndOwed = false; // a send ended while the ports were away
    juce::uint32 connectionResets = 0; // counts the times the connection was forgotten
    // Begin's confirmation dialog is open: its message loop runs the ticks, and the loaded
    // file it is asked about must not change under it.
    bool preparingSend = false;
    // What the running send was started with: its end is handled for what was sent.
    FileKind sentKind = FileKind::None;
    juce::String sentName; // the loaded file's shown name
    bool sentDownloadedFirmware = false;
    // The family's texts for the end of the send, read from the plan that went, when it was
    // made: judging the file again later (once the unit answers) may reset what they count.
    juce::String sentCompleteText, sentCancelledText;
    // The firmware-type file's images as sent, in its order: the function of the message that
    // closes each (0: the file's last message closes it), and its kind.
    struct SentImage
    {
        juce::uint8 closing = 0;
        FileKind kind = FileKind::None;
        size_t end = 0; // the offset in the plan's data just after the message that closes it
    };
    std::vector<SentImage> sentImages;
    /** The images of a firmware-type file in the order it holds them, each told by the
        message that closes it; one image closed by the file's last message for a family
        whose images have no closing message. Empty for any other kind. */
    static std::vector<SentImage> imagesOf (const juce::MemoryBlock& data, FileKind kind, const dxDevice& device);
    // The image the device held whole and programmed when the send ended; -1 none.
    int programmedImage = -1;
    // How long the program waits for the closing answer of the image programmed, in ms.
    juce::uint32 programmedWaitMs = 0;
    // The device programs an image whose closing answer the program no longer waits for
    // (a cancel, a lost port, or the program's own time-out ended the wait): until that answer
    // comes, or a bound long enough for the slowest unit to finish has run (counted on the
    // line's clock from the closing message's writing), nothing is written to the device. Once
    // the closing request itself has ended, a request that only listens takes the answer, so
    // that it is told and never read as the answer to anything sent later.
    // The listener is queued as soon as a tick sees the closing message written, behind the
    // request that wrote it: it ends by itself when that request is answered, and otherwise
    // takes the answer the moment the request stops waiting, before any tick.
    struct ProgrammingHold
    {
        bool active = false;
        juce::uint8 functionId = 0;
        juce::uint32 sentAt = 0, boundMs = 0;
        std::unique_ptr<SysExRequest> watch;
        juce::uint8 watchedFunction = 0; // the closing message the listener waits behind
        juce::uint32 watchedSentAt = 0;
        juce::String said; // the box that said the unit goes on by itself: its answer makes it wrong
        int saidId = 0;    // that box's, once shown
        juce::Time sentTime; // when the closing message went, by the wall clock
        GoesOn saidWhy = GoesOn::programEnds; // what that box was told of why the program stopped waiting
        int closingBoxId = 0; // the box of a close that says the unit goes on after the program has ended
        bool resumable = false; // the program's own wait ended it: an answer in the hold goes on with the file
        bool unitSeenGone = false; // its ports went meanwhile: a unit rebooted answers nothing it was asked before
        int lostBoxId = 0; // the box that said the connection took the file while the unit programs
    } programmingHold;
    /** The latest time the hold lasts, on the wall clock: a part of a minute counts as the whole. */
    juce::Time programmingHoldEnd() const;
    /** Queues the listener behind the closing message the device is programming an image for,
        once a tick sees it written; frees a listener whose closing message was answered. */
    void watchClosingAnswer();
    /** Queues the listener behind the closing message of `functionId` written at `sentAt`,
        made anew or armed again, with `timeoutMs` as its backstop. */
    void queueClosingWatch (juce::uint8 functionId, juce::uint32 sentAt, juce::uint32 timeoutMs);
    /** Takes the listener back and frees it (or leaves it to the queue while it is held). */
    void dropClosingWatch();
    // Closing answers the unit still owes once the hold's bound has run: what it programs,
    // named as the boxes name it, and when it was sent it, so that its answer is told whenever
    // it comes; and the box that said it had not answered, which that answer makes wrong.
    struct OwedClosing
    {
        juce::uint64 ticket = 0;
        juce::String model, what, unsent;
        juce::Time sentTime;
        int boxId = 0;
        // The box of the program's own wait, still open, which the answer makes wrong too.
        int waitBoxId = 0;
        // The boxes of what the unit left unanswered meanwhile (a send, a backup), which say
        // that it may still be programming: its answer makes them wrong.
        std::vector<int> unansweredBoxIds;
    };
    std::vector<OwedClosing> owedClosings;
    /** Tells the owed closing answers that have come. */
    void tellOwedClosingAnswers();
    /** While the unit still owes an image's closing answer: what a box of a send or a backup it
        left unanswered says of it (it may still be programming, and what to do); empty when it
        owes none. */
    juce::String stillProgrammingText() const;
    /** The box `id` said that the unit left a request unanswered while it still owed a closing
        answer: that answer closes it. */
    void closeWithOwedAnswer (int id);
    /** The file's last image ends with a message the device answers as it takes it (the
        KT4's, the PL6's, the Halvex II's firmware): it programs the image only afterwards. */
    bool lastImageAnsweredAsTaken() const;
    /** After the end of the send, the device goes on programming what it was sent: an image it
        holds whose closing answer is still owed, or a whole file it answered as it took it. */
    bool unitProgramsAfterEnd() const;
    // How long a unit may go on programming after the program's own wait for its answer has
    // run out, before it is taken to have finished (or to have been rebooted by its user).
    static constexpr juce::uint32 programmingGraceMs = 5 * 60 * 1000;
    /** Starts the hold for the closing message of `functionId`, written at `sentAt` (the
        line's clock) and given `timeoutMs` for its answer. */
    void startProgrammingHold (juce::uint8 functionId, juce::uint32 sentAt, juce::uint32 timeoutMs);
    /** Ends the hold: `answered`, with the device's result code, tells what it answered. */
    void endProgrammingHold (bool answered, juce::uint32 resultCode = 0);
    /** The sentence that names the image of the file after `image` that never went, with what
        to do about it; empty when none is left. */
    juce::String unsentImageText (int image) const;
    /** The rest of the file after `image` can go: there is a rest, the file is still loaded,
        on the connection it was sent on, and nothing stops the program from starting it. */
    bool canResumeAfterImage (int image) const;
    /** After the closing answer of an image came in the hold that the program's own wait
        began: sends the rest of the file as if it had come in time. False when it cannot. */
    bool resumeAfterImage (int image);
    /** Where the sender stops while the close question is open: after each image of the file
        but the last, once the unit has answered that it has programmed it. */
    std::vector<size_t> imageStopPoints() const;
    /** The sender stopped after an image the unit answered in time, while the close question
        was open: the send is over for now, and the answer is kept (`resumeDue`) for the
        user's answer to settle. True when it had stopped so. */
    bool keepImageAnsweredInTime();
    /** Tells the closing answer of `image` in its box, with the image of the file not sent. */
    void tellClosingAnswer (int image, juce::uint32 resultCode);
    // The image whose closing answer came, in time to send the rest of the file, while the close
    // question was open: the user's answer settles whether the rest goes (-1: none).
    int resumeDue = -1;
    // The image of the running file whose closing answer came after the program's own wait or
    // was kept for the close question (-1: none since the send, or its rest, began), and the
    // result code the unit gave.
    int answeredImage = -1;
    juce::uint32 answeredCode = 0;
    /** The line while the close question is open over a send that has ended, or stopped after
        an image, behind it: what the unit answered last, or how the transfer ended. `value`
        takes the bar's. */
    juce::String closeQuestionLine (double& value) const;
    // The plan the send was started with, kept to send the images after an answered one.
    juce::MemoryBlock sentPlanData;
    int sentSelector = 254, sentInterval = 1;
    juce::uint32 sentResets = 0;
    // The bytes of the plan before the part the sender was last loaded with, for the bar.
    size_t resumedFromBytes = 0;
    /** The hold's line: the device still programs, and until when, at most, nothing is sent
        to it. */
    juce::String programmingHoldText() const;
    // The boxes saying how a transfer ended that are open now.
    std::vector<std::pair<int, juce::String>> openEndBoxes;
    int endBoxCount = 0;
    bool postTransferWait = false;
    bool firmwareNoticeDue = false; // the post-transfer wait ends with the firmware notice
    TextPairRecord versionMark, statusMark, onlineCheckMark;
    bool versionKnown = false, statusKnown = false;
    // A question of the connection went unanswered, and nothing has been heard since.
    bool deviceSilent = false;
    // The last answer to the version question was not a version (a result message, say);
    // the status question went unanswered or was answered with no status.
    bool versionRefused = false, statusRefused = false;
    /** The shown backup panel (and the device, which reads them when the backup begins) gets
        the unit's answers and, while they are not all in, the refusal OK shows. */
    void tellBackupPanelTheAnswers();
    /** The selected device gets the unit's answers as they stand (the flags first: its
        setDeviceInfo reads them). */
    void tellDeviceTheAnswers();
    /** The unit has given every answer a backup dialog reads: its version, as the model
        chosen, and its status or its refusal to give one. */
    bool backupAnswersGiven() const;
    FirmwareVersionReply firmwareReply;
    StatusQueryReply statusReply;
    juce::String versionText;

    // Loaded file.
    juce::MemoryBlock loadedData;
    juce::String loadedPath, loadedName;
    FileKind loadedKind = FileKind::None;
    /** Whether the unit's version and its status had come when the loaded file was judged:
        a file judged before they came is judged again once they have. */
    bool loadedWithVersion = false, loadedWithStatus = false;
    juce::uint32 waitStart = 0;

    // Backup.
    std::unique_ptr<SysExRequest> backupRequest;
    juce::String stepFileName, itemPrefix, stepDescription;
    double stepProgress = 0.0;
    bool stepDone = false;
    juce::MemoryBlock receiveBuffer;
    bool retryPending = false;
    int retryCount = 0;
    juce::uint32 retryTime = 0;
    // Attempts of the current request answered only by items naming another place, and the
    // first such item's header of the last of them.
    int refusedAttempts = 0;
    juce::MidiMessage refusedHeader;
    juce::uint32 cancelTime = 0; // when the cancel was asked for, on the line's clock: the request in flight's grace
    int backupBuiltReplies = 1; // the replies the current request expected as the device built it
    // The names given with the last request whose replies are in the receive buffer: a
    // partial file is named for what it holds.
    juce::String heldFileName, heldItemPrefix;
    juce::String heldFirstFileName; // given with the first request whose replies are in the buffer
    // The files the running backup has written whole, as the boxes name them.
    juce::StringArray writtenBackupFiles;
    // The request an ending cut off before it completed: what it asked for, and what of its
    // answer went into the partial file. An ending names what that file lacks of it.
    struct CutRequest
    {
        bool present = false;
        juce::String description;
        bool endsStep = false;   // it was the last request of its step
        int askedItems = -1;     // the items it asked for; -1 when not known
        int keptItems = 0;       // whole items kept of its answer, each whole by its own header
        juce::MidiMessage lastKeptHeader;
    };
    CutRequest cutRequest;

    // Quit.
    bool holdNotices = false;
    bool closeQuestionOpen = false; // the close question is on the screen
    bool quitWaiting = false;   // a quit waits for the transfer it cancelled to end, or shows its last notice
    bool quitAwaitsEnd = false; // the former
    // The user has chosen to close (or a signal ends the program): nothing starts by itself any
    // more, and what the ending still says goes into the boxes the close shows before it ends.
    bool closeChosen = false;
    bool closingBoxesShown = false; // those boxes are being shown
    // The transfer under way: the cancel asked of it (by whom), and, once it has ended, why.
    TransferEnd cancelAsked = TransferEnd::none;
    TransferEnd transferEnd = TransferEnd::none;
    struct HeldNotice
    {
        juce::String text;
        bool warning = false;
        bool firmwareEnd = false; // said at the end of a firmware-type send: a close's box replaces it
        int id = 0;               // an ending box's, given when its text was decided
    };
    std::vector<HeldNotice> heldNotices;
    SysExRequest* transferEndRequest = nullptr; // compared only: freed by the request queue

    // Painting.
    juce::Colour backgroundColour { 0xff444444 };
    juce::ColourGradient backgroundGradient;
    juce::Rectangle<float> gradientBounds;
    ShapeStyle backgroundField;
    CircleStyle circles[4];
    juce::Rectangle<float> dropTarget;
    juce::Colour dropColour { 0xffffff00 };
    bool dropHighlight = false;

    // Activity indicator.
    juce::uint32 eyesShownAt = 0, eyesHiddenAt = 0;

    // Panels.
    dxBackupPanel* shownBackupPanel = nullptr;
    std::unique_ptr<dxPanel> firmwarePanel;

    // Update services.
    std::unique_ptr<TVXAutoUpdateThread> updateCheckThread;
    std::unique_ptr<TVXAutoUpdate> softwareUpdater;
    bool softwareCheckUnderWay = false; // from the fetch to the end of what its result opens
    std::unique_ptr<TVXFirmwareUpdate> firmwareUpdater;
    bool firmwareCheckDone = false, firmwareAvailable = false, firmwareDownloading = false;
    bool firmwareOfferForced = false, downloadedFirmwareLoaded = false;
    // A firmware download that ended while it could not be loaded, kept until it can.
    juce::MemoryBlock heldFirmware;
    bool firmwareHeld = false;
    /** No send or backup is under way or being confirmed, and the send tab is shown. */
    bool canLoadForSending() const noexcept { return ! running && ! preparingSend && tab == Tab::send; }
    juce::String feedVersionText;
    int feedMajor = 0, feedMinor = 0;
    FirmwareFeedInfo feedEntry;
    juce::Array<SkipFirmwareEntry> skipList;
    std::unique_ptr<juce::Component> releaseNotesComponent;
    std::unique_ptr<juce::TextEditor> releaseNotesEditor;
    void showSoftwareUpdateResult (UpdateCheckResult result, bool byHand);
    void applyFirmwareCheckResult (UpdateCheckResult result);
    bool handleFirmwarePanelOkay();
    bool handleFirmwarePanelCancel();
    /** Closes the window that shows an updater, so it never shows a deleted component. */
    static void closeWindowShowing (juce::Component* content);

    std::unique_ptr<DeviceLockSlot> deviceLock;
    dxFirmwarePanelLnF hideLegacyLookAndFeel;

    // Widgets, in the order of the skin table.
    std::unique_ptr<TVXDrawableButton> btnLogo;
    std::unique_ptr<juce::Drawable> svgBot, svgBotEyeLids, svgBotEyes, svgTitle, svgHelpBalloon;
    std::unique_ptr<TVXPaintedButton> btnTabSend, btnTabRecv;
    std::unique_ptr<TVXLabelComponent> labelStep[4], labelDescription[4];
    std::unique_ptr<TVXPaintedButton> btnBrowse, btnBegin, btnCancel;
    std::unique_ptr<TVXDrawableButton> btnDevice, btnInput, btnOutput;
    std::unique_ptr<TVXLabelComponent> labelCopyright, labelCheckUpdate, labelProgress;
    std::unique_ptr<juce::Drawable> checkConnected;
    std::unique_ptr<TVXLabelComponent> labelConnected;
    /** What the connection line says: "Connected" with the version, or which of the unit's
        answers is missing; `warning` when an answer is missing. */
    juce::String connectionLineText (bool& warning) const;
    /** The connection line's text and colour brought into line with the unit's answers;
        whether it says that an answer is missing. */
    bool updateConnectionLine();
    /** The line as wide as its text needs, up to the panel's edge, and as high as its lines. */
    void fitConnectionLine();
    juce::Rectangle<int> connectionLineBounds; // the skin's
    // The connection line in a warning colour while it says that an answer is missing.
    void showNotAnsweringColour (bool notAnswering);
    bool notAnsweringShown = false;
    juce::Colour skinConnectedColour;
    std::unique_ptr<juce::Drawable> checkInput, checkOutput, checkTransmit;
    std::unique_ptr<TVXPaintedButton> btnFirmwareAvailable, btnFirmwareReady;
    std::unique_ptr<juce::TextEditor> editorDirectory;
    std::unique_ptr<TVXProgressBar> progressBar;
    std::unique_ptr<TVXPaintedButton> btnShowFile;
    std::unique_ptr<TVXDrawableButton> btnManual, btnVideo, btnForum, btnSupport;
    std::unique_ptr<TVXLabelComponent> labelBufDelay;
    std::unique_ptr<juce::Slider> sliderBufDelay;
    std::unique_ptr<TVXPaintedButton> btnRecvHelp;
    std::unique_ptr<juce::ToggleButton> checkHideLegacyDevices;

    std::map<juce::String, juce::Component*> widgetsByName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DexlinDialog)
};
} // namespace dexlin
