// The RV2 over a serial line as slow as a real one: a pseudo-terminal paced at 9600 baud
// (960 bytes per second) both ways, the simulated RV2 behind it. A preset bank of 128
// presets through the paced sender, and a full backup (the system, banks A to D, the user
// cab bank) as the device's backup steps produce it. The figure that matters is the ratio
// of the time taken to the wire time of every byte that crossed the line (requests,
// messages and answers): the program's own share of a slow line.
#include "devices/support/SyxFixtures.h"

#include <devices/RVDevice.h>
#include <simulator/RVProfile.h>

#include "BenchSupport.h"
#include "FamilyBench.h"
#include "MainDialogBackup.h"

#include <panels/RVBackupDialog.h>

#include <benchmark/benchmark.h>

namespace
{
using namespace dexlin;
using dexlin::test::CommRig;
using dexlin::test::Transport;

constexpr std::uint8_t model = 0x11;
constexpr double lineBytesPerSecond = 960.0;

struct Chooser : RVBackupChooser
{
    dxBackupPanel* getPanel() override { return nullptr; }
    void getOptions (RVBackupOptions& out) override { out = options; }
    void applyDisplayOffset (int) override {}
    RVBackupOptions options;
};

/** A preset of 64 words: 227 bytes on the line. */
fixture::Bytes preset (int bank, int slot, std::uint32_t seed)
{
    return fixture::presetMessages (model, fixture::pattern (128, seed), bank, slot, 1024);
}

struct SlowLine
{
    SlowLine() : rig (Transport::serialLine, model, {}, true), profile (settings())
    {
        profile.attach (rig.core);
        connected = rig.connect();
    }
    ~SlowLine() { rig.comm->stopProcessingThread(); }

    static sim::RVProfile::Settings settings()
    {
        sim::RVProfile::Settings s;
        s.model = model;
        return s;
    }

    /** Bytes the device received and answered since the last call. */
    double bytesOnTheLine()
    {
        double bytes = 0;
        for (const auto& f : rig.core.getReceived())
            bytes += (double) f.bytes.size();
        rig.core.clearReceived();
        return bytes;
    }

    CommRig rig;
    sim::RVProfile profile;
    bool connected = false;
};

void BM_BankSendAt9600Baud (benchmark::State& state)
{
    SlowLine line;
    if (! line.connected)
    {
        state.SkipWithError ("the simulated line could not be opened");
        return;
    }
    fixture::Bytes bank;
    for (int i = 0; i < 128; ++i)
        fixture::append (bank, preset (0, 0, (std::uint32_t) i));

    const ScopedModelId scoped (model);
    RV2Device device;
    TransmitPlan plan;
    device.renumberPresets (fixture::block (bank), 128, plan.data);
    plan.replyTimeouts.push_back ({ 0x79, RVDevice::presetFooterTimeoutMs });

    auto& sender = line.rig.comm->sender;
    double elapsedMs = 0, wireMs = 0, messages = 0;
    for (auto _ : state)
    {
        line.bytesOnTheLine();
        const auto started = juce::Time::getMillisecondCounterHiRes();
        if (! bench::sendPlan (sender, plan, model))
        {
            state.SkipWithError ("the transfer did not finish");
            return;
        }
        elapsedMs += juce::Time::getMillisecondCounterHiRes() - started;
        messages += (double) line.rig.core.getReceivedCount();
        // Every message is answered by a 10-byte result.
        const auto sent = line.bytesOnTheLine();
        wireMs += 1000.0 * (sent + 10.0 * (double) fixture::framesIn (fixture::bytesOf (plan.data)).size()) / lineBytesPerSecond;
    }
    state.counters["messages"] = messages / (double) state.iterations();
    state.counters["wire_s"] = wireMs / 1000.0 / (double) state.iterations();
    state.counters["ratio_to_wire"] = wireMs > 0 ? elapsedMs / wireMs : 0.0;
}
BENCHMARK (BM_BankSendAt9600Baud)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1);

