#include <simulator/DeviceSimulator.h>
#include <simulator/HalvexIIIProfile.h>
#include <simulator/RVProfile.h>

#include <comm/protocol/ReplyMatching.h>
#include <comm/protocol/SysExParsers.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

using namespace dexlin;
using namespace dexlin::sim;

namespace
{
juce::MidiMessage toMessage (const Frame& f)
{
    return juce::MidiMessage (f.data(), (int) f.size());
}

// A request frame as the program would send it.
Frame requestFrame (std::uint8_t model, std::uint8_t function)
{
    return makeFrame (model, function, { 0x00 });
}

std::string hexOf (const Frame& f)
{
    juce::String s;
    for (auto b : f)
        s << (s.isEmpty() ? "" : " ") << juce::String::toHexString ((int) b).paddedLeft ('0', 2).toUpperCase();
    return s.toStdString();
}
} // namespace

// The simulator writes its frames without the program's codec; these bytes are worked out
// by hand from the protocol (checksum: XOR of F0 through the payload, 7 bits; numbers
// in 7-bit groups, least significant first), so neither side can drift unnoticed.
TEST (DeviceSimulator, WritesFramesByHand)
{
    DeviceCore device (0x11);
    device.setFirmwareVersion (3, 7);
    device.setStatus ({ 0x12, 2, 64, 4, 1024 });

    const std::pair<Frame, const char*> cases[] = {
        { makeFrame (0x11, 0x08, { 0x00 }), "F0 00 5E 2A 11 08 00 1D F7" },
        { makeFrame (0x11, 0x08, {}), "F0 00 5E 2A 11 08 1D F7" },
        { device.firmwareVersionReply(), "F0 00 5E 2A 11 08 03 07 00 00 00 00 19 F7" },
        { device.statusReply(), "F0 00 5E 2A 11 47 12 00 02 00 40 00 04 00 00 08 0E F7" },
        { device.resultReply (0x7D, 5), "F0 00 5E 2A 11 64 7D 05 09 F7" },
    };
    for (const auto& [frame, expected] : cases)
        EXPECT_EQ (hexOf (frame), expected);
}

// The simulated device must speak the protocol as the program reads it: its answers
// parse with the program's own parsers and are taken by the program's matchers.
TEST (DeviceSimulator, AnswersInTheProtocolTheProgramReads)
{
    DeviceCore device (0x11);
    device.setFirmwareVersion (3, 7);
    device.setStatus ({ 0x12, 2, 64, 4, 1024 });
    device.setResultCode (5);

    auto answer = [&] (std::uint8_t function) {
        auto r = device.receive (requestFrame (0x11, function));
        EXPECT_EQ (r.frames.size(), 1u);
        return r.frames.empty() ? juce::MidiMessage() : toMessage (r.frames[0]);
    };

    FirmwareVersionReply version;
    const auto v = answer (0x08);
    ASSERT_TRUE (parseFirmwareVersionReply (v, version));
    EXPECT_EQ (version.major, 3);
    EXPECT_EQ (version.minor, 7);
    EXPECT_EQ (version.modelId, 0x11);

    StatusQueryReply status;
    FunctionResult none;
    ASSERT_TRUE (parseStatusQueryReply (answer (0x47), status, none));
    EXPECT_EQ (status.userCabCount, 64);
    EXPECT_EQ (status.presetCount, 1024);

    FunctionResult result;
    const auto res = answer (0x7D);
    ASSERT_TRUE (parseFunctionResult (res, result));
    EXPECT_EQ (result.functionId, 0x7D);
    EXPECT_EQ (result.result, 5);

    SysExRequest request (toMessage (requestFrame (0x11, 0x7D)));
    EXPECT_TRUE (matchReply (&request, res));
    SysExRequest versionRequest (toMessage (requestFrame (0x11, 0x08)));
    EXPECT_TRUE (matchReply (&versionRequest, v));

    // Everything was recorded byte for byte, in order; nothing was echoed.
    const auto got = device.getReceived();
    ASSERT_EQ (got.size(), 3u);
    EXPECT_EQ (got[2].bytes, requestFrame (0x11, 0x7D));
}

