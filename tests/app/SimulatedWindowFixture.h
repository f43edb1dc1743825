#pragma once
// The main window against a simulated device of a chosen family: the real communication
// object on the simulator's ports, and what a test reads of the simulated device.
#include "ProgramWindowFixture.h"

#include <app/DeviceAlertRoute.h>
#include <app/QuitSignals.h>
#include <comm/runtime/DeviceLock.h>
#include <comm/runtime/MidiProcessing.h>
#include <devices/dxDevice.h>
#include <simapp/SimulatedSetup.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace dexlin::test
{
using sim::Frame;

inline juce::MemoryBlock blockOf (const std::vector<Frame>& frames)
{
    // Sized once: grown frame by frame, tens of thousands of frames are copied over and
    // over wherever the allocator cannot grow a block in place (the sanitizers' cannot).
    size_t total = 0;
    for (auto& f : frames)
        total += f.size();
    juce::MemoryBlock b (total);
    size_t at = 0;
    for (auto& f : frames)
    {
        if (! f.empty())
            b.copyFrom (f.data(), (int) at, f.size());
        at += f.size();
    }
    return b;
}

/** The texts of the boxes shown, in order, for a failure message. */
inline juce::String textsOf (const std::vector<AlertBox>& boxes)
{
    juce::StringArray texts;
    for (auto& b : boxes)
        texts.add (b.text);
    return texts.joinIntoString (" | ");
}

/** SIGINT and SIGTERM caught by the program's own route: the dialog ends its transfer
    without asking, and what its boxes would have said is kept here. */
struct SignalQuit
{
    explicit SignalQuit (DexlinDialog& dialog)
        : signals ([this, &dialog] {
              said = dialog.endTransferWithoutAsking();
              ended = true;
          })
    {
    }

    juce::StringArray said;
    bool ended = false;
    QuitSignals signals;
};

/** What the window shows while a confirmed close ends its transfer: every text of the
    progress line, and the notice that says how the transfer ended (a picture of the window
    with it is taken once). `dismiss`: a key on the notice closes it at once. */
class ClosingScreen : private juce::Timer
{
public:
    ClosingScreen (juce::Component& mainWindow, DexlinDialog& d, const char* picture, bool dismissNotice = true)
        : window (&mainWindow), dialog (&d), pictureName (picture), dismiss (dismissNotice)
    {
        startTimer (20);
    }

    juce::StringArray lines;
    juce::String notice;
    std::function<void (const juce::String& line)> onNewLine; // each progress line, once

private:
    void timerCallback() override
    {
        if (dialog == nullptr)
            return stopTimer();
        if (auto* label = dynamic_cast<juce::Label*> (dialog->findWidget ("labelProgress")); label != nullptr && label->isShowing())
            if (lines.addIfNotAlreadyThere (label->getText()) && onNewLine)
                onNewLine (label->getText());
        for (auto* child : dialog->getChildren())
            if (child->getComponentID() == "closingNotice" && child->isShowing())
            {
                if (notice.isEmpty())
                {
                    notice = child->getProperties()["text"].toString();
                    writeSnapshot (*window, pictureFile (pictureName));
                }
                if (dismiss)
                    child->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            }
    }

    juce::Component::SafePointer<juce::Component> window;
    juce::Component::SafePointer<DexlinDialog> dialog;
    const char* pictureName;
    bool dismiss;
};

/** A clock for the communication object that a test can stop: while held, no request of
    the program times out, however long a loaded machine takes over the test's own steps
    (answering a box, a click), and on release it goes on from where it stood. */
struct HeldClock
{
    std::atomic<bool> held { false };
    std::atomic<uint32_t> heldAt { 0 }, lost { 0 };
    mutable std::atomic<int> lineReadings { 0 }; // readings by any thread but the message thread
    uint32_t now() const
    {
        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++lineReadings;
        return held ? heldAt.load() : SysExRequest::systemClock() - lost;
    }
    /** Pumps until the line's thread has read the clock often enough to have gone once round
        its loop since the call (or the hang limit passed). */
    bool seenByTheLine()
    {
        const auto from = lineReadings.load();
        return pumpUntil ([&] { return lineReadings.load() >= from + 8; });
    }
    void hold() { heldAt = now(), held = true; }
    void release() { lost = SysExRequest::systemClock() - heldAt, held = false; }
    /** While held: the clock jumps on by `ms`, as if that time had passed (a long time-out
        runs out without being waited for). */
    void advance (uint32_t ms) { heldAt += ms; }
};

/** The simulated device keeps its answer to the next request of one function that it
    hears, and the line's clock stands still, until the test has it answer: that request is
    written and in flight meanwhile, neither answered nor timed out, however loaded the
    machine. Everything else the device does stays as it was, and it all comes back however
    the test ends. */
class HeldAnswer
{
public:
    HeldAnswer (sim::SimulatedSetup& s, HeldClock& c, std::uint8_t function)
        : HeldAnswer (s, c, [function] (const Frame& f) { return f.size() > 5 && f[5] == function; })
    {
    }

    /** The same for the next request the device hears that `matches`. */
    HeldAnswer (sim::SimulatedSetup& s, HeldClock& c, std::function<bool (const Frame&)> matches)
        : setup (s), clock (c), rule (s.core.getRule())
    {
        clock.hold();
        setup.core.setRule ([base = rule, kept = kept, matches = std::move (matches)] (size_t index, const Frame& f) {
            auto action = base ? base (index, f) : sim::DeviceCore::Action {};
            if (matches (f))
            {
                const std::lock_guard<std::mutex> g (kept->lock);
                if (kept->request.empty())
                {
                    kept->request = f;
                    action.silent = true;
                }
            }
            return action;
        });
    }

    ~HeldAnswer()
    {
        setup.core.setRule (rule);
        if (clock.held)
            clock.release();
    }

    /** Whether the device has heard the request whose answer it keeps. */
    bool heard() const { return ! request().empty(); }

    /** The device gives the answer it kept, as it would have (its record of what it heard
        then lists the request twice); the line's clock is left as it stands. Given `upTo`,
        it gives the answer's messages only up to that one, the rest on a later call: the
        test acts in the middle of a long answer, whatever the machine's pace. */
    void answer (size_t upTo = SIZE_MAX)
    {
        if (! answering)
        {
            answering = true;
            setup.core.setRule (rule);
            frames = setup.core.receive (request()).frames;
        }
        for (; given < std::min (upTo, frames.size()); ++given)
            setup.isSerial() ? setup.serialDevice->sendUnasked (frames[given]) : setup.midiDevice->sendUnasked (frames[given]);
    }

private:
    Frame request() const
    {
        const std::lock_guard<std::mutex> g (kept->lock);
        return kept->request;
    }

    struct Kept
    {
        std::mutex lock;
        Frame request;
    };
    sim::SimulatedSetup& setup;
    HeldClock& clock;
    const sim::DeviceCore::Rule rule;
    const std::shared_ptr<Kept> kept = std::make_shared<Kept>();
    bool answering = false;
    std::vector<Frame> frames;
    size_t given = 0;
};

/** The main window on a simulated device's ports: the simulated setup and the real
    communication object on it, both gone after the window and before the skin. */
class WindowOnSimulator : public ProgramWindow
{
protected:
    juce::File folder = juce::File::createTempFile ("simwin");
    std::unique_ptr<sim::SimulatedSetup> setup;
    std::unique_ptr<MidiProcessing> comm;
    std::vector<std::unique_ptr<dxDevice>> extraFamilies;
    /** The communication object's clock: it stands still while a test holds it. */
    std::shared_ptr<HeldClock> lineClock = std::make_shared<HeldClock>();

    void SetUp() override
    {
        folder.createDirectory();
        // The device-in-use lock is machine-wide, and every simulated device of a family
        // has the same port names: tests running side by side (this program's, another
        // test program's, a second test run's) would hold each other's simulated device.
        setDeviceLockFolder (folder.getChildFile ("locks"));
        ProgramWindow::SetUp();
    }

    void TearDown() override
    {
        setMenuAnswerer ({});
        window.reset();
        comm.reset();
        setup.reset();
        extraFamilies.clear();
        ProgramWindow::TearDown();
        setDeviceLockFolder ({});
        folder.deleteRecursively();
    }

    /** The window on the simulated device of that family, shown. `pacedLine`: a serial
        family's line is as slow as a 9600-baud line; `prepare` sets the simulated device up
        before the program sees it. */
    DexlinDialog& open (const std::string& family, bool pacedLine = false, const std::function<void()>& prepare = {})
    {
        setup = sim::makeSimulatedSetup (family, folder, pacedLine);
        if (prepare)
            prepare();
        auto environment = setup->environment();
        environment.clock = [clock = lineClock] { return clock->now(); };
        comm = std::make_unique<MidiProcessing> (std::move (environment));
        return showWindow (comm.get());
    }

    /** A new folder of the test's own, made the receive tab's folder. */
    juce::File useReceiveFolder (const char* name = "received")
    {
        const auto received = folder.getChildFile (name);
        received.createDirectory();
        dialog().setDirectory (DexlinDialog::Tab::receive, received.getFullPathName());
        return received;
    }

    bool portsListed() { return setup->isListedBy (*comm); }

    /** The connection as the user sees it, with every query it makes answered: connected,
        the label shown (so the tick after the connection, which asks for the display offset,
        has run) and no request of the dialog's left in its queue. A check of what the device
        received, or of what its replies set (the display offset, the status), waits for this;
        the connection alone comes before the status reply and the display-offset query. */
    bool connectionSettled()
    {
        auto& d = dialog();
        auto* label = widget ("labelConnected");
        return d.isConnected() && label != nullptr && label->isVisible() && d.getQueuedCount() == 0;
    }

    /** The window's device object of that family; null when there is none. */
    template <typename Device>
    Device* findDevice()
    {
        for (auto& device : window->getDevices())
            if (auto* found = dynamic_cast<Device*> (device.get()))
                return found;
        return nullptr;
    }

    /** Moves the held line clock on by `ms` once the line has seen its writing end: over a
        serial line a message is on the wire, and its request's time-out does not start, until
        the wire's estimate on the real clock has run out, however the line's clock stands. */
    void advanceLineClock (uint32_t ms)
    {
        juce::uint32 activity = 0;
        bool busy = false;
        EXPECT_TRUE (pumpUntil ([&] { return ! comm->getPortManager().getSerialLineProgress (activity, busy) || ! busy; }));
        EXPECT_TRUE (lineClock->seenByTheLine());
        lineClock->advance (ms);
    }

    /** How many messages of this function the simulated device has received. */
    size_t receivedOf (std::uint8_t function)
    {
        size_t n = 0;
        for (auto& r : setup->core.getReceived())
            n += r.bytes.size() > 5 && r.bytes[5] == function ? 1 : 0;
        return n;
    }
};

/** The window on a simulated device as the application runs it: the device objects'
    boxes shown as the program's. */
class SimulatedWindow : public WindowOnSimulator
{
protected:
    void SetUp() override
    {
        routeDeviceAlertsAsTheProgram();
        WindowOnSimulator::SetUp();
    }

    void TearDown() override
    {
        WindowOnSimulator::TearDown();
        routeDeviceAlerts ({});
    }

    /** Keeps a family of the test's own until the window is gone and offers it in the
        device menu. */
    template <typename Family>
    Family& addFamily (std::unique_ptr<Family> family)
    {
        auto& added = *family;
        dialog().addDevice (&added);
        extraFamilies.push_back (std::move (family));
        return added;
    }

    /** Chooses the family from the device menu as a user would, and its ports from their
        menus where they are chosen by hand (a serial line's ports join the lists only once
        a family that uses them is chosen); waits for the connection and for its own queries
        to end, so that what the device receives from then on is the test's alone. */
    void connectThroughMenus (const juce::String& deviceItem, bool portsByHand)
    {
        auto& d = dialog();
        if (! portsByHand)
        {
            EXPECT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
        }
        choose ("btnDevice", deviceItem);
        if (portsByHand)
        {
            EXPECT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
            choose ("btnInput", setup->inputPortText);
            choose ("btnOutput", setup->outputPortText);
        }
        EXPECT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 15000));
        EXPECT_TRUE (pumpUntil ([this] { return connectionSettled(); }, 5000));
    }

    /** The window on the family's simulated device, on the send tab, connected through the
        menus. */
    DexlinDialog& connectForSending (const char* family, const char* menuItem)
    {
        auto& d = open (family);
        d.showTab (DexlinDialog::Tab::send);
        connectThroughMenus (menuItem, setup->isSerial());
        return d;
    }

    /** A file of the test's own folder with these bytes. */
    juce::File writeTestFile (const juce::String& name, const std::vector<uint8_t>& bytes)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }

    /** Once the ports are listed, chooses the family from the device menu as a user would,
        waits for the connection and returns the window's device object of that family. */
    template <typename Device>
    Device* connectFromDeviceMenu (const juce::String& deviceItem)
    {
        auto& d = dialog();
        EXPECT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
        choose ("btnDevice", deviceItem);
        EXPECT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 10000));
        EXPECT_TRUE (pumpUntil ([this] { return connectionSettled(); }, 5000));
        return findDevice<Device>();
    }
};
} // namespace dexlin::test
