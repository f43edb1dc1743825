// The KT4 family: file kinds, send plans with the transfer-mode message, cab numbering,
// and the backup steps under a fixed clock, each as a table; joined to the shared suite.
#include "support/DeviceConformance.h"
#include "support/ItemFixtures.h"
#include "support/FamilyChecks.h"
#include "support/ScriptedFamily.h"

#include <devices/KT4Device.h>

#include <comm/protocol/ModelNames.h>
#include <comm/protocol/SysExBuilders.h>
#include <comm/syx/CabIrFiles.h>

namespace dexlin::test
{
using namespace fixture;

namespace
{
constexpr uint8_t KT4 = 0x08;

// Firmware reply 9.2 for the given model. Subject feeds it to setDeviceInfo. cabFile passes it to
// buildCabMessages, so a cab built with another model id carries that model's byte.
FirmwareVersionReply firmware (uint8_t model = KT4)
{
    FirmwareVersionReply f;
    f.major = 9;
    f.minor = 2;
    f.modelId = model;
    return f;
}

/** A cab IR file of 300 words built for `model`. */
Bytes cabFile (uint32_t seed, uint8_t model = KT4)
{
    // A cab file of another model (0x06, 0x07) comes from passing that model here. The file kind
    // and rebuild rows use this to show that the model byte of a cab is not held against it.
    const auto words = cabWords (seed);
    juce::MemoryBlock out;
    buildCabMessages (words, 2, 0, firmware (model), nullptr, out);
    return bytesOf (out);
}

// The k-th preset's data is seeded with i + 1, so no two presets match. Every header names wire
// bank 3 and place i % 128. For example, i = 9 gives place 9, which is no place of a bank of
// eight.
Bytes preset (uint8_t model, int i) { return presetMessages (model, pattern (64, (uint32_t) i + 1), 3, i % 128); }

/** Whole presets, the k-th with distinct data at the place place(k) gives (bank, preset in it). */
Bytes presetsAt (int n, const std::function<std::pair<int, int> (int)>& place)
{
    // Returns the n presets from repeat. The k-th preset takes seed k + 1 and the (bank, place)
    // pair that place(k) returns. The same place function can therefore make factory, backup or
    // shuffled layouts.
    return repeat ([&] (int k) {
        const auto [bank, index] = place (k);
        return presetMessages (KT4, pattern (64, (uint32_t) k + 1), bank, index);
    }, n);
}

/** The places a factory file holds: banks 1 to 16 and bank 64 (0-15 and 63 on the wire),
    eight presets each, in bank order. */
std::pair<int, int> factoryPlace (int k) { return { k < 128 ? k / 8 : 63, k % 8 }; }

/** Places from the first of bank 1 on, as a backup of all banks brings them back. */
std::pair<int, int> backupPlace (int k) { return { k / 8, k % 8 }; }

// 136 presets = 16 banks × 8 plus the 8 of bank 64. For example, factoryPlace(130) gives wire bank
// 63, place 2, and factoryPlace(127) gives wire bank 15, place 7.
Bytes factoryFile() { return presetsAt (136, factoryPlace); }

using FixedChooser = FixedOptions<KT4BackupChooser, KT4BackupOptions>;

// A KT4Device under ScriptedFamily with the bank the scripted dialogs choose. The constructor
// marks the status reply as known and hands over a 9.2 firmware reply, as happens once the device
// has answered its queries. Every later plan is made against that state.
struct Subject : ScriptedFamily<KT4Device, FixedChooser>
{
    explicit Subject (int chosenBank = 1) : ScriptedFamily (chosenBank, false)
    {
        device.setStatusReplyKnown (true);
        device.setDeviceInfo (KT4, firmware(), StatusQueryReply());
    }
};
} // namespace

TEST (KT4Device, ModelsPortsAndBankNames)
{
    Subject s;
    ASSERT_EQ (s.device.getModels().size(), 1u);
    const auto& m = s.device.getModels()[0];
    EXPECT_EQ (m.modelId, KT4);
    EXPECT_EQ (m.name, "KT4");
    EXPECT_EQ (m.inputPortName, "KT4 MIDI");
    EXPECT_TRUE (m.legacy);
    EXPECT_TRUE (s.device.sendsStatusQuery());
    // A 10000 ms pause is expected after each transfer.
    EXPECT_EQ (s.device.getPostTransferDelayMs(), 10000);
    // There are 64 preset bank names with 0-based indices, so index 63 is "Bank 64". Cab bank
    // index 3 is Bank D, covering cabs 385 to 512, which gives 128 cabs per cab bank.
    EXPECT_EQ (s.device.presetBankNames.size(), 64);
    EXPECT_EQ (s.device.presetBankNames[63], "Bank 64");
    EXPECT_EQ (s.device.cabBankNames[3], "Bank D (Cabs 385-512)");
}

TEST (KT4Device, FileKindsByCountsWithTheModelCheck)
{
    const auto f = [] (uint8_t fn, uint8_t model = KT4) { return frame (model, fn, { 1, 2, 3 }); };
    const auto presets = [] (int n, uint8_t model = KT4) { return repeat ([=] (int i) { return preset (model, i); }, n); };
    // Whole cabs as short as they can be: a header announcing no words and the closing message.
    const auto cabHeaders = [] (int n, uint8_t model = KT4) {
        // The shortest whole cab: a 0x7A header whose four zero bytes announce no words, then the
        // 0x7C closing message. Only the count of cabs then decides the kind.
        return repeat ([&] (int) { return cat ({ frame (model, 0x7A, { 0, 0, 0, 0 }), frame (model, 0x7C, { 0, 0, 0, 0, 0 }) }); }, n);
    };
    const juce::String unsupported = "The selected file is not supported by Dexlin. Please use Halvex-Edit to transfer this file.";

    struct Row
    {
        const char* what;
        Bytes file;
        FileKind kind;
        juce::String error;
    };
    // Counts decide most kinds. One cab is a Cab, 2 to 128 cabs are a CabBank and 129 are
    // AllCabBanks. A foreign model is refused only at 512 cabs, and 128 foreign cabs still pass.
    // One preset is a Preset, 2 to 8 are a PresetBank, 9 and 128 are nothing, and 136 at the
    // factory places in any order are FactoryPresetBanks. Any other 136, 137 or 512 presets are
    // AllPresetBanks.
    const std::vector<Row> rows = {
        { "five bytes", { 0xF0, 0x00, 0x5E, 0x2A, KT4 }, FileKind::None, {} },
        { "another maker", { 0xF0, 0x00, 0x5E, 0x2B, KT4, 0x77, 0x00, 0xF7 }, FileKind::None, {} },
        { "0x46 among presets of any model", cat ({ presets (2, 0x03), f (0x46, 0x03) }), FileKind::Unsupported, unsupported },
        { "one cab", cabFile (1), FileKind::Cab, {} },
        { "a cab of another model is still a cab", cabFile (1, 0x06), FileKind::Cab, {} },
        { "two cabs", cabHeaders (2), FileKind::CabBank, {} },
        { "128 cabs of another model", cabHeaders (128, 0x07), FileKind::CabBank, {} },
        { "129 cabs", cabHeaders (129), FileKind::AllCabBanks, {} },
        { "all cab banks of another model", cabHeaders (512, 0x06), FileKind::WrongModel,
          "The selected file is for the Halvex II XL and is not valid for the KT4." },
        { "system", systemDump (KT4, 64, 1), FileKind::SystemBackup, {} },
        { "system of a PL6", f (0x61, 0x05), FileKind::WrongModel, "The selected file is for the PL6 and is not valid for the KT4." },
        { "firmware", cat ({ f (0x7D), f (0x7E) }), FileKind::Firmware, {} },
        { "one preset", presets (1), FileKind::Preset, {} },
        { "a preset of another model", presets (1, 0x06), FileKind::WrongModel,
          "The selected file is for the Halvex II XL and is not valid for the KT4." },
        { "two presets of one bank", presets (2), FileKind::PresetBank, {} },
        { "eight presets", presets (8), FileKind::PresetBank, {} },
        { "nine presets", presets (9), FileKind::None, {} },
        { "128 presets", presets (128), FileKind::None, {} },
        { "136 presets at the factory places", factoryFile(), FileKind::FactoryPresetBanks, {} },
        { "the factory places in another order", presetsAt (136, [] (int k) { return factoryPlace (135 - k); }),
          FileKind::FactoryPresetBanks, {} },
        { "136 presets of banks 1 to 17", presetsAt (136, backupPlace), FileKind::AllPresetBanks, {} },
        { "136 headers all naming one bank", presets (136), FileKind::AllPresetBanks, {} },
        { "the factory places with one named twice", presetsAt (136, [] (int k) { return factoryPlace (k == 135 ? 0 : k); }),
          FileKind::AllPresetBanks, {} },
        { "137 headers", presets (137), FileKind::AllPresetBanks, {} },
        { "512 headers", presets (512), FileKind::AllPresetBanks, {} },
        { "nothing known of another model", f (0x33, 0x11), FileKind::WrongModel,
          "The selected file is for the RV2 and is not valid for the KT4." },
    };

    Subject s;
    for (const auto& r : rows)
    {
        // Each failure then names its row, since all rows share one Subject and one loop.
        SCOPED_TRACE (r.what);
        expectKind (s, r.file, r.kind, r.error);
    }
}

// The program's own bank backup (eight presets of 66 messages each) behind one stray byte
// or a line of text is damaged, as it is with the byte after it: never a file that holds
// nothing the KT4 knows.
TEST (KT4Device, ABankBackupBehindStrayBytesIsDamagedNotEmpty)
{
    // Eight presets at wire bank 0, places 0 to 7. Each carries 64 × 64 × 2 data bytes, enough to
    // fill the 66 messages per preset named above.
    const auto bank = repeat ([] (int i) { return presetMessages (KT4, pattern (64 * 64 * 2, (uint32_t) i + 1), 0, i, 64); }, 8);
    // 8 presets × 66 messages = 528 frames. This confirms the bank is whole before any stray byte
    // is added.
    ASSERT_EQ (framesIn (bank).size(), 528u);
    Subject s;
    // The clean bank is a PresetBank, so each damage text below comes only from the bytes added to
    // it.
    ASSERT_EQ (s.identify (bank), (int) FileKind::PresetBank);

    const std::string line = "KT4 bank 1, saved Friday\n";
    const juce::String nothing = "\n\nOnly whole files can be sent: nothing will be sent to the KT4.";
    // Builds the damage text for n stray leading bytes with singular or plural wording. n = 1
    // gives "1 byte ... belongs". The 25-byte text line gives "25 bytes ... belong".
    const auto before = [&] (int n) {
        return "The selected file is damaged: " + juce::String (n) + (n == 1 ? " byte" : " bytes") + " before its first message "
               + (n == 1 ? "belongs" : "belong") + " to no message." + nothing;
    };
    const struct
    {
        const char* what;
        Bytes file;
        juce::String text;
    } rows[] = {
        { "0x00 before it", cat ({ { 0x00 }, bank }), before (1) },
        { "0xFE before it", cat ({ { 0xFE }, bank }), before (1) },
        { "a line of text before it", cat ({ Bytes (line.begin(), line.end()), bank }), before ((int) line.size()) },
        // The maker's header with no model after it begins a message that is cut at once: no
        // file for a model of no name.
        { "the maker's header of no message before it", cat ({ { 0xF0, 0x00, 0x5E, 0x2A }, bank }),
          "The selected file is damaged: its message 1 is cut off (another message begins before it ends)." + nothing },
        { "0x00 after it", cat ({ bank, { 0x00 } }),
          "The selected file is damaged: 1 byte after its last message belongs to no message." + nothing },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // Each row must give its exact damage text and leave no plan, so a damaged bank is never
        // mistaken for an empty file.
        expectDamagedAndNothingPlanned (s, r.file, r.text);
    }
}

TEST (KT4Device, EveryPlanOpensTransferModeAndOnlyFirmwareHasAFirstMessage)
{
    const auto f = [] (uint8_t fn) { return frame (KT4, fn, { 1, 2, 3 }); };
    // dialog is the one confirmation dialog expected, or null when none is shown. unchanged means
    // the plan's data must equal the file byte for byte.
    struct Row
    {
        const char* what;
        Bytes file;
        FileKind kind;
        const char* dialog; // null: none
        bool unchanged;
    };
    // Only the preset, bank and cab rows are rewritten. The preset goes to the edit buffer, the
    // bank headers are renumbered and the cab is rebuilt for its slot, so their data is not
    // compared with the file.
    const Row rows[] = {
        { "system", systemDump (KT4, 64, 1), FileKind::SystemBackup, "System Dialog", true },
        { "firmware", cat ({ f (0x7D), f (0x7E) }), FileKind::Firmware, nullptr, true },
        { "all banks", repeat ([] (int i) { return preset (KT4, i); }, 512), FileKind::AllPresetBanks, "Bank Dialog", true },
        { "factory banks", factoryFile(), FileKind::FactoryPresetBanks, "Bank Dialog", true },
        { "136 presets of banks 1 to 17", presetsAt (136, backupPlace), FileKind::AllPresetBanks, "Bank Dialog", true },
        { "all cab banks",
          repeat ([] (int) { return cat ({ frame (KT4, 0x7A, { 0, 0, 0, 0 }), frame (KT4, 0x7C, { 0, 0, 0, 0, 0 }) }); }, 200),
          FileKind::AllCabBanks, nullptr, true },
        { "preset", preset (KT4, 0), FileKind::Preset, nullptr, false },
        { "bank", repeat ([] (int i) { return preset (KT4, i); }, 8), FileKind::PresetBank, "Bank Dialog", false },
        { "cab", cabFile (3), FileKind::Cab, "Cab File Dialog", false },
    };
    // Transfer mode is opened with function 0x3E and data 0. Every plan must carry this as its
    // pre-message. The matching close, with data 1, is checked after the loop.
    const auto start = frame (KT4, 0x3E, { 0 });

    Subject s;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // Cleared per row, so the dialog count covers this row alone while the Subject is shared.
        s.dialogs.clear();
        ASSERT_EQ (s.identify (r.file), (int) r.kind);
        TransmitPlan plan;
        ASSERT_TRUE (s.device.prepareTransmit ("x.syx", block (r.file), plan));
        EXPECT_EQ (messageBytes (plan.preMessage), start);
        EXPECT_TRUE (plan.waitForReplies);
        EXPECT_TRUE (plan.replyTimeouts.empty());
        EXPECT_EQ (plan.firstMessageDelayMs, 0);
        EXPECT_EQ (s.dialogs.size(), r.dialog != nullptr ? 1 : 0);
        if (r.dialog != nullptr && ! s.dialogs.isEmpty())
        {
            EXPECT_EQ (s.dialogs[0], r.dialog);
        }
        if (r.unchanged)
        {
            EXPECT_EQ (bytesOf (plan.data), r.file);
        }
        // Only a firmware plan carries a first message: a 0x25 frame that waits for a reply. The
        // others leave the first message empty and expect no reply.
        if (r.kind == FileKind::Firmware)
        {
            EXPECT_EQ (messageBytes (plan.firstMessage), frame (KT4, 0x25));
            EXPECT_TRUE (plan.firstMessageExpectsReply);
        }
        else
        {
            EXPECT_FALSE (isRealMessage (plan.firstMessage));
            EXPECT_FALSE (plan.firstMessageExpectsReply);
        }
    }

