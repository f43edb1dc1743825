#pragma once
// The simulated KT4 (model 8): the shared store of DeviceProfile and what this family adds:
//
// - the transfer mode, entered by 0x3E with value 0 and left by 0x3E with value 1 (each
//   answered with a result); data sent outside it (presets, cabs, system, firmware and
//   its 0x25 start) is answered with an error result and not kept;
// - its addressing: a preset header names a bank of eight and a preset in it, in what
//   the unit takes in and in what it answers alike (an empty place too), while a preset
//   request (0x03) names a page of 128 and a place in it: preset 4-7 is sent and answered
//   as bank 3 preset 6 and asked for as page 0 place 30; a bank request (0x1C) names a bank
//   of eight, 127 all 64 banks (512 presets of 66 messages: 33792 messages), so a
//   whole-unit backup sent back lands every preset in its own place;
// - a cab-bank request (0x44) names a bank of 128 cabs, 127 all four (33792 messages).
#include <simulator/DeviceProfile.h>

#include <atomic>

namespace dexlin::sim
{
class KT4Profile
{
public:
    static constexpr std::uint8_t modelId = 0x08;
    /** The result code of data sent outside the transfer mode. */
    static constexpr std::uint8_t notInTransferModeCode = 0x0B;

    KT4Profile() = default;

    /** Sets the core's model, version and status and takes over its answers. */
    void attach (DeviceCore& core);

    DeviceProfile& store() noexcept { return profile; }

    bool inTransferMode() const noexcept { return transferMode.load(); }
    /** How often the mode was entered and left since attach (or the last reset). */
    int timesEntered() const noexcept { return entered.load(); }
    int timesLeft() const noexcept { return left.load(); }
    /** Data frames refused because the mode was closed. */
    int refusedFrames() const noexcept { return refused.load(); }
    void resetCounts();

    /** The store place of preset `index` (0-511): page index / 128, place index % 128. */
    static DeviceProfile::Key placeOf (int index) { return { index / 128, index % 128 }; }
    /** True for the functions that only pass in the transfer mode. */
    static bool isTransferData (std::uint8_t function);

private:
    std::vector<Frame> answerBankRequest (DeviceCore& core, const Frame& request) const;
    std::vector<Frame> answerCabBankRequest (DeviceCore& core, const Frame& request) const;

    DeviceProfile profile;
    std::atomic<bool> transferMode { false };
    std::atomic<int> entered { 0 }, left { 0 }, refused { 0 };
};
} // namespace dexlin::sim
