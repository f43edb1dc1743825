// The PL6 family (PL6 and PL6 MK II): file kinds with the model first, plans rewritten
// for the connected model, and the backup steps under a fixed clock, each as a table;
// joined to the shared suite.
#include "support/ItemFixtures.h"
#include "support/DeviceConformance.h"
#include "support/FamilyChecks.h"
#include "support/ScriptedFamily.h"

#include <devices/PL6Device.h>

#include <comm/protocol/ModelNames.h>

#include <set>

namespace dexlin::test
{
using namespace fixture;

namespace
{
constexpr uint8_t PL6 = 0x05, MK2 = 0x0A;

// Builds one preset as a file holds it, with bank field 0 and place i % 128 (so i = 130 names
// place 2). The 64-byte pattern is seeded with i + 1, so each index gives different preset data.
Bytes preset (uint8_t model, int i) { return presetMessages (model, pattern (64, (uint32_t) i + 1), 0, i % 128); }

using FixedChooser = FixedOptions<PL6BackupChooser, PL6BackupOptions>;

struct Subject : ScriptedFamily<PL6Device, FixedChooser>
{
    // The second base argument is passed as given. chosenBank is what the bank dialog returns: 3
    // is Bank C, whose places are 16 to 23 in the tests below. The firmware reply's modelId and
    // the model passed to setDeviceInfo make the device act as that model.
    explicit Subject (uint8_t model, int chosenBank = 1) : ScriptedFamily (chosenBank, false)
    {
        FirmwareVersionReply f;
        f.major = 4;
        f.modelId = model;
        device.setDeviceInfo (model, f, StatusQueryReply());
    }
};
} // namespace

TEST (PL6Device, ModelsAndCapabilities)
{
    Subject s (PL6);
    // Both models belong to one device object, so a PL6 subject still lists the PL6 MK II with its
    // id and port name.
    ASSERT_EQ (s.device.getModels().size(), 2u);
    EXPECT_EQ (s.device.getModels()[0].name, "PL6");
    EXPECT_EQ (s.device.getModels()[1].name, "PL6 MK II");
    EXPECT_EQ (s.device.getModels()[1].modelId, MK2);
    EXPECT_EQ (s.device.getModels()[1].outputPortName, "PL6 MIDI");
    EXPECT_FALSE (s.device.sendsStatusQuery());
    EXPECT_TRUE (s.device.queriesFirmwareVersion());
    EXPECT_EQ (s.device.getPostTransferDelayMs(), 10000);
    juce::MidiMessage m;
    // No real message comes back, so no transfer-mode message is sent before a transfer.
    s.device.buildTransferModeMessage (true, m);
    EXPECT_FALSE (isRealMessage (m));
    EXPECT_EQ (s.device.presetBankNames.joinIntoString (","), "Bank A,Bank B,Bank C,Bank D,Bank E,Bank F,Bank G,Bank H,Bank I,"
                                                              "Bank J,Bank K,Bank L,Bank M,Bank N,Bank O,Bank P");

    juce::String letter = "kept";
    // Index 15 is the last of the 16 banks and gives P, wrapped in the prefix and suffix passed
    // in.
    EXPECT_TRUE (formatBankLetter (15, "(", ")", letter));
    EXPECT_EQ (letter, "(P)");
    // Index 16 is past the last bank: the call returns false and leaves the earlier result in
    // letter.
    EXPECT_FALSE (formatBankLetter (16, {}, {}, letter));
    EXPECT_EQ (letter, "(P)");
}

TEST (PL6Device, FileKindsModelFirst)
{
    // One frame with the given function byte and three payload bytes, enough for identify to read
    // the model and function.
    const auto f = [] (uint8_t fn, uint8_t model) { return frame (model, fn, { 1, 2, 3 }); };
    const auto presets = [] (int n, uint8_t model) { return repeat ([=] (int i) { return preset (model, i); }, n); };
    struct Row
    {
        const char* what;
        uint8_t device;
        Bytes file;
        FileKind kind;
        juce::String error;
    };
    // Each row is identified by a subject of the row's model. The file's model byte decides
    // WrongModel against another family, and the connected model decides it for firmware. Presets
    // of either PL6 model are accepted. One preset is Preset, up to eight are PresetBank, and nine
    // or more are AllPresetBanks.
    const std::vector<Row> rows = {
        { "five bytes", PL6, { 0xF0, 0x00, 0x5E, 0x2A, PL6 }, FileKind::None, {} },
        { "another family's cabs", PL6, f (0x7A, 0x08), FileKind::WrongModel,
          "The selected file is for the KT4 and is not valid for the PL6." },
        { "another family's 0x46", MK2, f (0x46, 0x08), FileKind::WrongModel,
          "The selected file is for the KT4 and is not valid for the PL6 MK II." },
        { "0x46", PL6, cat ({ presets (1, PL6), f (0x46, PL6) }), FileKind::Unsupported,
          "The selected file is not supported by Dexlin. Please use Halvex-Edit to transfer this file." },
        { "one cab", MK2, f (0x7A, MK2), FileKind::Unsupported,
          "The selected file contains one or more Cabinet IRs which are not supported by PL6 MK II." },
        { "system", PL6, systemDump (MK2, 64, 1), FileKind::SystemBackup, {} },
        { "own firmware", PL6, f (0x7D, PL6), FileKind::Firmware, {} },
        { "PL6 firmware on a PL6 MK II", MK2, f (0x7D, PL6), FileKind::WrongModel,
          "The selected file is for a PL6 and is not valid for the PL6 MK II." },
        { "PL6 MK II firmware on a PL6", PL6, f (0x7D, MK2), FileKind::WrongModel,
          "The selected file is for a PL6 MK II and is not valid for the PL6." },
        { "one preset of the other model", PL6, presets (1, MK2), FileKind::Preset, {} },
        { "five presets of one bank", PL6, presets (5, PL6), FileKind::PresetBank, {} },
        { "eight presets", MK2, presets (8, PL6), FileKind::PresetBank, {} },
        { "nine presets", PL6, presets (9, PL6), FileKind::AllPresetBanks, {} },
        { "128 presets", PL6, presets (128, PL6), FileKind::AllPresetBanks, {} },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        Subject s (r.device);
        // The error starts as "stale" so that rows expecting an empty error prove identify
        // overwrites it, not that it was left alone.
        juce::String error = "stale";
        EXPECT_EQ (s.identify (r.file, &error), (int) r.kind);
        EXPECT_EQ (error, r.error);
    }
}

TEST (PL6Device, PlansCarryTheConnectedModelInEveryMessage)
{
    // Byte 4 of each frame is the model byte. A set holding only one id means every frame of the
    // plan carries that model.
    const auto modelsIn = [] (const TransmitPlan& plan) {
        std::set<int> models;
        for (const auto& fr : framesIn (bytesOf (plan.data)))
            models.insert (fr[4]);
        return models;
    };

    // A PL6 MK II preset on a PL6: model 5, the edit buffer, the first checksum renewed.
    {
        Subject s (PL6);
        const auto file = preset (MK2, 3);
        ASSERT_EQ (s.identify (file), (int) FileKind::Preset);
        TransmitPlan plan;
        ASSERT_TRUE (s.device.prepareTransmit ("p.syx", block (file), plan));
        EXPECT_EQ (modelsIn (plan), std::set<int> { PL6 });
        const auto frames = framesIn (bytesOf (plan.data));
        // The header must be rebuilt for the PL6 with function 0x77 and 0x7F. Bytes 7 to 9 are
        // taken from what was sent and not checked. Byte 10 must be the checksum of the ten bytes
        // before it, so changing the model byte without renewing the checksum fails here.
        EXPECT_EQ (frames[0], cat ({ Bytes { 0xF0, 0x00, 0x5E, 0x2A, PL6, 0x77, 0x7F, frames[0][7], frames[0][8], frames[0][9] },
                                     Bytes { checksum (frames[0].data(), 10), 0xF7 } }));
        EXPECT_EQ (s.host->runs, 0);
        // A single preset waits for no reply and sends no message before the data.
        EXPECT_TRUE (plan.replyTimeouts.empty());
        EXPECT_FALSE (isRealMessage (plan.preMessage));
    }
    // A PL6 MK II bank confirmed for Bank C on a PL6: presets 16 to 23 of bank 0.
    {
        // Bank C as chosen bank 3: places 16 to 23, so the k-th header must name bank field 0 and
        // place 16 + k.
        Subject s (PL6, 3);
        const auto file = repeat ([] (int i) { return preset (MK2, i); }, 8);
        ASSERT_EQ (s.identify (file), (int) FileKind::PresetBank);
        TransmitPlan plan;
        ASSERT_TRUE (s.device.prepareTransmit ("b.syx", block (file), plan));
        EXPECT_EQ (modelsIn (plan), std::set<int> { PL6 });
        int k = 0;
        for (const auto& fr : framesIn (bytesOf (plan.data)))
        {
            // Only frames with function byte 0x77 are headers. The other frames of each preset are
            // not checked here beyond their model.
            if (fr[5] == 0x77)
            {
                EXPECT_EQ (fr, presetHeader (PL6, 0, 16 + k++, 0));
            }
        }
        // All eight headers were found and renumbered, none dropped or added.
        EXPECT_EQ (k, 8);
    }
    // A PL6 system file on a PL6 MK II goes out as the MK II's, each message waiting up to 15 s.
    {
        Subject s (MK2);
        // The system file is built with the PL6 model byte in every frame.
        const auto file = cat ({ frame (PL6, 0x61, { 64, 0, 0 }), frame (PL6, 0x62, { 5, 6 }), frame (PL6, 0x63, { 7 }) });
        ASSERT_EQ (s.identify (file), (int) FileKind::SystemBackup);
        TransmitPlan plan;
        ASSERT_TRUE (s.device.prepareTransmit ("s.syx", block (file), plan));
        // The expected bytes are the same three frames built for the MK II. The whole send must
        // equal them, so nothing besides the model-dependent bytes may change.
        EXPECT_EQ (bytesOf (plan.data), cat ({ frame (MK2, 0x61, { 64, 0, 0 }), frame (MK2, 0x62, { 5, 6 }), frame (MK2, 0x63, { 7 }) }));
        // One timeout entry of 15000 ms under function id 0.
        ASSERT_EQ (plan.replyTimeouts.size(), 1u);
        EXPECT_EQ (plan.replyTimeouts[0].functionId, 0);
        EXPECT_EQ (plan.replyTimeouts[0].timeoutMs, 15000);
        // Only the system dialog is shown, never the bank dialog.
        EXPECT_EQ (s.dialogs.joinIntoString (","), "System Dialog");
    }
    // All banks of the other model; firmware unchanged with 0x25 first.
    {
        Subject s (MK2);
        const auto all = repeat ([] (int i) { return preset (PL6, i); }, 128);
        ASSERT_EQ (s.identify (all), (int) FileKind::AllPresetBanks);
        TransmitPlan plan;
        ASSERT_TRUE (s.device.prepareTransmit ("a.syx", block (all), plan));
        EXPECT_EQ (modelsIn (plan), std::set<int> { MK2 });
        // Rewriting the model keeps the message count: nothing is split, merged or dropped.
        EXPECT_EQ (framesIn (bytesOf (plan.data)).size(), framesIn (all).size());

        const auto firmwareFile = cat ({ frame (MK2, 0x7D, { 1 }), frame (MK2, 0x7E, { 2 }) });
        ASSERT_EQ (s.identify (firmwareFile), (int) FileKind::Firmware);
        ASSERT_TRUE (s.device.prepareTransmit ("f.syx", block (firmwareFile), plan));
        // Firmware of the connected model goes out byte for byte. plan is reused from the bank
        // send above and must be fully replaced.
        EXPECT_EQ (bytesOf (plan.data), firmwareFile);
        // Before the firmware, a bare 0x25 frame for the connected model is sent and a reply is
        // awaited.
        EXPECT_EQ (messageBytes (plan.firstMessage), frame (MK2, 0x25));
        EXPECT_TRUE (plan.firstMessageExpectsReply);
        EXPECT_TRUE (plan.replyTimeouts.empty());
    }
}

// What a cancelled bank backup keeps, 2 to 7 whole presets that name places in one bank
// (a PL6 header names bank 0 and the preset 0-127), loads as a bank on either model and
// goes into the bank chosen, each preset to its own place there, with the connected
// model's id; the warning counts the presets it overwrites. Presets of two banks, a place
// named twice or a header naming another bank field are no bank.
TEST (PL6Device, PartOfABankGoesIntoTheChosenBankEachPresetToItsOwnPlace)
{
    struct Row
    {
        const char* what;
        uint8_t device, file;
        std::vector<int> presets; // as the headers name them, 0-127
        FileKind kind;
    };
    // Places map to banks as place / 8 and to slots as place % 8. For example, "four, not from the
    // start" (41, 43, 44, 47) goes to places 17, 19, 20 and 23 of Bank C. "two banks" fails
    // because 46 and 47 lie in bank 5 but 48 lies in bank 6.
    const Row rows[] = {
        { "two", PL6, PL6, { 40, 41 }, FileKind::PresetBank },
        { "three of a PL6 MK II on a PL6", PL6, MK2, { 40, 41, 42 }, FileKind::PresetBank },
        { "four, not from the start", MK2, MK2, { 41, 43, 44, 47 }, FileKind::PresetBank },
        { "five of a PL6 on a PL6 MK II", MK2, PL6, { 120, 121, 122, 123, 124 }, FileKind::PresetBank },
        { "six", PL6, PL6, { 0, 1, 2, 3, 4, 5 }, FileKind::PresetBank },
        { "seven", PL6, PL6, { 40, 41, 42, 43, 44, 45, 46 }, FileKind::PresetBank },
        { "two banks", PL6, PL6, { 46, 47, 48 }, FileKind::None },
        { "a place named twice", PL6, PL6, { 42, 42 }, FileKind::None },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        Subject s (r.device, 3); // Bank C: presets 16 to 23
        Bytes file;
        for (int n : r.presets)
            append (file, presetMessages (r.file, pattern (64, (uint32_t) n + 1), 0, n));
        ASSERT_EQ (s.identify (file), (int) r.kind);
        // Rows that are not banks end after identify. There is nothing to send.
        if (r.kind != FileKind::PresetBank)
            continue;
        TransmitPlan plan;
        // The name speaks of bank F, yet the headers below go to the chosen Bank C, so the name
        // does not pick the target.
        ASSERT_TRUE (s.device.prepareTransmit ("PL6-261212-170409-bank-F-partial.syx", block (file), plan));
        EXPECT_EQ (s.dialogs.joinIntoString (","), "Bank Dialog");
        // The count is the number of presets in the file, not the eight places of a whole bank.
        EXPECT_EQ (s.infos.joinIntoString (","), "Warning!\n\nIf you continue, you will permanently overwrite "
                                                     + juce::String ((int) r.presets.size()) + " presets in your "
                                                     + modelName (r.device) + ".");
        const auto sent = framesIn (bytesOf (plan.data));
        const auto came = framesIn (file);
        ASSERT_EQ (sent.size(), came.size());
        size_t k = 0;
        // Sent and received frames are walked in step, which only works because the send keeps the
        // file's frame order and count.
        for (size_t i = 0; i < sent.size(); ++i)
        {
            EXPECT_EQ (sent[i][4], r.device) << i;
            if (came[i][5] == 0x77)
            {
                // The slot in the bank is kept: place 41 of the file becomes place 16 + 1 = 17.
                EXPECT_EQ (sent[i], presetHeader (r.device, 0, 16 + r.presets[k] % 8, 0)) << i;
                ++k;
            }
            else
            {
                // Non-header frames keep every byte except the model, at index 4. The checksum is
                // recomputed over all bytes before it, at size - 2, just ahead of the closing
                // byte.
                auto expected = came[i];
                expected[4] = r.device;
                expected[expected.size() - 2] = checksum (expected.data(), expected.size() - 2);
                EXPECT_EQ (sent[i], expected) << i;
            }
        }
        // Each header in the file was matched to one preset in the row.
        EXPECT_EQ (k, r.presets.size());
    }

    // A header that names a bank field of its own is no place of the PL6's banks.
    Subject s (PL6);
    Bytes odd;
    // Bank field 1 instead of 0, with places 40 and 41 that would fit one bank.
    for (int n : { 40, 41 })
        append (odd, presetMessages (PL6, pattern (64, (uint32_t) n + 1), 1, n));
    // A header whose bank field is not 0 makes the file unrecognised, not a bank at another index.
    EXPECT_EQ (s.identify (odd), (int) FileKind::None);
}

// A cut backup of all banks says how many presets it overwrites, and so does part of a bank;
// after the send the text counts the presets sent as the warning did. A whole backup says
// 128 and a whole bank 8, with their texts as before.
TEST (PL6Device, BankWarningsAndTextsAfterTheSendCountThePresetsTheFileHolds)
{
    const juce::String sent = "Transfer complete!\n";
    const struct
    {
        int presets;
        FileKind kind;
        const char* overwritten;
        juce::String complete;
    } rows[] = { { 50, FileKind::AllPresetBanks, "50 presets", sent + "50 presets have been sent to the PL6 MK II." },
                 { 9, FileKind::AllPresetBanks, "9 presets", sent + "9 presets have been sent to the PL6 MK II." },
                 { 128, FileKind::AllPresetBanks, "128 presets", sent + "All banks have been sent to the PL6 MK II." },
                 { 8, FileKind::PresetBank, "8 presets", sent + "The bank has been sent to the PL6 MK II." },
                 { 3, FileKind::PresetBank, "3 presets", sent + "3 presets have been sent to the PL6 MK II." } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.presets);
        Subject s (MK2);
        const auto file = repeat ([] (int i) { return preset (MK2, i); }, r.presets);
        ASSERT_EQ (s.identify (file), (int) r.kind);
        TransmitPlan plan;
        // One partial all-banks name serves every row, so the kind and count come from the file's
        // contents, not its name.
        ASSERT_TRUE (s.device.prepareTransmit ("PL6Mk2-261212-170409-All-Banks-partial.syx", block (file), plan));
        EXPECT_EQ (s.infos.joinIntoString (","),
                   juce::String ("Warning!\n\nIf you continue, you will permanently overwrite ") + r.overwritten + " in your PL6 MK II.");
        juce::String text;
        EXPECT_TRUE (s.device.getTransferCompleteText (text));
        EXPECT_EQ (text, r.complete);
    }
}