    juce::MidiMessage end;
    s.device.buildTransferModeMessage (false, end);
    // The close frame has 9 bytes: F0, three header bytes, model, 0x3E, the data byte 1, the check
    // byte and F7.
    EXPECT_EQ (messageBytes (end), frame (KT4, 0x3E, { 1 }));
    EXPECT_EQ (end.getRawDataSize(), 9);
}

TEST (KT4Device, CancelledConfirmationsSendNothing)
{
    Subject s;
    // Every confirmation is answered with cancel. prepareTransmit must then return false for the
    // bank, the cab, the two-cab bank and the system dump. runs == 4 shows that each of the four
    // asked exactly once.
    s.cancel = true;
    const Bytes files[] = { repeat ([] (int i) { return preset (KT4, i); }, 8), cabFile (1),
                            repeat ([] (int i) { return cabFile ((uint32_t) i); }, 2), systemDump (KT4, 64, 1) };
    for (const auto& file : files)
    {
        s.identify (file);
        TransmitPlan plan;
        EXPECT_FALSE (s.device.prepareTransmit ("x.syx", block (file), plan));
    }
    EXPECT_EQ (s.host->runs, 4);
}

TEST (KT4Device, PresetGoesToTheEditBufferAndBanksIntoTheChosenBankOfEight)
{
    Subject s (5); // Bank 5
    const auto single = preset (KT4, 9);
    ASSERT_EQ (s.identify (single), (int) FileKind::Preset);
    TransmitPlan plan;
    ASSERT_TRUE (s.device.prepareTransmit ("p.syx", block (single), plan));
    auto expected = single;
    // The edit buffer send: header byte 6 becomes 0x7F and the check byte at index 10 is
    // recomputed over bytes 0 to 9. Every other byte goes as it came.
    expected[6] = 0x7F;
    expected[10] = checksum (expected.data(), 10);
    EXPECT_EQ (bytesOf (plan.data), expected);

    const auto bank = repeat ([] (int i) { return preset (KT4, 40 + i); }, 8);
    ASSERT_EQ (s.identify (bank), (int) FileKind::PresetBank);
    ASSERT_TRUE (s.device.prepareTransmit ("b.syx", block (bank), plan));
    int k = 0;
    // In a whole bank, the eight 0x77 headers are renumbered in file order to places 0 to 7 of
    // wire bank 4, which is Bank 5. k == 8 after the loop shows that none was skipped.
    for (const auto& fr : framesIn (bytesOf (plan.data)))
        if (fr[5] == 0x77)
        {
            EXPECT_EQ (fr, presetHeader (KT4, 4, k, 0)) << k;
            ++k;
        }
    EXPECT_EQ (k, 8);
}

