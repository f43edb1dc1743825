// The Halvex II family: models, file kinds by model and firmware, send plans with their
// conversions between the compact and large preset formats, renumbering, cab banks, the
// display offset and the backup steps, each as a table; joined to the shared suite.
#include "support/ItemFixtures.h"
#include "support/DeviceConformance.h"
#include "support/FamilyChecks.h"
#include "comm/protocol/FirmwareReplies.h"

#include <devices/HalvexIIDevice.h>

#include <comm/protocol/ModelNames.h>
#include <comm/syx/CabIrFiles.h>

namespace dexlin::test
{
using namespace fixture;

namespace
{
constexpr uint8_t II = 3, XL = 6, XLP = 7;

StatusQueryReply status (uint16_t userCabs)
{
    StatusQueryReply s;
    s.userCabCount = userCabs;
    return s;
}

/** A standard cab IR file of 300 words, as a unit of `model` would give it. */
Bytes cabFile (uint32_t seed, uint8_t model = XL)
{
    const auto words = cabWords (seed);
    juce::MemoryBlock out;
    buildCabMessages (words, 1, 0, firmwareReply (model, 19), nullptr, out);
    return bytesOf (out);
}

/** A small preset of the model at (0, i), as the suite's samples need. */
Bytes smallPreset (uint8_t model, int i) { return presetMessages (model, pattern (128, (uint32_t) i + 1), 0, i % 128); }

/** A compact preset written by the fixture encoder: its parameters, its name and its
    second half, so that an expansion can be checked against what went in. */
struct CompactFixture
{
    explicit CompactFixture (uint32_t seed)
        : parameters (pattern (8124, seed, 3)), // few values: the stream stays inside the first half
          second (pattern (2048, seed + 99)),
          preset (compactPreset ("Lead " + std::to_string (seed), huffmanEncode (parameters), second))
    {
    }
    Bytes expanded() const
    {
        Bytes out (8192);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = i < 68 ? preset[i] : (i >= 4096 && i < 6144) ? second[i - 4096] : parameters[i - 68];
        return out;
    }
    Bytes parameters, second, preset;
};

/** One preset read back from its messages by the test alone: header fields and words. */
struct ReadPreset
{
    uint8_t model = 0;
    int bank = -1, slot = -1, wordCountField = -1;
    int messages = 0;
    Bytes bytes;
};

std::vector<ReadPreset> readPresets (const Bytes& data)
{
    std::vector<ReadPreset> out;
    for (const auto& f : framesIn (data))
    {
        if (f.size() < 8)
            continue;
        if (f[5] == 0x77)
        {
            out.emplace_back();
            out.back().model = f[4];
            out.back().bank = f[6];
            out.back().slot = f[7];
            out.back().wordCountField = f[8] | (f[9] << 7);
        }
        if (out.empty())
            continue;
        ++out.back().messages;
        if (f[5] == 0x78)
        {
            const int count = f[6] | (f[7] << 7);
            for (int w = 0; w < count; ++w)
            {
                const size_t at = 8 + 3 * (size_t) w;
                const uint16_t word = (uint16_t) (f[at] | (f[at + 1] << 7) | (f[at + 2] << 14));
                out.back().bytes.push_back ((uint8_t) (word & 0xFF));
                out.back().bytes.push_back ((uint8_t) (word >> 8));
            }
        }
    }
    return out;
}

/** The device's view of a backup dialog: hands out the options the test sets and records
    what the device tells it. */
struct FixedChooser : FixedOptions<HalvexIIBackupChooser, HalvexIIBackupOptions>
{
    explicit FixedChooser (int presets) : presets (presets) {}
    void updateBankLabels (int o) override { labelsFor = o; }
    int getPresetValue() const override { return value; }
    void setPresetRange (int lo, int hi) override
    {
        minimum = lo;
        maximum = hi;
    }
    int presetCount() const override { return presets; }

    int presets, labelsFor = -1, value = 0, minimum = -1, maximum = -1;
};

struct Subject
{
    explicit Subject (int chosenBank = 1)
    {
        device.setBackupDialogFactory ([this] (SkinManager&, bool xl) {
            auto c = std::make_unique<FixedChooser> (xl ? 512 : 384);
            (xl ? chooserXL : chooserII) = c.get();
            return c;
        });
        device.createDialogs (fragmentSkin());
        device.setClock ([] { return juce::Time (2026, 11, 12, 17, 4, 9); }); // 12 Dec 2026, 17:04:09
        host = std::make_shared<ScriptedHost>();
        host->script = [this, chosenBank] (juce::Component& content, ScriptedHost&) {
            dialogs.add (content.getName());
            answerWithSend (device, content, chosenBank, &cabCheckBox);
        };
        device.setModalHost (host);
    }

    void connect (uint8_t model, int major, int minor = 0, uint16_t userCabs = 700)
    {
        device.setStatusReplyKnown (true);
        device.setDeviceInfo (model, firmwareReply (model, major, minor), status (userCabs));
    }

    int identify (const Bytes& file, juce::String* error = nullptr)
    {
        return identifyKind (device, block (file), error);
    }

