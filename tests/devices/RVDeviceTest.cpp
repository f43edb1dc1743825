// The RV2 and RV7 families: file kinds, send plans, cab numbering, the RV7's display
// offset and the backup steps, each as a table; both joined to the shared suite.
#include "support/ItemFixtures.h"
#include "support/DeviceConformance.h"
#include "support/ScriptedFamily.h"
#include "support/NewerGeneration.h"
#include "comm/protocol/FirmwareReplies.h"

#include <devices/RVDevice.h>

#include <comm/protocol/ModelNames.h>
#include <comm/syx/CabIrFiles.h>

#include <algorithm>
#include <random>

namespace dexlin::test
{
using namespace fixture;

namespace
{
constexpr uint8_t RV2 = 0x11, RV7 = 0x12;

// A firmware reply for the model, with major version 3 unless another is given.
FirmwareVersionReply firmware (uint8_t model, int major = 3) { return firmwareReply (model, major, 1); }

// Reports 512 presets and 1024 user cabs, matching the four banks of 128 and the one user bank the
// tables below expect.
StatusQueryReply status()
{
    StatusQueryReply s;
    s.presetCount = 512;
    s.userCabCount = 1024;
    return s;
}

/** A standard cab IR file of 300 words, built for `model`. */
Bytes cabFile (uint32_t seed, uint8_t model)
{
    // The cab's words are built into messages for the model through buildCabMessages, then
    // flattened to bytes.
    const auto words = cabWords (seed);
    juce::MemoryBlock out;
    buildCabMessages (words, 1, 0, firmware (model), nullptr, out);
    return bytesOf (out);
}

// Each preset gets its own 64-byte pattern and names preset i % 128, so files of more than 128
// presets repeat numbers.
Bytes preset (uint8_t model, int i) { return presetMessages (model, pattern (64, (uint32_t) i + 1), 0, i % 128, 1024); }

// Records the display offset the device hands the chooser; −1 shows it was never applied.
struct FixedChooser : FixedOptions<RVBackupChooser, RVBackupOptions>
{
    void applyDisplayOffset (int o) override { offset = o; }
    int offset = -1;
};

template <typename Device>
struct Subject : ScriptedFamily<Device, FixedChooser>
{
    // Marks the status reply as known and sets the device info from the firmware and status above,
    // so each subject acts as a unit that has already answered.
    explicit Subject (int chosenBank = 1) : ScriptedFamily<Device, FixedChooser> (chosenBank, true)
    {
        auto& device = this->device;
        device.setStatusReplyKnown (true);
        device.setDeviceInfo (device.getFamilyModelId(), firmware (device.getFamilyModelId()), status());
    }
};
} // namespace

TEST (RVDevice, TwinsDifferOnlyWhereTheyShould)
{
    RV2Device rv2;
    RV7Device rv7;
    // Every shared property is checked on both devices; where they differ is asserted after the
    // loop.
    for (dxDevice* d : { (dxDevice*) &rv2, (dxDevice*) &rv7 })
    {
        EXPECT_TRUE (d->needsInputPort() && d->needsOutputPort() && d->queriesFirmwareVersion() && d->sendsStatusQuery()
                     && d->checksOnlineFirmware());
        EXPECT_EQ (d->getPostTransferDelayMs(), 0);
        ASSERT_EQ (d->getModels().size(), 1u);
        EXPECT_FALSE (d->getModels()[0].usesBufferDelay || d->getModels()[0].legacy);
        std::vector<int> ids;
        for (const auto& c : d->getFunctionCounts())
            ids.push_back (c.functionId);
        // The function counts must come in exactly this order.
        EXPECT_EQ (ids, (std::vector<int> { 0x77, 0x7A, 0x7D, 0x51, 0x6D, 0x04, 0x46 }));
    }
    EXPECT_TRUE (rv2.listsSerialPorts());
    EXPECT_FALSE (rv7.listsSerialPorts());
    EXPECT_EQ (rv2.getModels()[0].modelId, RV2);
    EXPECT_EQ (rv2.getModels()[0].inputPortName, "RV2");
    EXPECT_EQ (rv7.getModels()[0].outputPortName, "RV7");
    // The twins differ in their user cab step: 9 against 10.
    EXPECT_EQ (rv2.getUserCabStep(), 9);
    EXPECT_EQ (rv7.getUserCabStep(), 10);
    EXPECT_EQ (rv2.presetBankNames,
               juce::StringArray ({ "Bank A (Presets 000 - 127)", "Bank B (Presets 128 - 255)", "Bank C (Presets 256 - 383)",
                                    "Bank D (Presets 384 - 511)" }));
    EXPECT_EQ (rv2.cabBankNames, juce::StringArray ("User Bank (1-1024)"));

    // The RV2 builds no display-offset query (the empty message) and ignores replies.
    juce::MidiMessage query;
    // The RV2 leaves the query empty, which isRealMessage rejects.
    rv2.buildDisplayOffsetQuery (firmware (RV2), query);
    EXPECT_FALSE (isRealMessage (query));
}

TEST (RVDevice, FileKindsAndTheirTexts)
{
    struct Row
    {
        const char* what;
        Bytes file;
        FileKind kind;
        juce::String text;
    };
    const auto f = [] (uint8_t model, uint8_t fn) { return frame (model, fn, { 1, 2, 3 }); };
    // Concatenates n copies of one cab file, so only the count differs between the bank cases.
    const auto cabs = [] (int n, uint8_t model) {
        Bytes out;
        const auto one = cabFile (1, model);
        for (int i = 0; i < n; ++i)
            append (out, one);
        return out;
    };
    // The counts set the edges: 1024 cabs make a bank and 1025 are refused, while 128 presets make
    // one bank and 129 count as all banks. An RV7 cab and another model's foot-controller data are
    // taken; an RV7 preset or system dump is the wrong model. A preset is three messages, so a
    // second kind after one starts at message 4.
    const Row rows[] = {
        { "5 bytes", { 0xF0, 0x00, 0x5E, 0x2A, RV2 }, FileKind::None, {} },
        { "no maker header", { 0xF0, 0x00, 0x5E, 0x2B, RV2, 0x77, 0, 0xF7 }, FileKind::None, {} },
        { "0x46 with presets", cat ({ preset (RV2, 0), f (RV2, 0x46) }), FileKind::Unsupported,
          "The selected file is not supported by Dexlin. Please use Halvex-Edit to transfer this file." },
        { "preset and cab", cat ({ preset (RV2, 0), cabFile (1, RV2) }), FileKind::Unsupported,
          "The selected file contains a preset together with a cab IR (from message 4). Each kind is sent from a file of its "
          "own: this file can not be imported, and nothing will be sent to the RV2." },
        { "an RV7 cab", cabFile (1, RV7), FileKind::Cab, {} },
        { "1024 cabs", cabs (1024, RV2), FileKind::CabBank, {} },
        { "1025 cabs", cabs (1025, RV2), FileKind::Unsupported, "The RV2 does not support Cab bank files with more than 1024 cabs." },
        { "system", systemDump (RV2, 0, 0), FileKind::SystemBackup, {} },
        { "system before foot-controller data", cat ({ systemDump (RV2, 0, 0), f (RV2, 0x04) }), FileKind::Unsupported,
          "The selected file contains a System Backup together with foot-controller data (from message 3). Each kind is sent "
          "from a file of its own: this file can not be imported, and nothing will be sent to the RV2." },
        { "firmware, after an auxiliary image", cat ({ f (RV2, 0x6D), f (RV2, 0x6F), f (RV2, 0x7D), f (RV2, 0x7F) }),
          FileKind::Firmware, {} },
        { "aux firmware", cat ({ f (RV2, 0x6D), f (RV2, 0x6F) }), FileKind::AuxFirmware, {} },
        { "foot controller of another model", f (0x10, 0x04), FileKind::FootControllerData, {} },
        { "one preset", preset (RV2, 0), FileKind::Preset, {} },
        { "128 presets", repeat ([] (int i) { return preset (RV2, i); }, 128), FileKind::PresetBank, {} },
        { "129 presets", repeat ([] (int i) { return preset (RV2, i); }, 129), FileKind::AllPresetBanks, {} },
        { "an RV7 preset", preset (RV7, 0), FileKind::WrongModel, "The selected file is for the RV7 and is not valid for the RV2." },
        { "an RV7 system", f (RV7, 0x51), FileKind::WrongModel, "The selected file is for the RV7 and is not valid for the RV2." },
        { "nothing counted", f (RV2, 0x33), FileKind::None, {} },
        { "nothing counted, another model", f (0x03, 0x33), FileKind::WrongModel,
          "The selected file is for the Halvex II Original/MK II and is not valid for the RV2." },
    };
    // One subject identifies every row in turn.
    Subject<RV2Device> s;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        expectKind (s, r.file, r.kind, r.text);
    }
}

