#include <devices/KT4Device.h>

#include <devices/DeviceAlerts.h>
#include <devices/PresetRewrites.h>

#include <comm/protocol/ModelNames.h>
#include <comm/protocol/SysExBuilders.h>
#include <comm/syx/BlobUtils.h>
#include <comm/syx/CabIrFiles.h>
#include <comm/syx/CommonUtils.h>

namespace dexlin
{
namespace
{
constexpr int presetsPerBank = 8;
constexpr int presetBanks = 64;
constexpr int cabsPerBank = 128;
constexpr int userCabSlots = 512;
constexpr int scratchpads = 4;
constexpr int banksPerSet = 16;

/** A fresh plan. The messages are copy-assigned first: the framework's move assignment
    would leak the heap data of a longer message the plan held before. */
void resetPlan (TransmitPlan& plan)
{
    const auto none = noMessage();
    plan.firstMessage = none;
    plan.preMessage = none;
    plan = TransmitPlan();
}

const uint8_t* bytesOf (const juce::MemoryBlock& b) { return static_cast<const uint8_t*> (b.getData()); }

bool startsWithMakerHeader (const juce::MemoryBlock& data)
{
    const auto* b = bytesOf (data);
    return data.getSize() >= 6 && b[0] == 0xF0 && b[1] == 0x00 && b[2] == 0x5E && b[3] == 0x2A;
}

juce::StringArray numberedBanks()
{
    juce::StringArray names;
    for (int i = 1; i <= presetBanks; ++i)
        names.add ("Bank " + juce::String (i));
    return names;
}

const juce::String overwriteWarning = juce::String ("Warning!\n\n") + "If you continue, you will permanently overwrite ";
} // namespace

KT4Device::KT4Device()
    : presetBankNames (numberedBanks()),
      cabBankNames ({ "Bank A (Cabs 001-128)", "Bank B (Cabs 129-256)", "Bank C (Cabs 257-384)", "Bank D (Cabs 385-512)" }),
      cabSlotBankNames ({ "User" })
{
    inputPortNeeded = true;
    outputPortNeeded = true;
    firmwareVersionQueried = true;
    statusQuerySent = true;
    onlineFirmwareChecked = true;
    serialPortsListed = false;
    postTransferDelayMs = 10000;

    if (! acceptsModel (familyModelId))
    {
        ModelEntry entry;
        entry.modelId = familyModelId;
        entry.name = modelName (familyModelId);
        entry.inputPortName = "KT4 MIDI";
        entry.outputPortName = "KT4 MIDI";
        entry.usesBufferDelay = false;
        entry.bufferDelayMs = 0;
        entry.legacy = true;
        addModel (entry);
    }

    for (uint8_t f : { 0x77, 0x7A, 0x7D, 0x61, 0x46 })
        registerFunctionId (f);
}

KT4Device::~KT4Device() = default;

void KT4Device::createDialogs (SkinManager& skin)
{
    auto made = backupDialogFactory ? backupDialogFactory (skin) : nullptr;
    backupDialog = std::move (made);
    dxDevice::createDialogs (skin);
}

void KT4Device::buildTransferModeMessage (bool starting, juce::MidiMessage& out)
{
    const ScopedModelId scoped (frameModel());
    if (! buildModeSwitch (out, starting ? 0 : 1))
    {
        const auto none = noMessage();
        out = none;
    }
}

// ---- Classification ----

int KT4Device::identifyFile (const juce::MemoryBlock& data, juce::String& errorText)
{
    errorText.clear();
    fileKind = FileKind::None;
    if (! startsWithMakerHeader (data))
        return (int) fileKind;

    const auto fileModel = bytesOf (data)[4];
    splitAndCount (data);

    const auto n7A = countOfFunction (0x7A);
    const auto n77 = countOfFunction (0x77);
    bool modelChecked = true;

    if (countOfFunction (0x46) > 0)
    {
        errorText = "The selected file is not supported by Dexlin. Please use Halvex-Edit to transfer this file.";
        fileKind = FileKind::Unsupported;
        modelChecked = false;
    }
    else if (n7A == 1)
    {
        fileKind = FileKind::Cab;
        modelChecked = false;
    }
    else if (n7A >= 2 && n7A <= cabsPerBank)
    {
        fileKind = FileKind::CabBank;
        modelChecked = false;
    }
    else if (n7A > cabsPerBank)
        // Sent as it stands, so its messages must carry this model's id: the sender cuts
        // the file at this model's header and would find nothing in another model's file.
        fileKind = FileKind::AllCabBanks;
    else if (countOfFunction (0x61) > 0)
        fileKind = FileKind::SystemBackup;
    else if (countOfFunction (0x7D) > 0)
        fileKind = FileKind::Firmware;
    else if (n77 == 1)
        fileKind = FileKind::Preset;
    else if (n77 == presetsPerBank)
        fileKind = FileKind::PresetBank;
    else if (n77 == 136)
        fileKind = FileKind::FactoryPresetBanks;
    else if (n77 > 128)
        fileKind = FileKind::AllPresetBanks;

    if (modelChecked && ! acceptsModel (fileModel))
    {
        fileKind = FileKind::WrongModel;
        errorText = "The selected file is for the " + modelName (fileModel) + " and is not valid for the " + getModelName() + ".";
    }
    return (int) fileKind;
}

// ---- Sending ----

bool KT4Device::retargetCabBank (const juce::MemoryBlock& file, int bank, TransmitPlan& plan) const
{
    const auto model = startsWithMakerHeader (file) ? bytesOf (file)[4] : (uint8_t) 254;
    juce::OwnedArray<juce::MemoryBlock> pieces;
    splitMessages (file, 0x7A, model, pieces);

    bool allGood = true;
    for (int i = 0; i < pieces.size(); ++i)
    {
        juce::MemoryBlock built;
        if (convertCabIrForSlot (*pieces[i], 2, (uint16_t) (bank * cabsPerBank + i), firmwareReply, knownStatusReply(), built))
            plan.data.append (built.getData(), built.getSize());
        else
        {
            allGood = false;
            showDeviceAlert (AlertIcon::warning, "An error occurred while processing the cab bank.", true);
        }
    }
    return allGood;
}

bool KT4Device::prepareTransmit (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan)
{
    resetPlan (plan);
    plan.firstMessageExpectsReply = false;
    buildTransferModeMessage (true, plan.preMessage);

    const auto model = getModelName();
    const auto takeFile = [&] { copyBlock (plan.data, data); };
    int chosen = -1;

    switch (fileKind)
    {
        case FileKind::Preset:
            takeFile();
            // A header that cannot be pointed at the edit buffer would overwrite a stored preset.
            if (! redirectFirstPresetToEditBuffer (plan.data))
            {
                plan.data.reset();
                return false;
            }
            return true;

        case FileKind::PresetBank:
            if (confirmBankTransmit (modelId, fileKind, fileName,
                                     overwriteWarning + "8" + " presets in your " + model + ".", presetBankNames, chosen)
                != 1)
                return false;
            takeFile();
            renumberPresetHeaders (plan.data, modelId, [bank = juce::jlimit (0, presetBanks - 1, chosen)] (int k) {
                PresetHeader h;
                h.bank = (uint16_t) bank;
                h.preset = (uint16_t) k;
                h.wordCount = 0;
                return h;
            });
            return true;

        case FileKind::AllPresetBanks:
            if (confirmBankTransmit (modelId, fileKind, fileName, overwriteWarning + "512" + " presets in your " + model + ".", {},
                                     chosen)
                != 1)
                return false;
            takeFile();
            return true;

        case FileKind::FactoryPresetBanks:
            if (confirmBankTransmit (modelId, fileKind, fileName,
                                     juce::String ("Warning!\n\n")
                                         + "If you continue, you will permanently overwrite banks 1 through 16 and bank 64 in your "
                                         + model + ".",
                                     {}, chosen)
                != 1)
                return false;
            takeFile();
            return true;

        case FileKind::Cab:
            if (confirmCabTransmit (modelId, fileName, scratchpads, cabSlotBankNames, userCabSlots, cabDestination) != 1)
                return false;
            if (cabDestination.userSlot)
                convertCabIrForSlot (data, 2, (uint16_t) juce::jmax (0, cabDestination.slot - 1), firmwareReply,
                                     knownStatusReply(), plan.data);
            else
                convertCabIrForSlot (data, 1, (uint16_t) juce::jmax (0, cabDestination.slot), firmwareReply, knownStatusReply(),
                                     plan.data);
            return true;

        case FileKind::CabBank:
            if (confirmBankTransmit (modelId, fileKind, fileName,
                                     overwriteWarning + juce::String (countOfFunction (0x7A)) + " cabs in your " + model + ".",
                                     cabBankNames, chosen)
                != 1)
                return false;
            retargetCabBank (data, juce::jlimit (0, cabBankNames.size() - 1, chosen), plan);
            return true;

        case FileKind::AllCabBanks:
            takeFile();
            return true;

        case FileKind::SystemBackup:
            if (confirmSystemTransmit (modelId, fileName,
                                       juce::String ("Warning!\n\n")
                                           + "If you continue, you will overwrite Global, I/O, and Tuner settings. A System Backup "
                                             "file does NOT overwrite presets or firmware.\n\n"
                                           + "Please ensure the target system has the same firmware version as the system where "
                                             "the backup was created.")
                != 1)
                return false;
            takeFile();
            return true;

        case FileKind::Firmware:
            takeFile();
            buildSysEx (plan.firstMessage, 0x25, nullptr, 0, frameModel());
            plan.firstMessageExpectsReply = true;
            return true;

        default: return false;
    }
}

// ---- Backup ----

dxBackupPanel* KT4Device::getBackupPanel()
{
    return panelOf (backupDialog.get());
}

void KT4Device::beginBackup()
{
    if (backupDialog == nullptr)
        return;
    backupOptions = KT4BackupOptions();
    backupDialog->getOptions (backupOptions);
    startBackupSteps();
    bankSetIndex = 0;

    const auto& o = backupOptions;
    const std::pair<bool, int> order[] = {
        { o.systemSettings, stepSystem },       { o.allUserCabBanks, stepAllUserCabBanks },
        { o.allPresetBanks, stepAllPresetBanks }, { o.bankSet1, stepBankSet1 },
        { o.bankSet2, stepBankSet1 + 1 },       { o.bankSet3, stepBankSet1 + 2 },
        { o.bankSet4, stepBankSet1 + 3 },       { o.singlePresetBank, stepPresetBank },
        { o.singleUserCabBank, stepUserCabBank }, { o.singlePreset, stepPreset },
        { o.singleUserCab, stepUserCab },       { o.editBuffer, stepEditBuffer },
    };
    for (const auto& [on, code] : order)
        if (on)
            backupSteps.push_back (code);
}

std::unique_ptr<SysExRequest> KT4Device::nextBackupRequest (juce::String& itemPrefix, juce::String& fileName,
                                                            juce::String& description, double& progress, bool& stepDone)
{
    clearBackupOutputs (itemPrefix, fileName, description, progress, stepDone);

    if (backupSteps.empty())
        return nullptr;

    const juce::String prefix ("KT4-");
    const auto code = backupSteps.front();
    const auto named = [&] (const juce::String& suffix) { return backupFileName (prefix, suffix); };
    auto request = std::make_unique<SysExRequest> (requestTimeoutMs);
    const ScopedModelId scoped (frameModel());
    const auto& o = backupOptions;
    bool built = true;
    bool done = true;

    switch (code)
    {
        case stepSystem:
        {
            juce::MidiMessage message;
            built = buildSysEx (message, 0x43, nullptr, 0, frameModel()) > 0;
            if (built)
                request->setMessage (message);
            fileName = named ("-system");
            description = "System";
            break;
        }
        case stepAllUserCabBanks:
            built = buildCabBankRequest (*request, 127);
            fileName = named ("-All-Cab-Banks");
            description = "Cab Banks";
            break;
        case stepAllPresetBanks:
            built = buildPresetBankRequest (*request, 127);
            fileName = named ("-All-Preset-Banks");
            description = "Preset Banks";
            break;
        case stepBankSet1:
        case stepBankSet1 + 1:
        case stepBankSet1 + 2:
        case stepBankSet1 + 3:
        {
            const auto bank = (code - stepBankSet1) * banksPerSet + bankSetIndex;
            built = buildPresetBankRequest (*request, (uint32_t) bank);
            fileName = named ("-preset-bank-" + juce::String (bank + 1));
            description = "Preset Bank " + juce::String (bank + 1);
            ++bankSetIndex;
            progress = bankSetIndex * 0.0625;
            done = bankSetIndex >= banksPerSet;
            break;
        }
        case stepPresetBank:
            // An index the device cannot hold would silently ask for another bank.
            built = o.presetBankIndex >= 0 && o.presetBankIndex < presetBanks
                    && buildPresetBankRequest (*request, (uint32_t) o.presetBankIndex);
            fileName = named ("-preset-bank-" + juce::String (o.presetBankIndex + 1));
            description = "Preset Bank " + juce::String (o.presetBankIndex + 1);
            break;
        case stepUserCabBank:
            built = o.userCabBankIndex >= 0 && o.userCabBankIndex < 4
                    && buildCabBankRequest (*request, (uint8_t) o.userCabBankIndex);
            fileName = named ("-cab-bank-" + juce::String (o.userCabBankIndex + 1));
            description = "Cab Bank " + juce::String (o.userCabBankIndex + 1);
            break;
        case stepPreset:
            built = o.presetIndex >= 0 && o.presetIndex < presetBanks * presetsPerBank
                    && buildPresetRequest (*request, { (uint32_t) (o.presetIndex / 128), (uint32_t) (o.presetIndex % 128), 0 });
            itemPrefix = prefix;
            description = "Preset";
            break;
        case stepUserCab:
            built = o.userCabSlot >= 0 && o.userCabSlot < userCabSlots && buildCabRequest (*request, (uint32_t) o.userCabSlot);
            itemPrefix = prefix;
            description = "User Cab";
            break;
        case stepEditBuffer:
            built = buildPresetRequest (*request, { 127, 0, 0 });
            itemPrefix = prefix;
            description = "Preset";
            break;
        default: built = false; break;
    }

    if (done)
    {
        dropBackupStep();
        bankSetIndex = 0;
        stepDone = true;
    }

    if (! built)
        settleUnbuiltRequest (*request);
    return request;
}
} // namespace dexlin