// What a cancelled bank backup keeps, 2 to 7 whole presets that name places in one bank,
// loads as a bank and goes into the bank chosen, each preset to the place in it that its
// header names, and the warning counts the presets it overwrites. Presets of two banks,
// a place named twice or one that is no place of a bank of eight are no bank.
TEST (KT4Device, PartOfABankGoesIntoTheChosenBankEachPresetToItsOwnPlace)
{
    const auto presetAt = [] (int bank, int index) {
        // The seed is bank × 8 + index + 1, so each place has its own data. For example, bank 5,
        // place 3 is seed 44.
        return presetMessages (KT4, pattern (64, (uint32_t) (bank * 8 + index + 1)), bank, index);
    };
    const auto fileOf = [&] (const std::vector<std::pair<int, int>>& places) {
        Bytes file;
        for (auto [bank, index] : places)
            append (file, presetAt (bank, index));
        return file;
    };
    struct Row
    {
        const char* what;
        std::vector<std::pair<int, int>> places; // bank, preset in it
        FileKind kind;
    };
    // "no place of a bank of eight" uses places 8 and 9, beyond 0 to 7. "two banks" runs from bank
    // 5 into bank 6.
    const Row rows[] = {
        { "two", { { 5, 0 }, { 5, 1 } }, FileKind::PresetBank },
        { "three", { { 5, 0 }, { 5, 1 }, { 5, 2 } }, FileKind::PresetBank },
        { "four, not from the start", { { 5, 1 }, { 5, 3 }, { 5, 4 }, { 5, 7 } }, FileKind::PresetBank },
        { "five", { { 63, 0 }, { 63, 1 }, { 63, 2 }, { 63, 3 }, { 63, 4 } }, FileKind::PresetBank },
        { "six", { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 }, { 0, 4 }, { 0, 5 } }, FileKind::PresetBank },
        { "seven", { { 5, 0 }, { 5, 1 }, { 5, 2 }, { 5, 3 }, { 5, 4 }, { 5, 5 }, { 5, 6 } }, FileKind::PresetBank },
        { "two banks", { { 5, 6 }, { 5, 7 }, { 6, 0 } }, FileKind::None },
        { "a place named twice", { { 5, 2 }, { 5, 2 } }, FileKind::None },
        { "no place of a bank of eight", { { 5, 8 }, { 5, 9 } }, FileKind::None },
    };

    Subject s (12); // Bank 12
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const auto file = fileOf (r.places);
        ASSERT_EQ (s.identify (file), (int) r.kind);
        // Rows that are not a PresetBank only check the kind. They are never planned.
        if (r.kind != FileKind::PresetBank)
            continue;
        s.dialogs.clear();
        s.infos.clear();
        TransmitPlan plan;
        ASSERT_TRUE (s.device.prepareTransmit ("KT4-261212-170409-preset-bank-6-partial.syx", block (file), plan));
        EXPECT_EQ (s.dialogs.joinIntoString (","), "Bank Dialog");
        // The warning counts the places the file names. For example, "four, not from the start"
        // warns of 4 presets, not of 8.
        EXPECT_EQ (s.infos.joinIntoString (","), "Warning!\n\nIf you continue, you will permanently overwrite "
                                                     + juce::String ((int) r.places.size()) + " presets in your KT4.");
        // Each header names bank 12 (11 on the wire) and the preset's own place in it; the
        // rest of each preset goes as it came.
        const auto sent = framesIn (bytesOf (plan.data));
        const auto came = framesIn (file);
        ASSERT_EQ (sent.size(), came.size());
        size_t k = 0;
        for (size_t i = 0; i < sent.size(); ++i)
            if (came[i][5] == 0x77)
            {
                EXPECT_EQ (sent[i], presetHeader (KT4, 11, r.places[k].second, 0)) << i;
                ++k;
            }
            else
            {
                EXPECT_EQ (sent[i], came[i]) << i;
            }
        EXPECT_EQ (k, r.places.size());
        EXPECT_EQ (messageBytes (plan.preMessage), frame (KT4, 0x3E, { 0 }));
    }
}