    /** identify, then prepare; the plan's data as bytes (empty when refused). */
    Bytes send (const Bytes& file, TransmitPlan* planOut = nullptr, bool* accepted = nullptr)
    {
        return sendJudgedAs (file, file, planOut, accepted);
    }

    /** Prepares `file` as identified from `judged`: a whole file of the same kind and
        counts, for a damaged one that the file check would refuse at load. */
    Bytes sendJudgedAs (const Bytes& judged, const Bytes& file, TransmitPlan* planOut = nullptr, bool* accepted = nullptr)
    {
        identify (judged);
        TransmitPlan plan;
        const bool ok = device.prepareTransmit ("file.syx", block (file), plan);
        if (accepted != nullptr)
            *accepted = ok;
        if (planOut != nullptr)
            *planOut = plan;
        return bytesOf (plan.data);
    }

    HalvexIIDevice device;
    FixedChooser *chooserII = nullptr, *chooserXL = nullptr;
    std::shared_ptr<ScriptedHost> host;
    juce::StringArray dialogs;
    juce::String cabCheckBox; // ticked in the cab dialog before Send
    AlertRecorder alerts;
};

std::vector<Bytes> framesOf (const Bytes& data) { return framesIn (data); }
} // namespace

TEST (HalvexIIDevice, ModelsPortsFlagsAndDestinationLists)
{
    Subject s;
    auto& d = s.device;
    ASSERT_EQ (d.getModels().size(), 3u);
    const char* names[] = { "Halvex II Original/MK II", "Halvex II XL", "Halvex II XL+" };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (d.getModels()[i].name, names[i]);
        EXPECT_EQ (d.getModels()[i].inputPortName, "HALVEX II MIDI");
        EXPECT_TRUE (d.getModels()[i].legacy);
        EXPECT_FALSE (d.getModels()[i].usesBufferDelay);
    }
    EXPECT_TRUE (d.needsInputPort() && d.needsOutputPort() && d.queriesFirmwareVersion() && d.sendsStatusQuery()
                 && d.checksOnlineFirmware() && ! d.listsSerialPorts());
    EXPECT_EQ (d.getPostTransferDelayMs(), 10000);
    EXPECT_EQ (d.presetBankNamesII.joinIntoString ("|"),
               "Bank A (Presets 000 - 127)|Bank B (Presets 128 - 255)|Bank C (Presets 256 - 383)");
    EXPECT_EQ (d.presetBankNamesXL[5], "Bank F (Presets 640 - 767)");

    const struct
    {
        uint8_t model;
        int major;
        const char* banks;
        const char* prefix;
    } rows[] = {
        { II, 31, "User", "II-" },
        { XL, 19, "Bank A (Cabs 001-128)|Bank B (Cabs 129-256)|Bank C (Cabs 257-384)|Bank D (Cabs 385-512)", "IIXL-" },
        { XLP, 20, "Bank A (Cabs 001-128)|Bank B (Cabs 129-256)|Bank C (Cabs 257-384)|Bank D (Cabs 385-512)|"
                   "Bank E (Cabs 513-640)|Bank F (Cabs 641-768)|Bank G (Cabs 769-896)|Bank H (Cabs 897-1024)", "IIXLPlus-" },
    };
    for (const auto& r : rows)
    {
        s.connect (r.model, r.major);
        d.buildCabBankList();
        EXPECT_EQ (d.getCabBankNames().joinIntoString ("|"), r.banks) << (int) r.model;
        EXPECT_EQ (d.backupPrefix(), r.prefix);
    }
}