TEST (RVDevice, PlansPerKindWithTheirTimeoutsAndFirstMessage)
{
    const auto f = [] (uint8_t fn) { return frame (RV7, fn, { 1, 2, 3 }); };
    // Each row gives the file, its kind, and what expectPlanOfKind checks: 0x7F or 0x6F with
    // 120000 for the two firmware files, 0 and 0 for the system dump.
    const PlanRow rows[] = {
        { cat ({ f (0x7D), f (0x7F) }), FileKind::Firmware, 0x7F, 120000, false },
        { cat ({ f (0x6D), f (0x6F) }), FileKind::AuxFirmware, 0x6F, 120000, false },
        { systemDump (RV7, 1024, 1), FileKind::SystemBackup, 0, 0, true },
    };
    Subject<RV7Device> s;
    for (const auto& r : rows)
    {
        SCOPED_TRACE ((int) r.kind);
        TransmitPlan plan;
        ASSERT_NO_FATAL_FAILURE (expectPlanOfKind (s, r, plan));
        // None of these plans starts with a real first message.
        EXPECT_FALSE (isRealMessage (plan.firstMessage));
    }

    // Foot-controller data of another model: every message carries the device's model
    // with a fresh checksum, after the unanswered first message.
    const auto foot = cat ({ frame (0x10, 0x04, { 9, 8, 7 }), frame (0x10, 0x05, { 1 }) });
    ASSERT_EQ (s.identify (foot), (int) FileKind::FootControllerData);
    TransmitPlan plan;
    ASSERT_TRUE (s.device.prepareTransmit ("fc.syx", block (foot), plan));
    // Both messages go out with the RV7's model in place of 0x10, their payloads unchanged.
    EXPECT_EQ (bytesOf (plan.data), cat ({ frame (RV7, 0x04, { 9, 8, 7 }), frame (RV7, 0x05, { 1 }) }));
    expectFootControllerFirstMessage (plan, RV7);
}