// A cut backup of all banks says how many presets it overwrites, and so does part of a bank;
// after the send the text counts the presets sent as the warning did. A whole backup says
// 512, a whole bank 8, and a factory file names its banks, with their texts as before.
// Only a file whose presets name the factory places is a factory file: the first 136
// presets of a cut backup (banks 1 to 17) are counted and go back to their own places.
TEST (KT4Device, BankWarningsAndTextsAfterTheSendCountThePresetsTheFileHolds)
{
    const juce::String sent = "Transfer complete!\n";
    const struct
    {
        const char* what;
        Bytes file;
        FileKind kind;
        const char* overwritten;
        juce::String complete;
    } rows[] = {
        { "cut at 198", presetsAt (198, backupPlace), FileKind::AllPresetBanks, "198 presets", sent + "198 presets have been sent to the KT4." },
        { "cut at 129", presetsAt (129, backupPlace), FileKind::AllPresetBanks, "129 presets", sent + "129 presets have been sent to the KT4." },
        { "cut at 136: banks 1 to 17", presetsAt (136, backupPlace), FileKind::AllPresetBanks, "136 presets",
          sent + "136 presets have been sent to the KT4." },
        { "whole", presetsAt (512, backupPlace), FileKind::AllPresetBanks, "512 presets", sent + "All banks have been sent to the KT4." },
        { "factory", factoryFile(), FileKind::FactoryPresetBanks, "banks 1 through 16 and bank 64",
          sent + "All factory banks have been sent to the KT4." },
        { "whole bank", presetsAt (8, backupPlace), FileKind::PresetBank, "8 presets", sent + "The bank has been sent to the KT4." },
        { "part of a bank", presetsAt (2, backupPlace), FileKind::PresetBank, "2 presets", sent + "2 presets have been sent to the KT4." },
        { "seven of a bank", presetsAt (7, [] (int k) { return std::pair { 40, k + 1 }; }), FileKind::PresetBank, "7 presets",
          sent + "7 presets have been sent to the KT4." },
    };
    // One Subject serves every row. infos is cleared each time so the warning compared is this
    // row's alone.
    Subject s;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        ASSERT_EQ (s.identify (r.file), (int) r.kind);
        s.infos.clear();
        TransmitPlan plan;
        // All rows share this file name, so the warning and the text after the send depend on the
        // presets the file holds, not on the name.
        ASSERT_TRUE (s.device.prepareTransmit ("KT4-261212-170409-All-Preset-Banks-partial.syx", block (r.file), plan));
        EXPECT_EQ (s.infos.joinIntoString (","),
                   juce::String ("Warning!\n\nIf you continue, you will permanently overwrite ") + r.overwritten + " in your KT4.");
        // Bank files get renumbered headers, so only the other kinds are compared with the file
        // unchanged.
        if (r.kind != FileKind::PresetBank)
        {
            // Sent as it stands: every preset to the place its header names.
            EXPECT_EQ (bytesOf (plan.data), r.file);
        }
        juce::String text;
        // For "cut at 136", backupPlace(135) gives wire bank 16, which is bank 17 and not bank 64.
        // The file therefore stays AllPresetBanks, and the text counts 136 presets rather than
        // naming factory banks.
        EXPECT_TRUE (s.device.getTransferCompleteText (text));
        EXPECT_EQ (text, r.complete);
    }
}

