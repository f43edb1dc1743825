#pragma once
// The simulated Halvex III (model 16): the shared store of DeviceProfile (a send is
// acknowledged message by message with a result echoing its function and kept, a backup
// reads it back byte for byte) and what this family adds:
//
// - firmware 16.x (no high-resolution cabs: 0x1A requests and 0x5A-0x5C messages get an
//   error result), 17 to 21, 22 and later, or a beta of 22 (bit 0x40 of the major);
//   Mark I (512 presets) or Mark II (1024), as the version and status replies say;
// - the display-offset block query (function 0x01, block 27, parameter 72): answered with
//   the configured offset, a non-zero status, another block, or not at all;
// - preset answers (0x03, 0x1C) with headers of the device's own making: the third field
//   counts the words the stored preset carries (a send may have written 0 there);
// - a system backup request (0x43) of an empty store: a header announcing no data and
//   its footer, the two messages the program then waits for;
// - an empty cab place (0x19) or high-resolution place (0x1A): a header announcing no
//   words and its footer, the two messages the program then waits for;
// - one user cab place per cab number n, whichever form fills it: the standard header's
//   n and the high-resolution header's bank n / 1024 and slot n % 1024 are the same
//   place (firmware 22 takes every cab in the high-resolution form, a backup reads the
//   user banks with standard requests), and a request of either form reads the place in
//   its own form;
// - the final messages of firmware (0x7F), auxiliary firmware (0x6F) and Velmix files
//   (0x5F) answered after a configurable delay (a real device may take nearly a minute),
//   and every later message answered only after that answer, in the order received;
// - the foot-controller's first message (0x04 with 04 04 00 00) never answered; the gap
//   before the next message is measured from the recorded arrival times.
#include <simulator/DeviceProfile.h>

#include <atomic>

namespace dexlin::sim
{
class HalvexIIIProfile
{
public:
    enum class Firmware
    {
        v16,     // 16.05
        v17to21, // 19.02
        v22,     // 22.00
        beta     // 22.01, beta
    };

    enum class OffsetAnswer
    {
        value,       // status 0 with the configured offset
        errorStatus, // status 3
        otherBlock,  // block 26
        none         // no answer
    };

    struct Settings
    {
        Firmware firmware = Firmware::v22;
        bool markII = true;
        int displayOffset = 0;
        OffsetAnswer offsetAnswer = OffsetAnswer::value;
        int lateAnswerMs = 0; // delay of the answers to 0x7F, 0x6F and 0x5F
        std::uint16_t userCabCount = 2048;
    };

    static constexpr std::uint8_t modelId = 0x10;

    HalvexIIIProfile();
    explicit HalvexIIIProfile (Settings settings);

    /** Sets the core's model, version and status and takes over its answers (and its rule). */
    void attach (DeviceCore& core);

    /** The store and the faults shared with every family. */
    DeviceProfile& store() noexcept { return profile; }

    void setDisplayOffset (int offset, OffsetAnswer answer = OffsetAnswer::value);
    void setLateAnswerMs (int ms) { lateAnswerMs = ms; }

    /** The firmware profile of a major version as a user names it: 16 or lower, 17 to 21, 22
        or higher (a manual run's --firmware). */
    static Firmware firmwareOfMajor (int major) noexcept
    {
        return major < 17 ? Firmware::v16 : major < 22 ? Firmware::v17to21 : Firmware::v22;
    }

    /** The version fields the firmware profile answers with (major holds the beta bit). */
    static void versionOf (Firmware firmware, int& major, int& minor);

    /** The time from the foot-controller's first message to the next message received;
        -1 when there was none. */
    static int footControllerGapMs (const DeviceCore& core);

    /** True for the foot-controller's first message. */
    static bool isFootControllerFirstMessage (const Frame& frame);

private:
    std::vector<Frame> answerBlockQuery (const Frame& request) const;

    DeviceProfile profile;
    Settings settings;
    std::atomic<int> displayOffset { 0 };
    std::atomic<int> offsetAnswer { 0 };
    std::atomic<int> lateAnswerMs { 0 };
};
} // namespace dexlin::sim
