#pragma once
// The simulated Halvex II (model 3 Original/MK II, 6 XL, 7 XL+), the older generation:
// the shared store of DeviceProfile (a send is acknowledged message by message with a
// result echoing its function and kept; a backup reads it back byte for byte, an empty
// place answered with a blank object of the model's own length: 34 messages per compact
// preset, 66 per large preset and per cab, 128 of them per bank) and what this family
// adds:
//
// - firmware profiles at the thresholds the program follows: 8.50 (no start message for
//   firmware), 10.08 / 10.09 (the display-offset setting), 14.02 / 14.03 (FPGA
//   firmware), 15.03 / 15.04 (banks E and F on the XL), 19.00 / 20.00 (user cabs counted
//   by the unit, cab banks E to H), and the "Zephran" and "Nimbo" numbering (21.00, 31.02);
// - the display-offset query (0x35, parameter 766) answered with 0 or 1 from 10.09 on,
//   and not at all before;
// - the system dump (0x43) of the XL and XL+: a 0x61 header announcing its words, one
//   0x62 message per 64 words and a 0x63 footer; the model-3 system is its preset bank 3;
// - the start messages of firmware (0x25) and FPGA firmware (0x26) acknowledged; FPGA
//   messages refused with an error result below 14.03;
// - a system restore is slow: the answer to its last message (0x63) comes after a set
//   delay (4500 ms unless set), longer than the usual 3000 ms time-out and well inside
//   the 9000 ms the program allows for it.
#include <simulator/DeviceProfile.h>

#include <atomic>

namespace dexlin::sim
{
class HalvexIIProfile
{
public:
    enum class Firmware
    {
        v8_50,
        v10_08,
        v10_09,
        v14_02,
        v14_03,
        v15_03,
        v15_04,
        v19_00,
        v20_00,
        zephran, // 21.00, shown as "Zephran 1.00"
        nimbo    // 31.02, shown as "Nimbo 1.02"
    };

    struct Settings
    {
        std::uint8_t model = 0x06;
        Firmware firmware = Firmware::nimbo;
        int displayOffset = 0;
        std::uint16_t userCabCount = 1024; // answered from firmware 20 on
        int systemWords = 640;             // words of the system dump of an empty store
        int slowSystemAnswerMs = 4500;     // the answer to a system restore's footer
    };

    static constexpr std::uint16_t displayOffsetParameter = 766;

    HalvexIIProfile();
    explicit HalvexIIProfile (Settings settings);

    /** Sets the core's model, version and status and takes over its answers (and its rule). */
    void attach (DeviceCore& core);

    /** The store and the faults shared with every family. */
    DeviceProfile& store() noexcept { return profile; }
    const Settings& getSettings() const noexcept { return settings; }

    void setDisplayOffset (int offset) { displayOffset = offset; }
    void setSlowSystemAnswerMs (int ms) { slowSystemAnswerMs = ms; }

    /** The version fields of a firmware profile. */
    static void versionOf (Firmware firmware, int& major, int& minor);

    /** The system dump an empty store answers with: header, data messages, footer. */
    static std::vector<Frame> blankSystemDump (std::uint8_t model, int words);

private:
    std::vector<Frame> answerParameterQuery (const Frame& request) const;
    bool atLeast (int major, int minor) const;

    DeviceProfile profile;
    Settings settings;
    std::atomic<int> displayOffset { 0 };
    std::atomic<int> slowSystemAnswerMs { 0 };
};
} // namespace dexlin::sim
