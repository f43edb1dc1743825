// The device base: splitting and counting, the model and counter registries, the texts
// after a send, the backup time stamp, the plan's time-outs and the preset rewrites.
#include "support/SyxFixtures.h"

#include <devices/DeviceAlerts.h>
#include <devices/PresetRewrites.h>
#include <devices/dxDevice.h>

#include <gtest/gtest.h>

namespace dexlin
{
namespace
{
using namespace fixture;

/** The least a family must be: counts 0x77, 0x78 and 0x79. */
struct BareFamily : dxDevice
{
    // Registers function ids 0x77, 0x78 and 0x79 in that order, so they fill the first three slots
    // of the count list; the registries test relies on this when it expects a fourth id at index
    // 3.
    BareFamily()
    {
        for (uint8_t f : { 0x77, 0x78, 0x79 })
            registerFunctionId (f);
    }
    // Does no parsing and just returns the kind that setKind last stored, so the text and notice
    // tests choose the kind the base reads.
    int identifyFile (const juce::MemoryBlock&, juce::String&) override { return (int) fileKind; }
    bool prepareTransmit (const juce::String&, const juce::MemoryBlock&, TransmitPlan&) override { return false; }
    dxBackupPanel* getBackupPanel() override { return nullptr; }
    void beginBackup() override {}
    std::unique_ptr<SysExRequest> nextBackupRequest (juce::String&, juce::String&, juce::String&, double&, bool&) override
    {
        return nullptr;
    }
    // Writes the inherited fileKind directly, so a test can steer the base's text choice without
    // building a file.
    void setKind (FileKind k) { fileKind = k; }
};

// One split case: the bytes to feed and the expected counts for 0x77, 0x78 and 0x79.
struct CountCase
{
    const char* what;
    Bytes data;
    int headers, data78, footers;
};

// In these cases a message starts at every F0 of the delimiter F0 00 5E 2A, byte 4 holds the model
// and byte 5 the function. A message is counted only when it reaches byte 5 and its function is
// registered. For example, delimiter plus model is 5 bytes and is not counted, while the same
// bytes plus 0x79 make 6 and count as a footer.
TEST (DeviceBase, SplitAndCountFollowsTheDelimiterRules)
{
    const auto h = frame (3, 0x77, { 1, 2 });
    const auto d = frame (3, 0x78, { 3 });
    const auto f = frame (3, 0x79, { 4 });
    const Bytes delimiter { 0xF0, 0x00, 0x5E, 0x2A };

    // The model in each case varies on purpose: counting looks only at the function byte, so model
    // 16 and model 6 messages both count.
    const CountCase cases[] = {
        { "empty", {}, 0, 0, 0 },
        { "no delimiter", { 0x01, 0xF7, 0xF0, 0x00 }, 0, 0, 0 },
        { "three messages", cat ({ h, d, f }), 1, 1, 1 },
        { "any model counts", cat ({ frame (16, 0x77), frame (6, 0x78) }), 1, 1, 0 },
        { "bytes before the first delimiter skipped", cat ({ { 0x77, 0x78, 0xF7 }, d }), 0, 1, 0 },
        { "junk ending in F7 stays with the message before", cat ({ h, { 0x11, 0xF7 }, d }), 1, 1, 0 },
        // A device starts a message at every F0, junk or no F7 before it.
        { "junk without F7 does not hide the next message", cat ({ h, { 0x11, 0x22 }, d, f }), 1, 1, 1 },
        { "a message after F7 and a stray byte still counts", cat ({ { 0xF0, 0x00, 0x5E, 0x2A, 3, 0x77, 0xF7, 0x78 }, d, f }), 1, 1, 1 },
        { "an F0 inside a message ends it", cat ({ { 0xF0, 0x00, 0x5E, 0x2A, 3, 0xF0 }, d }), 0, 1, 0 },
        { "trailing bare delimiter forms no message", cat ({ h, d, delimiter }), 1, 1, 0 },
        { "delimiter plus model only: 5 bytes, not counted", cat ({ h, { 0xF0, 0x00, 0x5E, 0x2A, 3 } }), 1, 0, 0 },
        { "delimiter cut short at the end", cat ({ d, { 0xF0, 0x00, 0x5E } }), 0, 1, 0 },
        { "unregistered function ignored", cat ({ frame (3, 0x10), d }), 0, 1, 0 },
        { "a message of 6 bytes counts by byte 5", cat ({ h, { 0xF0, 0x00, 0x5E, 0x2A, 3, 0x79 } }), 1, 0, 1 },
    };

    BareFamily device;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Seeds two 0x78 messages before each case, so a case that expects 0 proves that
        // splitAndCount replaces the previous counts instead of adding to them.
        device.splitAndCount (block (cat ({ frame (3, 0x78), frame (3, 0x78) }))); // stale counts must go
        device.splitAndCount (block (c.data));
        EXPECT_EQ (device.countOfFunction (0x77), c.headers);
        EXPECT_EQ (device.countOfFunction (0x78), c.data78);
        EXPECT_EQ (device.countOfFunction (0x79), c.footers);
    }
    // An id that was never registered reads as -1, which tells it apart from a registered id that
    // has a count of 0.
    EXPECT_EQ (device.countOfFunction (0x46), -1);
}

TEST (DeviceBase, RegistriesAreIdempotentAndKeepOrder)
{
    BareFamily device;
    // Registering 0x78 again is ignored and 0x46 is appended, so the list grows from 3 to 4
    // entries with 0x46 last.
    device.registerFunctionId (0x78);
    device.registerFunctionId (0x46);
    ASSERT_EQ (device.getFunctionCounts().size(), 4u);
    EXPECT_EQ (device.getFunctionCounts()[3].functionId, 0x46);

    ModelEntry a;
    a.modelId = 16;
    a.name = "first";
    ModelEntry b = a;
    b.name = "second";
    ModelEntry c;
    c.modelId = 17;
    // addModel keeps the first entry for a model id: b shares id 16 with a and is dropped, so
    // "first" survives and only ids 16 and 17 remain.
    device.addModel (a);
    device.addModel (b);
    device.addModel (c);
    ASSERT_EQ (device.getModels().size(), 2u);
    EXPECT_EQ (device.getModels()[0].name, "first");
    EXPECT_TRUE (device.acceptsModel (17));
    EXPECT_FALSE (device.acceptsModel (254));

    // appendModelsTo adds after what the vector already holds, so the default entry stays at index
    // 0 and the models follow in the order they were added.
    std::vector<ModelEntry> merged { ModelEntry() };
    device.appendModelsTo (merged);
    ASSERT_EQ (merged.size(), 3u);
    EXPECT_EQ (merged[1].modelId, 16);
    EXPECT_EQ (merged[2].modelId, 17);

    // A default ModelEntry has model id 254, no buffer delay, is not legacy and has 0 ms delay;
    // acceptsModel(254) is false above only because no entry with that id was added.
    const ModelEntry fresh;
    EXPECT_EQ (fresh.modelId, 254);
    EXPECT_FALSE (fresh.usesBufferDelay || fresh.legacy);
    EXPECT_EQ (fresh.bufferDelayMs, 0);
}

// A null text means the getter returns false and leaves its argument as it was.
struct TextCase
{
    FileKind kind;
    const char* complete; // null: none
    const char* cancelled;
};

TEST (DeviceBase, TextsFollowTheLastFileKind)
{
    const TextCase cases[] = {
        { FileKind::Preset,
          "Transfer complete!\nYour preset has been sent to the edit buffer of the Halvex III.\n\n"
          "If you wish to store the preset, please do so before continuing.",
          "Transfer cancelled!" },
        { FileKind::PresetBank, "Transfer complete!\nThe bank has been sent to the Halvex III.",
          "Transfer cancelled!\nNote that some of the presets have been overwritten." },
        { FileKind::AllPresetBanks, "Transfer complete!\nAll banks have been sent to the Halvex III.",
          "Transfer cancelled!\nNote that some of the presets have been overwritten." },
        { FileKind::FactoryPresetBanks, "Transfer complete!\nAll factory banks have been sent to the Halvex III.",
          "Transfer cancelled!\nNote that some of the presets have been overwritten." },
        { FileKind::Cab, "Transfer complete!\nThe cab IR has been sent to the Halvex III.", "Transfer cancelled!" },
        { FileKind::CabBank, "Transfer complete!\nThe cab bank has been sent to the Halvex III.",
          "Transfer cancelled!\nNote that some of the cab IRs have been overwritten" },
        { FileKind::AllCabBanks, "Transfer complete!\nThe cab bank has been sent to the Halvex III.",
          "Transfer cancelled!\nNote that some of the cab IRs have been overwritten" },
        { FileKind::SystemBackup, "Transfer complete!\nPlease reboot the Halvex III.",
          "Transfer cancelled!\nReboot the Halvex III before attempting another system restore." },
        { FileKind::Firmware, nullptr, "Transfer cancelled!\nReboot the Halvex III before attempting another update." },
        { FileKind::AuxFirmware, "Transfer complete!\nPlease reboot the Halvex III.",
          "Transfer cancelled!\nReboot the Halvex III before attempting another update." },
        { FileKind::VelmixFile, "Transfer complete!\nPlease reboot the Halvex III.",
          "Transfer cancelled!\nReboot the Halvex III before attempting another update." },
        { FileKind::FootControllerData, "Transfer complete!\nPlease reboot the connected foot-controller.",
          "Transfer cancelled!\nPlease reboot the connected foot-controller before attempting another update." },
        { FileKind::None, nullptr, nullptr },
        { FileKind::Unsupported, nullptr, nullptr },
        { FileKind::WrongModel, nullptr, nullptr },
    };

    BareFamily device;
    // Model 16 supplies the name "Halvex III" in every text, even though BareFamily adds no models
    // to its own list.
    device.setDeviceInfo (16, {}, {});
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.kind);
        device.setKind (c.kind);
        // Seeding "untouched" lets the test see that a false return writes nothing into the
        // argument.
        juce::String text ("untouched");
        EXPECT_EQ (device.getTransferCompleteText (text), c.complete != nullptr);
        EXPECT_EQ (text, c.complete != nullptr ? juce::String (c.complete) : juce::String ("untouched"));
        text = "untouched";
        EXPECT_EQ (device.getTransferCancelledText (text), c.cancelled != nullptr);
        EXPECT_EQ (text, c.cancelled != nullptr ? juce::String (c.cancelled) : juce::String ("untouched"));
    }

    // A model the table does not know leaves the name empty.
    device.setDeviceInfo (99, {}, {});
    device.setKind (FileKind::PresetBank);
    juce::String text;
    ASSERT_TRUE (device.getTransferCompleteText (text));
    EXPECT_EQ (text, "Transfer complete!\nThe bank has been sent to the .");
}

