#pragma once
// What the KT4, PL6, WFK-202 and utility families share on top of dxDevice: their
// start-up needs as one record with the usual values, the model entries they add, the
// first steps of classifying a file, the confirmations and plans their sends have in
// common, and (for the families with a backup dialog) the dialog made by a factory the
// application hands in before createDialogs.
#include <devices/dxDevice.h>

#include <functional>
#include <memory>

namespace dexlin
{
/** What a family asks of the main dialog; the defaults are those of a device that
    answers over its MIDI ports and is queried when it connects. */
struct DeviceNeeds
{
    bool inputPort = true;
    bool outputPort = true;
    bool firmwareQuery = true;
    bool statusQuery = true;
    bool onlineFirmwareCheck = true;
    bool serialPortList = false;
    int postTransferDelayMs = 0;

    /** A device that never answers: it is only written to, and never queried. */
    static DeviceNeeds writeOnly()
    {
        DeviceNeeds needs;
        needs.firmwareQuery = false;
        needs.statusQuery = false;
        needs.onlineFirmwareCheck = false;
        return needs;
    }
};

/** The device's view of a backup dialog where the user ticks what to back up. */
template <typename Options>
class BackupChooser
{
public:
    virtual ~BackupChooser() = default;
    virtual dxBackupPanel* getPanel() = 0;
    /** Fills the record with the choices the dialog shows. */
    virtual void getOptions (Options& out) = 0;
};

class DeviceCommon : public dxDevice
{
public:
    /** The base texts, but a send of a file that holds fewer presets than its kind does (a cut
        backup of all banks, part of a bank) counts the presets sent, as its warning did. */
    bool getTransferCompleteText (juce::String& text) override;

protected:
    explicit DeviceCommon (const DeviceNeeds& needs);

    /** A model that never answers: what it is sent is paced by `bufferDelayMs`; no port preselected. */
    static ModelEntry pacedModel (uint8_t id, const juce::String& name, int bufferDelayMs, bool legacy);

    /** Forgets the last file's kind (None) and error text; false when the data do not
        start with a whole message of the maker (a header cut off before its F7 is none),
        which leaves the file None. */
    bool startIdentifying (const juce::MemoryBlock& data, juce::String& errorText);
    /** For data that do not start with a whole message of the maker: when a message of the
        maker's follows bytes of none (a stray byte, a line of text, a header cut off before
        its F7), what follows those bytes is identified, and unless that gives a reason that
        comes before damage (another model, a file the family never takes) the file is
        damaged, as one with bytes after its last message is; so is a file of nothing but a
        cut message. A family whose files may hold bytes of no message (`damage` false) takes
        the file by what follows them and judges its cut messages itself; the sender drops
        bytes before the first message. Data without the maker's header stay None. Answers
        the kind. */
    int identifyBehindStrayBytes (const juce::MemoryBlock& data, juce::String& errorText, bool damage = true);
    /** WrongModel, the text naming the file's model and the connected one. */
    void refuseModel (uint8_t fileModel, juce::String& errorText, const juce::String& article = "the");
    /** Unsupported, the text pointing to the maker's editor, when the counted file holds
        editor-only messages (0x46); false otherwise. */
    bool refuseEditorOnlyFile (juce::String& errorText);
    /** Unsupported with this text, a reason that comes before damage. */
    void refuseBeforeDamage (juce::String& errorText, const juce::String& text);

    /** A fresh plan. The messages are copy-assigned first: the framework's move assignment
        would leak the heap data of a longer message the plan held before. */
    static void resetPlan (TransmitPlan& plan);
    /** The bank dialog warning that `what` in the connected model will be overwritten;
        true when the user chose Send. */
    bool confirmOverwrite (const juce::String& fileName, const juce::String& what, const juce::StringArray& bankNames,
                           int& chosen);
    /** The bank dialog warning that `presets` presets in the connected model will be
        overwritten; true when the user chose Send. Unless the file is `whole` (a whole bank
        or all banks), the text after the send counts them too. */
    bool confirmPresetOverwrite (const juce::String& fileName, int presets, bool whole, const juce::StringArray& bankNames,
                                 int& chosen);
    /** The warning for a file of all banks, which holds `presetsInAll` presets when whole:
        a cut one counts the presets it holds, here and in the text after the send. */
    bool confirmAllPresetBanks (const juce::String& fileName, int presetsInAll);
    /** The system dialog warning what a system backup overwrites; true on Send. */
    bool confirmSystemRestore (const juce::String& fileName);

    /** The plan's data with its first preset pointed at the edit buffer; false, and the
        data emptied, when its header cannot be (it would overwrite a stored preset). */
    static bool aimAtEditBuffer (TransmitPlan& plan);
    /** The image as the plan's data after the firmware start (0x25) framed for `model`,
        which must be answered. */
    static void planFirmware (const juce::MemoryBlock& image, uint8_t model, TransmitPlan& plan);

private:
    /** Set while identifying a file refused for a reason that comes before damage. */
    bool refusedBeforeDamage = false;
    /** The presets the last confirmed send of a part of a bank or a cut file of all banks
        overwrites; 0 while the file loaded is none of those. */
    int presetsCounted = 0;
};

/** A family whose backup dialog (a panel, above this layer) is made by a factory the
    application hands in before createDialogs. */
template <typename Dialog>
class DeviceWithBackupDialog : public DeviceCommon
{
public:
    using BackupDialogFactory = std::function<std::unique_ptr<Dialog> (SkinManager&)>;

    void setBackupDialogFactory (BackupDialogFactory factory) { backupDialogFactory = std::move (factory); }

    /** Makes the backup dialog first, then the confirmation dialogs. */
    void createDialogs (SkinManager& skin) override
    {
        auto made = backupDialogFactory ? backupDialogFactory (skin) : nullptr;
        backupDialog = std::move (made);
        dxDevice::createDialogs (skin);
    }

protected:
    using DeviceCommon::DeviceCommon;

    BackupDialogFactory backupDialogFactory;
    std::unique_ptr<Dialog> backupDialog;
};

/** A family whose backup dialog is a chooser that fills an options record. */
template <typename Chooser, typename Options>
class DeviceWithBackupChooser : public DeviceWithBackupDialog<Chooser>
{
public:
    dxBackupPanel* getBackupPanel() override { return dxDevice::panelOf (this->backupDialog.get()); }

    // ---- State, for tests ----
    const Options& getBackupOptions() const noexcept { return backupOptions; }
    Chooser* getBackupChooser() const noexcept { return this->backupDialog.get(); }

protected:
    using DeviceWithBackupDialog<Chooser>::DeviceWithBackupDialog;

    /** Reads the chooser's choices and starts a backup; false, nothing started, without one. */
    bool startBackupFromChooser() { return this->startBackupFrom (this->backupDialog.get(), backupOptions); }

    Options backupOptions;
};
} // namespace dexlin
