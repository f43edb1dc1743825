// The WFK-202's backup: a dump the simulated controller sends as fast as the virtual MIDI
// cable takes it (no gaps), captured by the communication thread, then handed to the
// backup request as the recorder and the device do and gathered into the file's bytes as
// the main dialog does. The counters give the time per captured message from the first
// one sent to the last one captured, the communication thread's CPU per message, and the
// time per message of turning the recording into the file's bytes.
#include <devices/WFK202Device.h>
#include <simulator/WFK202Profile.h>

#include "BenchSupport.h"
#include "FamilyBench.h"

#include <benchmark/benchmark.h>

namespace
{
using dexlin::bench::threadCpuSeconds;
using namespace dexlin;
using dexlin::test::CommRig;
using dexlin::test::pumpUntil;
using dexlin::test::Transport;

/** Hands the captured events to the request as the recorder panel does. */
struct CaptureRecorder : WFK202DumpRecorder
{
    dxBackupPanel* getPanel() override { return nullptr; }
    void stopRecording() override {}
    bool copyRecordingTo (SysExRequest* request) override
    {
        if (request == nullptr || recording.getNumEvents() == 0)
            return false;
        request->clearReplies();
        request->setExpectedReplies (recording.getNumEvents());
        for (const auto m : recording)
            request->addReply (juce::MidiMessage (m.data, m.numBytes, (double) m.samplePosition));
        return true;
    }
    juce::MidiBuffer recording;
};

void BM_RecordDump (benchmark::State& state)
{
    const auto messages = (int) state.range (0);
    CommRig rig (Transport::midi, WFK202Device::mk3ModelId);
    sim::WFK202Profile controller (WFK202Device::mk3ModelId, [&rig] (const sim::Frame& f) {
        rig.backend->deliver (rig.inputText, juce::MidiMessage (f.data(), (int) f.size()));
    });
    controller.attach (rig.core);
    if (! rig.connect())
    {
        state.SkipWithError ("the simulated controller could not be opened");
        return;
    }

    WFK202Device device;
    SkinManager skin;
    auto* recorder = bench::useOwnBackupDialog<CaptureRecorder> (device, skin);
    device.setDeviceInfo (WFK202Device::mk3ModelId, FirmwareVersionReply(), StatusQueryReply());

    const auto dump = sim::WFK202Profile::makeDump (WFK202Device::mk3ModelId, messages, 0, true);
    const auto bytes = (int) sim::WFK202Profile::joined (dump).size();
    double captureMs = 0, handOverMs = 0, commCpu = 0;
    int64_t events = 0;
    for (auto _ : state)
    {
        juce::MidiBuffer stale;
        rig.comm->takeSniffBuffer (stale);
        rig.comm->setSniffing (true);
        const auto cpuBefore = threadCpuSeconds ("MidiProcessing");
        const auto start = juce::Time::getMillisecondCounterHiRes();
        controller.startDump (dump);
        if (! pumpUntil ([&] { return rig.comm->getSniffByteCount() == bytes; }, 60000))
        {
            state.SkipWithError ("the dump was not captured whole");
            break;
        }
        captureMs += juce::Time::getMillisecondCounterHiRes() - start;
        commCpu += threadCpuSeconds ("MidiProcessing") - cpuBefore;
        rig.comm->setSniffing (false);
        controller.waitUntilDumpSent (10000);

        const auto handStart = juce::Time::getMillisecondCounterHiRes();
        recorder->recording.clear();
        rig.comm->takeSniffBuffer (recorder->recording);
        device.beginBackup();
        juce::String prefix, fileName, description;
        double progress = 0;
        bool stepDone = false;
        auto request = device.nextBackupRequest (prefix, fileName, description, progress, stepDone);
        juce::MemoryBlock file;
        request->appendRepliesTo (file);
        handOverMs += juce::Time::getMillisecondCounterHiRes() - handStart;
        if ((int) file.getSize() != bytes)
        {
            state.SkipWithError ("the file does not hold the dump");
            break;
        }
        events += (int64_t) request->getReplyCount();
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * bytes);
    state.counters["events"] = events / (double) state.iterations();
    state.counters["capture_ms_per_event"] = events > 0 ? captureMs / (double) events : 0.0;
    state.counters["comm_thread_ms_per_event"] = events > 0 ? 1000.0 * commCpu / (double) events : 0.0;
    state.counters["hand_over_ms_per_event"] = events > 0 ? handOverMs / (double) events : 0.0;
}
BENCHMARK (BM_RecordDump)->Arg (2000)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (3);
} // namespace

int main (int argc, char** argv)
{
    return dexlin::bench::runBenchmarks (argc, argv);
}