// The RV2 and RV7 answer an image's closing message once they have taken the whole image;
// a file without that end, or with more after it, would leave the unit with part of one.
TEST (RVDevice, FirmwareFilesGoOnlyWithTheirClosingMessageLast)
{
    // Both twins run the same shared check, each under its own model and name.
    Subject<RV2Device> rv2;
    expectOnlyImagesWithTheirEndAreSent (rv2, RV2, "RV2");
    Subject<RV7Device> rv7;
    expectOnlyImagesWithTheirEndAreSent (rv7, RV7, "RV7");
}

TEST (RVDevice, CombinedImagesGoOnlyWhenEachEndsWithItsOwnClosingMessage)
{
    Subject<RV2Device> rv2;
    expectCombinedImagesJudgedByTheirOwnEnds (rv2, RV2, "RV2", 120000);
    expectOnlyRunsOfWholeImagesSent (rv2, RV2, "RV2");
    Subject<RV7Device> rv7;
    expectCombinedImagesJudgedByTheirOwnEnds (rv7, RV7, "RV7", 120000);
    expectOnlyRunsOfWholeImagesSent (rv7, RV7, "RV7");
}

TEST (RVDevice, FirmwareBesideASystemDumpIsRefusedNamingBoth)
{
    Subject<RV2Device> rv2;
    expectFirmwareBesideOtherKindsRefused (rv2, RV2, "RV2", false);
    Subject<RV7Device> rv7;
    expectFirmwareBesideOtherKindsRefused (rv7, RV7, "RV7", false);
}

TEST (RVDevice, AFileOfTwoKindsIsRefusedNamingBothAndWhereTheSecondBegins)
{
    Subject<RV2Device> rv2;
    // Each unit is checked with a cab file built for itself.
    expectOneKindPerFile (rv2, RV2, "RV2", cabFile (1, RV2), false);
    Subject<RV7Device> rv7;
    expectOneKindPerFile (rv7, RV7, "RV7", cabFile (1, RV7), false);
}

// The RV2 and RV7 take neither Plenar(tm) IRs nor Velmix(tm) files: a file holding either,
// alone or beside what they do take, is refused at load naming it.
TEST (RVDevice, AFileHoldingAKindTheUnitDoesNotTakeIsRefusedNamingIt)
{
    const auto plenarIr = [] (uint8_t model) {
        juce::MemoryBlock out;
        buildHiResCabMessages (cabWords (7), model, 5, 0, out);
        return bytesOf (out);
    };
    Subject<RV2Device> rv2;
    expectKindsNotTakenRefused (rv2, RV2, "RV2", cabFile (1, RV2), plenarIr (RV2));
    Subject<RV7Device> rv7;
    expectKindsNotTakenRefused (rv7, RV7, "RV7", cabFile (1, RV7), plenarIr (RV7));
}

