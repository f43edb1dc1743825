// The send path against a simulated device that answers at once: how many acknowledged
// messages per second the paced sender gets through the communication thread, and what
// the communication and serial threads cost while they only wait.
#include "comm/runtime/CommRig.h"

#include <comm/runtime/SysExMultiMsgTimer.h>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
using dexlin::bench::threadCpuSeconds;
using namespace dexlin;
using dexlin::test::CommRig;
using dexlin::test::pumpFor;
using dexlin::test::pumpUntil;
using dexlin::test::Transport;

constexpr std::uint8_t model = 0x11;
constexpr int messagesPerRun = 100;

std::vector<std::uint8_t> blobOf (int count, int messageSize)
{
    std::vector<std::uint8_t> blob;
    for (int i = 0; i < count; ++i)
    {
        const auto f = sim::makeFrame (model, 0x78, sim::Frame ((size_t) (messageSize - 8), (std::uint8_t) (i & 0x7F)));
        blob.insert (blob.end(), f.begin(), f.end());
    }
    return blob;
}

/** The rig on the transport of the first argument (0 MIDI, 1 pseudo-terminal), connected;
    null, and the run skipped, when the simulated device could not be opened. */
std::unique_ptr<CommRig> connectedRig (benchmark::State& state)
{
    auto rig = std::make_unique<CommRig> (state.range (0) == 0 ? Transport::midi : Transport::serialLine, model);
    if (rig->connect())
        return rig;
    state.SkipWithError ("the simulated device could not be opened");
    return nullptr;
}

// args: transport (0 MIDI, 1 pseudo-terminal), message size in bytes.
void BM_SendAcknowledged (benchmark::State& state)
{
    const auto rig = connectedRig (state);
    if (rig == nullptr)
        return;
    auto& sender = rig->comm->sender;
    const auto blob = blobOf (messagesPerRun, (int) state.range (1));

    double elapsedMs = 0;
    const auto comm0 = threadCpuSeconds ("MidiProcessing");
    const auto serial0 = threadCpuSeconds ("CommPortThread");
    for (auto _ : state)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        rig->core.clearReceived();
        sender.clearEndState();
        sender.loadMessages (blob.data(), blob.size(), model);
        sender.start (1); // what the main dialog passes when no buffer delay applies
        pumpUntil ([&] { return sender.getState() != MultiMsgState::running; }, 60000);
        if (sender.getState() != MultiMsgState::finished)
        {
            state.SkipWithError ("the transfer did not finish");
            break;
        }
        elapsedMs += juce::Time::getMillisecondCounterHiRes() - started;
    }
    const auto commCpu = threadCpuSeconds ("MidiProcessing") - comm0;
    const auto serialCpu = threadCpuSeconds ("CommPortThread") - serial0;
    sender.cancel();
    rig->comm->stopProcessingThread();

    const auto messages = (double) state.iterations() * messagesPerRun;
    state.SetItemsProcessed ((int64_t) messages);
    state.SetBytesProcessed ((int64_t) (state.iterations() * (int64_t) blob.size()));
    // Time per acknowledged message; the device answers at once, so this is the program's own cost.
    state.counters["ms_per_msg"] = messages > 0 ? elapsedMs / messages : 0.0;
    // What the two threads cost while the transfer runs, as shares of one core.
    state.counters["comm_thread_pct"] = elapsedMs > 0 ? 100.0 * commCpu / (elapsedMs / 1000.0) : 0.0;
    state.counters["serial_thread_pct"] = elapsedMs > 0 ? 100.0 * serialCpu / (elapsedMs / 1000.0) : 0.0;
}
BENCHMARK (BM_SendAcknowledged)
    ->ArgNames ({ "pty", "bytes" })
    ->Args ({ 0, 16 })
    ->Args ({ 0, 1290 })
    ->Args ({ 1, 16 })
    ->Args ({ 1, 1290 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime (2.0);

// The same messages as single requests, each queued the moment the one before it ended:
// the communication thread's and the device's share of the time per message, without the
// sender's pacing.
void BM_RequestRoundTrip (benchmark::State& state)
{
    const auto rig = connectedRig (state);
    if (rig == nullptr)
        return;
    const auto frame = sim::makeFrame (model, 0x78, sim::Frame ((size_t) (state.range (1) - 8), 0x11));
    const juce::MidiMessage message (frame.data(), (int) frame.size());
    for (auto _ : state)
    {
        SysExRequest request (message);
        rig->comm->enqueueRequest (&request);
        if (! dexlin::bench::waitForRequest (request))
        {
            state.SkipWithError ("the request was not answered");
            break;
        }
    }
    rig->comm->stopProcessingThread();
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_RequestRoundTrip)
    ->ArgNames ({ "pty", "bytes" })
    ->Args ({ 0, 16 })
    ->Args ({ 1, 16 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime (1.0);

// The communication thread (and, on a serial port, the serial-port thread) with ports
// open and nothing to do, over 10 s; the counters are the share of one core.
void BM_IdleThreads (benchmark::State& state)
{
    const auto rig = connectedRig (state);
    if (rig == nullptr)
        return;
    constexpr double seconds = 10.0;
    double comm = 0, serial = 0;
    for (auto _ : state)
    {
        const auto comm0 = threadCpuSeconds ("MidiProcessing");
        const auto serial0 = threadCpuSeconds ("CommPortThread");
        pumpFor ((int) (seconds * 1000));
        comm += threadCpuSeconds ("MidiProcessing") - comm0;
        serial += threadCpuSeconds ("CommPortThread") - serial0;
    }
    rig->comm->stopProcessingThread();
    const auto runs = (double) state.iterations();
    state.counters["comm_thread_pct"] = 100.0 * comm / (seconds * runs);
    state.counters["serial_thread_pct"] = 100.0 * serial / (seconds * runs);
}
BENCHMARK (BM_IdleThreads)
    ->ArgNames ({ "pty" })
    ->Arg (0)
    ->Arg (1)
    ->Iterations (1)
    ->Unit (benchmark::kSecond)
    ->UseRealTime();
} // namespace

int main (int argc, char** argv)
{
    return dexlin::bench::runBenchmarks (argc, argv);
}