TEST (HalvexIIDevice, FileKindsPerModelAndFirmware)
{
    const auto f = [] (uint8_t fn, uint8_t model) { return frame (model, fn, { 1, 2, 3 }); };
    // A whole IR as short as one can be: a header announcing no words and the closing message.
    const auto ir = [] (uint8_t model) { return cat ({ frame (model, 0x7A, { 0, 0, 0, 0 }), frame (model, 0x7C, { 0, 0, 0, 0, 0 }) }); };
    const auto irs = [&] (int n, uint8_t model) { return repeat ([&] (int) { return ir (model); }, n); };
    const auto presets = [] (int n, uint8_t model, int bank = 0) {
        return repeat ([=] (int i) { return presetMessages (model, pattern (16, (uint32_t) i), bank, i % 128); }, n);
    };
    const juce::String unsupported = "The selected file is not supported by Dexlin. Please use Halvex-Edit to transfer this file.";
    const auto wrong = [] (uint8_t file, uint8_t device) {
        return "The selected file is for the " + modelName (file) + " and is not valid for the " + modelName (device) + ".";
    };

    struct Row
    {
        const char* what;
        uint8_t model;
        int major, minor;
        Bytes file;
        FileKind kind;
        juce::String error;
    };
    const std::vector<Row> rows = {
        { "5 bytes", II, 31, 0, { 0xF0, 0x00, 0x5E, 0x2A, 0x03 }, FileKind::None, {} },
        { "another maker", XL, 31, 0, { 0xF0, 0x00, 0x20, 0x33, 0x06, 0x77, 0x00, 0xF7 }, FileKind::None, {} },
        { "0x46 first of all", XL, 31, 0, cat ({ f (0x46, XL), f (0x77, XL) }), FileKind::Unsupported, unsupported },
        { "100 IRs on the II", II, 31, 0, irs (100, II), FileKind::CabBank, {} },
        { "101 IRs on the II", II, 31, 0, irs (101, II), FileKind::Unsupported,
          "The Halvex II Original/MK II does not support Cab bank files with more than 100 cabs." },
        { "101 IRs on the XL", XL, 31, 0, irs (101, XL), FileKind::CabBank, {} },
        { "128 IRs on the XL+", XLP, 31, 0, irs (128, XLP), FileKind::CabBank, {} },
        { "129 IRs on the XL", XL, 31, 0, irs (129, XL), FileKind::Unsupported,
          "The Halvex II XL does not support Cab bank files with more than 128 cabs." },
        { "129 IRs on the II", II, 31, 0, irs (129, II), FileKind::Unsupported,
          "The Halvex II Original/MK II does not support Cab bank files with more than 100 cabs." },
        { "an IR of another family", II, 31, 0, ir (0x10), FileKind::Cab, {} },
        { "XL system on the XL+", XLP, 31, 0, systemDump (XL, 0, 0), FileKind::SystemBackup, {} },
        { "XL+ system on the XL", XL, 31, 0, systemDump (XLP, 640, 10), FileKind::SystemBackup, {} },
        { "XL system on the II", II, 31, 0, f (0x61, XL), FileKind::WrongModel, wrong (XL, II) },
        { "II bank 3 is a system", II, 31, 0, presets (2, II, 3), FileKind::SystemBackup, {} },
        { "II bank 3 on the XL", XL, 31, 0, presets (2, II, 3), FileKind::WrongModel, wrong (II, XL) },
        { "II bank 2 on the XL", XL, 31, 0, presets (2, II, 2), FileKind::PresetBank, {} },
        { "firmware of the XL on the XL+", XLP, 31, 0, f (0x7D, XL), FileKind::WrongModel, wrong (XL, XLP) },
        { "firmware", II, 8, 50, f (0x7D, II), FileKind::Firmware, {} },
        { "FPGA on 14.02", XL, 14, 2, f (0x6A, XL), FileKind::Unsupported,
          "Firmware version 14.03 or later is required to update the FPGA." },
        { "FPGA on 14.03, another Halvex II", XL, 14, 3, f (0x6A, II), FileKind::AuxFirmware, {} },
        { "FPGA on 31.02 of another family", XL, 31, 2, f (0x6A, 0x10), FileKind::WrongModel, wrong (0x10, XL) },
        { "II preset on the XL", XL, 31, 0, presets (1, II), FileKind::Preset, {} },
        { "XL+ preset on the XL", XL, 31, 0, presets (1, XLP), FileKind::Preset, {} },
        { "XL preset on the II", II, 31, 0, presets (1, XL), FileKind::WrongModel, wrong (XL, II) },
        { "129 presets", XLP, 31, 0, presets (129, XLP), FileKind::AllPresetBanks, {} },
        { "unknown function of this family", XL, 31, 0, f (0x10, II), FileKind::None, {} },
        { "unknown function of another", XL, 31, 0, f (0x10, 0x11), FileKind::WrongModel, wrong (0x11, XL) },
    };
    Subject s;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        s.connect (r.model, r.major, r.minor);
        expectKind (s, r.file, r.kind, r.error);
    }
}

