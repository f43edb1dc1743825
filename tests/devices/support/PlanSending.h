#pragma once
// A device's plan handed to the paced sender the way the main dialog does it on Begin, for
// the tests that send through the real sender and communication thread.
#include <devices/DeviceRecords.h>
#include <devices/dxDevice.h>

#include <comm/runtime/SysExMultiMsgTimer.h>

#include <cstdint>

namespace dexlin::test
{
/** The plan's reply time-outs; no waiting for replies where the device reads none or the
    plan waits for none; the plan's first message, if it has a real one; then its messages,
    loaded for `model`. False when the sender refuses them. */
inline bool loadPlanAsOnBegin (SysExMultiMsgTimer& sender, dxDevice& device, const TransmitPlan& plan, uint8_t model)
{
    applyReplyTimeouts (plan, sender);
    sender.setNoReplyMode (! device.needsInputPort() || ! plan.waitForReplies);
    sender.setFirstMessage (isRealMessage (plan.firstMessage) ? &plan.firstMessage : nullptr, plan.firstMessageExpectsReply,
                            plan.firstMessageDelayMs);
    return sender.loadMessages (plan.data.getData(), plan.data.getSize(), model);
}
} // namespace dexlin::test
