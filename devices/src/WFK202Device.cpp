#include <devices/WFK202Device.h>

#include <devices/DeviceAlerts.h>
#include <devices/FamilyFiles.h>

#include <comm/protocol/ModelNames.h>
#include <comm/syx/CommonUtils.h>
#include <comm/syx/WholeItems.h>

#include <algorithm>

namespace dexlin
{
WFK202Device::WFK202Device() : DeviceWithBackupDialog (DeviceNeeds::writeOnly())
{
    // The controller never answers: its messages are paced by the model's buffer delay.
    addModel (pacedModel (originalModelId, modelName (originalModelId), originalBufferDelayMs, true));
    addModel (pacedModel (mk3ModelId, modelName (mk3ModelId), mk3BufferDelayMs, true));

    registerFunctionId (dumpFunction);
    registerFunctionId (firmwareFunction);
}

WFK202Device::~WFK202Device() = default;

// ---- Classification ----

namespace
{
/** The file's own messages: each message of the maker's header and the file's model, F0 to
    its F7, in file order. Everything else the port recorded (channel and real-time events,
    other SysEx, bytes of no message) is passed over. A message of the maker's header that
    does not reach its F7 (the file ends, another message begins, or another status byte
    stands inside it) is the file's damage, answered as the file check names it; so is one
    cut within its header (F0, F0 00, F0 00 5E), which may as well have been the dump's. */
WholeItemsCheck readOwnMessages (const juce::MemoryBlock& data, uint8_t model, juce::MemoryOutputStream* own)
{
    using Fault = WholeItemsCheck::Fault;
    constexpr uint8_t header[] = { 0xF0, 0x00, 0x5E, 0x2A };
    const auto* b = static_cast<const uint8_t*> (data.getData());
    const auto size = data.getSize();
    WholeItemsCheck check;
    int number = 0;
    for (size_t at = 0; at < size;)
    {
        if (b[at] != 0xF0)
        {
            ++at;
            continue;
        }
        auto end = at + 1;
        while (end < size && b[end] < 0x80)
            ++end;
        const bool whole = end < size && b[end] == 0xF7;
        const auto length = end - at;
        // The bytes it holds are the maker's header as far as they go: the whole header, or
        // less of it when the message is cut there.
        const bool maker = (length >= 4 || ! whole)
                           && std::equal (b + at, b + at + std::min (length, sizeof (header)), header);
        if (! maker)
        {
            at = whole ? end + 1 : end;
            continue;
        }
        ++number;
        if (! whole)
        {
            check.messageNumber = number;
            // "Last" when the file ends inside it; otherwise another message, or an event
            // the recording holds, comes after it.
            check.messageCount = end == size ? number : number + 1;
            if (end < size && b[end] != 0xF0)
            {
                check.fault = Fault::statusByte;
                check.value = b[end];
            }
            else
                check.fault = Fault::cutMessage;
            return check;
        }
        if (own != nullptr && end - at > 4 && b[at + 4] == model)
            own->write (b + at, end + 1 - at);
        at = end + 1;
    }
    check.messageCount = number;
    return check;
}
} // namespace

int WFK202Device::identifyFile (const juce::MemoryBlock& data, juce::String& errorText)
{
    // A recording holds whatever the port brought while it ran (active sensing, a program
    // change), before the dump, between its messages and after them: such bytes make no
    // damage here, and only the dump's own messages are sent (prepareTransmit).
    if (! startIdentifying (data, errorText))
        identifyBehindStrayBytes (data, errorText, false);
    else
    {
        splitAndCount (data);
        if (countOfFunction (dumpFunction) > 0)
            fileKind = FileKind::SystemBackup;
        else if (countOfFunction (firmwareFunction) > 0)
            fileKind = FileKind::Firmware;

        // The two models take each other's files neither: the comparison is exact.
        const auto fileModel = familyfiles::fileModelOf (data);
        if (fileModel != modelId)
            refuseModel (fileModel, errorText);
    }

    // A message cut short would reach the controller as part of a message: refused, as the
    // other families refuse a damaged file, after the model's refusal. A file of the maker's
    // header that holds nothing whole (a header cut off before its F7 decides no model and
    // no kind) is judged the same way.
    const bool holdsMakersHeader = data.getSize() >= 6 && familyfiles::firstMakerHeader (data) < data.getSize();
    if (fileKind == FileKind::SystemBackup || fileKind == FileKind::Firmware
        || (fileKind == FileKind::None && holdsMakersHeader))
    {
        const auto check = readOwnMessages (data, modelId, nullptr);
        if (! check.isWhole())
        {
            errorText = describeNotWhole (check, getModelName());
            fileKind = FileKind::Unsupported;
        }
    }
    return (int) fileKind;
}

// ---- Sending ----

juce::String WFK202Device::restoreInstructions()
{
    return juce::String ("To restore an WFK-202 backup:\n\n") + "1. Press EDIT on the WFK-202.\n\n"
           + "2. Press SETUP (#5) on the WFK-202.\n\n" + "3. Press PAGE LEFT (#6) 4x to go to \"Sysex Data DUMP!\"\n\n"
           + "4. Press UP to select \"Sysex Data LOAD!\"\n\n" + "5. Press ENTER (#14) to display \"Waiting to Load...\"\n\n"
           + "6. Press the SEND button below.\n\n" + "As Dexlin transmits the file, the WFK-202 will "
           + "receive and process different data sections by name " + "(Presets I, Presets II, etc...).  When the WFK-202 "
           + "has received a complete backup it will again display " + "\"SysEx Data LOAD!\"";
}

juce::String WFK202Device::firmwareInstructions()
{
    return juce::String ("1. Ensure that your Halvex II is in USB Adapter Mode.\n") + "\t (I/O:MIDI:USB ADAPTER MODE to \"ON\")\n\n"
           + "2. Disable Realtime SysEx in the Halvex II.\n" + "\t (I/O: MIDI: SEND REALTIME SYSEX to \"NONE\")\n\n"
           + "3. Enter \"FW UPDATE MODE\" by rebooting the\n\t WFK-202 while holding button #1.\n\n"
           + "4. Connect a MIDI cable from the Halvex II MIDI OUT\n\t to the WFK-202 MIDI IN.\n"
           + "\t NOTE: Updates over Ethernet/EtherCon are not\n\t possible.\n\n" + "5. Press SEND below to begin the update.\n\n"
           + "The WFK-202 will show a % COMPLETE indicator as the firmware is received and \"FW UPDATE COMPLETE\" when finished.\n\n"
           + "Should you encounter any problems, please refer to the \"Read Me\" file included with the WFK-202 firmware.";
}

bool WFK202Device::prepareTransmit (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan)
{
    plan = TransmitPlan();
    plan.firstMessageExpectsReply = false;

    juce::String instructions;
    if (fileKind == FileKind::SystemBackup)
        instructions = restoreInstructions();
    else if (fileKind == FileKind::Firmware)
        instructions = firmwareInstructions();
    else
        return false;

    if (confirmFileTransmit (modelId, fileName, instructions) != 1)
        return false;

    // The file's own messages, each as it stands, paced by the model's buffer delay: the
    // controller never answers. What the port recorded between them stays in the file: sent
    // along, it would reach the controller glued to the message before it.
    juce::MemoryOutputStream own (plan.data, false);
    readOwnMessages (data, modelId, &own);
    own.flush();
    plan.waitForReplies = false;
    return true;
}

bool WFK202Device::getTransferCompleteText (juce::String& text)
{
    if (fileKind != FileKind::SystemBackup)
        return false;
    text = juce::String ("Transfer complete!\n\n")
           + "After the WFK-202 successfully receives a backup file, it again displays \"SysEx Data LOAD!\"\n\n"
           + "Please restart the unit.";
    return true;
}

void WFK202Device::showFirmwareCompleteNotice()
{
    juce::String text;
    if (fileKind == FileKind::Firmware)
    {
        text = juce::String ("Firmware transfer complete!\n\n") + "The WFK-202 display should now read \"FW UPDATE COMPLETE\"\n"
               + "If so, please power cycle the unit to finish the update.\n\n"
               + "Should you encounter any problems, please refer to the \"Read Me\" file included with your WFK-202 firmware.";
    }
    else
    {
        const auto model = getModelName();
        text = juce::String ("IMPORTANT!\n\n") + "The transfer is complete but the " + model
               + " needs time to process and program the new firmware.\n\n" + "Please watch the screen of your " + model
               + " and wait until the \"Programming...\" message disappears before rebooting.";
    }
    showDeviceAlert (AlertIcon::info, text, false);
}

// ---- Backup ----

dxBackupPanel* WFK202Device::getBackupPanel()
{
    if (backupDialog == nullptr)
        return nullptr;
    backupDialog->stopRecording();
    return backupDialog->getPanel();
}

void WFK202Device::beginBackup()
{
    if (backupDialog == nullptr)
        return;
    startBackupSteps();
    backupSteps.push_back (stepDump);
}

juce::String WFK202Device::backupPrefix() const
{
    if (modelId == originalModelId)
        return "WFK-";
    if (modelId == mk3ModelId)
        return "WFKMk2-";
    return {};
}

std::unique_ptr<SysExRequest> WFK202Device::nextBackupRequest (juce::String& itemPrefix, juce::String& fileName,
                                                               juce::String& description, double& progress, bool& stepDone)
{
    clearBackupOutputs (itemPrefix, fileName, description, progress, stepDone);

    if (backupSteps.empty() || backupSteps.front() != stepDump)
        return nullptr;

    // Never sent (its message stays F0 F7): the recording is its answer. Without a
    // recording it keeps expecting a reply that cannot come, and the caller ends the
    // step as timed out.
    auto request = std::make_unique<SysExRequest> (requestTimeoutMs);
    if (backupDialog != nullptr)
        backupDialog->copyRecordingTo (request.get());

    fileName = backupFileName (backupPrefix(), "-dump");
    description = "WFK-202 Data Dump";
    dropBackupStep();
    stepDone = true;
    return request;
}
} // namespace dexlin