TEST (HalvexIIDevice, SystemFirmwareAndFpgaPlans)
{
    const auto f = [] (uint8_t fn, uint8_t model, uint8_t v) { return frame (model, fn, { v, 2, 3 }); };
    Subject s;

    // An XL system backup sent to an XL+: every message carries model 7, the default time-out is 9000 ms.
    s.connect (XLP, 31);
    const auto xlSystem = cat ({ frame (XL, 0x61, { 64, 0, 0 }), f (0x62, XL, 2), f (0x63, XL, 3) });
    TransmitPlan plan;
    const auto sent = s.send (xlSystem, &plan);
    ASSERT_EQ (framesOf (sent).size(), 3u);
    for (const auto& m : framesOf (sent))
    {
        EXPECT_EQ (m[4], XLP);
        EXPECT_TRUE (isValidFrame (m));
    }
    ASSERT_EQ (plan.replyTimeouts.size(), 1u);
    EXPECT_EQ (plan.replyTimeouts[0].functionId, 0);
    EXPECT_EQ (plan.replyTimeouts[0].timeoutMs, 9000);
    EXPECT_EQ (s.dialogs.joinIntoString ("|"), "System Dialog");

    // The model-3 system (its preset bank 3) goes unchanged with the default time-out.
    s.connect (II, 31);
    const auto iiSystem = repeat ([] (int i) { return presetMessages (II, pattern (16, (uint32_t) i), 3, i); }, 2);
    EXPECT_EQ (s.send (iiSystem, &plan), iiSystem);
    EXPECT_TRUE (plan.replyTimeouts.empty());

    // Firmware: 0x25 first from 9.00, awaiting its answer; on 8.xx the warning box instead.
    const auto fw = cat ({ f (0x7D, II, 1), f (0x7F, II, 2) });
    s.connect (II, 9, 0);
    EXPECT_EQ (s.send (fw, &plan), fw);
    EXPECT_EQ (bytesOf (juce::MemoryBlock (plan.firstMessage.getRawData(), (size_t) plan.firstMessage.getRawDataSize())),
               frame (II, 0x25));
    EXPECT_TRUE (plan.firstMessageExpectsReply);
    s.connect (II, 8, 99);
    s.alerts.alerts.clear();
    EXPECT_EQ (s.send (fw, &plan), fw);
    EXPECT_FALSE (isRealMessage (plan.firstMessage));
    ASSERT_EQ (s.alerts.alerts.size(), 1u);
    EXPECT_TRUE (s.alerts.alerts[0].message.startsWith ("Please ensure that the device is ready to receive firmware"));
    EXPECT_TRUE (s.alerts.alerts[0].blocking);

    // FPGA firmware of another Halvex II model is sent as the connected model's: the
    // sender cuts the file only at headers of that model.
    s.connect (XL, 14, 3);
    const auto fpga = cat ({ f (0x6A, XLP, 1), f (0x6B, XLP, 2), f (0x6C, XLP, 3) });
    const auto fpgaSent = s.send (fpga, &plan);
    ASSERT_EQ (framesOf (fpgaSent).size(), 3u);
    for (const auto& m : framesOf (fpgaSent))
    {
        EXPECT_EQ (m[4], XL);
        EXPECT_TRUE (isValidFrame (m));
    }
    EXPECT_EQ (bytesOf (juce::MemoryBlock (plan.firstMessage.getRawData(), (size_t) plan.firstMessage.getRawDataSize())),
               frame (XL, 0x26));
    EXPECT_TRUE (plan.firstMessageExpectsReply);
    const auto own = cat ({ f (0x6A, XL, 1), f (0x6B, XL, 2) });
    EXPECT_EQ (s.send (own), own);
}