TEST (DeviceSimulator, StaysSilentDelaysAndFailsOnRequest)
{
    DeviceCore device (0x07);
    device.setReplyDelayMs (50);
    device.setRule ([] (size_t index, const Frame&) {
        DeviceCore::Action a;
        a.silent = index == 1;
        a.resultCode = index == 2 ? 9 : -1;
        return a;
    });
    device.setResponder (0x20, [] (DeviceCore& d, const Frame&) {
        return std::vector<Frame> { d.resultReply (0x20, 1), d.resultReply (0x20, 2) };
    });

    auto first = device.receive (requestFrame (0x07, 0x7D));
    EXPECT_EQ (first.delayMs, 50);
    EXPECT_EQ (first.frames.size(), 1u);
    EXPECT_TRUE (device.receive (requestFrame (0x07, 0x7D)).frames.empty());
    FunctionResult r;
    ASSERT_TRUE (parseFunctionResult (toMessage (device.receive (requestFrame (0x07, 0x7D)).frames.at (0)), r));
    EXPECT_EQ (r.result, 9);
    EXPECT_EQ (device.receive (requestFrame (0x07, 0x20)).frames.size(), 2u);
    EXPECT_TRUE (device.receive ({ 0x90, 0x40, 0x7F }).frames.empty()); // not a frame: recorded, unanswered
    EXPECT_EQ (device.getReceivedCount(), 5u);

    device.setSilent (true);
    EXPECT_TRUE (device.receive (requestFrame (0x07, 0x08)).frames.empty());
}

namespace
{
// Arrival times of whole frames at the program's side of a transport.
struct ArrivalClock : juce::MidiInputCallback
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override
    {
        std::lock_guard<std::mutex> g (lock);
        times.push_back (juce::Time::getMillisecondCounter());
    }
    size_t count()
    {
        std::lock_guard<std::mutex> g (lock);
        return times.size();
    }
    std::mutex lock;
    std::vector<juce::uint32> times;
};
} // namespace

// The pause after every answer frame holds over the serial line as over MIDI, so that a
// fault in the middle of an answer can be timed by hand on either.
TEST (DeviceSimulator, TheReplyGapPacesAnswersOverEitherTransport)
{
    constexpr int frames = 4, gapMs = 150;
    DeviceCore device (0x11);
    device.setResponder (0x04, [] (DeviceCore&, const Frame&) {
        return std::vector<Frame> (frames, makeFrame (0x11, 0x04, { 0x01 }));
    });
    device.setReplyGapUs (gapMs * 1000);
    const auto request = requestFrame (0x11, 0x04);

    // Held against the sending of the request: a frame seen late (a read's time-out, a
    // loaded machine) only lengthens the span, where the first seen late would shorten the
    // span from the first to the last.
    const auto span = [] (juce::uint32 sentAt, const std::vector<juce::uint32>& times) {
        return times.size() == (size_t) frames ? (int) (times.back() - sentAt) : -1;
    };
    constexpr int atLeast = (frames - 1) * gapMs;

    {
        SCOPED_TRACE ("MIDI");
        VirtualMidiBackend backend;
        MidiDeviceSim sim (backend, device);
        ArrivalClock clock;
        auto in = backend.openInput (backend.getInputDevices()[0].identifier, &clock);
        auto out = backend.openOutput (backend.getOutputDevices()[0].identifier);
        ASSERT_TRUE (in != nullptr && out != nullptr);
        in->start();
        const auto sentAt = juce::Time::getMillisecondCounter();
        out->sendMessageNow (toMessage (request));
        for (int i = 0; i < 6000 && clock.count() < (size_t) frames; ++i)
            juce::Thread::sleep (10);
        in->stop();
        std::lock_guard<std::mutex> g (clock.lock);
        EXPECT_GE (span (sentAt, clock.times), atLeast);
    }
    {
        SCOPED_TRACE ("serial line");
        const auto folder = juce::File::createTempFile ("gap");
        ASSERT_TRUE (folder.createDirectory());
        {
            SerialDeviceSim sim (device, folder.getChildFile ("ttyGAP").getFullPathName().toStdString());
            serial::SerialTimeouts timeouts;
            timeouts.readTimeoutConstant = 20;
            timeouts.writeTimeoutConstant = 1000;
            serial::Serial port (sim.getPortName(), 9600, timeouts);
            ASSERT_TRUE (port.isPortOpen());
            const auto sentAt = juce::Time::getMillisecondCounter();
            ASSERT_EQ (port.write (request.data(), request.size()), request.size());
            std::vector<juce::uint32> times;
            for (int i = 0; i < 3000 && times.size() < (size_t) frames; ++i)
            {
                std::uint8_t buffer[64];
                const auto n = port.read (buffer, sizeof (buffer));
                for (size_t k = 0; k < n; ++k)
                    if (buffer[k] == 0xF7)
                        times.push_back (juce::Time::getMillisecondCounter());
            }
            port.closePort();
            EXPECT_GE (span (sentAt, times), atLeast);
        }
        folder.deleteRecursively();
    }
}