TEST (DeviceBase, FirmwareNoticeGoesThroughTheAlertFunctionWithoutBlocking)
{
    std::vector<DeviceAlert> shown;
    const auto previous = setDeviceAlertFunction ([&] (const DeviceAlert& a) { shown.push_back (a); });

    BareFamily device;
    // Model 8 gives "KT4" in the notice. Firmware ends the notice with the "UPDATE COMPLETE" line
    // and VelmixFile with the "Programming..." line.
    device.setDeviceInfo (8, {}, {});
    device.setKind (FileKind::Firmware);
    device.showFirmwareCompleteNotice();
    device.setKind (FileKind::VelmixFile);
    device.showFirmwareCompleteNotice();
    setDeviceAlertFunction (previous);

    ASSERT_EQ (shown.size(), 2u);
    const juce::String lead ("IMPORTANT!\n\nThe transfer is complete but the KT4 needs time to process and program the "
                             "new firmware.\n\nPlease watch the screen of your KT4");
    EXPECT_EQ (shown[0].message, lead + " for the \"UPDATE COMPLETE\" message with further instructions.");
    EXPECT_EQ (shown[1].message, lead + " and wait until the \"Programming...\" message disappears before rebooting.");
    for (const auto& a : shown)
    {
        EXPECT_EQ (a.title, "Dexlin");
        EXPECT_EQ (a.icon, AlertIcon::info);
        // Each notice is non-blocking, so showFirmwareCompleteNotice returns without waiting for
        // the user.
        EXPECT_FALSE (a.blocking);
    }
}