TEST (KT4Device, CabsAreRebuiltForTheChosenSlotOrBank)
{
    // Returns -1 when the plan has no frames and -2 when its first frame does not parse as a cab
    // header. Otherwise it returns the header's cab number.
    const auto firstCabNumber = [] (const TransmitPlan& plan) {
        const auto frames = framesIn (bytesOf (plan.data));
        if (frames.empty())
            return -1;
        CabIrHeader h;
        const juce::MidiMessage first (frames[0].data(), (int) frames[0].size());
        return parseCabIrHeader (first, h) ? (int) h.cab : -2;
    };

    Subject s;
    const auto cab = cabFile (7, 0x06);
    struct Row
    {
        CabDestination destination;
        int cabNumber;
    };
    // A destination whose second field is 512 puts the cab at header number 511, and 1 puts it at
    // 0. The first frame is checked for each.
    const Row rows[] = { { { 0, 512, true }, 511 }, { { 0, 1, true }, 0 } };
    for (const auto& r : rows)
    {
        s.device.setCabDestination (r.destination);
        ASSERT_EQ (s.identify (cab), (int) FileKind::Cab);
        TransmitPlan plan;
        ASSERT_TRUE (s.device.prepareTransmit ("c.syx", block (cab), plan));
        EXPECT_EQ (firstCabNumber (plan), r.cabNumber);
        for (const auto& fr : framesIn (bytesOf (plan.data)))
            EXPECT_EQ (fr[4], KT4);
    }

    // Bank C of the menu: cabs 256 and up, one per IR in file order.
    Subject third (3);
    // With bank 3 (C) chosen, three foreign cabs are numbered from (3 − 1) × 128 = 256 in file
    // order. No alert may be raised.
    const auto bank = repeat ([] (int i) { return cabFile ((uint32_t) i, 0x07); }, 3);
    ASSERT_EQ (third.identify (bank), (int) FileKind::CabBank);
    TransmitPlan plan;
    ASSERT_TRUE (third.device.prepareTransmit ("cb.syx", block (bank), plan));
    std::vector<int> numbers;
    for (const auto& fr : framesIn (bytesOf (plan.data)))
        if (fr[5] == 0x7A)
        {
            CabIrHeader h;
            ASSERT_TRUE (parseCabIrHeader (juce::MidiMessage (fr.data(), (int) fr.size()), h));
            numbers.push_back ((int) h.cab);
        }
    EXPECT_EQ (numbers, (std::vector<int> { 256, 257, 258 }));
    EXPECT_TRUE (third.alerts.alerts.empty());
}