TEST (RVDevice, NoMorePresetsThanTheUnitHolds)
{
    Subject<RV2Device> rv2;
    // Both hold 512 presets, the count the status reply gives.
    expectNoMorePresetsThanTheUnitHolds (rv2, RV2, "RV2", "RV2", 512);
    Subject<RV7Device> rv7;
    expectNoMorePresetsThanTheUnitHolds (rv7, RV7, "RV7", "RV7", 512);
}

// A file refused for more than one reason gets the first in this order: another model,
// damage (bytes before the first message as after the last), what the unit cannot take,
// two kinds.
TEST (RVDevice, ARefusalNamesItsFirstReason)
{
    const auto plenarIr = [] (uint8_t model) {
        juce::MemoryBlock out;
        buildHiResCabMessages (cabWords (7), model, 5, 0, out);
        return bytesOf (out);
    };
    const auto velmix = [] (uint8_t model) {
        return cat ({ frame (model, 0x5D, { 1, 2 }), frame (model, 0x5E, { 3 }), frame (model, 0x5F, { 4 }) });
    };
    // Puts one stray byte, 0x12, before the file.
    const auto withByteBefore = [] (const Bytes& b) { return cat ({ Bytes { 0x12 }, b }); };
    const juce::String nothing = "\n\nOnly whole files can be sent: nothing will be sent to the RV2.";
    struct Row
    {
        const char* what;
        Bytes file;
        FileKind kind;
        juce::String text;
    };
    // A Halvex III file is the wrong model even with a stray byte before it. A stray byte before
    // or after the RV2's own file is damage, even around a Plenar(tm) IR. A Halvex III Plenar(tm)
    // IR passes the model test and is refused as a kind not taken. The Velmix(tm) file is named
    // before the system dump, and 513 presets are refused for room before two kinds are.
    const Row rows[] = {
        { "a Halvex III system dump, then a preset", cat ({ systemDump (0x10, 0, 0), preset (0x10, 0) }), FileKind::WrongModel,
          "The selected file is for the Halvex III and is not valid for the RV2." },
        { "a Halvex III Velmix file", velmix (0x10), FileKind::WrongModel,
          "The selected file is for the Halvex III and is not valid for the RV2." },
        { "a stray byte before a preset", withByteBefore (preset (RV2, 0)), FileKind::Unsupported,
          "The selected file is damaged: 1 byte before its first message belongs to no message." + nothing },
        { "a stray byte before a Halvex III preset", withByteBefore (preset (0x10, 0)), FileKind::WrongModel,
          "The selected file is for the Halvex III and is not valid for the RV2." },
        { "a stray byte before a Plenar(tm) IR", withByteBefore (plenarIr (RV2)), FileKind::Unsupported,
          "The selected file is damaged: 1 byte before its first message belongs to no message." + nothing },
        { "a stray byte after a Plenar(tm) IR", cat ({ plenarIr (RV2), Bytes { 0x00 } }), FileKind::Unsupported,
          "The selected file is damaged: 1 byte after its last message belongs to no message." + nothing },
        { "a Halvex III Plenar(tm) IR, which no model test refuses", plenarIr (0x10), FileKind::Unsupported,
          "The selected file contains a Plenar(tm) IR, which the RV2 does not take: this file can not be imported, and nothing "
          "will be sent to the RV2." },
        { "a preset, then a Velmix file and a system dump", cat ({ preset (RV2, 0), velmix (RV2), systemDump (RV2, 0, 0) }),
          FileKind::Unsupported,
          "The selected file contains a Velmix(tm) file (from message 4), which the RV2 does not take: this file can not be "
          "imported, and nothing will be sent to the RV2." },
        { "513 presets and a system dump", cat ({ repeat ([] (int i) { return preset (RV2, i); }, 513), systemDump (RV2, 0, 0) }),
          FileKind::Unsupported,
          "The selected file holds 513 presets, but the RV2 has room for 512: this file can not be imported, and nothing will "
          "be sent to the RV2." },
    };
    Subject<RV2Device> s;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        expectKind (s, r.file, r.kind, r.text);
    }
}