TEST (DeviceBase, BackupTimestampComesFromTheClock)
{
    BareFamily device;
    // juce::Time months are zero-based, so 0 is January. The stamp takes the form yymmdd-hhmmss:
    // the year becomes two digits and the 500 ms are dropped.
    device.setClock ([] { return juce::Time (2026, 0, 5, 7, 8, 9, 500, true); }); // 5 Jan 2026, local
    juce::String stamp;
    device.makeBackupTimestamp (stamp);
    EXPECT_EQ (stamp, "260105-070809");

    // Month 11 is December and 1999 becomes "99", which shows the year is cut to its last two
    // digits.
    device.setClock ([] { return juce::Time (1999, 11, 31, 23, 59, 59, 0, true); });
    device.makeBackupTimestamp (stamp);
    EXPECT_EQ (stamp, "991231-235959");
}

TEST (DeviceBase, DefaultsOfTheBaseSlots)
{
    BareFamily device;
    EXPECT_FALSE (device.needsInputPort() || device.needsOutputPort() || device.queriesFirmwareVersion()
                  || device.sendsStatusQuery() || device.checksOnlineFirmware() || device.listsSerialPorts());
    EXPECT_EQ (device.getPostTransferDelayMs(), 0);

    juce::MidiMessage m = juce::MidiMessage::noteOn (1, 60, 1.0f);
    // The note-on is overwritten with a 2-byte message that isRealMessage rejects, which is how
    // the base says it builds no transfer-mode message.
    device.buildTransferModeMessage (false, m);
    EXPECT_FALSE (isRealMessage (m));
    EXPECT_EQ (m.getRawDataSize(), 2);
    m = juce::MidiMessage::noteOn (1, 60, 1.0f);
    device.buildDisplayOffsetQuery ({}, m);
    EXPECT_FALSE (isRealMessage (m));

    FirmwareVersionReply fw;
    fw.major = 21;
    StatusQueryReply st;
    st.userCabCount = 9;
    device.setDeviceInfo (16, fw, st);
    EXPECT_EQ (device.getModelId(), 16);
    // Whether a status reply is known is the main dialog's flag, not the record's contents.
    EXPECT_EQ (device.knownStatusReply(), nullptr);
    device.setStatusReplyKnown (true);
    device.setDeviceInfo (16, fw, {});
    ASSERT_NE (device.knownStatusReply(), nullptr);
    EXPECT_EQ (device.knownStatusReply()->userCabCount, 0);
    EXPECT_EQ (device.getModelName(), "Halvex III");

    const TransmitPlan plan;
    EXPECT_TRUE (plan.data.isEmpty());
    EXPECT_TRUE (plan.waitForReplies && plan.firstMessageExpectsReply);
    EXPECT_EQ (plan.firstMessageDelayMs, 0);
    EXPECT_FALSE (isRealMessage (plan.firstMessage));
    EXPECT_FALSE (isRealMessage (plan.preMessage));
    // A whole 8-byte frame does count as real, which shows that the negatives above come from the
    // placeholder messages and not from isRealMessage rejecting everything.
    EXPECT_TRUE (isRealMessage (juce::MidiMessage (frame (3, 0x08).data(), 8)));
}

