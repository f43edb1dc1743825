// The Halvex II: a bank of 128 compact presets (prefix-coded parameter blocks written by
// the test fixture encoder) expanded to the XL's format and renumbered, as a bank send
// to an XL prepares it; and one XL preset-bank backup request (128 x 66 messages)
// against the simulated unit answering at once, with the time per message taken in; and
// a crafted 300 KB file of inflated data messages, which must be refused at once.
#include "devices/support/SyxFixtures.h"

#include <devices/HalvexIIDevice.h>
#include <simulator/HalvexIIProfile.h>

#include <comm/protocol/SysExBuilders.h>

#include "BenchSupport.h"
#include "FamilyBench.h"
#include "MainDialogBackup.h"

#include <panels/HalvexIIBackupDialog.h>

#include <benchmark/benchmark.h>

namespace
{
using namespace dexlin;
using dexlin::test::CommRig;
using dexlin::test::Transport;

void connect (HalvexIIDevice& device, std::uint8_t model)
{
    FirmwareVersionReply fw;
    fw.major = 31;
    fw.minor = 2;
    fw.modelId = model;
    device.setDeviceInfo (model, fw, {});
}

/** Converts the file for an XL at every iteration, as a send to the XL does; `then` takes
    each result. */
template <typename Then>
void convertForTheXL (benchmark::State& state, const fixture::Bytes& file, Then then)
{
    const juce::MemoryBlock data (file.data(), file.size());
    HalvexIIDevice device;
    connect (device, 0x06);
    for (auto _ : state)
    {
        juce::MemoryBlock converted;
        device.convertPresets (data, converted);
        then (device, converted);
    }
}

void BM_ConvertCompactBankForTheXL (benchmark::State& state)
{
    fixture::Bytes file;
    for (int i = 0; i < 128; ++i)
    {
        const auto parameters = fixture::pattern (8124, (std::uint32_t) i, 3);
        const auto preset = fixture::compactPreset ("Preset", fixture::huffmanEncode (parameters), fixture::pattern (2048, (std::uint32_t) i));
        fixture::append (file, fixture::presetMessages (0x03, preset, 0, i));
    }
    convertForTheXL (state, file, [] (HalvexIIDevice& device, const juce::MemoryBlock& converted) {
        TransmitPlan plan;
        device.renumberPresets (converted, 128, plan);
        benchmark::DoNotOptimize (plan.data.getData());
    });
    state.counters["presets_per_s"] = benchmark::Counter (128.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (BM_ConvertCompactBankForTheXL)->Unit (benchmark::kMillisecond)->UseRealTime();

/** 300 KB crafted as one compact preset whose data messages each announce 16383 words
    and carry none, offered to an XL: the send path must refuse it at once, not size
    buffers after what the messages claim. */
void BM_PrepareCraftedInflatedPreset (benchmark::State& state)
{
    auto file = fixture::presetHeader (0x03, 0, 0, 2048);
    const auto inflated = fixture::frame (0x03, 0x78, { 0x7F, 0x7F });
    while (file.size() < 300 * 1024)
        fixture::append (file, inflated);
    convertForTheXL (state, file, [] (HalvexIIDevice&, const juce::MemoryBlock& converted) {
        benchmark::DoNotOptimize (converted.getData());
    });
}
BENCHMARK (BM_PrepareCraftedInflatedPreset)->Unit (benchmark::kMillisecond)->UseRealTime();

/** One XL preset-bank request (bank B) against the simulated unit on its own rig. */
bool deviceLevelXLBank (double& elapsedMs, double& replies)
{
    constexpr std::uint8_t model = 0x06;
    CommRig rig (Transport::midi, model);
    sim::HalvexIIProfile profile;
    profile.attach (rig.core);
    if (! rig.connect())
        return false;
    const ScopedModelId scoped (model);
    SysExRequest request (10000u);
    buildPresetBankRequest (request, 1);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    rig.comm->enqueueRequest (&request);
    if (! bench::waitForRequest (request))
        return false;
    elapsedMs += juce::Time::getMillisecondCounterHiRes() - started;
    replies += (double) request.getReplyCount();
    rig.comm->stopProcessingThread();
    return true;
}

void BM_XLBankBackup (benchmark::State& state)
{
    double elapsedMs = 0, replies = 0;
    for (auto _ : state)
        if (! deviceLevelXLBank (elapsedMs, replies))
        {
            state.SkipWithError ("the bank request was not answered in full");
            return;
        }
    state.counters["replies"] = replies / (double) state.iterations();
    state.counters["ms_per_reply"] = replies > 0 ? elapsedMs / replies : 0.0;
}
BENCHMARK (BM_XLBankBackup)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (2);

// The same bank as the user waits for it: through the main window's dialog, bank B alone
// chosen in the XL's backup dialog; the device-level request in the same process.
void BM_XLBankThroughTheMainDialog (benchmark::State& state)
{
    for (auto _ : state)
    {
        double deviceMs = 0, deviceReplies = 0;
        if (! deviceLevelXLBank (deviceMs, deviceReplies))
        {
            state.SkipWithError ("the device-level bank request was not answered in full");
            return;
        }
        bench::MainDialogRig rig ("halvex2xl");
        const auto figures = rig.connectAndBackUp (0x06, [] (dxBackupPanel& panel) {
            if (auto* xl = dynamic_cast<HalvexIIXLBackupDialog*> (&panel))
            {
                test::clickComponent (*xl->getGroupButton (1)); // Deselect All
                bench::MainDialogRig::pump ([] { return false; }, 100);
                test::clickComponent (*xl->getBankToggle (1));
            }
        });
        if (! figures.ok)
        {
            state.SkipWithError (figures.failure.toRawUTF8());
            return;
        }
        bench::reportBesideTheDevice (state, figures, deviceMs, deviceReplies);
    }
}
BENCHMARK (BM_XLBankThroughTheMainDialog)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1);
} // namespace

int main (int argc, char** argv)
{
    return dexlin::bench::runBenchmarks (argc, argv);
}
