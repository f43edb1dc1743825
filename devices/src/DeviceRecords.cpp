/*
 * Small helpers for transmit plans: noMessage makes an F0 F7 placeholder that isRealMessage
 * rejects, and applyReplyTimeouts loads a plan's per-function timeouts into a sender over a 3000
 * ms default.
 */
#include <devices/DeviceRecords.h>

namespace dexlin
{
juce::MidiMessage noMessage()
{
    const uint8_t bytes[] = { 0xF0, 0xF7 };
    return juce::MidiMessage (bytes, 2, 0.0);
}

bool isRealMessage (const juce::MidiMessage& message)
{
    const auto size = message.getRawDataSize();
    const auto* bytes = message.getRawData();
    if (size < 1 || bytes[0] != 0xF0)
        return false;
    return ! (size == 2 && bytes[1] == 0xF7);
}

void applyReplyTimeouts (const TransmitPlan& plan, SysExMultiMsgTimer& sender)
{
    sender.clearTimeouts();
    sender.setDefaultTimeout (3000);

    for (const auto& entry : plan.replyTimeouts)
    {
        // Id 0 replaces the 3000 ms default instead of naming a function.
        if (entry.functionId == 0)
            sender.setDefaultTimeout (entry.timeoutMs);
        else
            sender.addTimeout (entry.functionId, entry.timeoutMs); // keeps the first for an id
    }
}
} // namespace dexlin
