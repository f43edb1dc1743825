// The Halvex III end to end below the main dialog: the device's plans through the real
// paced sender and communication thread into the simulated Halvex III over a virtual
// MIDI cable, and its backup steps queued one request at a time and read back.
#include "comm/runtime/CommRig.h"
#include "support/DeviceTestSupport.h"
#include "support/PlanSending.h"
#include "support/SyxFixtures.h"

#include <devices/HalvexIIIDevice.h>
#include <simulator/HalvexIIIProfile.h>

#include <comm/syx/CabIrFiles.h>

#include <gtest/gtest.h>

#include <map>

namespace dexlin::test
{
namespace
{
using namespace fixture;
constexpr uint8_t H3 = 16;

struct Chooser : FixedOptions<HalvexIIIBackupChooser, HalvexIIIBackupOptions>
{
    void setOffset (int) override {}
    void updateBankLabels() override {}
};

struct EndToEnd
{
    explicit EndToEnd (sim::HalvexIIIProfile::Settings settings) : profile (settings)
    {
        profile.attach (rig.core);
        connected = rig.connect();

        device.setBackupDialogFactory ([this] (SkinManager&) {
            auto c = std::make_unique<Chooser>();
            chooser = c.get();
            return c;
        });
        device.createDialogs (fragmentSkin());
        auto host = std::make_shared<ScriptedHost>();
        host->script = [this] (juce::Component& content, ScriptedHost&) {
            answerWithSend (device, content, bankEntry);
        };
        device.setModalHost (host);

        // What the main dialog hands over once the device has answered its queries.
        int major = 0, minor = 0;
        sim::HalvexIIIProfile::versionOf (settings.firmware, major, minor);
        FirmwareVersionReply fw;
        fw.major = major;
        fw.minor = minor;
        fw.modelId = H3;
        StatusQueryReply st;
        st.userCabCount = settings.userCabCount;
        st.presetCount = settings.markII ? 1024 : 512;
        device.setStatusReplyKnown (true);
        device.setDeviceInfo (H3, fw, st);
    }

    ~EndToEnd() { rig.comm->stopProcessingThread(); }

    /** Classifies, plans and sends the file as the main dialog does; the sender's end state. */
    MultiMsgState send (const Bytes& file, TransmitPlan& plan, int timeoutMs = 30000)
    {
        juce::String error;
        if (device.identifyFile (block (file), error) <= (int) FileKind::WrongModel)
            return MultiMsgState::idle;
        if (! device.prepareTransmit ("file.syx", block (file), plan))
            return MultiMsgState::idle;
        auto& sender = rig.comm->sender;
        sender.resetState();
        if (! loadPlanAsOnBegin (sender, device, plan, H3) || ! sender.start (1))
            return MultiMsgState::idle;
        pumpUntil ([&] { return sender.getState() != MultiMsgState::running; }, timeoutMs);
        return sender.getState();
    }

    /** Runs the backup as the main dialog does: each request queued alone, each step's
        replies joined into its file. */
    std::map<juce::String, Bytes> backup (const HalvexIIIBackupOptions& options)
    {
        chooser->options = options;
        device.beginBackup();
        std::map<juce::String, Bytes> files;
        Bytes step;
        for (;;)
        {
            juce::String prefix, name, description;
            double progress = 0;
            bool done = false;
            auto request = device.nextBackupRequest (prefix, name, description, progress, done);
            if (request == nullptr)
                break;
            rig.comm->enqueueRequest (request.get());
            pumpUntil ([&] { return request->getState() != SysExRequestState::pending; }, 10000);
            EXPECT_EQ (request->getState(), SysExRequestState::complete) << description;
            if (request->getState() != SysExRequestState::complete)
                break;
            juce::MemoryBlock replies;
            request->appendRepliesTo (replies);
            append (step, bytesOf (replies));
            if (done)
            {
                files[name.isNotEmpty() ? name : prefix] = step;
                step.clear();
            }
        }
        return files;
    }