TEST (HalvexIIDevice, PresetsConvertBetweenTheCompactAndLargeFormats)
{
    const CompactFixture a (11), b (12);
    Bytes large (8192);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = (uint8_t) (i * 7 + 3);
    Bytes compactOfLarge (large.begin(), large.begin() + 2048);
    compactOfLarge.insert (compactOfLarge.end(), large.begin() + 4096, large.begin() + 6144);
    compactOfLarge[2] = compactOfLarge[3] = 0; // stored uncompressed

    struct Row
    {
        const char* what;
        uint8_t device;
        Bytes file;
        std::vector<Bytes> expected; // preset bytes, in order
        int messagesEach;
    };
    const std::vector<Row> rows = {
        { "compact to XL", XL, cat ({ presetMessages (II, a.preset, 1, 5), presetMessages (II, b.preset, 1, 6) }),
          { a.expanded(), b.expanded() }, 66 },
        { "compact to XL+", XLP, presetMessages (II, a.preset, 0, 1), { a.expanded() }, 66 },
        { "XL to compact", II, presetMessages (XL, large, 2, 9), { compactOfLarge }, 34 },
        { "XL+ to compact", II, presetMessages (XLP, large, 0, 0), { compactOfLarge }, 34 },
        { "XL to XL+", XLP, presetMessages (XL, large, 0, 3), { large }, 66 },
        { "XL+ to XL", XL, presetMessages (XLP, large, 0, 3), { large }, 66 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        Subject s;
        s.connect (r.device, 31);
        juce::MemoryBlock out;
        s.device.convertPresets (block (r.file), out);
        const auto read = readPresets (bytesOf (out));
        ASSERT_EQ (read.size(), r.expected.size());
        for (size_t i = 0; i < read.size(); ++i)
        {
            EXPECT_EQ (read[i].model, r.device);
            EXPECT_EQ (read[i].messages, r.messagesEach);
            EXPECT_TRUE (read[i].bytes == r.expected[i]) << i;
        }
        for (const auto& m : framesOf (bytesOf (out)))
            EXPECT_TRUE (isValidFrame (m));
    }

    // A single compact preset sent to an XL arrives converted, in the edit buffer.
    Subject s;
    s.connect (XL, 31);
    const auto sent = s.send (presetMessages (II, a.preset, 1, 5));
    const auto read = readPresets (sent);
    ASSERT_EQ (read.size(), 1u);
    EXPECT_EQ (read[0].bank, 0x7F);
    EXPECT_EQ (read[0].model, XL);
    EXPECT_TRUE (read[0].bytes == a.expanded());
    EXPECT_TRUE (s.dialogs.isEmpty());
}

TEST (HalvexIIDevice, APresetThatFailsItsChecksStopsTheWholeSendAndIsNamed)
{
    const CompactFixture a (21), b (22);
    auto damaged = presetMessages (II, a.preset, 0, 0);
    damaged[300] ^= 0x01; // inside the first data message: its checksum no longer holds
    const auto good = presetMessages (II, b.preset, 0, 1);

    Subject s (2);
    s.connect (XL, 31);

    // The file check refuses such files at load. Should one reach the send, one of two
    // failing stops it: nothing is sent (the other would have taken its place), and the box
    // names the one that failed.
    const auto whole = presetMessages (II, a.preset, 0, 0);
    EXPECT_EQ (s.identify (cat ({ good, damaged })), (int) FileKind::Unsupported);
    bool accepted = true;
    EXPECT_TRUE (s.sendJudgedAs (cat ({ good, whole }), cat ({ good, damaged }), nullptr, &accepted).empty());
    EXPECT_FALSE (accepted);
    ASSERT_EQ (s.alerts.alerts.size(), 1u);
    EXPECT_EQ (s.alerts.alerts[0].message,
               "Preset 2 of the 2 presets in the selected file could not be converted for the Halvex II XL. Nothing has "
               "been sent, so that no preset lands in another's place.");
    s.alerts.alerts.clear();

    // Nothing left: nothing is sent, and the user learns why.
    EXPECT_TRUE (s.sendJudgedAs (whole, damaged, nullptr, &accepted).empty());
    EXPECT_FALSE (accepted);
    ASSERT_EQ (s.alerts.alerts.size(), 1u);
    EXPECT_EQ (s.alerts.alerts[0].message,
               "None of the presets in the selected file could be converted for the Halvex II XL. Nothing has been sent.");
    EXPECT_EQ (s.alerts.alerts[0].icon, AlertIcon::warning);

    // A footer that disagrees with the words counts as damage too.
    auto badFooter = presetMessages (II, b.preset, 0, 0);
    const auto footerAt = badFooter.size() - 6;
    badFooter[footerAt] ^= 0x01;
    badFooter[badFooter.size() - 2] ^= 0x01; // re-sealed: only the footer's value is wrong
    EXPECT_TRUE (s.sendJudgedAs (cat ({ presetMessages (II, b.preset, 0, 0), whole }), cat ({ badFooter, damaged }), nullptr,
                                 &accepted)
                     .empty());
    EXPECT_FALSE (accepted);
}

TEST (HalvexIIDevice, ACraftedPresetOfInflatedDataMessagesIsRefusedAtOnce)
{
    // 300 KB: a compact preset's header, then data messages that each announce 16383
    // words and carry none, and no footer. Read at their word, the messages would ask for
    // gigabytes and minutes on the message thread; none of it is a preset to send, and a
    // preset without its footer is refused as soon as it is loaded.
    Bytes crafted = presetHeader (II, 0, 0, 2048);
    const auto inflated = frame (II, 0x78, { 0x7F, 0x7F });
    while (crafted.size() < 300 * 1024)
        append (crafted, inflated);

    Subject s;
    s.connect (XL, 31);
    ASSERT_EQ (s.identify (crafted), (int) FileKind::Unsupported);
    bool accepted = true;
    EXPECT_TRUE (s.send (crafted, nullptr, &accepted).empty());
    EXPECT_FALSE (accepted);
}

TEST (HalvexIIDevice, BanksAreRenumberedForEveryDestination)
{
    for (const auto model : { II, XL, XLP })
    {
        const int banks = model == II ? 3 : 6;
        for (int chosen = 1; chosen <= banks; ++chosen)
        {
            SCOPED_TRACE (juce::String (model) + " bank " + juce::String (chosen));
            Subject s (chosen);
            s.connect (model, 31);
            const auto file = repeat ([model] (int i) { return smallPreset (model, 40 + i); }, 3);
            const auto sent = s.send (file);
            const auto read = readPresets (sent);
            ASSERT_EQ (read.size(), 3u);
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ (read[(size_t) i].bank, chosen - 1);
                EXPECT_EQ (read[(size_t) i].slot, i);
                EXPECT_EQ (read[(size_t) i].wordCountField, 0);
            }
            for (const auto& m : framesOf (sent))
                EXPECT_TRUE (isValidFrame (m));
            EXPECT_EQ (s.dialogs.joinIntoString ("|"), "Bank Dialog");
        }
    }

    // 129 presets: every bank from A on, with no destination to choose.
    Subject s;
    s.connect (XL, 31);
    const auto read = readPresets (s.send (repeat ([] (int i) { return smallPreset (XL, i); }, 129)));
    ASSERT_EQ (read.size(), 129u);
    EXPECT_EQ (read[128].bank, 1);
    EXPECT_EQ (read[128].slot, 0);
}

