/*
 * Device handler for the models compactModel, xlModel and xlPlusModel. classifyFile sets fileKind
 * from the function ids a file holds and from whether its model fits the connected one.
 * prepareTransmit then turns the file into a TransmitPlan for that kind, asking the user first and
 * converting presets or rebuilding cab IRs as needed. The firmware version, the reported model and
 * the status's user cab count steer both. handleReply reads the display offset into
 * presetNumberOffset and the backup dialogs; beginBackup queues steps from the chosen dialog, and
 * nextBackupRequest builds one request per call from the front step.
 */
#include <devices/HalvexIIDevice.h>

#include <devices/DeviceAlerts.h>
#include <devices/FamilyFiles.h>
#include <devices/OptionFlags.h>
#include <devices/PresetRewrites.h>
#include <devices/PresetTranslator.h>

#include <comm/protocol/AnswerNaming.h>
#include <comm/protocol/ModelNames.h>
#include <comm/protocol/SysExBuilders.h>
#include <comm/syx/BlobUtils.h>
#include <comm/syx/CabIrFiles.h>
#include <comm/syx/CommonUtils.h>

#include <cstring>

namespace dexlin
{
using namespace familyfiles;

namespace
{
constexpr int cabsPerBank = 128;
constexpr int scratchpadSlots = 4;
constexpr uint16_t displayOffsetParameter = 766;

// Preset conversion exists only among models 3, 6 and 7, and never to the same model, which
// convertPresets copies instead; from 8 to 3, every preset fails.
bool convertsBetween (uint8_t from, uint8_t to)
{
    switch (to)
    {
        case 3: return from == 6 || from == 7;
        case 6: return from == 3 || from == 7;
        case 7: return from == 3 || from == 6;
        default: return false;
    }
}
} // namespace

// ---- Options ----

bool HalvexIIBackupOptions::bank (int index) const noexcept
{
    return flagAt ({ bankA, bankB, bankC, bankD, bankE, bankF }, index);
}

void HalvexIIBackupOptions::setBank (int index, bool on) noexcept
{
    setFlagAt ({ &bankA, &bankB, &bankC, &bankD, &bankE, &bankF }, index, on);
}

bool HalvexIIBackupOptions::cabBank (int index) const noexcept
{
    // Eight cab bank flags, A to H, matching the up to eight cab banks of buildCabBankList.
    return flagAt ({ cabBankA, cabBankB, cabBankC, cabBankD, cabBankE, cabBankF, cabBankG, cabBankH }, index);
}

void HalvexIIBackupOptions::setCabBank (int index, bool on) noexcept
{
    setFlagAt ({ &cabBankA, &cabBankB, &cabBankC, &cabBankD, &cabBankE, &cabBankF, &cabBankG, &cabBankH }, index, on);
}

// ---- Construction ----

HalvexIIDevice::HalvexIIDevice()
    : MakerFamilyDevice (false, 10000),
      presetBankNamesII (presetBankNames (3)),
      presetBankNamesXL (presetBankNames (6)),
      cabSlotBankNames ({ "User" })
{
    // Each model is added only when it is not already accepted, so no entry is repeated.
    for (uint8_t model : { compactModel, xlModel, xlPlusModel })
        if (! acceptsModel (model))
            addModel (portModelEntry (model, modelName (model), "HALVEX II MIDI", true));

    // These are the function ids counted with countOfFunction in classification and sending; 0x46
    // is counted by refuseEditorOnlyFile.
    for (uint8_t f : { 0x77, 0x7A, 0x7D, 0x61, 0x6A, 0x46 })
        registerFunctionId (f);
}

HalvexIIDevice::~HalvexIIDevice() = default;

void HalvexIIDevice::createDialogs (SkinManager& skin)
{
    // Without a factory both dialogs stay null, which getBackupPanel, beginBackup and handleReply
    // allow for.
    backupDialogII = backupDialogFactory ? backupDialogFactory (skin, false) : nullptr;
    backupDialogXL = backupDialogFactory ? backupDialogFactory (skin, true) : nullptr;
    dxDevice::createDialogs (skin);
}

bool HalvexIIDevice::firmwareAtLeast (int major, int minor) const noexcept
{
    // Major goes first: against 14.03, both 15.00 and 14.03 pass, while 14.02 does not.
    return firmwareReply.major > major || (firmwareReply.major == major && firmwareReply.minor >= minor);
}

juce::String HalvexIIDevice::backupPrefix() const
{
    switch (modelId)
    {
        case xlModel: return "IIXL-";
        case xlPlusModel: return "IIXLPlus-";
        default: return "II-";
    }
}

int HalvexIIDevice::userCabCapacity() const
{
    // Goes by the model the firmware reply named, not modelId. Before firmware 20 the compact has
    // 100 places and the XL models 512. From 20 on, and always for models 8 and 16 to 18, the
    // status count is used. Any other model gives 0, which skips the all-user-cabs backup step.
    switch (firmwareReply.modelId)
    {
        case compactModel: return firmwareReply.major < 20 ? 100 : statusReply.userCabCount;
        case xlModel:
        case xlPlusModel: return firmwareReply.major < 20 ? 512 : statusReply.userCabCount;
        case 8: case 16: case 17: case 18: return statusReply.userCabCount;
        default: return 0;
    }
}

// ---- Classification ----

int HalvexIIDevice::classifyFile (const juce::MemoryBlock& data, juce::String& errorText)
{
    if (! beginClassifying (data, errorText))
        return (int) fileKind;

    const auto model = getModelName();
    const auto fileModel = bytesOf (data)[4];
    const auto refuse = [&] (const juce::String& text) { return refuseFile (errorText, text); };

    const auto n7A = countOfFunction (0x7A);
    // Cab files are checked before any other kind; a bank of over 100 cabs on the compact, or over
    // 128 on the others, is refused.
    if (n7A > 0)
    {
        const int most = modelId == compactModel ? 100 : 128;
        if (n7A > most)
            return refuse ("The " + model + " does not support Cab bank files with more than " + juce::String (most) + " cabs.");
        fileKind = n7A == 1 ? FileKind::Cab : FileKind::CabBank;
        return (int) fileKind; // an IR of any model is rebuilt for this one
    }

    const auto systemAccepted = [&] {
        // A system backup fits its own model, and the two XL models each take the other's.
        return fileModel == modelId || (modelId == xlModel && fileModel == xlPlusModel)
               || (modelId == xlPlusModel && fileModel == xlModel);
    };

    bool accepted = false;
    // The order decides mixed files: system messages win over firmware, firmware over auxiliary
    // firmware, and all of these over presets.
    if (countOfFunction (0x61) > 0)
    {
        fileKind = FileKind::SystemBackup;
        accepted = systemAccepted();
    }
    else if (countOfFunction (0x7D) > 0)
    {
        fileKind = FileKind::Firmware;
        // Firmware must name exactly the connected model.
        accepted = fileModel == modelId;
    }
    else if (countOfFunction (0x6A) > 0)
    {
        if (! firmwareAtLeast (14, 3))
            return refuse ("Firmware version 14.03 or later is required to update the FPGA.");
        fileKind = FileKind::AuxFirmware;
        accepted = acceptsModel (fileModel);
    }
    else if (const auto n77 = countOfFunction (0x77); n77 > 0)
    {
        // The compact takes only its own presets; the XL models take presets of any of the three,
        // which convertPresets translates.
        const bool presetAccepted = modelId == compactModel ? fileModel == compactModel
                                                            : (fileModel == compactModel || fileModel == xlModel || fileModel == xlPlusModel);
        if (n77 == 1)
            fileKind = FileKind::Preset;
        else if (n77 > presetsPerBank)
            fileKind = FileKind::AllPresetBanks;
        else if (fileModel == compactModel && data.getSize() > 6 && bytesOf (data)[6] == 3)
        {
            // The Halvex II keeps its system in preset bank 3.
            fileKind = FileKind::SystemBackup;
            accepted = systemAccepted();
        }
        else
            fileKind = FileKind::PresetBank;
        if (fileKind != FileKind::SystemBackup)
            accepted = presetAccepted;
    }
    else
        accepted = acceptsModel (fileModel);

    if (! accepted)
        return refuseWrongModel (errorText, fileModel, model);
    return (int) fileKind;
}

// ---- Sending ----

std::vector<int> HalvexIIDevice::convertPresets (const juce::MemoryBlock& file, juce::MemoryBlock& out) const
{
    out.reset();
    std::vector<int> failed;
    const auto fileModel = fileModelOf (file);
    // A file already in this model's format passes through unchanged and untested.
    if (fileModel == modelId)
    {
        out.replaceAll (file.getData(), file.getSize());
        return failed;
    }

    juce::OwnedArray<juce::MemoryBlock> pieces;
    splitMessages (file, 0x77, fileModel, pieces);
    const uint8_t header[] = { 0xF0, 0x00, 0x5E, 0x2A, fileModel, 0x77 };
    int number = 0;
    juce::MemoryOutputStream gathered; // one block at the end: appending each would copy the growing block
    for (auto* piece : pieces)
    {
        // Bytes before the first preset are no preset of the file.
        if (piece->getSize() < sizeof (header) || std::memcmp (piece->getData(), header, sizeof (header)) != 0)
            continue;
        // Presets are counted from 1 among the matching pieces, so a failure report names the
        // file's own order.
        ++number;
        // A preset whose messages do not pass their checks is not sent at all: written
        // afresh it would carry a valid footer over damaged data.
        PresetTranslator translator;
        juce::MemoryBlock written;
        // Every step must succeed for a supported pair of models; a failure records the number and
        // the loop goes on to the next preset.
        if (convertsBetween (fileModel, modelId) && translator.loadFromSysEx (*piece, fileModel)
            && translator.convertTo (modelId) && translator.writeSysEx (written))
            gathered.write (written.getData(), written.getSize());
        else
            failed.push_back (number);
    }
    if (gathered.getDataSize() > 0)
        out.append (gathered.getData(), gathered.getDataSize());
    return failed;
}

void HalvexIIDevice::renumberPresets (const juce::MemoryBlock& presets, int firstPreset, TransmitPlan& plan) const
{
    const ScopedModelId scoped (modelId);
    renumberPresetsFrom (presets, modelId, firstPreset, plan.data);
}

void HalvexIIDevice::buildCabBankList()
{
    cabBankNames.clear();
    // The compact has one User bank. The XL models from firmware 20 have 8 banks of 128, and other
    // cases have 4, so bank E reads Bank E (Cabs 513-640).
    if (modelId == compactModel)
    {
        cabBankNames.add ("User");
        return;
    }
    const int banks = (modelId == xlModel || modelId == xlPlusModel) && firmwareReply.major >= 20 ? 8 : 4;
    for (int i = 0; i < banks; ++i)
        cabBankNames.add ("Bank " + bankLetter (i) + " (Cabs "
                          + juce::String (i * cabsPerBank + 1).paddedLeft ('0', 3) + "-"
                          + juce::String (i * cabsPerBank + cabsPerBank).paddedLeft ('0', 3) + ")");
}

bool HalvexIIDevice::retargetCabBank (const juce::MemoryBlock& file, int bankIndex, TransmitPlan& plan)
{
    return rebuildCabBank (file, 0x7A, [&] (const juce::MemoryBlock& piece, int i, juce::MemoryBlock& built) {
        // The place is bankIndex * 128 + i: the sixth IR (i 5) sent to bank C goes to place 261.
        const auto number = bankIndex * cabsPerBank + i;
        juce::MemoryBlock words;
        if (! parseCabIrFile (piece, words))
            return false;
        // High-resolution IRs take the place split into its bits above 1023 (6 kept) and its low
        // 10 bits, so place 1100 becomes 1 and 76. Other IRs pass 2 with the place, the same 2
        // that a single IR sent to a user place passes.
        if (isHiResCabIr (piece))
            return buildHiResCabMessages (words, firmwareReply.modelId, (uint8_t) ((number >> 10) & 0x3F), (uint16_t) (number & 1023),
                                          built);
        return buildCabMessages (words, 2, (uint16_t) number, firmwareReply, knownStatusReply(), built);
    }, plan.data, getModelName(), sendNote);
}

dxDevice::AnswersRead HalvexIIDevice::answersRead() const
{
    // A cab bank goes to user cab places, which do not depend on the status; a cab IR on
    // firmware 20 or later offers as many user cabs as the status says, and numbers the
    // scratchpad after them. Until the version has come, the firmware is not known.
    if (fileKind == FileKind::CabBank)
        return AnswersRead::version;
    if (fileKind != FileKind::Cab)
        return AnswersRead::none;
    return hasAnsweredVersion() && firmwareReply.major > 19 ? AnswersRead::versionAndStatus : AnswersRead::version;
}

bool HalvexIIDevice::prepareTransmit (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan)
{
    plan = TransmitPlan();
    plan.firstMessageExpectsReply = false;
    if (holdUntilAnswered())
        return false;
    const auto model = getModelName();
    const bool compact = modelId == compactModel;
    const auto n77 = juce::String (countOfFunction (0x77));
    const auto takeFile = [&] { copyBlock (plan.data, data); };

    // Presets in this model's format. A bank goes whole or not at all: were a preset left
    // out, every one after it would land in the place of the one before. The user learns
    // which preset stopped the send.
    const auto converted = [&] (juce::MemoryBlock& out) {
        const auto failed = convertPresets (data, out);
        // Any failed preset, or an empty result, drops the whole output and shows one blocking
        // alert; a file of one preset always gets the none-converted text.
        if (out.isEmpty() || ! failed.empty())
        {
            const auto presets = countOfFunction (0x77);
            showDeviceAlert (AlertIcon::warning,
                             out.isEmpty() || presets <= 1
                                 ? "None of the presets in the selected file could be converted for the " + model
                                       + ". Nothing has been sent."
                                 : juce::String (failed.size() == 1 ? "Preset " : "Presets ") + numberList (failed) + " of the "
                                       + juce::String (presets) + " presets in the selected file could not be converted for the "
                                       + model + ". Nothing has been sent, so that no preset lands in another's place.",
                             true);
            out.reset();
            return false;
        }
        return true;
    };

    switch (fileKind)
    {
        case FileKind::Preset:
        {
            juce::MemoryBlock presets;
            if (! converted (presets))
                return false;
            plan.data.replaceAll (presets.getData(), presets.getSize());
            // A preset that cannot be pointed at the edit buffer would overwrite a stored one.
            return redirectFirstPresetToEditBuffer (plan.data);
        }

        case FileKind::PresetBank:
        {
            const auto text = compact ? overwriteWarning() + n77 + " presets in your " + model + ".\n\n"
                                            + "Presets from firmware versions 5.00 or earlier are NOT compatible with firmware version 11.0 or later."
                                      : overwriteWarning() + n77 + " presets in your " + model + ".\n\n"
                                            + "Presets from Halvex II firmware versions 5.00 or earlier are NOT compatible with the "
                                            + model + ".";
            int chosen = -1;
            // The bank is chosen before conversion, so a failing preset is reported only after the
            // user has agreed.
            if (confirmBankTransmit (modelId, fileKind, fileName, text, compact ? presetBankNamesII : presetBankNamesXL, chosen) != 1)
                return false;
            juce::MemoryBlock presets;
            if (! converted (presets))
                return false;
            // A dialog result of -1 is clamped to bank A; bank C with presetsPerBank 128 starts
            // the renumbering at 256.
            renumberPresets (presets, juce::jmax (0, chosen) * presetsPerBank, plan);
            return true;
        }

        case FileKind::AllPresetBanks:
        {
            int chosen = -1;
            if (confirmBankTransmit (modelId, fileKind, fileName, overwriteWarning() + n77 + " presets in your " + model + ".", {}, chosen) != 1)
                return false;
            juce::MemoryBlock presets;
            if (! converted (presets))
                return false;
            // All banks are renumbered from place 0, whatever places the file held.
            renumberPresets (presets, 0, plan);
            return true;
        }

        case FileKind::Cab:
        {
            // An empty IR returns true with an empty plan and sendNote set, so nothing is sent.
            if (isEmptyCabIr (data))
            {
                sendNote = emptyCabNote();
                return true;
            }
            // Before firmware 20 the place count is fixed at 100 or 512; later the status reply
            // gives it.
            const int slots = firmwareReply.major > 19 ? (int) statusReply.userCabCount : compact ? 100 : 512;
            if (confirmCabTransmit (modelId, fileName, scratchpadSlots, cabSlotBankNames, slots, cabDestination) != 1)
                return false;
            // User places are chosen from 1 and sent from 0, so user cab 1 goes as place 0 with 2;
            // scratchpad slots go as chosen, with 1.
            if (cabDestination.userSlot)
                convertCabIrForSlot (data, 2, (uint16_t) (cabDestination.slot - 1), firmwareReply, knownStatusReply(), plan.data);
            else
                convertCabIrForSlot (data, 1, (uint16_t) cabDestination.slot, firmwareReply, knownStatusReply(), plan.data);
            return true;
        }

        case FileKind::CabBank:
        {
            // The bank names depend on model and firmware, so the list is rebuilt before each
            // confirmation.
            buildCabBankList();
            int chosen = -1;
            if (confirmBankTransmit (modelId, fileKind, fileName,
                                     overwriteWarning() + juce::String (countOfFunction (0x7A)) + " cabs in your " + model + ".",
                                     cabBankNames, chosen)
                != 1)
                return false;
            // IRs that fail are named in rebuildCabBank's alert; the IRs that were built are still
            // planned, and true is returned.
            retargetCabBank (data, juce::jmax (0, chosen), plan);
            return true;
        }

        case FileKind::SystemBackup:
        {
            const auto text = compact
                                  ? juce::String ("Warning!\n\n")
                                        + "If you continue, you will overwrite Global, I/O, and Tuner settings, plus all Global Blocks and User Cabs 1-50. (Users cabs >50 are not included in a System Backup file.) A System Backup file does NOT overwrite presets or firmware.\n\n"
                                        + "Please ensure the target system has the same firmware version as the system where the backup was created."
                                  : juce::String ("Warning!\n\n")
                                        + "If you continue, you will overwrite Global, I/O, and Tuner settings. A System Backup file does NOT overwrite presets or firmware.\n\n"
                                        + "Please ensure the target system has the same firmware version as the system where the backup was created.";
            if (confirmSystemTransmit (modelId, fileName, text) != 1)
                return false;
            // The compact's backup goes unchanged; the other models' backups are rewritten for the
            // connected model, since an XL takes an XL Plus backup and the reverse.
            if (compact)
                takeFile();
            else
            {
                retargetModel (data, modelId, plan.data);
                // The XL stores its system slowly.
                plan.replyTimeouts.push_back ({ 0, systemRestoreTimeoutMs });
            }
            return true;
        }

        case FileKind::Firmware:
            // From firmware major 9 a function 0x25 message goes first and expects a reply. Older
            // firmware gets a blocking alert asking the user to ready the unit, and the image goes
            // with no first message.
            if (firmwareReply.major > 8)
            {
                buildSysEx (plan.firstMessage, 0x25, nullptr, 0, modelId);
                plan.firstMessageExpectsReply = true;
            }
            else
                showDeviceAlert (AlertIcon::warning,
                                 "Please ensure that the device is ready to receive firmware by pressing the UTILITY button, "
                                 "navigating to the FIRMWARE page, and pressing ENTER.",
                                 true);
            takeFile();
            return true;

        case FileKind::AuxFirmware:
            // A function 0x26 message leads the image and expects a reply.
            buildSysEx (plan.firstMessage, 0x26, nullptr, 0, modelId);
            plan.firstMessageExpectsReply = true;
            // An image of another Halvex II model is accepted; it is sent as this model's,
            // since the sender cuts the file at headers of the connected model only.
            if (fileModelOf (data) != modelId)
                retargetModel (data, modelId, plan.data);
            else
                takeFile();
            return true;

        default: return false;
    }
}

// ---- Display offset ----

void HalvexIIDevice::buildDisplayOffsetQuery (const FirmwareVersionReply& reply, juce::MidiMessage& out)
{
    // No query is built for reply model 254 or for firmware before 10.09; out is then left as it
    // was.
    if (reply.modelId == 254 || reply.major < 10 || (reply.major == 10 && reply.minor < 9))
        return;
    const ScopedModelId scoped (acceptsModel (modelId) ? modelId : reply.modelId);
    buildLegacyParameterQuery (out, displayOffsetParameter);
}

void HalvexIIDevice::handleReply (SysExRequest* request)
{
    if (request == nullptr)
        return;
    const auto isOffsetMessage = [] (const juce::MidiMessage& m) {
        // The message is recognised by function byte 0x35 at index 5, checked on the request and
        // again on its first reply.
        return m.getRawDataSize() > 5 && m.getRawData()[0] == 0xF0 && m.getRawData()[5] == 0x35;
    };
    if (! isOffsetMessage (request->getMessage()))
        return;
    juce::MidiMessage reply;
    if (request->getReplyCount() < 1 || ! request->getReply (reply, 0) || ! isOffsetMessage (reply))
        return;

    int value = 0;
    // The value is three 7-bit bytes from index 8, lowest first, cut to 16 bits: bytes 01 00 00
    // give 1. A reply shorter than 11 bytes gives 0.
    if (reply.getRawDataSize() >= 11)
    {
        const auto* r = reply.getRawData();
        value = (int) (((uint32_t) (r[8] & 0x7F) | ((uint32_t) (r[9] & 0x7F) << 7) | ((uint32_t) (r[10] & 0x7F) << 14)) & 0xFFFF);
    }

    if (backupDialogII != nullptr)
    {
        backupDialogII->updateBankLabels (value);
        // The compact's range is 0-383 for offset 0 and 1-384 for any other value.
        if (value == 0)
            backupDialogII->setPresetRange (0, 383);
        else
            backupDialogII->setPresetRange (1, 384);
    }
    if (backupDialogXL != nullptr)
    {
        backupDialogXL->updateBankLabels (value);
        // The XL range starts at the offset itself: offset 1 with a count of 768 gives 1-768.
        backupDialogXL->setPresetRange (value, value + backupDialogXL->presetCount() - 1);
    }
    // Kept for single-preset backups and place names, which subtract or add it.
    presetNumberOffset = value;
}

// ---- Backup ----

dxBackupPanel* HalvexIIDevice::getBackupPanel()
{
    auto* chooser = modelId == compactModel ? backupDialogII.get() : backupDialogXL.get();
    return panelOf (chooser);
}

void HalvexIIDevice::beginBackup()
{
    // Options start from their defaults, so without a dialog only what the defaults choose is
    // backed up.
    backupOptions = HalvexIIBackupOptions();
    if (auto* chooser = modelId == compactModel ? backupDialogII.get() : backupDialogXL.get())
        chooser->getOptions (backupOptions);
    startBackupSteps();

    const auto& o = backupOptions;
    // Steps are queued in this order: system, preset banks, cab banks, then those passed to
    // queueBackupSteps.
    if (o.systemSettings)
        backupSteps.push_back (stepSystem);
    for (int i = 0; i < 6; ++i)
        if (o.bank (i))
            backupSteps.push_back (stepBankA + i);
    for (int i = 0; i < 8; ++i)
        if (o.cabBank (i))
            backupSteps.push_back (stepCabBankA + i);
    queueBackupSteps ({ { o.allUserCabs, stepAllUserCabs }, { o.editBuffer, stepEditBuffer },
                        { o.singlePreset, stepPreset },     { o.singleUserCab, stepUserCab } });
}

std::unique_ptr<SysExRequest> HalvexIIDevice::nextBackupRequest (juce::String& itemPrefix, juce::String& fileName,
                                                                 juce::String& description, double& progress, bool& stepDone)
{
    BackupRequestDraft draft (itemPrefix, fileName, description, progress, stepDone,
                              acceptsModel (modelId) ? modelId : compactModel, requestTimeoutMs, [this] { finishBackupStep(); });
    const auto prefix = backupPrefix();
    // The capacity decides whether the all-user-cabs step runs at all, and gives that step its
    // count and progress.
    const auto capacity = userCabCapacity();

    // A unit without user cabs has nothing to give in the all-user-cabs step.
    while (! backupSteps.empty() && backupSteps.front() == stepAllUserCabs && capacity <= 0)
        finishBackupStep();

    // Only step codes from stepBankA to stepAllUserCabs are built here; an empty queue or any
    // other code gives a null request.
    if (backupSteps.empty() || backupSteps.front() < stepBankA || backupSteps.front() > stepAllUserCabs)
        return nullptr;

    const auto code = backupSteps.front();
    const auto named = [&] (const juce::String& suffix) { return backupFileName (prefix, suffix); };
    auto& request = draft.request;
    auto& built = draft.built;
    bool done = true;

    // Step codes are ranges in this order: preset banks from stepBankA, cab banks from
    // stepCabBankA, then stepSystem and the single steps.
    if (code >= stepBankA && code < stepCabBankA)
    {
        const auto bank = code - stepBankA;
        built = buildPresetBankRequest (*request, (uint32_t) bank);
        fileName = named ("-bank-" + bankLetter (bank));
        description = "Bank " + bankLetter (bank);
    }
    else if (code >= stepCabBankA && code < stepSystem)
    {
        const auto bank = code - stepCabBankA;
        built = buildCabBankRequest (*request, (uint8_t) bank);
        fileName = named ("-cab-bank-" + bankLetter (bank));
        description = "Cab Bank " + bankLetter (bank);
    }
    else if (code == stepSystem)
    {
        // The compact's system is read as preset bank 3, as in classification; the other models
        // are asked with a function 0x43 message.
        if (modelId == compactModel)
            built = buildPresetBankRequest (*request, 3);
        else
        {
            juce::MidiMessage message;
            built = buildSysEx (message, 0x43, nullptr, 0, selectedModel()) > 0;
            if (built)
                request->setMessage (message);
        }
        fileName = named ("-system");
        description = "System";
    }
    else if (code == stepPreset)
    {
        // With offset 1 and presetsPerBank 128, preset 130 becomes 129, which is bank 1, preset 1;
        // preset 0 would give -1 and builds nothing.
        const auto n = backupOptions.presetNumber - presetNumberOffset;
        // A number below the offset would silently ask for another preset.
        built = n >= 0 && buildPresetRequest (*request, { (uint32_t) (n / presetsPerBank), (uint32_t) (n % presetsPerBank), 0 });
        itemPrefix = prefix;
        description = "Preset";
    }
    else if (code == stepEditBuffer)
    {
        // Bank 126 asks for the edit buffer without its global blocks, and 127 asks for it with
        // them.
        built = buildPresetRequest (*request, { backupOptions.stripGlobals ? 126u : 127u, 0, 0 });
        itemPrefix = prefix;
        description = "Preset";
    }
    else if (code == stepUserCab)
    {
        // User cab numbers run from 1 and are requested from 0; number 0 builds nothing.
        built = backupOptions.userCabNumber >= 1 && buildCabRequest (*request, (uint32_t) (backupOptions.userCabNumber - 1));
        itemPrefix = prefix;
        description = "User Cab";
    }
    else // stepAllUserCabs
    {
        built = buildCabRequest (*request, stepIndex);
        // Each cab lands in a folder named from the timestamp and -usercabs, as a file starting
        // with its three-digit number, so the first starts 001-.
        itemPrefix = prefix + backupTimestamp + "-usercabs" + juce::File::getSeparatorString()
                     + juce::String (stepIndex + 1).paddedLeft ('0', 3) + "-";
        description = "User Cab " + juce::String (stepIndex + 1) + "/" + juce::String (capacity);
        // With capacity 100, the first call shows User Cab 1/100 and progress 0.01.
        progress = (double) (stepIndex + 1) / (double) capacity;
        ++stepIndex;
        // Every cab is a file of its own: the caller writes what came in each time the
        // flag is set, so it is set for every cab, and the step ends with the last one.
        stepDone = true;
        if (stepIndex >= capacity)
            finishBackupStep();
        done = false; // ended above, with its last cab
    }

    if (done)
        draft.endStep();
    return draft.finish();
}

// ---- Places, as the backup dialogs show them ----

juce::String HalvexIIDevice::describeNamedPlace (const juce::MidiMessage& header) const
{
    // 127 is the edit buffer, 126 the edit buffer without its global blocks.
    constexpr int firstEditBufferBank = 126, cabsPerBank = 128;
    // The compact has 3 preset banks and the others 6.
    const int banks = modelId == compactModel ? 3 : 6;
    NamedPlace place;
    if (readNamedPlace (header, place))
    {
        if (place.kind == NamedPlace::Kind::preset && place.bank >= firstEditBufferBank)
            return "the edit buffer";
        // Shown numbers add the display offset: bank 1, preset 2 with offset 1 and presetsPerBank
        // 128 reads Bank B, preset 131.
        if (place.kind == NamedPlace::Kind::preset && place.bank < banks && place.number < presetsPerBank)
            return "Bank " + bankLetter (place.bank) + ", preset "
                   + juce::String (place.bank * presetsPerBank + place.number + presetNumberOffset);
        // The XL's cab banks are named as its preset banks are, and so are their places: a
        // box that names the cabs a cut cab bank lacks counts on from the last one kept.
        if (place.kind == NamedPlace::Kind::cab && modelId == compactModel)
            return "User Cab " + juce::String (place.number + 1);
        // XL cab places are split into banks of 128: place 300 reads Cab Bank C, user cab 301.
        if (place.kind == NamedPlace::Kind::cab)
            return "Cab Bank " + bankLetter (place.number / cabsPerBank) + ", user cab " + juce::String (place.number + 1);
    }
    // A header that cannot be read, or a place outside these ranges, is described by the base
    // class.
    return dxDevice::describeNamedPlace (header);
}
} // namespace dexlin