    CommRig rig { Transport::midi, H3 };
    sim::HalvexIIIProfile profile;
    bool connected = false;
    HalvexIIIDevice device;
    Chooser* chooser = nullptr;
    int bankEntry = 1;
    const ScopedModelId model { H3 };
    AlertRecorder alerts;
};

Bytes cabIr (uint32_t seed)
{
    juce::MemoryBlock words;
    for (uint32_t i = 0; i < 300; ++i)
    {
        const uint32_t w = seed * 2654435761u + i * 7u;
        words.append (&w, 4);
    }
    FirmwareVersionReply fw;
    fw.major = 19;
    fw.modelId = H3;
    juce::MemoryBlock out;
    buildCabMessages (words, 1, 0, fw, nullptr, out);
    return bytesOf (out);
}
} // namespace

TEST (HalvexIIISend, RestoreThenBackupReadsBackWhatWasSent)
{
    sim::HalvexIIIProfile::Settings settings;
    settings.firmware = sim::HalvexIIIProfile::Firmware::v17to21;
    EndToEnd e (settings);
    ASSERT_TRUE (e.connected);

    // A bank to bank C (presets written with another numbering).
    std::vector<Bytes> presets;
    Bytes bank;
    for (int k = 0; k < 128; ++k)
    {
        presets.push_back (presetMessages (H3, pattern (64, (uint32_t) k + 1), 0, k, 1024));
        append (bank, presets.back());
    }
    e.bankEntry = 3;
    TransmitPlan plan;
    ASSERT_EQ (e.send (bank, plan), MultiMsgState::finished);
    EXPECT_EQ (e.profile.store().presets().count ({ 2, 127 }), 1u);

    // A system backup and a bank of three cabs to user bank 1.
    const Bytes system = cat ({ frame (H3, 0x51, septets (1030, 3)), frame (H3, 0x52, pattern (40, 1, 128)),
                                frame (H3, 0x52, pattern (40, 2, 128)), frame (H3, 0x53, { 0, 0, 0 }) });
    ASSERT_EQ (e.send (system, plan), MultiMsgState::finished);
    const auto cabs = cat ({ cabIr (1), cabIr (2), cabIr (3) });
    e.bankEntry = 1;
    ASSERT_EQ (e.send (cabs, plan), MultiMsgState::finished);
    const auto sentCabs = bytesOf (plan.data);

    HalvexIIIBackupOptions options;
    options.bankC = options.system = options.cabBank1 = true;
    const auto files = e.backup (options);
    const juce::String stamp = "IIIMk2-" + e.device.getBackupTimestamp();
    ASSERT_EQ (files.size(), 3u);

    // The bank comes back numbered 256 to 383, each header as the device writes it.
    Bytes expectedBank;
    for (int k = 0; k < 128; ++k)
    {
        auto frames = framesIn (presets[(size_t) k]);
        frames[0] = presetHeader (H3, 2, k, 32);
        for (const auto& f : frames)
            append (expectedBank, f);
    }
    EXPECT_EQ (files.at (stamp + "-bank-C.syx"), expectedBank);
    EXPECT_EQ (files.at (stamp + "-system+gb+fc.syx"), system);

    // The cab bank: the three cabs as sent, then empty places.
    const auto cabBank = files.at (stamp + "-user-cab-bank-1.syx");
    ASSERT_GT (cabBank.size(), sentCabs.size());
    EXPECT_EQ (Bytes (cabBank.begin(), cabBank.begin() + (long) sentCabs.size()), sentCabs);
    EXPECT_EQ (framesIn (cabBank).size(), framesIn (sentCabs).size() + (1024 - 3) * 2);
}

TEST (HalvexIIISend, FinalMessagesMayAnswerLateAndTheFootControllerWaits)
{
    sim::HalvexIIIProfile::Settings settings;
    settings.lateAnswerMs = 1500;
    EndToEnd e (settings);
    ASSERT_TRUE (e.connected);

    // A short default: only the per-function entry lets the late answer in.
    const Bytes firmware = cat ({ frame (H3, 0x7D, { 1, 2 }), frame (H3, 0x7E, pattern (100, 4, 128)), frame (H3, 0x7F, { 3 }) });
    juce::String error;
    ASSERT_EQ (e.device.identifyFile (block (firmware), error), (int) FileKind::Firmware);
    TransmitPlan plan;
    ASSERT_TRUE (e.device.prepareTransmit ("fw.syx", block (firmware), plan));
    auto& sender = e.rig.comm->sender;
    plan.replyTimeouts.push_back ({ 0, 1000 });
    for (bool withEntry : { true, false })
    {
        SCOPED_TRACE (withEntry);
        auto p = plan;
        if (! withEntry)
            p.replyTimeouts.erase (p.replyTimeouts.begin());
        sender.resetState();
        applyReplyTimeouts (p, sender);
        sender.setNoReplyMode (false);
        sender.setFirstMessage (nullptr, false, 0);
        ASSERT_TRUE (sender.loadMessages (p.data.getData(), p.data.getSize(), H3));
        ASSERT_TRUE (sender.start (1));
        pumpUntil ([&] { return sender.getState() != MultiMsgState::running; }, 20000);
        EXPECT_EQ (sender.getState(), withEntry ? MultiMsgState::finished : MultiMsgState::timedOut);
        // A late answer left over reaches nothing: the next file starts once the line no
        // longer waits for it, and may still meet it.
        ASSERT_TRUE (pumpUntil ([&] { return ! e.rig.comm->isFinishingWithdrawnAnswer(); }));
    }

    // A file of a firmware and an auxiliary image, in either order: each closing message
    // is answered late, and each gets its own long wait.
    const Bytes aux = cat ({ frame (H3, 0x6D, { 1, 2 }), frame (H3, 0x6E, pattern (100, 5, 128)), frame (H3, 0x6F, { 3 }) });
    for (const auto& both : { cat ({ firmware, aux }), cat ({ aux, firmware }) })
    {
        SCOPED_TRACE (both[5] == 0x7D ? "firmware first" : "auxiliary first");
        ASSERT_EQ (e.device.identifyFile (block (both), error), (int) FileKind::Firmware) << error;
        TransmitPlan p;
        ASSERT_TRUE (e.device.prepareTransmit ("both.syx", block (both), p));
        p.replyTimeouts.push_back ({ 0, 1000 });
        e.rig.core.clearReceived();
        sender.resetState();
        applyReplyTimeouts (p, sender);
        sender.setNoReplyMode (false);
        sender.setFirstMessage (nullptr, false, 0);
        ASSERT_TRUE (sender.loadMessages (p.data.getData(), p.data.getSize(), H3));
        ASSERT_TRUE (sender.start (1));
        pumpUntil ([&] { return sender.getState() != MultiMsgState::running; }, 20000);
        EXPECT_EQ (sender.getState(), MultiMsgState::finished);
        EXPECT_EQ (e.rig.core.getReceived().size(), 6u);
        ASSERT_TRUE (pumpUntil ([&] { return ! e.rig.comm->isFinishingWithdrawnAnswer(); }));
    }

    // The foot controller's data starts no sooner than 3000 ms after its first message.
    const Bytes fc = cat ({ frame (H3, 0x04, { 1, 2, 3 }), frame (H3, 0x05, { 4 }) });
    e.rig.core.clearReceived();
    ASSERT_EQ (e.send (fc, plan), MultiMsgState::finished);
    EXPECT_GE (sim::HalvexIIIProfile::footControllerGapMs (e.rig.core), 2900);
    const auto received = e.rig.core.getReceived();
    ASSERT_EQ (received.size(), 3u);
    EXPECT_EQ (received[1].bytes, frame (H3, 0x04, { 1, 2, 3 }));
}
} // namespace dexlin::test