TEST (KT4Device, CabsThatCannotBeRebuiltLeaveThePlanEmptyOrShort)
{
    // A damaged IR (its footer's check value wrong) is reported once and left out; a
    // single damaged cab leaves nothing to send, which the main dialog reports.
    auto broken = cabFile (2);
    auto frames = framesIn (broken);
    auto& footer = frames.back();
    // Flips the low bit of footer byte 6, then recomputes the frame's own check byte (second to
    // last). The frame stays well formed while the IR's check value no longer matches.
    footer[6] ^= 0x01;
    footer[footer.size() - 2] = checksum (footer.data(), footer.size() - 2);
    Bytes damaged;
    for (const auto& fr : frames)
        append (damaged, fr);

    // The file check refuses such files at load; should one reach the send, the damaged IR
    // is still left out.
    Subject s;
    s.device.setCabDestination ({ 0, 3, true });
    ASSERT_EQ (s.identify (damaged), (int) FileKind::Unsupported);
    // The same seed without the flip is a Cab, so the flip alone makes the file Unsupported.
    ASSERT_EQ (s.identify (cabFile (2)), (int) FileKind::Cab);
    TransmitPlan plan;
    // Planning still succeeds, but with no data. The transfer-mode pre-message stays in place.
    EXPECT_TRUE (s.device.prepareTransmit ("c.syx", block (damaged), plan));
    EXPECT_TRUE (plan.data.isEmpty());
    EXPECT_TRUE (isRealMessage (plan.preMessage));

    const auto bank = cat ({ cabFile (1), damaged, cabFile (3) });
    ASSERT_EQ (s.identify (bank), (int) FileKind::Unsupported);
    ASSERT_EQ (s.identify (cat ({ cabFile (1), cabFile (2), cabFile (3) })), (int) FileKind::CabBank);
    // The damaged middle cab is left out with one alert naming Cab IR 2. The two good cabs remain,
    // so two 0x7A headers are counted.
    ASSERT_TRUE (s.device.prepareTransmit ("cb.syx", block (bank), plan));
    ASSERT_EQ (s.alerts.alerts.size(), 1u);
    EXPECT_EQ (s.alerts.alerts[0].message,
               "An error occurred while processing the cab bank.\n\nCab IR 2 of the file could not be prepared for the KT4 and is left out: its place keeps what it holds.");
    int headers = 0;
    for (const auto& fr : framesIn (bytesOf (plan.data)))
        headers += fr[5] == 0x7A ? 1 : 0;
    EXPECT_EQ (headers, 2);
}

