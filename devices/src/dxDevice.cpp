#include <devices/dxDevice.h>

#include <devices/DeviceAlerts.h>

#include <comm/protocol/AnswerNaming.h>
#include <comm/protocol/ModelNames.h>
#include <comm/syx/SysExMessageList.h>
#include <comm/syx/WholeItems.h>

#include <vector>

namespace dexlin
{
dxDevice::dxDevice()
{
    dialogOptions.dialogBackgroundColour = juce::Colour (0xffd3d3d3);
    dialogOptions.escapeKeyTriggersCloseButton = false;
    dialogOptions.useNativeTitleBar = false;
    dialogOptions.resizable = false;
    dialogOptions.useBottomRightCornerResizer = false;
    dialogOptions.componentToCentreAround = nullptr;
}

dxDevice::~dxDevice()
{
    informationDialog.reset();
    cabDialog.reset();
    bankDialog.reset();
    systemDialog.reset();
}

void dxDevice::buildTransferModeMessage (bool, juce::MidiMessage& out)
{
    out = noMessage();
}

void dxDevice::buildDisplayOffsetQuery (const FirmwareVersionReply&, juce::MidiMessage& out)
{
    out = noMessage();
}

void dxDevice::handleReply (SysExRequest*) {}

void dxDevice::setDeviceInfo (uint8_t model, const FirmwareVersionReply& firmware, const StatusQueryReply& status)
{
    modelId = model;
    firmwareReply = firmware;
    statusReply = status;
}

juce::String dxDevice::getModelName() const
{
    return modelName (modelId);
}

bool dxDevice::hasAnsweredVersion() const noexcept
{
    // The unit has said that it is the model chosen (as the connection line says
    // "Connected"): a zeroed record names no model (254), a reply that did not parse names
    // model 0, and a unit of another model is not the one a plan is built for.
    return firmwareReply.modelId != FirmwareVersionReply().modelId && firmwareReply.modelId == modelId;
}

bool dxDevice::hasAnswered (AnswersRead read) const noexcept
{
    switch (read)
    {
        case AnswersRead::none: return true;
        case AnswersRead::version: return hasAnsweredVersion();
        case AnswersRead::versionAndStatus:
        default: return hasAnsweredVersion() && (! statusQuerySent || statusReplyKnown);
    }
}

juce::String dxDevice::answerAwaited() const
{
    if (hasAnswered (answersRead()))
        return {};
    switch (fileKind)
    {
        case FileKind::Cab: return "how to write a cab IR for it";
        case FileKind::CabBank:
        case FileKind::AllCabBanks: return "how to write cab IRs for it";
        case FileKind::PresetBank:
        case FileKind::AllPresetBanks: return "which banks it has";
        default: return "what it takes of this file";
    }
}

dxDevice::MissingAnswer dxDevice::missingAnswer (AnswersRead read, const juce::String& again,
                                                 const juce::String& afterChoosing) const
{
    if (hasAnswered (read))
        return {};
    const auto model = getModelName();
    // A unit that named another model is not the one chosen, and on this connection never
    // will be: only choosing its own model helps. (A reply that did not parse names model 0.)
    const auto named = firmwareReply.modelId;
    if (named != FirmwareVersionReply().modelId && named != 0 && named != modelId)
    {
        const auto other = modelName (named);
        if (other.isEmpty())
            return { "The device connected answers as a model Dexlin does not know (model " + juce::String (named)
                         + "), not as the " + model + " chosen",
                     "Connect the " + model + ", then " + again + ".", true };
        return { "The device connected answers as the " + other + ", not as the " + model + " chosen",
                 "Choose " + other + " in the device menu, then " + afterChoosing + ".", true };
    }
    if (! hasAnsweredVersion())
    {
        if (versionRefused)
            return { "The " + model + " answers, but gives no firmware version",
                     "Dexlin asks it again every few seconds; once the " + model + " shows that it is connected, " + again + "." };
        return { "The " + model + " has not answered yet", "Once the " + model + " shows that it is connected, " + again + "." };
    }
    return { "The " + model + " has given its firmware version but not its status",
             "Dexlin asks it again every few seconds; once the line beside the device no longer says \"no status\", " + again
                 + "." };
}

bool dxDevice::holdUntilAnswered()
{
    return holdUntilAnswered (answersRead(), answerAwaited());
}

bool dxDevice::holdUntilAnswered (AnswersRead read, const juce::String& awaited)
{
    if (awaited.isEmpty() || hasAnswered (read))
        return false;
    // A plan built now would be built for no model (a model byte of 254 in every message),
    // no firmware and no size: the unit would take it as no message, or take it wrong.
    const auto missing = missingAnswer (read, "click Begin again", "load the file again");
    showDeviceAlert (AlertIcon::info,
                     missing.said + (missing.anotherModel ? juce::String() : ": Dexlin cannot tell " + awaited)
                         + (missing.anotherModel ? ": nothing was sent.\n" : ", and nothing was sent.\n") + missing.toDo,
                     true);
    return true;
}

bool dxDevice::getTransferCompleteText (juce::String& text)
{
    const auto model = getModelName();
    juce::String rest;

    switch (fileKind)
    {
        case FileKind::Preset:
            rest = "Your preset has been sent to the edit buffer of the " + model + ".\n\n"
                   + "If you wish to store the preset, please do so before continuing.";
            break;
        case FileKind::PresetBank: rest = "The bank has been sent to the " + model + "."; break;
        case FileKind::AllPresetBanks: rest = "All banks have been sent to the " + model + "."; break;
        case FileKind::FactoryPresetBanks: rest = "All factory banks have been sent to the " + model + "."; break;
        case FileKind::Cab: rest = "The cab IR has been sent to the " + model + "."; break;
        case FileKind::CabBank:
        case FileKind::AllCabBanks: rest = "The cab bank has been sent to the " + model + "."; break;
        case FileKind::SystemBackup:
        case FileKind::AuxFirmware:
        case FileKind::VelmixFile: rest = "Please reboot the " + model + "."; break;
        case FileKind::FootControllerData: rest = "Please reboot the connected foot-controller."; break;
        case FileKind::Firmware:
        case FileKind::None:
        case FileKind::Unsupported:
        case FileKind::WrongModel:
        default: return false;
    }

    text = "Transfer complete!\n" + rest;
    return true;
}

bool dxDevice::getTransferCancelledText (juce::String& text)
{
    const juce::String cancelled ("Transfer cancelled!");
    const auto model = getModelName();
    juce::String result;

    switch (fileKind)
    {
        case FileKind::Preset:
        case FileKind::Cab: result = cancelled; break;
        case FileKind::PresetBank:
        case FileKind::AllPresetBanks:
        case FileKind::FactoryPresetBanks:
            result = cancelled + "\n" + "Note that some of the presets have been overwritten.";
            break;
        case FileKind::CabBank:
        case FileKind::AllCabBanks: result = cancelled + "\n" + "Note that some of the cab IRs have been overwritten"; break;
        case FileKind::SystemBackup:
            result = cancelled + "\n" + "Reboot the " + model + " before attempting another system restore.";
            break;
        case FileKind::Firmware:
        case FileKind::AuxFirmware:
        case FileKind::VelmixFile:
            result = cancelled + "\n" + "Reboot the " + model + " before attempting another update.";
            break;
        case FileKind::FootControllerData:
            result = cancelled + "\n" + "Please reboot the connected foot-controller before attempting another update.";
            break;
        case FileKind::None:
        case FileKind::Unsupported:
        case FileKind::WrongModel:
        default: return false;
    }

    text = result;
    return true;
}

void dxDevice::showFirmwareCompleteNotice()
{
    const auto model = getModelName();
    const juce::String ending = fileKind == FileKind::Firmware
                                    ? " for the \"UPDATE COMPLETE\" message with further instructions."
                                    : " and wait until the \"Programming...\" message disappears before rebooting.";
    showDeviceAlert (AlertIcon::info,
                     "IMPORTANT!\n\n" + juce::String ("The transfer is complete but the ") + model
                         + " needs time to process and program the new firmware.\n\n" + "Please watch the screen of your "
                         + model + ending,
                     false);
}

bool dxDevice::acceptsModel (uint8_t model) const
{
    for (const auto& m : models)
        if (m.modelId == model)
            return true;
    return false;
}

void dxDevice::addModel (const ModelEntry& entry)
{
    if (! acceptsModel (entry.modelId))
        models.push_back (entry);
}

void dxDevice::appendModelsTo (std::vector<ModelEntry>& out) const
{
    out.insert (out.end(), models.begin(), models.end());
}

void dxDevice::registerFunctionId (uint8_t functionId)
{
    for (const auto& c : functionCounts)
        if (c.functionId == functionId)
            return;
    functionCounts.push_back ({ functionId, 0 });
}

void dxDevice::resetFunctionCounts()
{
    for (auto& c : functionCounts)
        c.count = 0;
}

namespace
{
/** Calls `seen` with the function id of every message of the data that has one, in order.
    Messages as the device sees them: each F0 starts one, whatever came before it (an F7
    followed by a stray byte included), so a header hidden behind junk is counted and the
    file's kind is the kind the device would receive. */
template <typename Seen>
void forEachFunction (const juce::MemoryBlock& data, Seen&& seen)
{
    const auto size = data.getSize();
    const auto* b = static_cast<const uint8_t*> (data.getData());
    for (size_t at = 0; at + 5 < size; ++at)
    {
        if (b[at] != 0xF0 || b[at + 1] != 0x00 || b[at + 2] != 0x5E || b[at + 3] != 0x2A)
            continue;
        if (b[at + 4] == 0xF0 || b[at + 5] == 0xF0)
            continue; // the message ends before its function id: 5 bytes or fewer
        if (! seen (b[at + 5]))
            return;
    }
}
} // namespace

void dxDevice::splitAndCount (const juce::MemoryBlock& data)
{
    resetFunctionCounts();
    forEachFunction (data, [this] (uint8_t function) {
        for (auto& c : functionCounts)
            if (c.functionId == function)
            {
                ++c.count;
                break;
            }
        return true;
    });
}

bool dxDevice::holdsImageMessage (const juce::MemoryBlock& data, const ImageFraming& image)
{
    bool held = false;
    if (image.closing != 0)
        forEachFunction (data, [&] (uint8_t function) {
            held = function == image.start || function == image.data || function == image.closing;
            return ! held;
        });
    return held;
}

bool dxDevice::refuseUnlessWhole (const juce::MemoryBlock& data, juce::String& errorText)
{
    // A refusal already made says more about the file; a file without the maker's header
    // (a raw cab IR) is no message list at all.
    const auto* b = static_cast<const uint8_t*> (data.getData());
    if (fileKind == FileKind::Unsupported || fileKind == FileKind::WrongModel || data.getSize() < 6 || b[0] != 0xF0
        || b[1] != 0x00 || b[2] != 0x5E || b[3] != 0x2A)
        return false;
    return refuseIfNotWhole (data, errorText) || refuseUnlessFirmwareEnds (data, errorText);
}

bool dxDevice::refuseIfNotWhole (const juce::MemoryBlock& data, juce::String& errorText)
{
    const auto check = checkWholeItems (data);
    if (check.isWhole())
        return false;
    errorText = describeNotWhole (check, getModelName());
    fileKind = FileKind::Unsupported;
    return true;
}

bool dxDevice::refuseUnlessFirmwareEnds (const juce::MemoryBlock& data, juce::String& errorText)
{
    bool held[2] = { false, false };
    const auto fault = readFirmwareImages (data, held);
    if (fault.isEmpty())
        return false;
    errorText = fault + "\n\nOnly whole files can be sent: nothing will be sent to the " + getModelName() + ".";
    fileKind = FileKind::Unsupported;
    return true;
}

uint8_t dxDevice::imageClosingFunction (FileKind kind) const noexcept
{
    switch (kind)
    {
        case FileKind::Firmware: return firmwareImage.closing;
        case FileKind::AuxFirmware: return auxFirmwareImage.closing;
        case FileKind::VelmixFile: return velmixImage.closing;
        default: return 0;
    }
}

bool dxDevice::holdsAuxiliaryImage (const juce::MemoryBlock& data) const
{
    bool held[2] = { false, false };
    return fileKind == FileKind::Firmware && readFirmwareImages (data, held).isEmpty() && held[1];
}

juce::String dxDevice::readFirmwareImages (const juce::MemoryBlock& data, bool held[2]) const
{
    // A Velmix file is one image the unit programs once its closing message comes, as it
    // does firmware: it is read as a firmware file of that one kind of image.
    const bool velmix = fileKind == FileKind::VelmixFile;
    const ImageFraming images[2] = { velmix ? velmixImage : firmwareImage, velmix ? ImageFraming() : auxFirmwareImage };
    const int fileImage = fileKind == FileKind::Firmware || velmix ? 0 : fileKind == FileKind::AuxFirmware ? 1 : -1;
    if (fileImage < 0 || images[fileImage].closing == 0 || data.getSize() < 6)
        return {};

    // The messages as the sender cuts them, at the header of the file's own model.
    SysExMessageList list;
    const auto* b = static_cast<const uint8_t*> (data.getData());
    if (! list.load (data.getData(), data.getSize(), b[4]))
        return {};
    std::vector<uint8_t> functions;
    size_t start = 0, size = 0;
    while (list.next (start, size))
        functions.push_back (size > 5 ? b[start + 5] : (uint8_t) 0);
    const int messages = (int) functions.size();

    const auto imageOf = [&] (uint8_t function, uint8_t ImageFraming::*role) {
        for (int k = 0; k < 2; ++k)
            if (images[k].*role != 0 && images[k].*role == function)
                return k;
        return -1;
    };
    const juce::String names[2] = { velmix ? "Velmix(tm) image" : "firmware", "auxiliary firmware" };
    const juce::String articles[2] = { "a", "an" };
    const auto model = getModelName();
    const auto leftWithPart = [&] (int k) { return " The " + model + " would be left with part of the " + names[k] + "."; };
    const auto followedBy = [&] (int k, int closingAt) {
        const auto after = messages - closingAt;
        return "The selected file is damaged: the message that closes its " + names[k] + " (message "
               + juce::String (closingAt) + ") is followed by " + juce::String (after)
               + (after == 1 ? " more message" : " more messages") + ", which the " + model
               + " would take after the end of the " + names[k] + ".";
    };
    const auto endsBefore = [&] (int k) {
        return "The selected file ends before its " + names[k] + " does: the message that closes the " + names[k]
               + " is missing. It is a partial file (a download or a copy that was cut off, for example).";
    };
    const auto damaged = [] (const juce::String& what) { return "The selected file is damaged: " + what; };
    const auto message = [] (int at) { return "message " + juce::String (at); };
    const auto messageRange = [&] (int first, int last) {
        return first == last ? message (first)
                             : "messages " + juce::String (first) + (last == first + 1 ? " and " : " to ") + juce::String (last);
    };
    // Where the next image's start message comes, from message `from` on; 0 when none does.
    const auto nextStart = [&] (int from, int& kind) {
        for (int at = from; at <= messages; ++at)
            if ((kind = imageOf (functions[(size_t) at - 1], &ImageFraming::start)) >= 0)
                return at;
        return 0;
    };

    // The device takes an image from its start message, through its own data messages, to
    // its own closing message, and programs it once that message is answered: a file is a
    // run of such images, each kind at most once, with nothing before the first, between
    // two or after the last. Any other message inside an image (another kind's, a second
    // start, one of no image) would be taken as part of it.
    int open = -1;              // the kind of the image being read
    int closedAt[2] = { 0, 0 }; // the message that closed each kind of image
    int lastClosed = -1;
    for (int at = 1; at <= messages; ++at)
    {
        const auto function = functions[(size_t) at - 1];
        const auto start = imageOf (function, &ImageFraming::start);
        const auto data = imageOf (function, &ImageFraming::data);
        const auto closing = imageOf (function, &ImageFraming::closing);
        if (open >= 0)
        {
            if (data == open)
                continue;
            if (closing == open)
            {
                closedAt[open] = at;
                lastClosed = open;
                open = -1;
                continue;
            }
            if (start == open)
                return damaged ("its " + names[open] + " begins again (" + message (at)
                                + ") before the message that closes it." + leftWithPart (open));
            if (start >= 0)
                return damaged ("its " + names[open] + " ends before the message that closes it, where " + articles[start]
                                + " " + names[start] + " begins (" + message (at) + ")." + leftWithPart (open));
            if (closing >= 0)
                return damaged ("its " + names[open] + " ends with the message that closes " + articles[closing] + " "
                                + names[closing] + " (" + message (at) + "), not with its own." + leftWithPart (open));
            if (data >= 0)
                return damaged ("its " + names[open] + " holds a message of " + articles[data] + " " + names[data] + " ("
                                + message (at) + "), which the " + model + " would take as part of the " + names[open]
                                + ".");
            return damaged ("its " + names[open] + " holds a message that belongs to no " + (velmix ? names[0] : juce::String ("firmware")) + " (" + message (at)
                            + "), which the " + model + " would take as part of the " + names[open] + ".");
        }
        if (start >= 0 && closedAt[start] == 0)
        {
            open = start;
            continue;
        }
        if (start >= 0 && start == lastClosed)
            return followedBy (start, closedAt[start]); // a second image of a kind, right after the first
        if (start >= 0)
            // The other kind's image, between the two, is whole: the fault is this one
            // beginning again.
            return damaged ("its " + names[start] + " begins again (" + message (at) + "), after the message that closes it ("
                            + message (closedAt[start]) + ") and after its " + names[lastClosed] + " ("
                            + messageRange (closedAt[start] + 1, at - 1) + "). The " + model + " would take "
                            + messageRange (at, messages) + " after the end of the " + names[start] + ".");
        // A message outside every image: before the first, between two, or after the last.
        int kind = -1;
        const auto nextAt = nextStart (at + 1, kind);
        if (lastClosed < 0)
            return damaged (message (at) + " comes before the message that begins its "
                            + (kind >= 0 ? names[kind] : names[fileImage])
                            + (nextAt > 0 ? " (" + message (nextAt) + ")" : juce::String()) + ", where the " + model
                            + " takes no message.");
        if (nextAt > 0 && closedAt[kind] == 0)
            return damaged (message (at) + " comes between the end of its " + names[lastClosed] + " (" + message (closedAt[lastClosed])
                            + ") and the start of its " + names[kind] + " (" + message (nextAt) + "), where the " + model
                            + " takes no message.");
        return followedBy (lastClosed, closedAt[lastClosed]);
    }

    if (open >= 0)
        return endsBefore (open);
    if (lastClosed < 0)
        return endsBefore (fileImage);
    held[0] = closedAt[0] != 0;
    held[1] = closedAt[1] != 0;
    return {};
}

int dxDevice::countOfFunction (uint8_t functionId) const
{
    for (const auto& c : functionCounts)
        if (c.functionId == functionId)
            return c.count;
    return -1;
}

void dxDevice::makeBackupTimestamp (juce::String& out) const
{
    const auto now = clock ? clock() : juce::Time::getCurrentTime();
    // A clock that cannot tell the time (0 ms since the epoch) still gives a stamp of the
    // same shape, so file names keep their form.
    out = now.formatted ("%y%m%d") + "-" + now.formatted ("%H%M%S");
}

void dxDevice::startBackupSteps()
{
    makeBackupTimestamp (backupTimestamp);
    backupSteps.clear();
    stepIndex = 0;
}

void dxDevice::queueBackupSteps (std::initializer_list<std::pair<bool, int>> choices)
{
    for (const auto& [on, code] : choices)
        if (on)
            backupSteps.push_back (code);
}

void dxDevice::dropBackupStep()
{
    if (! backupSteps.empty())
        backupSteps.erase (backupSteps.begin());
}

void dxDevice::finishBackupStep()
{
    dropBackupStep();
    stepIndex = 0;
}

juce::String dxDevice::backupFileName (const juce::String& prefix, const juce::String& suffix) const
{
    return prefix + backupTimestamp + suffix + ".syx";
}

void dxDevice::clearBackupOutputs (juce::String& itemPrefix, juce::String& fileName, juce::String& description,
                                   double& progress, bool& stepDone)
{
    itemPrefix.clear();
    fileName.clear();
    description.clear();
    progress = -1.0;
    stepDone = false;
}

juce::String dxDevice::describeNamedPlace (const juce::MidiMessage& header) const
{
    NamedPlace place;
    if (! readNamedPlace (header, place))
        return "an item whose header is too short to name its place";
    const juce::String own (" (in the device's own numbering)");
    switch (place.kind)
    {
        case NamedPlace::Kind::preset:
            return "a preset that names bank " + juce::String (place.bank) + ", preset " + juce::String (place.number) + own;
        case NamedPlace::Kind::cab: return "a cab IR that names cab " + juce::String (place.number) + own;
        case NamedPlace::Kind::hiResCab:
            return "an IR that names bank " + juce::String (place.bank) + ", slot " + juce::String (place.number) + own;
    }
    return {};
}
} // namespace dexlin
