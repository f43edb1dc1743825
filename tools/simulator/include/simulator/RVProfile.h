#pragma once
// The simulated RV2 (model 0x11) and RV7 (model 0x12): the shared store of DeviceProfile
// (a send is acknowledged message by message and kept, a backup reads it back byte for
// byte; an empty preset place is a blank preset of ten messages) and what these
// families add:
//
// - the status counts of the family: 512 presets, 1024 user cabs;
// - preset answers (0x03) with headers of the device's own making: the third field counts
//   the words the stored preset carries (a send may have written 0 there);
// - a system request (0x43) of an empty store, or a cab request (0x19) of an empty user cab
//   place: a header announcing no data and its footer, the two messages then waited for;
// - the RV7's display-offset block query, which arrives framed with model 0x10 (function
//   0x01, block 27, parameter 83): answered in the same frame with the configured offset,
//   or not at all; the RV2 is never asked and answers no such query;
// - slow finals within the family's time-outs: the footers of presets (0x79) and cabs
//   (0x7C), and the final messages of firmware (0x7F) and auxiliary firmware (0x6F),
//   each answered after a configurable delay; later messages are answered only after the
//   answer to a final message, in the order received (the footers hold nothing back);
// - the foot-controller's first message (0x04 with 04 04 00 00) never answered.
//
// The line itself (pacing at 9600 baud, realtime bytes inside answers, stray bytes
// between them) is the transport's: SerialDeviceSim.
#include <simulator/DeviceProfile.h>

#include <atomic>

namespace dexlin::sim
{
class RVProfile
{
public:
    struct Settings
    {
        std::uint8_t model = 0x11;   // 0x11 RV2, 0x12 RV7
        int displayOffset = 0;       // the RV7's answer to its query
        bool answerOffset = true;    // false: the query goes unanswered
        int footerDelayMs = 0;       // answers to 0x79 and 0x7C
        int finalDelayMs = 0;        // answers to 0x7F and 0x6F
    };

    static constexpr std::uint8_t blockModelId = 0x10;
    static constexpr int displayOffsetParameter = 83;

    explicit RVProfile (Settings settings);

    /** Sets the core's model, version and status and takes over its answers (and its rule). */
    void attach (DeviceCore& core);
    DeviceProfile& store() noexcept { return profile; }

    void setDisplayOffset (int offset) { displayOffset = offset; }
    void setFooterDelayMs (int ms) { footerDelayMs = ms; }
    void setFinalDelayMs (int ms) { finalDelayMs = ms; }

    /** Frames of the display-offset query the core has received. */
    static int offsetQueriesReceived (const DeviceCore& core);

private:
    std::vector<Frame> answerBlockQuery (const Frame& request) const;

    DeviceProfile profile;
    const Settings settings;
    std::atomic<int> displayOffset { 0 };
    std::atomic<int> footerDelayMs { 0 };
    std::atomic<int> finalDelayMs { 0 };
};
} // namespace dexlin::sim