// Bytes of no message are counted and placed as the sender would cut the file: every byte
// up to the next message of the file's model (or the end) is joined to the message before,
// an F0 among them or not, and the messages after them keep their numbers.
TEST (RVDevice, BytesOfNoMessageAreCountedAndPlacedAsTheSenderCutsTheFile)
{
    // Five presets of three messages each.
    const auto five = repeat ([] (int i) { return preset (RV2, i); }, 5); // 15 messages
    std::mt19937 random (76);
    Bytes noise (300000);
    for (auto& b : noise)
        b = (uint8_t) random();
    const uint8_t maker[] = { 0xF0, 0x00, 0x5E, 0x2A };
    // The seeded noise must hold no maker header, so every one of its bytes counts as belonging to
    // no message.
    ASSERT_EQ (std::search (noise.begin(), noise.end(), maker, maker + 4), noise.end()) << "the noise holds no message";
    // A six-byte universal message is not of the file's model, so it too counts as stray bytes:
    // two after the last message make 12.
    const Bytes universal { 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 };
    const juce::String damaged = "The selected file is damaged: ";
    const juce::String nothing = "\n\nOnly whole files can be sent: nothing will be sent to the RV2.";
    // The text for stray bytes that follow message `message` and would be sent as part of it.
    const auto between = [&] (int bytes, int message) {
        return damaged + juce::String (bytes) + " bytes between its messages " + juce::String (message) + " and "
               + juce::String (message + 1) + " belong to no message; they would be sent as part of message "
               + juce::String (message) + "." + nothing;
    };
    const auto after = [&] (int bytes) {
        return damaged + juce::String (bytes) + " bytes after its last message belong to no message." + nothing;
    };
    // withBytesAfterFrame takes a zero-based frame index: bytes after frame 9 sit between messages
    // 10 and 11, and after frame 13 between the last two, 14 and 15.
    const struct
    {
        const char* what;
        Bytes file;
        juce::String text;
    } rows[] = {
        { "00 01 F0 02 03 after the last message", cat ({ five, { 0x00, 0x01, 0xF0, 0x02, 0x03 } }), after (5) },
        { "300,000 random bytes after five presets", cat ({ five, noise }), after ((int) noise.size()) },
        { "two universal messages after the last message", cat ({ five, universal, universal }), after (12) },
        { "00 F0 01 between messages 10 and 11", withBytesAfterFrame (five, 9, { 0x00, 0xF0, 0x01 }), between (3, 10) },
        { "00 F0 01 between the last two messages", withBytesAfterFrame (five, 13, { 0x00, 0xF0, 0x01 }), between (3, 14) },
        { "a universal message between messages 3 and 4", withBytesAfterFrame (five, 2, universal), between (6, 3) },
        { "00 01 F0 02 03 before the first message", cat ({ { 0x00, 0x01, 0xF0, 0x02, 0x03 }, five }),
          damaged + "5 bytes before its first message belong to no message." + nothing },
    };
    Subject<RV2Device> s;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        expectDamagedAndNothingPlanned (s, r.file, r.text);
    }
}

TEST (RVDevice, PresetToTheEditBufferAndBanksRenumberedFromTheChosenBank)
{
    Subject<RV2Device> one;
    TransmitPlan plan;
    // A single preset goes to the edit buffer and waits up to 10000 ms for a 0x79 reply.
    ASSERT_NO_FATAL_FAILURE (expectPresetToTheEditBuffer (one, RV2, plan));
    ASSERT_EQ (plan.replyTimeouts.size(), 1u);
    EXPECT_EQ (plan.replyTimeouts[0].functionId, 0x79);
    EXPECT_EQ (plan.replyTimeouts[0].timeoutMs, 10000);

    // Five presets to bank C (the third entry): 256 to 260.
    Subject<RV2Device> s (3);
    // Every preset in the file names location 1, 99, which the send replaces with bank index 2
    // (bank C), presets 256 to 260.
    const auto bank = repeat ([] (int i) { return presetMessages (RV2, pattern (32, (uint32_t) i), 1, 99, 1024); }, 5);
    juce::String error;
    ASSERT_EQ (s.identify (bank, &error), (int) FileKind::PresetBank);
    ASSERT_TRUE (s.device.prepareTransmit ("b.syx", block (bank), plan));
    expectPresetsNumberedFrom (plan.data, RV2, 2, 5);
    EXPECT_EQ (plan.replyTimeouts[0].timeoutMs, 10000);

    // Cancelled: nothing is sent.
    s.host->script = [] (juce::Component&, ScriptedHost&) {};
    EXPECT_FALSE (s.device.prepareTransmit ("b.syx", block (bank), plan));
    EXPECT_TRUE (plan.data.isEmpty());
}