TEST (PL6Device, BackupStepsRequestsAndFileNames)
{
    // The stamp the fixed clock gives, so file names can be compared exactly.
    const juce::String stamp = "261212-170409";
    struct Row
    {
        uint8_t model;
        PL6BackupOptions options;
        Bytes message;
        int expected;
        juce::String fileName, prefix, description;
    };
    const auto options = [] (auto set) {
        PL6BackupOptions o;
        set (o);
        return o;
    };
    // Expected replies are 34 per preset: 128 * 34 for all banks, 8 * 34 for one bank, 34 for one
    // preset. The system dump waits for 1. A single preset is requested by bank field 0 and place,
    // and the edit buffer by 127 then 0. These two give only a prefix, not a file name.
    const Row rows[] = {
        { PL6, options ([] (auto& o) { o.systemSettings = true; }), frame (PL6, 0x43), 1, "PL6-" + stamp + "-system.syx", {}, "System" },
        { MK2, options ([] (auto& o) { o.allPresetBanks = true; }), frame (MK2, 0x1C, { 127 }), 128 * 34,
          "PL6Mk2-" + stamp + "-All-Banks.syx", {}, "Preset Banks" },
        { PL6, options ([] (auto& o) { o.singlePresetBank = true; o.presetBankIndex = 15; }), frame (PL6, 0x1C, { 15 }), 8 * 34,
          "PL6-" + stamp + "-bank-P.syx", {}, "Preset Bank P" },
        { MK2, options ([] (auto& o) { o.singlePreset = true; o.presetIndex = 127; }), frame (MK2, 0x03, { 0, 127 }), 34, {},
          "PL6Mk2-", "Preset" },
        { PL6, options ([] (auto& o) { o.editBuffer = true; }), frame (PL6, 0x03, { 127, 0 }), 34, {}, "PL6-", "Preset" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.description);
        Subject s (r.model);
        // Options are set before beginBackup, which reads them from the chooser.
        s.chooser->options = r.options;
        s.device.beginBackup();
        // Every field starts with a value no step produces, so each expectation below proves next
        // wrote it.
        BackupCall call { "x", "x", "x", 9.0, false };
        auto* request = call.next (s.device);
        ASSERT_NE (request, nullptr);
        EXPECT_EQ (messageBytes (request->getMessage()), r.message);
        EXPECT_EQ (request->getExpectedReplies(), r.expected);
        EXPECT_EQ (call.file, r.fileName);
        EXPECT_EQ (call.prefix, r.prefix);
        EXPECT_EQ (call.description, r.description);
        // -1.0 as progress after a one-step backup. done shows that no step is left.
        EXPECT_EQ (call.progress, -1.0);
        EXPECT_TRUE (call.done);
        // A second call after the only step returns nothing.
        EXPECT_EQ (call.next (s.device), nullptr);
    }

    // Everything chosen: system first, then the fixed order; nothing chosen: no step.
    Subject s (PL6);
    s.chooser->options = options ([] (auto& o) {
        o.editBuffer = o.singlePreset = o.singlePresetBank = o.allPresetBanks = o.systemSettings = true;
        o.presetIndex = 0;
        o.presetBankIndex = 0;
    });
    s.device.beginBackup();
    // The system step comes first even though its option is listed last.
    EXPECT_EQ (s.device.getBackupSteps(), (std::vector<int> { 5, 1, 2, 3, 4 }));
    s.chooser->options = PL6BackupOptions();
    s.device.beginBackup();
    // done starts true, so its false after the call shows next set it. With nothing chosen there
    // is no step and the backup does not report done.
    BackupCall none { {}, {}, {}, 0, true };
    EXPECT_EQ (none.next (s.device), nullptr);
    EXPECT_FALSE (none.done);
}

