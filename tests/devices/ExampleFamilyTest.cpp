// The smallest family that follows the base pattern, joined to the conformance suite:
// it shows a new family what joining takes and keeps every rule of the suite in use
// until the real families arrive.
#include "support/DeviceConformance.h"

#include <devices/PresetRewrites.h>

#include <comm/protocol/ModelNames.h>

namespace dexlin::test
{
using namespace fixture;

// This family accepts only model 16 and counts functions 0x77, 0x78, 0x79 and 0x46.
class ExampleFamily : public dxDevice
{
public:
    ExampleFamily()
    {
        inputPortNeeded = outputPortNeeded = true;
        ModelEntry entry;
        entry.modelId = 16;
        entry.name = modelName (16);
        addModel (entry);
        for (uint8_t f : { 0x77, 0x78, 0x79, 0x46 })
            registerFunctionId (f);
    }

    // fileKind is reset to None first, so a file under 6 bytes or without the maker's delimiter
    // reports None. A 0x46 message anywhere makes the file Unsupported before the model is
    // checked. The model is read from byte 4 of the first message. Otherwise one 0x77 header means
    // Preset and more than one means PresetBank, and with no header the kind stays None.
    int identifyFile (const juce::MemoryBlock& data, juce::String& errorText) override
    {
        fileKind = FileKind::None;
        const auto* b = static_cast<const uint8_t*> (data.getData());
        if (data.getSize() < 6 || b[0] != 0xF0 || b[1] != 0x00 || b[2] != 0x5E || b[3] != 0x2A)
            return (int) fileKind;

        splitAndCount (data);
        if (countOfFunction (0x46) > 0)
        {
            errorText = "This file type is not supported.";
            fileKind = FileKind::Unsupported;
        }
        else if (b[4] != modelId)
        {
            errorText = "This file was made for the " + modelName (b[4]) + ".";
            fileKind = FileKind::WrongModel;
        }
        else if (countOfFunction (0x77) == 1)
            fileKind = FileKind::Preset;
        else if (countOfFunction (0x77) > 1)
            fileKind = FileKind::PresetBank;
        return (int) fileKind;
    }

    // This depends on identifyFile having run first, because it branches on the fileKind that call
    // stored.
    bool prepareTransmit (const juce::String& fileName, const juce::MemoryBlock& data, TransmitPlan& plan) override
    {
        // Starts from a fresh plan, so time-outs or messages from an earlier send cannot carry
        // over.
        plan = TransmitPlan();
        plan.data.replaceAll (data.getData(), data.getSize());
        if (fileKind == FileKind::Preset)
            return redirectFirstPresetToEditBuffer (plan.data);
        if (fileKind != FileKind::PresetBank)
            return false;

        int bank = -1;
        // Only an answer of 1 goes on. The chosen bank becomes every header's bank, and each
        // header's index k becomes its preset number.
        if (confirmBankTransmit (modelId, fileKind, fileName, "Overwrites a bank.", { "Bank A", "Bank B" }, bank) != 1)
            return false;
        renumberPresetHeaders (plan.data, modelId, [bank] (int k) {
            PresetHeader h;
            h.bank = (uint16_t) bank;
            h.preset = (uint16_t) k;
            return h;
        });
        return true;
    }

    dxBackupPanel* getBackupPanel() override { return nullptr; }
    void beginBackup() override {}
    std::unique_ptr<SysExRequest> nextBackupRequest (juce::String&, juce::String&, juce::String&, double&, bool&) override
    {
        return nullptr;
    }
};

// These traits are the flags the conformance suite reads. refusesCutFiles is false because
// identifyFile here never checks whether a message is cut off.
struct ExampleConformance
{
    using Device = ExampleFamily;
    static std::vector<uint8_t> models() { return { 16 }; }
    static constexpr bool followsHeaderRule = true;
    static constexpr bool rejectsFunction46 = true;
    static constexpr bool checksPresetModel = true;
    static constexpr bool refusesCutFiles = false;
    static constexpr bool refusesBytesBeforeItsFirstMessage = false;
    static uint8_t foreignPresetModel (uint8_t) { return 3; }
    static juce::String wrongModelText (uint8_t, uint8_t fileModel) { return "This file was made for the " + modelName (fileModel) + "."; }
    static std::vector<ConformanceSample> samples (uint8_t model)
    {
        // Each sample preset has 96 bytes of pattern seeded by its index, so the three presets in
        // the bank sample differ from one another.
        const auto preset = [model] (int i) { return presetMessages (model, pattern (96, (uint32_t) i), 0, i, 1024); };
        return { { FileKind::Preset, preset (1), "one preset" },
                 { FileKind::PresetBank, cat ({ preset (1), preset (2), preset (3) }), "three presets" } };
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P (Example, DeviceConformance, ExampleConformance);
} // namespace dexlin::test
