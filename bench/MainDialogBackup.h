#pragma once
// A backup as the user waits for it: the real main window and its dialog against a
// simulated device, set up as the window tests set it up (a private home, the shipped
// skin, the simulated setup's ports), the family chosen and connected, the backup chosen
// in the family's own backup dialog and started with its OK button. The time runs from
// that click until the end box is shown; the box is then closed.
#include <app/AppInfo.h>
#include <app/DexlinDialog.h>
#include <app/DexlinLookAndFeel.h>
#include <app/MainAppWindow.h>
#include <comm/runtime/DeviceLock.h>
#include <panels/dxPanel.h>
#include <simapp/SimulatedSetup.h>
#include <skin/SkinManager.h>
#include <widgets/Alerts.h>

#include "app/AsTheProgram.h"
#include "support/ui/ModalDriver.h"
#include "support/ui/TestHome.h"

#include <functional>
#include <memory>

namespace juce
{
// The framework's own wait for the next event of the message thread (Linux and Windows).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace dexlin::bench
{
/** What one backup through the main dialog took. */
struct DialogBackupFigures
{
    bool ok = false;
    juce::String failure;
    double wallMs = 0, requests = 0, replies = 0, requestBytes = 0, replyBytes = 0;
};

class MainDialogRig
{
public:
    /** The window on the simulated device of this family (`pacedLine`: a 9600-baud line). */
    MainDialogRig (const std::string& family, bool pacedLine = false)
    {
        folder.createDirectory();
        setDeviceLockFolder (folder.getChildFile ("locks"));
        test::routeDeviceAlertsAsTheProgram();
        skinLoaded = test::loadShippedSkin (skin);
        lookAndFeel = std::make_unique<DexlinLookAndFeel> (&skin);
        lookAndFeel->readAllSkins();
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
        setup = sim::makeSimulatedSetup (family, folder, pacedLine);
    }

    ~MainDialogRig()
    {
        window.reset();
        comm.reset();
        setup.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        lookAndFeel.reset();
        setDeviceLockFolder ({});
        routeDeviceAlerts ({});
        folder.deleteRecursively();
    }

    /** Opens the window, chooses the model on the receive tab and waits for the connection.
        `choosePorts`: the device's ports are then chosen from the port menus' entries, as
        for a family on a serial line, which lists the serial ports only once it is chosen. */
    bool connect (int modelId, bool choosePorts = false)
    {
        if (! skinLoaded || setup == nullptr)
            return false;
        comm = std::make_unique<MidiProcessing> (setup->environment());
        window = std::make_unique<MainAppWindow> (comm.get(), &skin);
        auto& d = dialog();
        receiveFolder.createDirectory();
        d.setDirectory (DexlinDialog::Tab::receive, receiveFolder.getFullPathName());
        d.showTab (DexlinDialog::Tab::receive);
        if (choosePorts)
            d.selectDevice (modelId);
        if (! pump ([&] { return window->isShowing() && setup->isListedBy (*comm); }, 10000))
            return false;
        if (! choosePorts)
            d.selectDevice (modelId);
        else
        {
            const auto nameOf = [] (const PortList& list, const juce::String& text) {
                for (const auto& entry : list)
                    if (entry.identifier == text)
                        return entry.name;
                return juce::String();
            };
            PortList in, out;
            comm->getInputList (in);
            comm->getOutputList (out);
            d.selectInputPort (nameOf (in, setup->inputPortText));
            d.selectOutputPort (nameOf (out, setup->outputPortText));
        }
        if (! pump ([&] { return d.isConnected(); }, 15000))
            return false;
        pump ([] { return false; }, 300); // the connection's own queries settle
        return d.isConnected();
    }

    DexlinDialog& dialog() { return *window->getDialog(); }

    /** Begin, the choice made in the backup dialog, OK; timed until the backup has ended. */
    DialogBackupFigures backUp (const std::function<void (dxBackupPanel&)>& choose, int timeoutMs = 900000)
    {
        DialogBackupFigures figures;
        auto& d = dialog();
        for (auto& f : receiveFolder.findChildFiles (juce::File::findFiles, true, "*"))
            f.deleteFile();
        d.beginClicked();
        auto* panel = d.getShownBackupPanel();
        if (panel == nullptr || panel->getOkayButton() == nullptr)
        {
            figures.failure = "no backup dialog";
            return figures;
        }
        choose (*panel);
        pump ([] { return false; }, 200);
        setup->core.clearReceived();

        test::ModalDriver driver;
        driver.alert (AppInfo::productName, "Backup complete.", AlertIcon::info);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        test::clickComponent (*panel->getOkayButton());
        // The end is the end box on screen (the click itself is delivered as events).
        const bool ended = pump ([&] { return ! driver.getAlerts().empty(); }, timeoutMs);
        figures.wallMs = juce::Time::getMillisecondCounterHiRes() - started;
        driver.runUntilDone (10000);
        if (! ended || ! driver.getFailures().isEmpty())
        {
            figures.failure = ended ? driver.getFailures().joinIntoString ("; ") : juce::String ("the backup did not end");
            return figures;
        }

        for (const auto& r : setup->core.getReceived())
            figures.requestBytes += (double) r.bytes.size();
        figures.requests = (double) setup->core.getReceivedCount();
        for (auto& f : receiveFolder.findChildFiles (juce::File::findFiles, true, "*.syx"))
        {
            juce::MemoryBlock data;
            f.loadFileAsData (data);
            figures.replyBytes += (double) data.getSize();
            for (size_t i = 0; i < data.getSize(); ++i)
                figures.replies += (juce::uint8) data[i] == 0xf0 ? 1 : 0;
        }
        figures.ok = true;
        return figures;
    }

    /** Connects as `connect` does, then backs up as `backUp` does; the figures, failed when
        the dialog did not connect. */
    DialogBackupFigures connectAndBackUp (int modelId, const std::function<void (dxBackupPanel&)>& choose,
                                          bool choosePorts = false)
    {
        if (! connect (modelId, choosePorts))
        {
            DialogBackupFigures figures;
            figures.failure = "the main dialog did not connect";
            return figures;
        }
        return backUp (choose);
    }

    /** Runs the message loop as the program's own loop does, sleeping until the next event
        (runDispatchLoopUntil naps a whole millisecond whenever the queue is empty, which
        would add up to a millisecond to every request of a backup). The dialog's 100 ms
        tick wakes it at least that often. */
    template <typename Predicate>
    static bool pump (Predicate done, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done() && juce::Time::getMillisecondCounter() < end)
            juce::dispatchNextMessageOnSystemQueue (false);
        return done();
    }

    test::TestHome home;
    juce::File folder = juce::File::createTempFile ("dialogbench");
    juce::File receiveFolder = folder.getChildFile ("received");
    SkinManager skin;
    bool skinLoaded = false;
    std::unique_ptr<DexlinLookAndFeel> lookAndFeel;
    std::unique_ptr<sim::SimulatedSetup> setup;
    std::unique_ptr<MidiProcessing> comm;
    std::unique_ptr<MainAppWindow> window;
};

/** The counters every benchmark through the main dialog reports. */
template <typename State>
void reportDialogFigures (State& state, const DialogBackupFigures& f)
{
    state.counters["dialog_s"] = f.wallMs / 1000.0;
    state.counters["requests"] = f.requests;
    state.counters["replies"] = f.replies;
    state.counters["requests_per_s"] = f.wallMs > 0 ? 1000.0 * f.requests / f.wallMs : 0.0;
    state.counters["ms_per_reply"] = f.replies > 0 ? f.wallMs / f.replies : 0.0;
}

/** Those counters beside the device-level run of the same backup in the same process. */
template <typename State>
void reportBesideTheDevice (State& state, const DialogBackupFigures& f, double deviceMs, double deviceReplies)
{
    reportDialogFigures (state, f);
    state.counters["device_s"] = deviceMs / 1000.0;
    state.counters["device_ms_per_reply"] = deviceReplies > 0 ? deviceMs / deviceReplies : 0.0;
    state.counters["dialog_to_device"] = deviceMs > 0 ? f.wallMs / deviceMs : 0.0;
}
} // namespace dexlin::bench