TEST (DeviceBase, PlanTimeoutsFollowTheMainDialogsRule)
{
    TransmitPlan plan;
    // Entries with id 0 set the default, and the last one wins: 5000 and then 7000 gives 7000. Any
    // other id keeps its first entry, so 0x79 stays at 10000 and 20000 is ignored, and ids appear
    // in the order of their first entry.
    plan.replyTimeouts = { { 0x79, 10000 }, { 0, 5000 }, { 0x79, 20000 }, { 0, 7000 }, { 0x7F, 60000 } };
    SysExMultiMsgTimer sender;
    // This stale 0x11 time-out must disappear, because applyReplyTimeouts replaces the list
    // instead of adding to it.
    sender.addTimeout (0x11, 1); // left over from an earlier send
    applyReplyTimeouts (plan, sender);

    EXPECT_EQ (sender.getDefaultTimeout(), 7000); // the last entry for id 0
    ASSERT_EQ (sender.getTimeouts().size(), 2u);
    EXPECT_EQ (sender.getTimeouts()[0].functionId, 0x79);
    EXPECT_EQ (sender.getTimeouts()[0].timeoutMs, 10000); // the first entry for an id
    EXPECT_EQ (sender.getTimeouts()[1].timeoutMs, 60000);

    // An empty plan resets the default to 3000 ms and leaves no time-outs for individual ids.
    applyReplyTimeouts (TransmitPlan(), sender);
    EXPECT_EQ (sender.getDefaultTimeout(), 3000);
    EXPECT_TRUE (sender.getTimeouts().empty());
}