namespace
{
// What an answer frame is, for comparing answers in their order of arrival: "08" for the
// version, "64 7F/0" for the result of 0x7F with code 0, the function byte for others.
std::string nameOf (const Frame& f)
{
    if (f.size() < 7)
        return "?";
    auto name = juce::String::toHexString ((int) f[5]).paddedLeft ('0', 2).toUpperCase();
    if (f[5] == 0x64 && f.size() >= 9)
        name << " " << juce::String::toHexString ((int) f[6]).paddedLeft ('0', 2).toUpperCase() << "/" << (int) f[7];
    return name.toStdString();
}

// A unit of a family that closes its images with a message answered late, reached from the
// program's end of its transport: the Halvex III over MIDI, the RV2 over its serial line.
struct UnitWithLateClosingAnswers
{
    virtual ~UnitWithLateClosingAnswers() = default;
    virtual void send (const Frame& f) = 0;
    // The names of the frames that came in so far, once there are `count` (or after a bound
    // that only catches a hang).
    virtual std::vector<std::string> waitForAnswers (size_t count) = 0;
    virtual void reboot() = 0;
    virtual bool giveHeldAnswerNow (const Frame& answer) = 0;

    DeviceCore core;
    std::uint8_t model = 0;
};

struct HalvexIIIOverMidi : UnitWithLateClosingAnswers, juce::MidiInputCallback
{
    explicit HalvexIIIOverMidi (int closingDelayMs)
    {
        model = HalvexIIIProfile::modelId;
        profile.setLateAnswerMs (closingDelayMs);
        profile.attach (core);
        device = std::make_unique<MidiDeviceSim> (backend, core);
        in = backend.openInput (backend.getInputDevices()[0].identifier, this);
        out = backend.openOutput (backend.getOutputDevices()[0].identifier);
        in->start();
    }
    ~HalvexIIIOverMidi() override
    {
        in->stop();
        device.reset();
    }
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
    {
        std::lock_guard<std::mutex> g (lock);
        answers.push_back (nameOf (Frame (m.getRawData(), m.getRawData() + m.getRawDataSize())));
        arrived.notify_all();
    }
    void send (const Frame& f) override { out->sendMessageNow (toMessage (f)); }
    std::vector<std::string> waitForAnswers (size_t count) override
    {
        std::unique_lock<std::mutex> l (lock);
        arrived.wait_for (l, std::chrono::seconds (30), [&] { return answers.size() >= count; });
        return answers;
    }
    void reboot() override { device->reboot(); }
    bool giveHeldAnswerNow (const Frame& answer) override { return device->giveHeldAnswerNow (answer); }

    HalvexIIIProfile profile;
    VirtualMidiBackend backend;
    std::unique_ptr<MidiDeviceSim> device;
    std::unique_ptr<dexlin::MidiBackendInput> in;
    std::unique_ptr<dexlin::MidiBackendOutput> out;
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> answers;
};

struct RV2OverSerialLine : UnitWithLateClosingAnswers
{
    explicit RV2OverSerialLine (int closingDelayMs) : profile (RVProfile::Settings { 0x11, 0, true, 0, closingDelayMs })
    {
        model = 0x11;
        profile.attach (core);
        folder.createDirectory();
        device = std::make_unique<SerialDeviceSim> (core, folder.getChildFile ("ttyRV").getFullPathName().toStdString());
        serial::SerialTimeouts timeouts;
        timeouts.readTimeoutConstant = 20;
        timeouts.writeTimeoutConstant = 1000;
        port = std::make_unique<serial::Serial> (device->getPortName(), 9600, timeouts);
    }
    ~RV2OverSerialLine() override
    {
        port->closePort();
        device.reset();
        folder.deleteRecursively();
    }
    void send (const Frame& f) override { EXPECT_EQ (port->write (f.data(), f.size()), f.size()); }
    std::vector<std::string> waitForAnswers (size_t count) override
    {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (answers.size() < count && std::chrono::steady_clock::now() < bound)
        {
            std::uint8_t buffer[64];
            const auto n = port->read (buffer, sizeof (buffer));
            for (size_t k = 0; k < n; ++k)
            {
                if (buffer[k] == 0xF0)
                    partial.clear();
                partial.push_back (buffer[k]);
                if (buffer[k] == 0xF7)
                    answers.push_back (nameOf (partial));
            }
        }
        return answers;
    }
    void reboot() override { device->reboot(); }
    bool giveHeldAnswerNow (const Frame& answer) override { return device->giveHeldAnswerNow (answer); }

