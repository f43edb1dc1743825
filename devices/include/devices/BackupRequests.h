#pragma once
// One answer of a family's nextBackupRequest in the making, and the requests the newer
// generation (Halvex III, RV2, RV7) builds alike: a bank preset by preset, one preset by
// its shown number, the edit buffer, the system dump and one user cab.
#include <comm/protocol/SysExFrame.h>
#include <comm/protocol/SysExRequest.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace dexlin
{
class BackupRequestDraft
{
public:
    /** Blanks the outputs (no item, no file, no description, progress -1, not done) and
        starts a request of `timeoutMs` framed for `model`, which stays the builders'
        model until the draft ends. `endStep` drops the family's current step. */
    BackupRequestDraft (juce::String& itemPrefix, juce::String& fileName, juce::String& description, double& progress,
                        bool& stepDone, uint8_t model, uint32_t timeoutMs, std::function<void()> endStep);

    /** One request of a step of `count`, `index` counting those produced so far: the
        progress is the share produced, and the last one ends the step. */
    void countRequest (uint16_t& index, int count);
    /** This request is its step's only one. */
    void endStep();
    /** The request, settled first when it could not be built, so it never waits. */
    std::unique_ptr<SysExRequest> finish();

    /** Patch `index` of preset bank `bank` (128 presets), described with the number shown
        on the device; the step writes `file`. */
    void bankPatch (int bank, uint16_t& index, int offset, const juce::String& file);
    /** One preset by its shown number; a number the device cannot hold is not asked for. */
    void shownPreset (int shown, int offset, int presetCount, const juce::String& prefix);
    /** The preset in the edit buffer. */
    void editBuffer (const juce::String& prefix);
    /** The system dump (function 0x43), written to `file`. */
    void systemDump (const juce::String& file, const juce::String& text = "System + Global Blocks + FC");
    /** Every preset bank in one request (bank 127), written to `file`. */
    void allPresetBanks (const juce::String& file);
    /** One user cab by its 1-based number. */
    void userCab (int cabNumber, const juce::String& prefix);

    juce::String& itemPrefix;
    juce::String& fileName;
    juce::String& description;
    double& progress;
    bool& stepDone;
    std::unique_ptr<SysExRequest> request;
    bool built = true;

private:
    ScopedModelId scoped;
    std::function<void()> stepEnded;
};

/** Settles a backup request that could not be built so it never waits for ever: no
    message, no reply expected, already over. */
void settleUnbuiltRequest (SysExRequest& request);
} // namespace dexlin
