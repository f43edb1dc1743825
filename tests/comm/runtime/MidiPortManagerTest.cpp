#include <comm/runtime/MidiPortManager.h>
#include <simulator/PseudoTerminal.h>
#include <simulator/VirtualMidiBackend.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace dexlin;

namespace
{
class PortLayer : public ::testing::Test
{
protected:
    // MIDI ports as listed, then (optionally) serial ports.
    void list (std::vector<serial::SerialPortEntry> serialPorts = {})
    {
        PortList in, out;
        buildPortLists (backend, &serialPorts, in, out);
        ports.setInputList (in);
        ports.setOutputList (out);
    }

    juce::String inName() const
    {
        juce::String n = "<closed>";
        ports.getInputName (true, n);
        return n;
    }
    juce::String outName() const
    {
        juce::String n = "<closed>";
        ports.getOutputName (true, n);
        return n;
    }

    // Waits for one incoming message (bounded only against a hang: a minute) and returns
    // its bytes.
    std::vector<juce::uint8> nextIncoming()
    {
        std::vector<juce::MidiMessage> got;
        for (int i = 0; i < 6000 && got.empty(); ++i)
        {
            ports.takeIncoming (got);
            if (got.empty())
                juce::Thread::sleep (10);
        }
        if (got.empty())
            return {};
        return { got[0].getRawData(), got[0].getRawData() + got[0].getRawDataSize() };
    }

    sim::VirtualMidiBackend backend;
    MidiPortManager ports { backend };
};

} // namespace

TEST_F (PortLayer, ListsMidiDevicesFirstAndSerialPortsAtTheEndOfBoth)
{
    backend.addInputPort ("In A");
    backend.addOutputPort ("Out A");
    backend.addOutputPort ("Out B");
    list ({ { "/dev/ttyS9", "n/a", "n/a" }, { "/dev/ttyUSB0", "Cable", "USB VID:PID=1234:00ab SNR=None" } });

    PortList in, out;
    ports.getInputList (in);
    ports.getOutputList (out);

    const PortDescriptor s1 { "/dev/ttyS9", "/dev/ttyS9", "n/a", PortKind::serialPort };
    const PortDescriptor s2 { "/dev/ttyUSB0", "Cable", "USB VID:PID=1234:00ab SNR=None", PortKind::serialPort };
    EXPECT_EQ (in, (PortList { { "In A", "In A", "", PortKind::midiDevice }, s1, s2 }));
    EXPECT_EQ (out, (PortList { { "Out A", "Out A", "", PortKind::midiDevice },
                                { "Out B", "Out B", "", PortKind::midiDevice }, s1, s2 }));
}