TEST (HalvexIIDevice, CabsGoToTheChosenSlotOrBankAndBadIrsAreReported)
{
    const auto cabNumberOf = [] (const Bytes& header) { return header[6] * 128 + header[7]; };

    // A cab bank sent to bank C of an XL: user cabs from 256 on.
    Subject s (3);
    s.connect (XL, 19);
    const auto bank = repeat ([] (int i) { return cabFile ((uint32_t) i, XL); }, 3);
    const auto sent = s.send (bank);
    std::vector<int> numbers;
    for (const auto& m : framesOf (sent))
        if (m[5] == 0x7A)
            numbers.push_back (cabNumberOf (m));
    EXPECT_EQ (numbers, (std::vector<int> { 256, 257, 258 }));

    // A piece that does not read is named in one box and left out; the rest goes, each
    // into its own place.
    auto broken = cabFile (9, XL);
    broken[20] ^= 0x01;
    s.alerts.alerts.clear();
    // (The file check refuses such a bank at load; the send still leaves the pieces out.)
    EXPECT_EQ (s.identify (cat ({ cabFile (1, XL), broken, cabFile (2, XL), broken })), (int) FileKind::Unsupported);
    const auto partly = s.sendJudgedAs (cat ({ cabFile (1, XL), cabFile (9, XL), cabFile (2, XL), cabFile (9, XL) }),
                                        cat ({ cabFile (1, XL), broken, cabFile (2, XL), broken }));
    ASSERT_EQ (s.alerts.alerts.size(), 1u);
    EXPECT_EQ (s.alerts.alerts[0].message,
               "An error occurred while processing the cab bank.\n\nCab IRs 2 and 4 of the file could not be prepared for "
               "the Halvex II XL and are left out: their places keep what they hold.");
    int headers = 0;
    for (const auto& m : framesOf (partly))
        headers += m[5] == 0x7A ? 1 : 0;
    EXPECT_EQ (headers, 2);

    // A single cab goes to a user slot of the unit (1 to 100 or 512 up to firmware 19,
    // the unit's own count from 20) or to a scratchpad.
    const struct
    {
        uint8_t model;
        int major;
        int slots;
    } rows[] = { { II, 19, 100 }, { XL, 19, 512 }, { XLP, 20, 700 }, { II, 20, 120 } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.model) + "/" + juce::String (r.major));
        Subject c;
        c.connect (r.model, r.major, 0, (uint16_t) r.slots);
        c.cabCheckBox = "checkUser";
        c.device.setCabDestination ({ 0, r.slots, true });
        const auto file = cabFile (3, r.model);
        const auto last = c.send (file);
        ASSERT_FALSE (last.empty());
        const juce::MidiMessage header (last.data(), (int) framesOf (last)[0].size());
        CabIrHeader h;
        ASSERT_TRUE (parseCabIrHeader (header, h));
        EXPECT_EQ ((int) h.cab, r.model == II ? ((r.slots - 1) & 0xFF) : r.slots - 1);
        EXPECT_TRUE (c.alerts.alerts.empty());

        c.device.setCabDestination ({ 0, r.slots + 1, true });
        bool accepted = true;
        EXPECT_TRUE (c.send (file, nullptr, &accepted).empty());
        EXPECT_FALSE (accepted);
        ASSERT_EQ (c.alerts.alerts.size(), 1u);
        EXPECT_EQ (c.alerts.alerts[0].message, "Please enter a slot between 1 and " + juce::String (r.slots) + ".");

        c.cabCheckBox = "checkScratchpad";
        c.device.setCabDestination ({ 0, 2, false });
        EXPECT_FALSE (c.send (file).empty());
        EXPECT_FALSE (c.device.getCabDestination().userSlot);
    }
}

TEST (HalvexIIDevice, DisplayOffsetQueryAndAnswer)
{
    Subject s;
    const struct
    {
        FirmwareVersionReply reply;
        bool built;
    } queries[] = { { firmwareReply (XL, 10, 8), false },
                    { firmwareReply (254, 31, 0), false },
                    { firmwareReply (XL, 10, 9), true },
                    { firmwareReply (II, 31, 2), true } };
    for (const auto& q : queries)
    {
        s.connect (XL, q.reply.major, q.reply.minor);
        juce::MidiMessage out = noMessage();
        s.device.buildDisplayOffsetQuery (q.reply, out);
        EXPECT_EQ (isRealMessage (out), q.built) << q.reply.major << "." << q.reply.minor;
        if (q.built)
        {
            EXPECT_EQ (messageBytes (out), frame (XL, 0x35, { 0x7E, 0x05 }));
        }
    }

    const auto answer = [&] (const Bytes& request, const Bytes& reply) {
        SysExRequest r (juce::MidiMessage (request.data(), (int) request.size()));
        r.addReply (juce::MidiMessage (reply.data(), (int) reply.size()));
        s.device.handleReply (&r);
    };
    const auto query = frame (XL, 0x35, { 0x7E, 0x05 });

    // Offset 1: bank labels, both preset ranges, the offset itself.
    answer (query, frame (XL, 0x35, { 0x7E, 0x05, 1, 0, 0 }));
    EXPECT_EQ (s.device.getPresetNumberOffset(), 1);
    EXPECT_EQ (s.chooserII->labelsFor, 1);
    EXPECT_EQ (s.chooserII->minimum, 1);
    EXPECT_EQ (s.chooserII->maximum, 384);
    EXPECT_EQ (s.chooserXL->minimum, 1);
    EXPECT_EQ (s.chooserXL->maximum, 512);
    s.chooserXL->presets = 768; // the XL dialog has since seen a unit at 15.04 or later
    answer (query, frame (XL, 0x35, { 0x7E, 0x05, 1, 0, 0 }));
    EXPECT_EQ (s.chooserXL->maximum, 768);

    // Another request, or an answer of another function, changes nothing.
    answer (frame (XL, 0x36, { 0x7E, 0x05 }), frame (XL, 0x35, { 0x7E, 0x05, 0, 0, 0 }));
    answer (query, frame (XL, 0x64, { 0x35, 0 }));
    EXPECT_EQ (s.device.getPresetNumberOffset(), 1);

    // A reply too short to hold the value reads as 0.
    answer (query, frame (XL, 0x35, { 0x7E }));
    EXPECT_EQ (s.device.getPresetNumberOffset(), 0);
    EXPECT_EQ (s.chooserII->minimum, 0);
    EXPECT_EQ (s.chooserII->maximum, 383);
    EXPECT_EQ (s.chooserXL->maximum, 767);
}

