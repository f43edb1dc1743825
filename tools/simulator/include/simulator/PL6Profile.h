#pragma once
// The simulated PL6 (model 5) or PL6 MK II (model 10): the shared store of DeviceProfile
// and what this family adds:
//
// - its firmware version, one per model;
// - presets of 34 messages in sixteen banks of eight: a sent header and a preset request
//   (0x03) name bank 0 and the preset 0-127, a bank request (0x1C) a bank 0-15 of eight,
//   127 all 128 presets;
// - the messages of a system restore (0x61 to 0x63) answered only after a delay, as the
//   device takes its time writing them (well past the usual 3 s, within 15 s).
#include <simulator/DeviceProfile.h>

#include <atomic>

namespace dexlin::sim
{
class PL6Profile
{
public:
    struct Settings
    {
        bool markII = false;
        int systemReplyDelayMs = 4000;
    };

    PL6Profile() = default;
    explicit PL6Profile (Settings s) : settings (s) {}

    /** Sets the core's model and version and takes over its answers. */
    void attach (DeviceCore& core);

    DeviceProfile& store() noexcept { return profile; }
    std::uint8_t modelId() const noexcept { return settings.markII ? 0x0A : 0x05; }
    void setSystemReplyDelayMs (int ms) { systemReplyDelayMs = ms; }

    /** The firmware version each model answers with. */
    static void versionOf (bool markII, int& major, int& minor);

private:
    std::vector<Frame> answerBankRequest (const Frame& request) const;

    DeviceProfile profile;
    Settings settings;
    std::atomic<int> systemReplyDelayMs { 4000 };
};
} // namespace dexlin::sim