/** Every preset place holds a preset of 64 words; the user cab places are empty. */
void fillPresets (sim::DeviceProfile& store)
{
    for (int n = 0; n < 512; ++n)
    {
        const auto p = preset (n / 128, n % 128, (std::uint32_t) n);
        store.putPreset (n / 128, n % 128, sim::Frame (p.begin(), p.end()));
    }
}

struct LineFigures
{
    double elapsedMs = 0, wireMs = 0, requests = 0, replies = 0;
};

/** The full backup (the system, banks A to D, the user cab bank) as the device's steps
    produce it, over the slow line on its own rig. False when a request failed. */
bool deviceLevelFullBackup (LineFigures& f)
{
    SlowLine line;
    if (! line.connected)
        return false;
    fillPresets (line.profile.store());

    const ScopedModelId scoped (model);
    RV2Device device;
    SkinManager skin;
    auto* chooser = bench::useOwnBackupDialog<Chooser> (device, skin);
    auto& o = chooser->options;
    o.bankA = o.bankB = o.bankC = o.bankD = o.userCabBank = o.systemSettings = true;

    line.bytesOnTheLine();
    double answerBytes = 0;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const bool answered = bench::runBackupSteps (device, *line.rig.comm, 100, [&] (SysExRequest& request, bool) {
        juce::MemoryBlock answer;
        request.appendRepliesTo (answer);
        answerBytes += (double) answer.getSize();
        f.replies += (double) request.getReplyCount();
        ++f.requests;
    });
    if (! answered)
        return false;
    f.elapsedMs += juce::Time::getMillisecondCounterHiRes() - started;
    f.wireMs += 1000.0 * (line.bytesOnTheLine() + answerBytes) / lineBytesPerSecond;
    return true;
}

void BM_FullBackupAt9600Baud (benchmark::State& state)
{
    LineFigures f;
    for (auto _ : state)
        if (! deviceLevelFullBackup (f))
        {
            state.SkipWithError ("a backup request was not answered");
            return;
        }
    state.counters["requests"] = f.requests / (double) state.iterations();
    state.counters["replies"] = f.replies / (double) state.iterations();
    state.counters["wire_s"] = f.wireMs / 1000.0 / (double) state.iterations();
    state.counters["ratio_to_wire"] = f.wireMs > 0 ? f.elapsedMs / f.wireMs : 0.0;
}
BENCHMARK (BM_FullBackupAt9600Baud)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1);

// The same full backup as the user waits for it: the main window's dialog on the RV2's
// slow line, chosen with Select All in its backup dialog; the device-level run in the
// same process, and both as a ratio to the wire time of their bytes.
void BM_FullBackupThroughTheMainDialogAt9600Baud (benchmark::State& state)
{
    for (auto _ : state)
    {
        LineFigures device;
        if (! deviceLevelFullBackup (device))
        {
            state.SkipWithError ("a device-level backup request was not answered");
            return;
        }
        bench::MainDialogRig rig ("rv2", true);
        fillPresets (rig.setup->store());
        const auto figures = rig.connectAndBackUp (model, [] (dxBackupPanel& panel) {
            if (auto* rv = dynamic_cast<RVBackupDialog*> (&panel))
                rv->changeListenerCallback (rv->getGroupButton (0)); // Select All
        }, true);
        if (! figures.ok)
        {
            state.SkipWithError (figures.failure.toRawUTF8());
            return;
        }
        const auto wireMs = 1000.0 * (figures.requestBytes + figures.replyBytes) / lineBytesPerSecond;
        bench::reportDialogFigures (state, figures);
        state.counters["wire_s"] = wireMs / 1000.0;
        state.counters["ratio_to_wire"] = wireMs > 0 ? figures.wallMs / wireMs : 0.0;
        state.counters["device_s"] = device.elapsedMs / 1000.0;
        state.counters["device_requests"] = device.requests;
        state.counters["device_ratio_to_wire"] = device.wireMs > 0 ? device.elapsedMs / device.wireMs : 0.0;
    }
}
BENCHMARK (BM_FullBackupThroughTheMainDialogAt9600Baud)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1);
} // namespace

int main (int argc, char** argv)
{
    return dexlin::bench::runBenchmarks (argc, argv);
}
