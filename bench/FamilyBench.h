#pragma once
// What the benchmarks of one family's device object share: a backup dialog of the
// benchmark's own in place of the window's, the device's backup steps run one request at
// a time, and a plan sent through the paced sender as the main dialog sends it.
#include "BenchSupport.h"
#include "comm/runtime/CommRig.h"

#include <comm/runtime/MidiProcessing.h>
#include <devices/DeviceRecords.h>
#include <devices/dxDevice.h>
#include <skin/SkinManager.h>

#include <memory>

namespace dexlin::bench
{
/** Gives the device a backup dialog of type `Dialog` (no window) and makes its dialogs with
    `skin`; the dialog made. */
template <typename Dialog, typename Device>
Dialog* useOwnBackupDialog (Device& device, SkinManager& skin)
{
    Dialog* made = nullptr;
    device.setBackupDialogFactory ([&made] (SkinManager&) {
        auto d = std::make_unique<Dialog>();
        made = d.get();
        return d;
    });
    device.createDialogs (skin);
    return made;
}

/** The device's backup steps from the start, each request queued the moment the one
    before it ended; `answered (request, stepDone)` sees every request answered in full.
    False when a request failed. */
template <typename Answered>
bool runBackupSteps (dxDevice& device, MidiProcessing& comm, int pollMicroseconds, Answered answered)
{
    device.beginBackup();
    for (;;)
    {
        juce::String prefix, name, description;
        double progress;
        bool done;
        auto request = device.nextBackupRequest (prefix, name, description, progress, done);
        if (request == nullptr)
            return true;
        comm.enqueueRequest (request.get());
        if (! waitForRequest (*request, pollMicroseconds))
            return false;
        answered (*request, done);
    }
}

/** Sends the plan through the paced sender as the main dialog does and waits for its end;
    whether it finished. */
inline bool sendPlan (SysExMultiMsgTimer& sender, const TransmitPlan& plan, std::uint8_t model)
{
    sender.resetState();
    applyReplyTimeouts (plan, sender);
    sender.loadMessages (plan.data.getData(), plan.data.getSize(), model);
    sender.start (1);
    test::pumpUntil ([&] { return sender.getState() != MultiMsgState::running; }, 600000);
    return sender.getState() == MultiMsgState::finished;
}
} // namespace dexlin::bench
