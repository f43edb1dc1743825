// The utility device: any file is kept and sent as it is, without a dialog or a text.
#include "support/DeviceConformance.h"

#include <devices/UtilityDevice.h>

namespace dexlin::test
{
using namespace fixture;

// Traits that plug UtilityDevice into the shared DeviceConformance suite: one model, every sample
// identified as FileKind::None, and each refusal check the suite can run switched off, since this
// device takes any file.
struct UtilityConformance
{
    using Device = UtilityDevice;
    // The single model id the suite selects; it is the one entry the device lists, as the test
    // below checks.
    static std::vector<uint8_t> models() { return { 255 }; }
    static constexpr bool followsHeaderRule = true; // trivially: every file is None
    static constexpr bool rejectsFunction46 = false;
    static constexpr bool checksPresetModel = false;
    static constexpr bool refusesCutFiles = false;
    static constexpr bool refusesBytesBeforeItsFirstMessage = false;
    static uint8_t foreignPresetModel (uint8_t) { return 3; }
    static juce::String wrongModelText (uint8_t, uint8_t) { return {}; }
    // Both samples would be refused by a model-checking device (a preset made for model 16, and a
    // file mixing frames of models 3 and 8), yet each must come back as None.
    static std::vector<ConformanceSample> samples (uint8_t)
    {
        return { { FileKind::None, presetMessages (16, pattern (64, 1), 0, 0, 1024), "a newer preset" },
                 { FileKind::None, cat ({ frame (3, 0x46, { 1 }), frame (8, 0x7F, { 2, 3 }) }), "mixed models" } };
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P (Utility, DeviceConformance, UtilityConformance);
} // namespace dexlin::test

namespace dexlin
{
namespace
{
using namespace fixture;

// Checks the device's fixed description: output port only, serial ports listed, no queries and no
// post-transfer delay, one non-legacy entry paced by a 300 ms buffer delay, and a backup that
// yields no request.
TEST (UtilityDevice, StandsForTheUtilityModelAndListsSerialPorts)
{
    UtilityDevice device;
    EXPECT_FALSE (device.needsInputPort());
    EXPECT_TRUE (device.needsOutputPort());
    EXPECT_TRUE (device.listsSerialPorts());
    EXPECT_FALSE (device.queriesFirmwareVersion() || device.sendsStatusQuery() || device.checksOnlineFirmware());
    EXPECT_EQ (device.getPostTransferDelayMs(), 0);
    EXPECT_TRUE (device.getFunctionCounts().empty());
    EXPECT_EQ (device.getBackupPanel(), nullptr);

    ASSERT_EQ (device.getModels().size(), 1u);
    const auto& entry = device.getModels()[0];
    EXPECT_EQ (entry.modelId, 255);
    EXPECT_EQ (entry.name, "Utility");
    EXPECT_TRUE (entry.inputPortName.isEmpty() && entry.outputPortName.isEmpty());
    EXPECT_TRUE (entry.usesBufferDelay);
    EXPECT_EQ (entry.bufferDelayMs, 300);
    EXPECT_FALSE (entry.legacy);

    juce::String prefix, name, description;
    double progress = 0;
    bool done = false;
    device.beginBackup();
    // nextBackupRequest returns nullptr right after beginBackup, so a backup of this device ends
    // before its first step.
    EXPECT_EQ (device.nextBackupRequest (prefix, name, description, progress, done), nullptr);
}

// Every file, including an empty or headerless one, is identified as None, and prepareTransmit
// copies it byte for byte into plan.data.
TEST (UtilityDevice, AnyFileGoesOutUnchangedWithoutDialogOrText)
{
    UtilityDevice device;
    auto host = std::make_shared<test::ScriptedHost>();
    device.createDialogs (test::fragmentSkin());
    device.setModalHost (host);

    const Bytes files[] = {
        frame (16, 0x46, { 1, 2 }),                               // another family would refuse it
        presetMessages (3, pattern (128, 2)),                     // made for another model
        cat ({ { 0x12, 0x34 }, frame (17, 0x77, { 1 }) }),        // bytes before the first header
        { 0x01, 0x02, 0x03 },                                     // no header at all
        {},                                                       // empty: sends nothing
    };
    for (const auto& f : files)
    {
        // Seeding the error with a marker shows identifyFile writes nothing to it, not even an
        // empty string.
        juce::String error ("untouched");
        EXPECT_EQ (device.identifyFile (block (f), error), (int) FileKind::None);
        EXPECT_EQ (error, "untouched");

        TransmitPlan plan;
        plan.waitForReplies = false; // fields the device does not use stay as the caller set them
        plan.firstMessageDelayMs = 7;
        plan.replyTimeouts = { { 0x10, 5 } };
        // preMessage is made real beforehand, so the check below shows prepareTransmit resets it
        // while the caller's other fields keep their values.
        plan.preMessage = juce::MidiMessage (frame (3, 0x08).data(), 8);
        ASSERT_TRUE (device.prepareTransmit ("any.syx", block (f), plan));
        EXPECT_EQ (bytesOf (plan.data), f);
        EXPECT_FALSE (isRealMessage (plan.firstMessage));
        EXPECT_FALSE (isRealMessage (plan.preMessage));
        EXPECT_FALSE (plan.waitForReplies);
        EXPECT_EQ (plan.firstMessageDelayMs, 7);
        EXPECT_EQ (plan.replyTimeouts.size(), 1u);

        juce::String text;
        // Both calls return false, so the caller shows no text after the transfer ends or is
        // cancelled.
        EXPECT_FALSE (device.getTransferCompleteText (text));
        EXPECT_FALSE (device.getTransferCancelledText (text));
    }
    // The scripted host counts modal runs; zero proves no dialog was shown for any of the five
    // files.
    EXPECT_EQ (host->runs, 0);
}
} // namespace
} // namespace dexlin