TEST (HalvexIIDevice, BackupStepsUnderAFixedClock)
{
    struct Expected
    {
        juce::String fileName, itemPrefix, description;
        Bytes message;
        int replies;
    };
    const auto run = [] (Subject& s, int limit) {
        s.device.beginBackup();
        std::vector<Expected> got;
        BackupCall call;
        while (auto* r = call.next (s.device))
        {
            got.push_back ({ call.file, call.prefix, call.description, messageBytes (r->getMessage()), r->getExpectedReplies() });
            if ((int) got.size() >= limit)
                break;
        }
        return got;
    };

    // The whole unit of a model 3: system, bank A, bank C, then all 100 user cabs.
    Subject s;
    s.connect (II, 19);
    s.chooserII->options.systemSettings = s.chooserII->options.bankA = s.chooserII->options.bankC = true;
    s.chooserII->options.allUserCabs = true;
    auto got = run (s, 1000);
    ASSERT_EQ (got.size(), 103u);
    EXPECT_EQ (got[0].fileName, "II-261212-170409-system.syx");
    EXPECT_EQ (got[0].message, frame (II, 0x1C, { 3 }));
    EXPECT_EQ (got[0].replies, 128 * 34);
    EXPECT_EQ (got[1].fileName, "II-261212-170409-bank-A.syx");
    EXPECT_EQ (got[1].description, "Bank A");
    EXPECT_EQ (got[2].fileName, "II-261212-170409-bank-C.syx");
    EXPECT_EQ (got[2].message, frame (II, 0x1C, { 2 }));
    EXPECT_EQ (got[3].itemPrefix, "II-261212-170409-usercabs/001-");
    EXPECT_EQ (got[3].description, "User Cab 1/100");
    EXPECT_EQ (got[3].replies, 66);
    EXPECT_EQ (got[102].itemPrefix, "II-261212-170409-usercabs/100-");
    EXPECT_TRUE (got[102].fileName.isEmpty());

    // All user cabs of an XL at firmware 19: 512 requests, numbered into one folder.
    Subject x;
    x.connect (XL, 19);
    x.chooserXL->options.allUserCabs = true;
    x.chooserXL->options.cabBankB = true;
    got = run (x, 1000);
    ASSERT_EQ (got.size(), 513u);
    EXPECT_EQ (got[0].fileName, "IIXL-261212-170409-cab-bank-B.syx");
    EXPECT_EQ (got[0].message, frame (XL, 0x44, { 1 }));
    EXPECT_EQ (got[0].replies, 128 * 66);
    EXPECT_EQ (got[1].description, "User Cab 1/512");
    EXPECT_EQ (got[512].description, "User Cab 512/512");
    EXPECT_EQ (got[512].itemPrefix, "IIXL-261212-170409-usercabs/512-");
    EXPECT_EQ (got[512].message, frame (XL, 0x19, { 3, 0x7F }));
    EXPECT_EQ (x.device.getBackupSteps().size(), 0u);

    // From firmware 20 the unit's own count; the progress is the share done.
    x.connect (XLP, 20, 0, 3);
    x.chooserXL->options = {};
    x.chooserXL->options.allUserCabs = true;
    x.device.beginBackup();
    BackupCall call;
    std::vector<double> shares;
    std::vector<bool> dones;
    while (call.next (x.device) != nullptr)
    {
        shares.push_back (call.progress);
        dones.push_back (call.done);
        EXPECT_TRUE (call.prefix.startsWith ("IIXLPlus-261212-170409-usercabs/00"));
    }
    EXPECT_EQ (shares, (std::vector<double> { 1.0 / 3.0, 2.0 / 3.0, 1.0 }));
    EXPECT_EQ (dones, (std::vector<bool> { true, true, true })); // one file per cab

    // XL+ system: one 0x43 request, its count raised later by the dump's header.
    x.chooserXL->options = {};
    x.chooserXL->options.systemSettings = true;
    got = run (x, 10);
    ASSERT_EQ (got.size(), 1u);
    EXPECT_EQ (got[0].message, frame (XLP, 0x43));
    EXPECT_EQ (got[0].replies, 1);
}

