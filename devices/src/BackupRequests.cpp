/*
 * Builds one SysEx backup request per step and reports the step's item prefix, file name,
 * description, progress and completion through references the caller owns. The constructor clears
 * those outputs. Each step method then fills the request, sets the text that step needs and ends
 * the step, either at once or, for bank patches, after the last of 128 calls. finish hands the
 * request back. If building failed, the request is first turned into an empty, already timed-out
 * request that expects no replies.
 */
#include <devices/BackupRequests.h>

#include <comm/protocol/SysExBuilders.h>
#include <devices/DeviceRecords.h>

namespace dexlin
{
namespace
{
// Used both to number patches across banks and to split a flat preset number into bank and slot.
constexpr int presetsPerBank = 128;
}

BackupRequestDraft::BackupRequestDraft (juce::String& item, juce::String& file, juce::String& text, double& share,
                                        bool& done, uint8_t model, uint32_t timeoutMs, std::function<void()> endStepFn)
    : itemPrefix (item), fileName (file), description (text), progress (share), stepDone (done),
      request (std::make_unique<SysExRequest> (timeoutMs)), scoped (model), stepEnded (std::move (endStepFn))
{
    // Cleared so that a step which sets only some outputs does not show text left over from an
    // earlier draft.
    itemPrefix.clear();
    fileName.clear();
    description.clear();
    // Starts at -1.0, below any value countRequest can produce.
    progress = -1.0;
    stepDone = false;
}

void BackupRequestDraft::countRequest (uint16_t& index, int count)
{
    ++index;
    // The index is incremented before dividing. For example, index 4 of 128 becomes 5, giving
    // 5/128, and the 128th call reaches 1.0 and ends the step.
    progress = (double) index / (double) count;
    if (index >= count)
        endStep();
}

void BackupRequestDraft::endStep()
{
    if (stepEnded)
        stepEnded();
    stepDone = true;
}

std::unique_ptr<SysExRequest> BackupRequestDraft::finish()
{
    // A failed build still yields a request object, but one settled as timed out, so the caller
    // never sends a half-built message.
    if (! built)
        settleUnbuiltRequest (*request);
    return std::move (request);
}

void BackupRequestDraft::bankPatch (int bank, uint16_t& index, int offset, const juce::String& file)
{
    // Bank 0 gives 'A', bank 1 gives 'B', and so on.
    const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + bank));
    built = buildPresetRequest (*request, { (uint32_t) bank, index, 0 });
    fileName = file;
    // The text uses the index before countRequest increments it. For example, bank 1, offset 0 and
    // index 5 give "Bank B, patch 133 (6 of 128)".
    description = "Bank " + letter + ", patch " + juce::String (bank * presetsPerBank + offset + index) + " ("
                  + juce::String (index + 1) + " of " + juce::String (presetsPerBank) + ")";
    countRequest (index, presetsPerBank);
}

void BackupRequestDraft::shownPreset (int shown, int offset, int presetCount, const juce::String& prefix)
{
    // Turns the shown number into a zero-based flat index. For example, shown 300 with offset 0
    // gives n 300, which is bank 2 (300/128), slot 44.
    const auto n = shown - offset;
    // A number the device cannot hold would silently ask for another preset.
    built = n >= 0 && n < presetCount
            && buildPresetRequest (*request, { (uint32_t) (n / presetsPerBank), (uint32_t) (n % presetsPerBank), 1 });
    itemPrefix = prefix;
    description = "Preset";
    endStep();
}

void BackupRequestDraft::editBuffer (const juce::String& prefix)
{
    built = buildPresetRequest (*request, { 127, 0, 0 });
    itemPrefix = prefix;
    description = "Preset";
    endStep();
}

void BackupRequestDraft::systemDump (const juce::String& file, const juce::String& text)
{
    juce::MidiMessage message;
    built = buildSysEx (message, 0x43, nullptr, 0, selectedModel()) > 0;
    if (built)
        request->setMessage (message);
    fileName = file;
    description = text;
    endStep();
}

void BackupRequestDraft::allPresetBanks (const juce::String& file)
{
    built = buildPresetBankRequest (*request, 127);
    fileName = file;
    description = "Preset Banks";
    endStep();
}

void BackupRequestDraft::userCab (int cabNumber, const juce::String& prefix)
{
    // Cab numbers are 1-based from 1 to 0x4000, and the request takes them 0-based, so cab 1 is
    // requested as 0.
    built = cabNumber >= 1 && cabNumber <= 0x4000 && buildCabRequest (*request, (uint32_t) (cabNumber - 1));
    itemPrefix = prefix;
    description = "User Cab";
    endStep();
}

// Leaves the request with no message, zero expected replies and the timedOut state.
void settleUnbuiltRequest (SysExRequest& request)
{
    request.setMessage (noMessage());
    request.setExpectedReplies (0);
    request.setState (SysExRequestState::timedOut);
}
} // namespace dexlin