TEST (RVDevice, CabNumbersOfUserSlotsAndBanks)
{
    struct Row
    {
        const char* what;
        CabDestination destination;
        int number;
    };
    // User slot s is sent as cab number 2047 + s: slot 1 becomes 2048 and slot 1024 becomes 3071.
    const Row rows[] = {
        { "user slot 1", { 0, 1, true }, 2048 },
        { "user slot 1024", { 0, 1024, true }, 3071 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        Subject<RV2Device> s;
        s.device.setCabDestination (r.destination);
        s.cabCheckBox = "checkUser";
        const auto file = cabFile (3, RV7); // another model's cab is rebuilt for this one
        ASSERT_EQ (s.identify (file), (int) FileKind::Cab);
        TransmitPlan plan;
        ASSERT_TRUE (s.device.prepareTransmit ("c.syx", block (file), plan));
        EXPECT_EQ (cabNumbersIn (plan.data), std::vector<int> { r.number });
        // Byte 4 of the first frame is the model byte, so the rebuilt cab must carry the RV2's.
        EXPECT_EQ (framesIn (bytesOf (plan.data))[0][4], RV2);
        ASSERT_EQ (plan.replyTimeouts.size(), 1u);
        // Each cab waits up to 10000 ms for a 0x7C reply.
        EXPECT_EQ (plan.replyTimeouts[0].functionId, 0x7C);
        EXPECT_EQ (plan.replyTimeouts[0].timeoutMs, 10000);
    }

    // A bank of three with a damaged middle IR: 2048 and 2050, and one box.
    Subject<RV7Device> s;
    const auto whole = repeat ([] (int i) { return cabFile ((uint32_t) i, RV7); }, 3);
    auto bank = whole;
    // damageSecondIr is given the frame count of one cab file so it can find where the second IR
    // begins.
    damageSecondIr (bank, framesIn (cabFile (0, RV7)).size());
    // Refused at load by the file check; should such a bank reach the send, the damaged IR
    // is still left out.
    ASSERT_EQ (s.identify (bank), (int) FileKind::Unsupported);
    ASSERT_EQ (s.identify (whole), (int) FileKind::CabBank);
    TransmitPlan plan;
    ASSERT_TRUE (s.device.prepareTransmit ("cb.syx", block (bank), plan));
    // The damaged second IR is left out and its number 2049 skipped; the third keeps 2050 as its
    // place.
    EXPECT_EQ (cabNumbersIn (plan.data), (std::vector<int> { 2048, 2050 }));
    // One alert covers the whole bank and names the IR by its place in the file.
    ASSERT_EQ (s.alerts.alerts.size(), 1u);
    EXPECT_EQ (s.alerts.alerts[0].message,
               "An error occurred while processing the cab bank.\n\nCab IR 2 of the file could not be prepared for the RV7 and is left out: its place keeps what it holds.");
}

TEST (RVDevice, ACabThatCannotBeConvertedIsReportedAndNothingIsSent)
{
    // Left silent, an empty plan would end as a transfer that seemed to succeed.
    Subject<RV2Device> s;
    s.device.setCabDestination ({ 0, 1, true });
    s.cabCheckBox = "checkUser";
    auto file = cabFile (5, RV2);
    // Flips the low bit of byte 20 of the file.
    file[20] ^= 0x01; // a data message's checksum no longer holds
    // Refused at load by the file check; should such a cab reach the send, it says so.
    ASSERT_EQ (s.identify (file), (int) FileKind::Unsupported);
    ASSERT_EQ (s.identify (cabFile (5, RV2)), (int) FileKind::Cab);
    TransmitPlan plan;
    EXPECT_FALSE (s.device.prepareTransmit ("bad.syx", block (file), plan));
    EXPECT_TRUE (plan.data.isEmpty());
    ASSERT_EQ (s.alerts.alerts.size(), 1u);
    // A failed single cab raises one blocking warning with a fixed text.
    EXPECT_EQ (s.alerts.alerts[0].message, "An error occurred while processing the cab file.");
    EXPECT_EQ (s.alerts.alerts[0].icon, AlertIcon::warning);
    EXPECT_TRUE (s.alerts.alerts[0].blocking);
}

TEST (RVDevice, RV7DisplayOffsetQueryAndReply)
{
    Subject<RV7Device> s;
    juce::MidiMessage query;
    s.device.buildDisplayOffsetQuery (firmware (RV7), query);
    // Framed with the block codec's model 0x10, not the RV7's own.
    EXPECT_EQ (messageBytes (query), frame (0x10, 0x01, { 0x1B, 0, 1, 0, 0x53, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));

    // Replies are framed with model 0x10, like the query.
    const auto reply = [] (int block, int mode, int parameter, uint32_t value, int st) {
        return displayOffsetReply (0x10, block, mode, parameter, value, st);
    };
    // Rows apply in order. Only block 27, mode 1, parameter 83 with status 0 and a value of 0 or 1
    // changes the offset. After the first row sets it to 1, every other reply leaves it at 1 until
    // the last row sets 0.
    expectOffsetsAfterReplies (s, query, {
        { "offset 1", reply (27, 1, 83, 1, 0), 1 },
        { "a value near 2^31 is no preset number", reply (27, 1, 83, 0x7FFFFFF0u, 0), 1 },
        { "nor is one that reads negative", reply (27, 1, 83, 0xFFFFFFFFu, 0), 1 },
        { "non-zero status", reply (27, 1, 83, 0, 3), 1 },
        { "another block", reply (26, 1, 83, 0, 0), 1 },
        { "the Halvex III's parameter", reply (27, 1, 72, 0, 0), 1 },
        { "another mode", reply (27, 2, 83, 0, 0), 1 },
        { "offset 0", reply (27, 1, 83, 0, 0), 0 },
    });
    // A request with no reply, and a null request, both leave the offset at 0.
    SysExRequest unanswered (query);
    s.device.handleReply (&unanswered);
    s.device.handleReply (nullptr);
    EXPECT_EQ (s.device.getPresetNumberOffset(), 0);

    // Without a dialog the offset is still taken.
    RV7Device bare;
    SysExRequest request (query);
    const auto one = reply (27, 1, 83, 1, 0);
    request.addReply (juce::MidiMessage (one.data(), (int) one.size()));
    // A device with no dialog still takes the offset from a single reply.
    bare.handleReply (&request);
    EXPECT_EQ (bare.getPresetNumberOffset(), 1);
}

TEST (RVDevice, BackupStepsInOrderUnderAFixedClock)
{
    Subject<RV2Device> s;
    RVBackupOptions o;
    o.bankA = o.bankB = o.bankC = o.bankD = o.systemSettings = o.userCabBank = true;
    // With every option chosen: 1 system step, 4 × 128 preset steps and 1024 user cab steps, 1537
    // in all.
    const auto all = runBackup (s, o);
    // The subject's fixed clock makes the timestamp, and so every file name, the same on each run.
    EXPECT_EQ (s.device.getBackupTimestamp(), "261212-170409");
    ASSERT_EQ (all.size(), 1u + 4u * 128u + 1024u);

    // No step of a whole backup carries an item prefix.
    const juce::String stamp = "RV2-261212-170409";
    // Bank A's first preset reports progress 1/128 and its last 1.0. The user cab request for slot
    // 1 is 0, 16 (2048 = 16 × 128 + 0) and for slot 1024 is 127, 23 (3071 = 23 × 128 + 127), low
    // septet first.
    expectSteps (all, {
        { 0, frame (RV2, 0x43), {}, stamp + "-system+gb+fc.syx", "System + Global Blocks + FC", -1, true },
        { 1, frame (RV2, 0x03, { 0, 0, 0 }), {}, stamp + "-bank-A.syx", "Bank A, patch 0 (1 of 128)", 1.0 / 128, false },
        { 128, frame (RV2, 0x03, { 0, 127, 0 }), {}, stamp + "-bank-A.syx", "Bank A, patch 127 (128 of 128)", 1.0, true },
        { 129, frame (RV2, 0x03, { 1, 0, 0 }), {}, stamp + "-bank-B.syx", "Bank B, patch 128 (1 of 128)", 1.0 / 128, false },
        { 512, frame (RV2, 0x03, { 3, 127, 0 }), {}, stamp + "-bank-D.syx", "Bank D, patch 511 (128 of 128)", 1.0, true },
        { 513, frame (RV2, 0x19, { 0, 16 }), {}, stamp + "-user-cab-bank-1.syx", "User Cab Bank 1: slot 1 of 1024", 1.0 / 1024,
          false },
        { 1536, frame (RV2, 0x19, { 127, 23 }), {}, stamp + "-user-cab-bank-1.syx", "User Cab Bank 1: slot 1024 of 1024", 1.0,
          true },
    });
    // The system step expects 1; a preset step and a user cab step each expect 10.
    EXPECT_EQ (all[0].expected, 1);
    EXPECT_EQ (all[1].expected, 10);
    EXPECT_EQ (all[513].expected, 10);

    // Edit buffer before the banks, single items last; nothing chosen, no request.
    RVBackupOptions order;
    order.editBuffer = order.bankD = order.singlePreset = true;
    order.presetNumber = 3;
    s.chooser->options = order;
    s.device.beginBackup();
    // Three chosen options give three queued steps, in exactly this order.
    EXPECT_EQ (s.device.getBackupSteps(), (std::vector<int> { 6, 4, 5 }));
    // With nothing chosen, the backup makes no request.
    EXPECT_TRUE (runBackup (s, RVBackupOptions()).empty());
}

TEST (RVDevice, SingleItemsFollowTheDisplayOffset)
{
    struct Row
    {
        const char* what;
        int offset;
        bool preset, editBuffer;
        int number;
        Bytes message;
        juce::String description;
    };
    // Numbers are given as the display shows them. With offset 1, preset 1 is asked as bank 0,
    // number 0. With offset 0, preset 300 is 2 × 128 + 44. User slot numbers 2049 and 3072 go out
    // as 2048 (0, 16) and 3071 (127, 23).
    const Row rows[] = {
        { "preset 1 with offset 1", 1, true, false, 1, frame (RV7, 0x03, { 0, 0, 1 }), "Preset" },
        { "preset 300 with offset 0", 0, true, false, 300, frame (RV7, 0x03, { 2, 44, 1 }), "Preset" },
        { "edit buffer", 0, false, true, 0, frame (RV7, 0x03, { 127, 0, 0 }), "Preset" },
        { "user slot 1", 0, false, false, 2049, frame (RV7, 0x19, { 0, 16 }), "User Cab" },
        { "user slot 1024", 0, false, false, 3072, frame (RV7, 0x19, { 127, 23 }), "User Cab" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        Subject<RV7Device> s;
        s.device.setPresetNumberOffset (r.offset);
        RVBackupOptions o;
        if (r.editBuffer)
            o.editBuffer = true;
        else if (r.preset)
        {
            o.singlePreset = true;
            o.presetNumber = r.number;
        }
        else
        {
            o.singleUserCab = true;
            o.userCabNumber = r.number;
        }
        // runBackup must give one step with this message and description, under a file name
        // starting "RV7-".
        ASSERT_NO_FATAL_FAILURE (expectSingleStep (runBackup (s, o), r.message, "RV7-", r.description));
        // Single items are not left queued as backup steps.
        EXPECT_EQ (s.device.getBackupSteps().size(), 0u);
    }

    // With offset 1 the first request of bank B is described as patch 129.
    Subject<RV7Device> s;
    s.device.setPresetNumberOffset (1);
    RVBackupOptions o;
    o.bankB = true;
    const auto bank = runBackup (s, o);
    // With offset 1, bank B's first preset, 128, shows as 129.
    EXPECT_EQ (bank[0].description, "Bank B, patch 129 (1 of 128)");

    // A preset below the offset cannot be asked for: the step ends at once, unqueued.
    RVBackupOptions below;
    below.singlePreset = true;
    below.presetNumber = 0;
    // Preset 0 lies below offset 1, so the one step is the bare F0 F7 and expects no reply.
    const auto bad = runBackup (s, below);
    ASSERT_EQ (bad.size(), 1u);
    EXPECT_EQ (bad[0].message, (Bytes { 0xF0, 0xF7 }));
    EXPECT_EQ (bad[0].expected, 0);
}

namespace
{
// Traits that join a twin to the shared conformance suite: its model, the foreign model for
// wrong-model checks, and one sample file per kind.
template <typename D, uint8_t Model, uint8_t Foreign>
struct RVConformance : MakerFamilyTraits
{
    // Both twins refuse stray bytes before the first message, as the damage tests above show.
    static constexpr bool refusesBytesBeforeItsFirstMessage = true;
    using Device = D;
    static std::vector<uint8_t> models() { return { Model }; }
    // Whatever model is asked, wrong-model checks use Foreign: the RV7 for the RV2, and the Halvex
    // III's 0x10 for the RV7.
    static uint8_t foreignPresetModel (uint8_t) { return Foreign; }
    static std::vector<ConformanceSample> samples (uint8_t model)
    {
        const auto f = [model] (uint8_t fn) { return frame (model, fn, { 1, 2, 3 }); };
        // One sample of each kind the twins take, each built for the given model.
        return { { FileKind::Preset, preset (model, 0), "one preset" },
                 { FileKind::PresetBank, repeat ([model] (int i) { return preset (model, i); }, 3), "three presets" },
                 { FileKind::Cab, cabFile (1, model), "one cab" },
                 { FileKind::CabBank, repeat ([model] (int i) { return cabFile ((uint32_t) i, model); }, 2), "two cabs" },
                 { FileKind::SystemBackup, systemDump (model, 1024, 1), "system" },
                 { FileKind::Firmware, cat ({ f (0x7D), f (0x7F) }), "firmware" },
                 { FileKind::FootControllerData, f (0x04), "foot controller" } };
    }
};
using RV2Conformance = RVConformance<RV2Device, RV2, RV7>;
using RV7Conformance = RVConformance<RV7Device, RV7, 0x10>;
} // namespace

// Runs the shared suite once for each twin.
INSTANTIATE_TYPED_TEST_SUITE_P (RV2, DeviceConformance, RV2Conformance);
INSTANTIATE_TYPED_TEST_SUITE_P (RV7, DeviceConformance, RV7Conformance);
} // namespace dexlin::test