    RVProfile profile;
    juce::File folder = juce::File::createTempFile ("rvline");
    std::unique_ptr<SerialDeviceSim> device;
    std::unique_ptr<serial::Serial> port;
    Frame partial;
    std::vector<std::string> answers;
};

using UnitMaker = std::function<std::unique_ptr<UnitWithLateClosingAnswers> (int closingDelayMs)>;
const std::pair<const char*, UnitMaker> unitsWithLateClosingAnswers[] = {
    { "Halvex III over MIDI", [] (int ms) { return std::make_unique<HalvexIIIOverMidi> (ms); } },
    { "RV2 over its serial line", [] (int ms) { return std::make_unique<RV2OverSerialLine> (ms); } },
};
} // namespace

// A unit writing its flash takes nothing else in until it has answered the closing message:
// the answers to what came meanwhile follow that answer, in the order the messages came
// (the version query's answer, slowed here, is still not overtaken by the one after it),
// whether the closing answer comes after its delay or is given now by the test.
TEST (DeviceSimulator, AHeldBackClosingAnswerHoldsBackEveryLaterAnswer)
{
    for (const auto& [name, make] : unitsWithLateClosingAnswers)
        for (const bool givenNow : { false, true })
        {
            SCOPED_TRACE (std::string (name) + (givenNow ? ", the closing answer given now" : ", after its delay"));
            // Long enough that answers to the later messages, taken at once, would be out
            // before it; given now, it would never come in the test's time.
            auto unit = make (givenNow ? 60 * 60 * 1000 : 1500);
            const auto familyRule = unit->core.getRule();
            unit->core.setRule ([familyRule] (size_t index, const Frame& f) {
                auto a = familyRule (index, f);
                if (f.size() > 5 && f[5] == 0x08)
                    a.delayMs = 300;
                return a;
            });
            unit->send (makeFrame (unit->model, 0x7F, { 0x01 }));
            ASSERT_TRUE (unit->core.waitForReceived (1, 10000));
            unit->send (makeFrame (unit->model, 0x08, {}));
            unit->send (makeFrame (unit->model, 0x7E, { 0x02 }));
            ASSERT_TRUE (unit->core.waitForReceived (3, 10000));
            if (givenNow)
            {
                EXPECT_TRUE (unit->giveHeldAnswerNow (unit->core.resultReply (0x7F, 3)));
            }
            const auto closingCode = givenNow ? "3" : "0";
            EXPECT_EQ (unit->waitForAnswers (3), (std::vector<std::string> { std::string ("64 7F/") + closingCode, "08", "64 7E/0" }));
            // Nothing held back any more: nothing is given in place of an answer.
            EXPECT_FALSE (unit->giveHeldAnswerNow (unit->core.resultReply (0x7F, 3)));
        }
}

// A reboot drops every answer owed (the held-back closing answer and those held behind it)
// on ports and a line that stay open: the next message is answered at once, and a closing
// message after it is again answered late, ahead of what follows it.
TEST (DeviceSimulator, ARebootDropsTheHeldAnswerAndThoseBehindIt)
{
    for (const auto& [name, make] : unitsWithLateClosingAnswers)
    {
        SCOPED_TRACE (name);
        auto unit = make (1500);
        unit->send (makeFrame (unit->model, 0x6F, { 0x01 }));
        unit->send (makeFrame (unit->model, 0x7E, { 0x02 }));
        // Taken in: their answers are owed when the unit reboots.
        ASSERT_TRUE (unit->core.waitForReceived (2, 10000));
        unit->reboot();

        unit->send (makeFrame (unit->model, 0x08, {}));
        EXPECT_EQ (unit->waitForAnswers (1), (std::vector<std::string> { "08" }));
        // Had the owed answers survived, the 0x6F answer (due first) and the 0x7E one would
        // come in ahead of these.
        unit->send (makeFrame (unit->model, 0x7F, { 0x03 }));
        ASSERT_TRUE (unit->core.waitForReceived (4, 10000));
        unit->send (makeFrame (unit->model, 0x08, {}));
        EXPECT_EQ (unit->waitForAnswers (3), (std::vector<std::string> { "08", "64 7F/0", "08" }));
    }
}
