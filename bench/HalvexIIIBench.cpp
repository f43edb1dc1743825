// The Halvex III against its simulated device answering at once: a full backup (all eight
// preset banks, both user cab banks, the Plenar bank and the system) as the device's
// backup steps produce it, one request queued the moment the one before it ended, and a
// 1 MB firmware file through the paced sender. The counters give the time per message
// taken in (backup) or sent and acknowledged (firmware), and the communication thread's
// share of one core while it runs.
#include <devices/HalvexIIIDevice.h>
#include <simulator/HalvexIIIProfile.h>

#include "BenchSupport.h"
#include "FamilyBench.h"
#include "MainDialogBackup.h"

#include <panels/HalvexIIIBackupDialog.h>

#include <benchmark/benchmark.h>

namespace
{
using dexlin::bench::threadCpuSeconds;
using namespace dexlin;
using dexlin::test::CommRig;
using dexlin::test::Transport;

constexpr std::uint8_t model = 16;

struct Chooser : HalvexIIIBackupChooser
{
    dxBackupPanel* getPanel() override { return nullptr; }
    void getOptions (HalvexIIIBackupOptions& out) override { out = options; }
    void setOffset (int) override {}
    void updateBankLabels() override {}
    HalvexIIIBackupOptions options;
};

/** The full backup (all eight preset banks, both user cab banks, the Plenar bank and the
    system) as the device's steps produce it, each request queued the moment the one before
    it ended, against the simulated device on its own rig. False when a request failed. */
bool deviceLevelFullBackup (double& elapsedMs, double& requests, double& replies, double& commCpu)
{
    CommRig rig (Transport::midi, model);
    sim::HalvexIIIProfile profile;
    profile.attach (rig.core);
    if (! rig.connect())
        return false;
    const ScopedModelId scoped (model);
    HalvexIIIDevice device;
    SkinManager skin;
    auto* chooser = bench::useOwnBackupDialog<Chooser> (device, skin);
    FirmwareVersionReply fw;
    fw.major = 22;
    fw.modelId = model;
    StatusQueryReply st;
    st.presetCount = 1024;
    st.userCabCount = 2048;
    device.setDeviceInfo (model, fw, st);
    auto& o = chooser->options;
    for (int i = 0; i < 8; ++i)
        o.setBank (i, true);
    o.cabBank1 = o.cabBank2 = o.cabBankPN = o.system = true;

    const auto comm0 = threadCpuSeconds ("MidiProcessing");
    const auto started = juce::Time::getMillisecondCounterHiRes();
    juce::MemoryBlock step;
    const bool answered = bench::runBackupSteps (device, *rig.comm, 0, [&] (SysExRequest& request, bool done) {
        request.appendRepliesTo (step);
        replies += (double) request.getReplyCount();
        ++requests;
        if (done)
            step.reset();
    });
    if (! answered)
        return false;
    elapsedMs += juce::Time::getMillisecondCounterHiRes() - started;
    commCpu += threadCpuSeconds ("MidiProcessing") - comm0;
    rig.comm->stopProcessingThread();
    return true;
}

void BM_FullBackup (benchmark::State& state)
{
    double elapsedMs = 0, replies = 0, requests = 0, commCpu = 0;
    for (auto _ : state)
        if (! deviceLevelFullBackup (elapsedMs, requests, replies, commCpu))
        {
            state.SkipWithError ("a backup request was not answered");
            return;
        }
    state.counters["requests"] = requests / (double) state.iterations();
    state.counters["replies"] = replies / (double) state.iterations();
    state.counters["ms_per_reply"] = replies > 0 ? elapsedMs / replies : 0.0;
    state.counters["comm_thread_ms_per_reply"] = replies > 0 ? 1000.0 * commCpu / replies : 0.0;
}
BENCHMARK (BM_FullBackup)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1);

void BM_FirmwareSend (benchmark::State& state)
{
    CommRig rig (Transport::midi, model);
    sim::HalvexIIIProfile profile;
    profile.attach (rig.core);
    if (! rig.connect())
    {
        state.SkipWithError ("the simulated device could not be opened");
        return;
    }
    // About 1 MB: a begin message, 1024-byte data messages and the final message.
    std::vector<std::uint8_t> file;
    const auto add = [&file] (const sim::Frame& f) { file.insert (file.end(), f.begin(), f.end()); };
    add (sim::makeFrame (model, 0x7D, { 1, 2, 3 }));
    while (file.size() < (1u << 20))
        add (sim::makeFrame (model, 0x7E, sim::Frame (1016, (std::uint8_t) (file.size() & 0x7F))));
    add (sim::makeFrame (model, 0x7F, { 0 }));

    const ScopedModelId scoped (model);
    HalvexIIIDevice device;
    FirmwareVersionReply fw;
    fw.major = 22;
    fw.modelId = model;
    device.setDeviceInfo (model, fw, {});
    juce::String error;
    TransmitPlan plan;
    if (device.identifyFile (juce::MemoryBlock (file.data(), file.size()), error) != (int) FileKind::Firmware
        || ! device.prepareTransmit ("fw.syx", juce::MemoryBlock (file.data(), file.size()), plan))
    {
        state.SkipWithError ("the firmware file was not taken");
        return;
    }

    auto& sender = rig.comm->sender;
    double elapsedMs = 0, messages = 0;
    const auto comm0 = threadCpuSeconds ("MidiProcessing");
    for (auto _ : state)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        if (! bench::sendPlan (sender, plan, model))
        {
            state.SkipWithError ("the transfer did not finish");
            return;
        }
        elapsedMs += juce::Time::getMillisecondCounterHiRes() - started;
        messages += (double) rig.core.getReceivedCount();
        rig.core.clearReceived();
    }
    const auto commCpu = threadCpuSeconds ("MidiProcessing") - comm0;
    rig.comm->stopProcessingThread();
    state.SetBytesProcessed ((int64_t) (state.iterations() * (int64_t) file.size()));
    state.counters["messages"] = messages / (double) state.iterations();
    state.counters["ms_per_msg"] = messages > 0 ? elapsedMs / messages : 0.0;
    state.counters["comm_thread_ms_per_msg"] = messages > 0 ? 1000.0 * commCpu / messages : 0.0;
}
BENCHMARK (BM_FirmwareSend)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (2);

// The same full backup as the user waits for it: through the main window's dialog, chosen
// with Select All in the family's backup dialog; the device-level run of the same backup
// in the same process, for the ratio.
void BM_FullBackupThroughTheMainDialog (benchmark::State& state)
{
    for (auto _ : state)
    {
        double deviceMs = 0, deviceRequests = 0, deviceReplies = 0, commCpu = 0;
        if (! deviceLevelFullBackup (deviceMs, deviceRequests, deviceReplies, commCpu))
        {
            state.SkipWithError ("a device-level backup request was not answered");
            return;
        }
        bench::MainDialogRig rig ("halvex3");
        const auto figures = rig.connectAndBackUp (model, [] (dxBackupPanel& panel) {
            if (auto* h3 = dynamic_cast<HalvexIIIBackupDialog*> (&panel))
                test::clickComponent (*h3->getGroupButton (0)); // Select All
        });
        if (! figures.ok)
        {
            state.SkipWithError (figures.failure.toRawUTF8());
            return;
        }
        bench::reportBesideTheDevice (state, figures, deviceMs, deviceReplies);
        state.counters["device_requests"] = deviceRequests;
    }
}
BENCHMARK (BM_FullBackupThroughTheMainDialog)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1);
} // namespace

int main (int argc, char** argv)
{
    return dexlin::bench::runBenchmarks (argc, argv);
}