TEST_F (PortLayer, OpensMidiPortsByIndexNameAndExactName)
{
    for (auto n : { "Synth Out", "Dev 10", "Dev 1", "Broken Dev", "Working Dev" })
        backend.addOutputPort (n);
    backend.setOpenFails ("Broken Dev", true);
    list();

    struct Case
    {
        const char* what;
        std::function<bool (MidiPortManager&)> open;
        bool result;
        const char* opened;
    } cases[] = {
        { "index", [] (auto& p) { return p.openOutput (2); }, true, "Dev 1" },
        { "index = size", [] (auto& p) { return p.openOutput (5); }, false, "<closed>" },
        { "negative index", [] (auto& p) { return p.openOutput (-1); }, false, "<closed>" },
        { "contained: first in list order", [] (auto& p) { return p.openOutputByName ("Dev"); }, true, "Dev 10" },
        { "exact name preferred over containment", [] (auto& p) { return p.openOutputByName ("Dev 1"); }, true, "Dev 1" },
        { "empty text: first that opens", [] (auto& p) { return p.openOutputByName (""); }, true, "Synth Out" },
        { "first match fails, next opens", [] (auto& p) { return p.openOutputByName ("g Dev"); }, true, "Working Dev" },
        { "no match", [] (auto& p) { return p.openOutputByName ("Nothing"); }, false, "<closed>" },
        { "exact", [] (auto& p) { return p.openExactPort (false, "Dev 10"); }, true, "Dev 10" },
        { "exact needs equality", [] (auto& p) { return p.openExactPort (false, "Dev"); }, false, "<closed>" },
        { "exact on the input side", [] (auto& p) { return p.openExactPort (true, "Dev 1"); }, false, "<closed>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ports.closeOutput();
        EXPECT_EQ (c.open (ports), c.result);
        EXPECT_EQ (outName(), c.opened);
        EXPECT_EQ (ports.isOutputOpen(), c.result);
    }
    ASSERT_TRUE (ports.openOutput (0));
    EXPECT_TRUE (ports.closeOutput());
    EXPECT_FALSE (ports.closeOutput());
}

TEST_F (PortLayer, OpensTheDeviceOfTheEntrysNameWhenTheBackendListChanged)
{
    backend.addInputPort ("First");
    backend.addInputPort ("Second");
    list();
    backend.removeInputPort ("First"); // "Second" now sits at index 0 of the backend's list

    EXPECT_FALSE (ports.openInput (0)); // "First" is gone: nothing else is opened in its place
    EXPECT_EQ (inName(), "<closed>");
    EXPECT_TRUE (ports.openInput (1));
    EXPECT_EQ (inName(), "Second");
    EXPECT_EQ (backend.getOpenCount ("Second"), 1);
}

TEST_F (PortLayer, MidiInputDeliversAndVanishedPortsAreNoLongerListed)
{
    backend.addInputPort ("Dev In");
    list();
    ASSERT_TRUE (ports.openInputByName ("Dev"));
    EXPECT_TRUE (ports.isInputListed());

    backend.deliver ("Dev In", juce::MidiMessage (0xF0, 0x01, 0xF7));
    EXPECT_EQ (nextIncoming(), (std::vector<juce::uint8> { 0xF0, 0x01, 0xF7 }));
    EXPECT_TRUE (ports.takeArrivalFlag());
    EXPECT_FALSE (ports.takeArrivalFlag());

    backend.removeInputPort ("Dev In");
    list();
    EXPECT_FALSE (ports.isInputListed());
    EXPECT_TRUE (ports.isInputOpen()); // stays open until someone closes it
    EXPECT_TRUE (ports.closeInput());
    EXPECT_FALSE (ports.isInputListed());
}

// The framework's ports never say that their device has gone, and a device back under its
// old name looks the same by name alone; the system gives it a new identifier, though.
TEST_F (PortLayer, APortWhoseDeviceWentAndCameBackIsNoLongerListed)
{
    backend.setFailureReported (false);
    backend.addInputPort ("Dev Out");
    backend.addOutputPort ("Dev In");
    list();
    ASSERT_TRUE (ports.openInputByName ("Dev Out"));
    ASSERT_TRUE (ports.openOutputByName ("Dev In"));
    const auto before = backend.getInputDevices();

    backend.removeInputPort ("Dev Out");
    backend.removeOutputPort ("Dev In");
    backend.addInputPort ("Dev Out");
    backend.addOutputPort ("Dev In");
    ASSERT_EQ (backend.getInputDevices().size(), 1);
    EXPECT_NE (backend.getInputDevices()[0].identifier, before[0].identifier) << "a new identifier";

    for (const bool refreshed : { false, true })
    {
        SCOPED_TRACE (refreshed ? "the lists refreshed since" : "the lists not yet refreshed");
        if (refreshed)
            list();
        EXPECT_FALSE (ports.isInputListed());
        EXPECT_FALSE (ports.isOutputListed());
    }

    // Reopened by name, the port is the returned device's, and it is listed again.
    ports.closeInput();
    ASSERT_TRUE (ports.openInputByName ("Dev Out"));
    EXPECT_TRUE (ports.isInputListed());
    backend.deliver ("Dev Out", juce::MidiMessage (0xF0, 0x02, 0xF7));
    EXPECT_EQ (nextIncoming(), (std::vector<juce::uint8> { 0xF0, 0x02, 0xF7 }));
    ports.closeOutput();
    ASSERT_TRUE (ports.openOutputByName ("Dev In"));
    EXPECT_TRUE (ports.isOutputListed());
}

TEST_F (PortLayer, SendingAndTakingWithNothingOpen)
{
    const juce::MidiMessage m (0xF0, 0xF7);
    ports.sendMessage (nullptr);
    EXPECT_FALSE (ports.takeSentFlag());
    ports.sendMessage (&m);
    EXPECT_TRUE (ports.takeSentFlag());

    std::vector<juce::MidiMessage> dest { m };
    EXPECT_TRUE (ports.takeIncoming (dest));
    EXPECT_EQ (dest.size(), 1u);

    juce::String name = "untouched";
    EXPECT_FALSE (ports.getInputName (true, name));
    EXPECT_EQ (name, "untouched");
}

TEST_F (PortLayer, SerialPortServesBothDirections)
{
    sim::PseudoTerminal line1, line2;
    backend.addInputPort ("Midi In");
    backend.addOutputPort ("Midi Out");
    list ({ { line1.getSlavePath(), "Line One", "" }, { line2.getSlavePath(), "", "" } });
    const juce::String path1 (line1.getSlavePath()), path2 (line2.getSlavePath());

    ASSERT_TRUE (ports.openOutputByName ("Midi Out"));
    ASSERT_TRUE (ports.openInputByName ("Line One"));
    // Both sides name the serial port; the MIDI output opened before it is gone.
    EXPECT_EQ (inName(), path1);
    EXPECT_EQ (outName(), path1);
    EXPECT_EQ (backend.getOpenCount ("Midi Out"), 0);
    juce::String id;
    EXPECT_TRUE (ports.getOutputName (false, id));
    EXPECT_EQ (id, "Line One");

    // Half a message, then the same port opened on the other side: the thread is kept,
    // so the message still completes.
    line1.write ({ 0xF0, 0x01 });
    juce::Thread::sleep (50);
    EXPECT_TRUE (ports.openOutputByName (path1));
    line1.write ({ 0x02, 0xF7 });
    EXPECT_EQ (nextIncoming(), (std::vector<juce::uint8> { 0xF0, 0x01, 0x02, 0xF7 }));

    const juce::MidiMessage m (0xF0, 0x7E, 0xF7);
    ports.sendMessage (&m);
    EXPECT_EQ (line1.readExactly (3, 60000), (std::vector<std::uint8_t> { 0xF0, 0x7E, 0xF7 }));

    // Another serial port on one side moves both sides to it.
    EXPECT_TRUE (ports.openOutputByName (path2));
    EXPECT_EQ (inName(), path2);
    EXPECT_EQ (outName(), path2);
    ports.sendMessage (&m);
    EXPECT_EQ (line2.readExactly (3, 60000), (std::vector<std::uint8_t> { 0xF0, 0x7E, 0xF7 }));

    // A MIDI input ends serial use for both sides.
    EXPECT_TRUE (ports.openInputByName ("Midi In"));
    EXPECT_EQ (inName(), "Midi In");
    EXPECT_EQ (outName(), "<closed>");
    EXPECT_FALSE (ports.isOutputOpen());

    // Closing either side of a serial connection closes both.
    EXPECT_TRUE (ports.openInputByName (path1));
    EXPECT_TRUE (ports.closeOutput());
    EXPECT_EQ (inName(), "<closed>");
    EXPECT_FALSE (ports.closeInput());
}

// Both sides stay open (named, and closed as usual), but once its thread has found the
// line unopenable and ended, neither side counts as listed, so the port check tries the
// entry again. When that happens is the thread's business: the test waits for it.
TEST_F (PortLayer, AnUnopenableSerialEntryStillCountsAsOpen)
{
    list ({ { "/nonexistent/dexlin-tty", "Ghost", "" } });
    EXPECT_TRUE (ports.openInput (0));
    EXPECT_EQ (inName(), "/nonexistent/dexlin-tty");
    EXPECT_EQ (outName(), "/nonexistent/dexlin-tty");

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while ((ports.isInputListed() || ports.isOutputListed()) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_FALSE (ports.isInputListed());
    EXPECT_FALSE (ports.isOutputListed());
    EXPECT_TRUE (ports.isInputOpen());
    EXPECT_TRUE (ports.isOutputOpen());
    EXPECT_TRUE (ports.closeInput());
    EXPECT_FALSE (ports.isOutputOpen());
}

// The arrival hook wakes the communication thread: it must run once per message and only
// after the message can be taken, or the woken thread finds nothing and sleeps past it.
TEST (PortLayerArrivalHook, RunsOnceForEachMessageAfterItIsStored)
{
    sim::VirtualMidiBackend backend;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::vector<juce::uint8>> seenByHook;
    int calls = 0;

    MidiPortManager* self = nullptr;
    MidiPortManager ports (backend, [&] {
        std::vector<juce::MidiMessage> got;
        self->takeIncoming (got);
        std::lock_guard<std::mutex> g (lock);
        ++calls;
        for (auto& m : got)
            seenByHook.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
        changed.notify_all();
    });
    self = &ports;

    backend.addInputPort ("Dev In");
    PortList in, out;
    buildPortLists (backend, nullptr, in, out);
    ports.setInputList (in);
    ASSERT_TRUE (ports.openInputByName ("Dev"));

    backend.deliver ("Dev In", juce::MidiMessage (0xF0, 0x01, 0xF7));
    backend.deliver ("Dev In", juce::MidiMessage (0xF0, 0x02, 0xF7));

    std::unique_lock<std::mutex> l (lock);
    ASSERT_TRUE (changed.wait_for (l, std::chrono::seconds (60), [&] { return calls == 2; }));
    EXPECT_EQ (seenByHook, (std::vector<std::vector<juce::uint8>> { { 0xF0, 0x01, 0xF7 }, { 0xF0, 0x02, 0xF7 } }));
    l.unlock();
    ports.closeInput();
}