TEST (KT4Device, BackupStepsRequestsAndFileNames)
{
    // The fixed clock's stamp, which every expected backup file name contains.
    const juce::String stamp = "261212-170409";
    struct Request
    {
        Bytes message;
        int expected;
        juce::String fileName, prefix, description;
        double progress;
        bool stepDone;
    };
    // A single bank step: 0x1C with the 0-based bank, expecting 8 × 66 replies. Progress rises by
    // 1/16 within each set of 16 banks. For example, bank 20 gives (4 + 1) × 0.0625 = 0.3125. The
    // step ends on the set's last bank.
    const auto bankRequest = [&] (int bank, bool done) {
        return Request { frame (KT4, 0x1C, { (uint8_t) bank }), 8 * 66, "KT4-" + stamp + "-preset-bank-" + juce::String (bank + 1) + ".syx",
                         {}, "Preset Bank " + juce::String (bank + 1), ((bank % 16) + 1) * 0.0625, done };
    };

    struct Row
    {
        const char* what;
        KT4BackupOptions options;
        std::vector<Request> requests;
    };
    std::vector<Row> rows;
    {
        KT4BackupOptions o;
        o.systemSettings = o.allUserCabBanks = o.allPresetBanks = true;
        // The expected order is system, cab banks, preset banks, then the edit buffer, whatever
        // order the options are set in.
        o.editBuffer = true; // every chosen option runs, in the fixed order
        rows.push_back ({ "whole unit", o,
                          { { frame (KT4, 0x43), 1, "KT4-" + stamp + "-system.syx", {}, "System", -1.0, true },
                            { frame (KT4, 0x44, { 127 }), 512 * 66, "KT4-" + stamp + "-All-Cab-Banks.syx", {}, "Cab Banks", -1.0, true },
                            { frame (KT4, 0x1C, { 127 }), 512 * 66, "KT4-" + stamp + "-All-Preset-Banks.syx", {}, "Preset Banks", -1.0,
                              true },
                            { frame (KT4, 0x03, { 127, 0 }), 66, {}, "KT4-", "Preset", -1.0, true } } });
    }
    {
        KT4BackupOptions o;
        o.presetBankIndex = 63;
        o.singlePresetBank = true;
        o.userCabBankIndex = 2;
        o.singleUserCabBank = true;
        o.presetIndex = 300; // bank 38, preset 5: page 2, place 44
        o.singlePreset = true;
        // Slot 511 is requested as 0x19 with data 3 and 127, that is 511 / 128 and 511 % 128.
        o.userCabSlot = 511;
        o.singleUserCab = true;
        rows.push_back ({ "singles", o,
                          { { frame (KT4, 0x1C, { 63 }), 8 * 66, "KT4-" + stamp + "-preset-bank-64.syx", {}, "Preset Bank 64", -1.0, true },
                            { frame (KT4, 0x44, { 2 }), 128 * 66, "KT4-" + stamp + "-cab-bank-3.syx", {}, "Cab Bank 3", -1.0, true },
                            { frame (KT4, 0x03, { 2, 44 }), 66, {}, "KT4-", "Preset", -1.0, true },
                            { frame (KT4, 0x19, { 3, 127 }), 66, {}, "KT4-", "User Cab", -1.0, true } } });
    }
    {
        KT4BackupOptions o;
        o.systemSettings = true;
        o.bankSet1 = o.bankSet2 = o.bankSet3 = o.bankSet4 = true;
        std::vector<Request> requests { { frame (KT4, 0x43), 1, "KT4-" + stamp + "-system.syx", {}, "System", -1.0, true } };
        // 64 bank requests that finish a step at banks 15, 31, 47 and 63. These give the files for
        // banks 16, 32, 48 and 64 checked below.
        for (int bank = 0; bank < 64; ++bank)
            requests.push_back (bankRequest (bank, bank % 16 == 15));
        rows.push_back ({ "four bank sets", o, requests });
    }

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        Subject s;
        s.chooser->options = r.options;
        s.device.beginBackup();
        juce::StringArray files;
        for (size_t i = 0; i < r.requests.size(); ++i)
        {
            SCOPED_TRACE ((int) i);
            const auto& want = r.requests[i];
            // Starts from sentinel values ("x", 9.0), so each field must be written by the call
            // rather than left as it was.
            BackupCall call { "x", "x", "x", 9.0, false };
            auto* request = call.next (s.device);
            ASSERT_NE (request, nullptr);
            EXPECT_EQ (messageBytes (request->getMessage()), want.message);
            EXPECT_EQ (request->getExpectedReplies(), want.expected);
            // Every step's request waits 3000 ms.
            EXPECT_EQ (request->getTimeout(), 3000u);
            EXPECT_EQ (call.file, want.fileName);
            EXPECT_EQ (call.prefix, want.prefix);
            EXPECT_EQ (call.description, want.description);
            EXPECT_DOUBLE_EQ (call.progress, want.progress);
            EXPECT_EQ (call.done, want.stepDone);
            // Single preset and cab steps have no file name, only the "KT4-" prefix. Only named
            // steps that finish are collected.
            if (call.done && call.file.isNotEmpty())
                files.add (call.file);
        }
        // After the last step, next returns null and resets every output: empty strings, progress
        // -1 and done false, even though done starts true.
        BackupCall last { "x", "x", "x", 9.0, true };
        EXPECT_EQ (last.next (s.device), nullptr);
        EXPECT_TRUE (last.prefix.isEmpty() && last.file.isEmpty() && last.description.isEmpty());
        EXPECT_EQ (last.progress, -1.0);
        EXPECT_FALSE (last.done);

        if (juce::String (r.what) == "four bank sets")
        {
            EXPECT_EQ (files.joinIntoString ("|"), "KT4-" + stamp + "-system.syx|KT4-" + stamp + "-preset-bank-16.syx|KT4-" + stamp
                                                       + "-preset-bank-32.syx|KT4-" + stamp + "-preset-bank-48.syx|KT4-" + stamp
                                                       + "-preset-bank-64.syx");
        }
    }
}