struct PL6Conformance : MakerFamilyTraits
{
    using Device = PL6Device;
    static std::vector<uint8_t> models() { return { PL6, MK2 }; }
    // For either PL6 model, the foreign preset uses the model byte that the KT4 rows above use.
    static uint8_t foreignPresetModel (uint8_t) { return 0x08; }
    static std::vector<ConformanceSample> samples (uint8_t model)
    {
        const auto other = model == PL6 ? MK2 : PL6;
        const auto f = [model] (uint8_t fn) { return frame (model, fn, { 1, 2, 3 }); };
        // Samples cross models where the device accepts it: the other model's preset and system
        // dump. Sixteen presets are enough for AllPresetBanks. Firmware is a two-frame file of the
        // model itself.
        return { { FileKind::Preset, preset (other, 0), "one preset of the other model" },
                 { FileKind::PresetBank, repeat ([model] (int i) { return preset (model, i); }, 8), "eight presets" },
                 { FileKind::AllPresetBanks, repeat ([model] (int i) { return preset (model, i); }, 16), "two banks" },
                 { FileKind::SystemBackup, systemDump (other, 64, 1), "system" },
                 { FileKind::Firmware, cat ({ f (0x7D), f (0x7E) }), "firmware" } };
    }
};

// Runs the shared conformance suite for both models, using the traits above.
INSTANTIATE_TYPED_TEST_SUITE_P (PL6, DeviceConformance, PL6Conformance);
} // namespace dexlin::test
