#pragma once
// The base of one device family. The main dialog talks to a family only through it:
// which ports and start-up queries the family needs, how a .syx file is classified and
// turned into a transmit plan (after a confirmation dialog where one applies), which
// texts follow a send, and the backup, one request at a time. Message thread only.
#include <devices/BackupRequests.h>
#include <devices/DeviceRecords.h>
#include <devices/ModalHost.h>

#include <comm/protocol/SysExParsers.h>
#include <comm/protocol/SysExRequest.h>
#include <skin/SkinManager.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace dexlin
{
class dxBackupPanel; // the panels layer's backup dialog base
class TVXLabelComponent;
class TVXDrawableButton;
class TVXCheckBox;
class TVXPaintedDropDown;

/** One confirmation dialog: its content component and the widgets built from the skin,
    in skin order, each a child of the content. Named widgets are looked up by name. */
struct ConfirmDialog
{
    ConfirmDialog();
    ~ConfirmDialog(); // the widgets in reverse order, then the content

    std::unique_ptr<juce::Component> content;
    std::vector<std::unique_ptr<juce::Component>> widgets;

    juce::Component* find (const juce::String& name) const;
    template <typename T>
    T* get (const juce::String& name) const { return dynamic_cast<T*> (find (name)); }
};

class dxDevice : public juce::Button::Listener, public juce::ChangeListener
{
public:
    /** The local time the backup time stamp is taken from. */
    using Clock = std::function<juce::Time()>;

    static constexpr int cabRadioGroup = 61440;

    dxDevice();
    // 1
    ~dxDevice() override;

    dxDevice (const dxDevice&) = delete;
    dxDevice& operator= (const dxDevice&) = delete;

    // 2, 3: clicks in the confirmation dialogs; the framework's default.
    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button*) override {}

    // 4: builds the four confirmation dialogs from the skin; a family override creates
    // its backup dialog(s) first and then calls this.
    virtual void createDialogs (SkinManager& skin);

    // 5-10
    virtual bool needsInputPort() { return inputPortNeeded; }
    virtual bool needsOutputPort() { return outputPortNeeded; }
    virtual bool queriesFirmwareVersion() { return firmwareVersionQueried; }
    virtual bool sendsStatusQuery() { return statusQuerySent; }
    virtual bool checksOnlineFirmware() { return onlineFirmwareChecked; }
    virtual bool listsSerialPorts() { return serialPortsListed; }
    // 11
    virtual int getPostTransferDelayMs() { return postTransferDelayMs; }
    // 12: written F0 F7 (nothing to send) unless a family builds one.
    virtual void buildTransferModeMessage (bool starting, juce::MidiMessage& out);
    // 13
    virtual void buildDisplayOffsetQuery (const FirmwareVersionReply& reply, juce::MidiMessage& out);
    // 14
    virtual void handleReply (SysExRequest* request);
    // 15
    virtual void setDeviceInfo (uint8_t model, const FirmwareVersionReply& firmware, const StatusQueryReply& status);
    // 16: classifies a whole file, stores and answers its FileKind (as int); sets the
    // error text for Unsupported and WrongModel.
    virtual int identifyFile (const juce::MemoryBlock& data, juce::String& errorText) = 0;
    // 17: fills the plan (after a confirmation dialog where one applies); false: cancelled.
    virtual bool prepareTransmit (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan) = 0;
    // 18, 19: true with the text when there is one for the last identified file kind.
    virtual bool getTransferCompleteText (juce::String& text);
    virtual bool getTransferCancelledText (juce::String& text);
    // 20: a non-blocking information box.
    virtual void showFirmwareCompleteNotice();
    /** Words that the box ending the last prepared send adds (what of the file was not
        sent, and why); empty for most sends. The main dialog clears it before each
        prepareTransmit. */
    const juce::String& getSendNote() const noexcept { return sendNote; }
    void clearSendNote() { sendNote.clear(); }
    /** Which of the unit's answers something built for it reads: none, its version (its
        model and firmware), or its status besides (its size, its count of user cabs). */
    enum class AnswersRead
    {
        none,
        version,
        versionAndStatus
    };
    /** Which answers the plan of the last identified file reads: a cab IR rebuilt for the
        unit's model and places, a bank whose destinations follow from its size. Such a file
        is sent only once the unit has given them (answerAwaited), and a plan made while the
        unit's answers changed is not sent. A family reads no more than its plan needs: where
        the builders have a rule for a unit whose status is not known, the status is not
        waited for. None in the base. */
    virtual AnswersRead answersRead() const { return AnswersRead::none; }
    bool planReadsAnswers() const { return answersRead() != AnswersRead::none; }
    /** What the last identified file needs the unit to say before its plan can be built,
        as "how to write a cab IR for it" follows "Dexlin cannot tell "; empty when the unit
        has given every answer its plan reads (answersRead). A file kept while the unit has
        not answered is judged again once it has; until then Begin sends none of it. */
    virtual juce::String answerAwaited() const;
    /** The unit's firmware-version reply has come and names the model chosen. */
    bool hasAnsweredVersion() const noexcept;
    /** The unit has given every answer of `read`: its version, and its status where `read`
        names it and the family asks for it. */
    bool hasAnswered (AnswersRead read) const noexcept;

    /** Which of the answers in `read` the unit has not given, said for a box: `said` is the
        sentence that says it, without its full stop ("The KT4 has not answered yet", "The
        Halvex III answers, but gives no firmware version", "The device connected answers as
        the Halvex II XL+, not as the Halvex II XL chosen", "The KT4 has given its firmware
        version but not its status"); `toDo` the whole sentence that says what the user can
        do, ending with `again` ("click Begin again") or, for a unit of another model, with
        choosing it in the device menu and then `afterChoosing`. Both empty when nothing of
        `read` is missing. Every box that speaks of the unit's answers takes its words here;
        they follow setDeviceInfo, setStatusReplyKnown and setVersionRefused. */
    struct MissingAnswer
    {
        juce::String said, toDo;
        bool anotherModel = false;
        bool isMissing() const noexcept { return said.isNotEmpty(); }
    };
    MissingAnswer missingAnswer (AnswersRead read, const juce::String& again, const juce::String& afterChoosing) const;
    /** True for a family that sends any file as it stands; for every other family a file
        classified as None holds nothing it can send. */
    virtual bool sendsAnyFile() const { return false; }
    /** The function of the message that closes an image of a Firmware, AuxFirmware or
        VelmixFile file, which the device answers only once it has programmed the image; 0
        for a family whose images have none (the file's last message then ends the image),
        and for any other kind. */
    uint8_t imageClosingFunction (FileKind kind) const noexcept;
    // 21-23
    virtual dxBackupPanel* getBackupPanel() = 0;
    virtual void beginBackup() = 0;
    /** The next request of the backup, owned by the caller; null when no step is left. */
    virtual std::unique_ptr<SysExRequest> nextBackupRequest (juce::String& itemPrefix, juce::String& fileName,
                                                             juce::String& description, double& progress,
                                                             bool& stepDone) = 0;

    /** The place an answer's item names by its header (a preset, a cab IR, a
        high-resolution IR), as the family's backup dialog shows places ("Preset Bank 4,
        preset 1"), for a box that says what the device answered in place of what was
        asked. The base names it in the device's own numbers, and says so; a family whose
        dialog numbers places its own way names them that way. */
    virtual juce::String describeNamedPlace (const juce::MidiMessage& header) const;

    /** The cab dialog's drop-downs. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // ---- Models and counters ----
    bool acceptsModel (uint8_t model) const;
    void addModel (const ModelEntry& entry);
    void appendModelsTo (std::vector<ModelEntry>& out) const;
    const std::vector<ModelEntry>& getModels() const noexcept { return models; }
    void registerFunctionId (uint8_t functionId);
    void resetFunctionCounts();
    void splitAndCount (const juce::MemoryBlock& data);
    int countOfFunction (uint8_t functionId) const;
    const std::vector<FunctionCount>& getFunctionCounts() const noexcept { return functionCounts; }

    /** "%y%m%d-%H%M%S" of the clock's local time. */
    void makeBackupTimestamp (juce::String& out) const;
    void setClock (Clock newClock) { clock = std::move (newClock); }

    // ---- Backup state shared by every family, for the main dialog and tests ----
    const std::vector<int>& getBackupSteps() const noexcept { return backupSteps; }
    const juce::String& getBackupTimestamp() const noexcept { return backupTimestamp; }

    void setPresetNumberOffset (int offset) noexcept { presetNumberOffset = offset; }
    int getPresetNumberOffset() const noexcept { return presetNumberOffset; }

    /** The main dialog's own flag that a status reply has come (a zeroed record alone does
        not say so); set before setDeviceInfo, read by the cab numbering. */
    void setStatusReplyKnown (bool known) noexcept { statusReplyKnown = known; }
    bool isStatusReplyKnown() const noexcept { return statusReplyKnown; }
    /** The main dialog's own flag that the unit answered the question for its version with
        something that is not a version (a result message): said apart from no answer at all.
        Set before setDeviceInfo. */
    void setVersionRefused (bool refused) noexcept { versionRefused = refused; }
    /** The status reply to hand to the cab numbering: null while none is known. */
    const StatusQueryReply* knownStatusReply() const noexcept { return statusReplyKnown ? &statusReply : nullptr; }

    FileKind getFileKind() const noexcept { return fileKind; }
    uint8_t getModelId() const noexcept { return modelId; }
    /** The display name of `modelId` in the model table; empty when it is not listed. */
    juce::String getModelName() const;

    // ---- Confirmation dialogs (answer 1 Send, 0 Cancel or closed; 0 when not built) ----
    int confirmSystemTransmit (uint8_t model, const juce::String& fileName, const juce::String& info);
    int confirmBankTransmit (uint8_t model, FileKind kind, const juce::String& fileName, const juce::String& info,
                             const juce::StringArray& bankNames, int& chosenIndex,
                             const juce::String& typeText = {});
    int confirmCabTransmit (uint8_t model, const juce::String& fileName, int scratchpadCount,
                            const juce::StringArray& bankNames, int highestUserSlot, CabDestination& destination,
                            const juce::String& typeText = {});
    int confirmFileTransmit (uint8_t model, const juce::String& fileName, const juce::String& info);

    /** The bank menu as showBankMenu shows it: the bank names as items 1 to n. */
    juce::PopupMenu buildBankMenu() const;
    /** Opens the bank menu at the bank button; a choice goes to chooseBankEntry. */
    void showBankMenu();
    /** Item k of the bank menu was chosen (0: dismissed, nothing changes). */
    void chooseBankEntry (int k);
    void acceptBankDialog();
    void acceptCabDialog();
    void updateCabDialogControls();
    /** Ends the run of the dialog that holds this content with the result. */
    void closeEnclosingDialog (juce::Component& content, int result);

    /** Where the dialogs run; null restores the framework's dialog window. */
    void setModalHost (std::shared_ptr<ModalHost> host);

    enum class DialogId
    {
        system,
        bank,
        cab,
        information
    };
    /** The dialog, or null when its skin section was missing. */
    const ConfirmDialog* getDialog (DialogId id) const;
    int getChosenBankIndex() const noexcept { return chosenBankIndex; }
    const CabDestination& getDialogCabDestination() const noexcept { return dialogCabDestination; }
    juce::DialogWindow::LaunchOptions& getDialogOptions() noexcept { return dialogOptions; }

    static const char* const sectionNames[4];

protected:
    /** Unsupported, with a text that says where the file ends or breaks and what it is,
        when a file the family would keep (None included) holds a cut message or an item
        (preset, cab IR) that is not whole: the device takes in every message it is sent,
        so such a file would leave part of an item on it. False, nothing changed, for a
        whole file, one already refused and one without the maker's header. Families call
        it last in identifyFile. */
    bool refuseUnlessWhole (const juce::MemoryBlock& data, juce::String& errorText);
    /** The first half of refuseUnlessWhole, for a family that judges a file's messages and
        items at a step of its own: Unsupported, with the text that names the first fault,
        unless every message and item of the file is whole. The file's images are left to
        refuseUnlessFirmwareEnds. */
    bool refuseIfNotWhole (const juce::MemoryBlock& data, juce::String& errorText);
    /** Unsupported, with a text that names what is wrong, for a Firmware, AuxFirmware or
        VelmixFile file of a family whose images end with a closing message (below) unless the
        file is a run of whole images: one, or a firmware and an auxiliary image in either
        order (a Velmix file holds its one image), each its start message, its own kind's data
        messages and its own closing message, with nothing before the first, between the two
        or after the last. Otherwise the device
        would be left with part of an image, take another message as part of one, or take
        more after the end it answered. refuseUnlessWhole asks it once the file's messages
        are whole. */
    bool refuseUnlessFirmwareEnds (const juce::MemoryBlock& data, juce::String& errorText);
    /** Whether a Firmware file, whole, holds an auxiliary image besides its firmware. */
    bool holdsAuxiliaryImage (const juce::MemoryBlock& data) const;

    /** When the stored file awaits the unit's answers (answerAwaited): a box says which
        answer is missing and that nothing was sent, and the answer is true; the family's
        prepareTransmit then sends nothing. */
    bool holdUntilAnswered();
    /** The same for a plan that reads `read` only for what was chosen in its dialog (a
        scratchpad numbered after the unit's user cabs): the box says that Dexlin cannot tell
        `awaited`. */
    bool holdUntilAnswered (AnswersRead read, const juce::String& awaited);

    /** Runs a built dialog through the modal host. */
    int runDialog (ConfirmDialog& dialog, const juce::String& title);
    void setLabel (ConfirmDialog& dialog, const juce::String& name, const juce::String& text);

    /** Stamps a new backup, empties its step list and restarts the step's request count;
        the family then queues its steps. */
    void startBackupSteps();
    /** Reads the chooser's choices into a fresh record and starts a new backup (above):
        false, and nothing started, without a chooser. */
    template <typename Chooser, typename Options>
    bool startBackupFrom (Chooser* chooser, Options& options)
    {
        if (chooser == nullptr)
            return false;
        options = Options();
        chooser->getOptions (options);
        startBackupSteps();
        return true;
    }
    /** Queues, in this order, the code of every step whose choice is on. */
    void queueBackupSteps (std::initializer_list<std::pair<bool, int>> choices);
    /** Drops the step at the front of the list, if there is one. */
    void dropBackupStep();
    /** Drops the current step and restarts the request count for the next one. */
    void finishBackupStep();
    /** prefix + timestamp + suffix + ".syx": every backup file's name. */
    juce::String backupFileName (const juce::String& prefix, const juce::String& suffix) const;
    /** Blanks what nextBackupRequest hands back before a step fills it in. */
    static void clearBackupOutputs (juce::String& itemPrefix, juce::String& fileName, juce::String& description,
                                    double& progress, bool& stepDone);
    /** The panel of a backup chooser, or null when there is no chooser. */
    template <typename Chooser>
    static dxBackupPanel* panelOf (Chooser* chooser)
    {
        return chooser != nullptr ? chooser->getPanel() : nullptr;
    }

    bool inputPortNeeded = false;
    bool outputPortNeeded = false;
    bool firmwareVersionQueried = false;
    bool statusQuerySent = false;
    bool onlineFirmwareChecked = false;
    bool serialPortsListed = false;
    int postTransferDelayMs = 0;
    /** How the family's firmware and auxiliary firmware images are framed: the function of
        the message that starts an image, of the one that closes it (the message the device
        answers once it has taken the whole image) and of the data messages between them. A
        closing of 0: the family's images have no such message, and their shape cannot be
        checked. */
    struct ImageFraming
    {
        uint8_t start = 0;
        uint8_t closing = 0;
        uint8_t data = 0;
    };
    ImageFraming firmwareImage;
    ImageFraming auxFirmwareImage;
    /** Whether the data hold any message of the image (its start, data or closing message),
        of any model; false for a family whose images have no closing message. */
    static bool holdsImageMessage (const juce::MemoryBlock& data, const ImageFraming& image);

    std::vector<ModelEntry> models;
    uint8_t modelId = 0;
    FirmwareVersionReply firmwareReply;
    StatusQueryReply statusReply;
    bool statusReplyKnown = false;
    bool versionRefused = false;
    FileKind fileKind = FileKind::None;
    std::vector<FunctionCount> functionCounts;
    juce::DialogWindow::LaunchOptions dialogOptions;
    int presetNumberOffset = 0;
    /** How a Velmix file's image is framed, as firmware is (a closing of 0: the family
        takes no Velmix file). */
    ImageFraming velmixImage;
    juce::String sendNote;
    juce::String backupTimestamp;
    std::vector<int> backupSteps;
    uint16_t stepIndex = 0; // requests produced so far in the current multi-request step

private:
    std::unique_ptr<ConfirmDialog> buildDialog (SkinManager& skin, const juce::XmlElement& section,
                                                const juce::String& componentName);
    ConfirmDialog* dialogFor (const juce::Component* widget, DialogId* id = nullptr) const;
    /** Reads a Firmware, AuxFirmware or VelmixFile file image by image: the text of what is wrong with
        it (empty when it is whole, or not checked), and for a whole file which kinds of
        image (firmware, auxiliary) it holds. */
    juce::String readFirmwareImages (const juce::MemoryBlock& data, bool held[2]) const;

    // Deleted in this order by the destructor: information, cab, bank, system.
    std::unique_ptr<ConfirmDialog> systemDialog, bankDialog, cabDialog, informationDialog;
    juce::StringArray bankNames;
    int chosenBankIndex = -1;
    int highestUserSlot = 0;
    CabDestination dialogCabDestination;
    std::shared_ptr<ModalHost> modalHost;
    Clock clock;
};
} // namespace dexlin