TEST (KT4Device, AnIndexOutsideTheDeviceIsAStepThatEndsAtOnce)
{
    Subject s;
    KT4BackupOptions o;
    o.singlePreset = true;
    // Index 512 is one past the last preset, 511. The step's request holds no real message and is
    // already timed out, so the step ends at once without waiting.
    o.presetIndex = 512;
    s.chooser->options = o;
    s.device.beginBackup();
    BackupCall call;
    auto* request = call.next (s.device);
    ASSERT_NE (request, nullptr);
    EXPECT_FALSE (isRealMessage (request->getMessage()));
    EXPECT_EQ (request->getState(), SysExRequestState::timedOut);
    EXPECT_TRUE (call.done);
    EXPECT_EQ (call.description, "Preset");
}

struct KT4Conformance : MakerFamilyTraits
{
    using Device = KT4Device;
    static std::vector<uint8_t> models() { return { KT4 }; }
    // Presets of model 0x06 are the foreign sample, the same foreign model as the preset row of
    // the file kind table.
    static uint8_t foreignPresetModel (uint8_t) { return 0x06; }
    // The first argument is ignored. Only the file's model goes into the sentence, followed by
    // "KT4".
    static juce::String wrongModelText (uint8_t, uint8_t fileModel) { return wrongModelSentence (fileModel, "KT4"); }
    static std::vector<ConformanceSample> samples (uint8_t model)
    {
        const auto f = [model] (uint8_t fn) { return frame (model, fn, { 1, 2, 3 }); };
        return { { FileKind::Preset, preset (model, 0), "one preset" },
                 { FileKind::PresetBank, repeat ([model] (int i) { return preset (model, i); }, 8), "eight presets" },
                 { FileKind::Cab, cabFile (1), "one cab" },
                 { FileKind::CabBank, repeat ([] (int i) { return cabFile ((uint32_t) i); }, 2), "two cabs" },
                 { FileKind::SystemBackup, systemDump (model, 64, 1), "system" },
                 { FileKind::Firmware, cat ({ f (0x7D), f (0x7E) }), "firmware" } };
    }
};

// Runs the typed DeviceConformance suite against the KT4 traits above.
INSTANTIATE_TYPED_TEST_SUITE_P (KT4, DeviceConformance, KT4Conformance);
} // namespace dexlin::test