TEST (PresetRewrites, EditBufferRedirectHitsTheFirstPresetHeaderOnly)
{
    struct Case
    {
        const char* what;
        Bytes before; // bytes ahead of the header
        uint8_t model;
    };
    // The cases put nothing, a mode message, or junk and another function ahead of the header, so
    // the search must skip everything that is not a 0x77 message.
    const Case cases[] = {
        { "header first", {}, 3 },
        { "a mode message first", frame (3, 0x3E, { 1 }), 3 },
        { "junk and another function first", cat ({ { 0x00, 0x77, 0x05 }, frame (16, 0x46, { 1, 2, 3 }) }), 16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto header = presetHeader (c.model, 5, 9, 2048);
        const auto rest = cat ({ presetData (c.model, { 1, 2 }), presetFooter (c.model, 3) });
        auto data = block (cat ({ c.before, header, rest }));
        ASSERT_TRUE (redirectFirstPresetToEditBuffer (data));

        const auto out = bytesOf (data);
        auto expected = header;
        // The redirect sets byte 6 of the header to 0x7F and recomputes the checksum at the
        // second-to-last byte over the bytes before it. Nothing before or after the header
        // changes.
        expected[6] = 0x7F;
        expected[expected.size() - 2] = checksum (expected.data(), expected.size() - 2);
        EXPECT_EQ (out, cat ({ c.before, expected, rest }));
    }

    // Without any 0x77 message the function returns false and leaves the data as it was, byte for
    // byte.
    auto none = block (cat ({ frame (3, 0x78, { 1 }), frame (3, 0x79) }));
    const auto kept = none;
    EXPECT_FALSE (redirectFirstPresetToEditBuffer (none));
    EXPECT_EQ (none, kept);

    // This 9-byte header never reaches its F7, so it counts as no header at all and is left
    // unchanged.
    auto cut = block (Bytes { 0xF0, 0x00, 0x5E, 0x2A, 3, 0x77, 1, 2, 3 });
    const auto cutKept = cut;
    EXPECT_FALSE (redirectFirstPresetToEditBuffer (cut));
    EXPECT_EQ (cut, cutKept);

    // A second header, behind a stray byte or not, would be stored where it names: the
    // file is not one preset to redirect.
    for (const auto& between : { Bytes {}, Bytes { 0x11 } })
    {
        auto two = block (cat ({ presetMessages (3, pattern (8, 1)), between, presetHeader (3, 2, 9, 0) }));
        const auto twoKept = two;
        EXPECT_FALSE (redirectFirstPresetToEditBuffer (two));
        EXPECT_EQ (two, twoKept);
    }
}

TEST (PresetRewrites, RenumberingSkipsAHeaderTooNearTheEnd)
{
    // numbered maps k to bank k / 128 and preset k % 128. With an offset of 255, header 0 becomes
    // bank 1, preset 127 and header 1 becomes bank 2, preset 0.
    const uint8_t model = 16; // 13-byte headers
    const auto numbered = [] (int k) { PresetHeader h; h.bank = (uint16_t) (k / 128); h.preset = (uint16_t) (k % 128); return h; };

    // Two whole headers with data between them, then a header cut after 8 bytes.
    const auto data = presetData (model, { 7 });
    const auto whole = cat ({ presetHeader (model, 0, 0, 9), data, presetHeader (model, 0, 0, 9), data });
    const Bytes cut { 0xF0, 0x00, 0x5E, 0x2A, model, 0x77, 0, 0 };
    auto file = block (cat ({ whole, cut }));

    // The return value is the number of headers rewritten: 2. The 8-byte cut header at the end is
    // too short to be rewritten.
    EXPECT_EQ (renumberPresetHeaders (file, model, [&] (int k) { return numbered (255 + k); }), 2);
    const auto out = bytesOf (file);
    ASSERT_EQ (out.size(), whole.size() + cut.size()); // nothing written past the end
    // The rewritten headers match presetHeader with 0 where the originals had 9, because numbered
    // leaves the other PresetHeader fields at their defaults and the rewrite writes them too.
    EXPECT_EQ (Bytes (out.begin(), out.begin() + 13), presetHeader (model, 1, 127, 0));
    EXPECT_EQ (Bytes (out.begin() + 13 + (long) data.size(), out.begin() + 26 + (long) data.size()), presetHeader (model, 2, 0, 0));
    EXPECT_EQ (Bytes (out.end() - 8, out.end()), cut);

    // Headers of another model stay as they are.
    auto other = block (presetHeader (3, 4, 4, 2048));
    const auto kept = other;
    // Only headers whose model byte equals the given model are rewritten, so a model 3 header
    // gives 0 and stays unchanged.
    EXPECT_EQ (renumberPresetHeaders (other, model, numbered), 0);
    EXPECT_EQ (other, kept);
}
} // namespace
} // namespace dexlin