TEST (HalvexIIDevice, AUnitWithoutUserCabsEndsThatStepAtOnce)
{
    Subject s;
    s.connect (XL, 20, 0, 0); // counts its own user cabs, and has none
    s.chooserXL->options.allUserCabs = true;
    s.chooserXL->options.editBuffer = true;
    s.device.beginBackup();
    BackupCall call;
    ASSERT_NE (call.next (s.device), nullptr);
    EXPECT_EQ (call.description, "Preset"); // the edit buffer: the empty step asked for nothing
    EXPECT_EQ (call.next (s.device), nullptr);

    s.chooserXL->options = {};
    s.chooserXL->options.allUserCabs = true;
    s.device.beginBackup();
    EXPECT_EQ (call.next (s.device), nullptr);
    EXPECT_TRUE (s.device.getBackupSteps().empty());
}

TEST (HalvexIIDevice, SingleItemsFollowTheDisplayOffset)
{
    const struct
    {
        const char* what;
        int offset;
        HalvexIIBackupOptions options;
        Bytes message; // empty: no message, already over
    } rows[] = {
        { "preset 1 with offset 1", 1, [] { HalvexIIBackupOptions o; o.singlePreset = true; o.presetNumber = 1; return o; }(),
          frame (XL, 0x03, { 0, 0 }) },
        { "preset 700", 0, [] { HalvexIIBackupOptions o; o.singlePreset = true; o.presetNumber = 700; return o; }(),
          frame (XL, 0x03, { 5, 60 }) },
        { "preset 0 with offset 1", 1, [] { HalvexIIBackupOptions o; o.singlePreset = true; o.presetNumber = 0; return o; }(), {} },
        { "edit buffer", 0, [] { HalvexIIBackupOptions o; o.editBuffer = true; return o; }(), frame (XL, 0x03, { 127, 0 }) },
        { "edit buffer unlinked", 0, [] { HalvexIIBackupOptions o; o.editBuffer = o.stripGlobals = true; return o; }(),
          frame (XL, 0x03, { 126, 0 }) },
        { "user cab 200", 0, [] { HalvexIIBackupOptions o; o.singleUserCab = true; o.userCabNumber = 200; return o; }(),
          frame (XL, 0x19, { 1, 71 }) },
        { "user cab 0", 0, [] { HalvexIIBackupOptions o; o.singleUserCab = true; o.userCabNumber = 0; return o; }(), {} },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        Subject s;
        s.connect (XL, 31);
        s.device.setPresetNumberOffset (r.offset);
        s.chooserXL->options = r.options;
        s.device.beginBackup();
        BackupCall call;
        auto* request = call.next (s.device);
        ASSERT_NE (request, nullptr);
        EXPECT_TRUE (call.done);
        EXPECT_EQ (call.prefix, "IIXL-");
        EXPECT_TRUE (call.file.isEmpty());
        const auto& m = request->getMessage();
        if (r.message.empty())
        {
            EXPECT_FALSE (isRealMessage (m));
            EXPECT_EQ (request->getExpectedReplies(), 0);
            EXPECT_EQ (request->getState(), SysExRequestState::timedOut);
        }
        else
        {
            EXPECT_EQ (messageBytes (m), r.message);
        }
        EXPECT_EQ (call.next (s.device), nullptr);
    }
}

TEST (HalvexIIDevice, WithoutAFactoryThereIsNoBackupDialog)
{
    HalvexIIDevice device;
    expectNoBackupWithoutAFactory (device);
}

struct HalvexIIConformance : MakerFamilyTraits
{
    static constexpr bool refusesBytesBeforeItsFirstMessage = true;
    using Device = HalvexIIDevice;
    static std::vector<uint8_t> models() { return { II, XL, XLP }; }
    static uint8_t foreignPresetModel (uint8_t selected) { return selected == II ? XL : 0x10; }
    static std::vector<ConformanceSample> samples (uint8_t model)
    {
        const auto f = [model] (uint8_t fn) { return frame (model, fn, { 1, 2, 3 }); };
        std::vector<ConformanceSample> s = {
            { FileKind::Preset, smallPreset (model, 0), "one preset" },
            { FileKind::PresetBank, repeat ([model] (int i) { return smallPreset (model, i); }, 3), "three presets" },
            { FileKind::Cab, cabFile (1, model), "one cab" },
            { FileKind::CabBank, repeat ([model] (int i) { return cabFile ((uint32_t) i, model); }, 2), "two cabs" },
            { FileKind::Firmware, cat ({ f (0x7D), f (0x7F) }), "firmware" },
            { FileKind::AuxFirmware, cat ({ f (0x6A), f (0x6B) }), "FPGA firmware" },
        };
        if (model == II)
            s.push_back ({ FileKind::SystemBackup, repeat ([] (int i) { return presetMessages (II, pattern (16, 1), 3, i); }, 2),
                           "system" });
        else
            s.push_back ({ FileKind::SystemBackup, systemDump (model, 64, 1), "system" });
        return s;
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P (HalvexII, DeviceConformance, HalvexIIConformance);
} // namespace dexlin::test
