/*
 * Simulates a HalvexII unit on a DeviceCore. attach picks the device family from the model byte,
 * sets the model, firmware and status, and installs responders and a timing rule. The firmware
 * setting drives behaviour through versionOf and atLeast: the display offset query is answered
 * only from 10.09, the FPGA functions are refused before 14.03, and the user cab count is reported
 * only from major version 20. The responders and the rule capture this, so the profile must
 * outlive the core's use of them.
 */
#include <simulator/HalvexIIProfile.h>

#include "FrameFields.h"

namespace dexlin::sim
{
using namespace frames;

HalvexIIProfile::HalvexIIProfile() : HalvexIIProfile (Settings()) {}

HalvexIIProfile::HalvexIIProfile (Settings s) : settings (s)
{
    // The responders read these two members with load(), not the settings copy.
    displayOffset = s.displayOffset;
    slowSystemAnswerMs = s.slowSystemAnswerMs;
}

void HalvexIIProfile::versionOf (Firmware firmware, int& major, int& minor)
{
    // There is no default case: a firmware not listed leaves major and minor as the caller passed
    // them, which is 0 and 0 from both callers here.
    switch (firmware)
    {
        case Firmware::v8_50: major = 8; minor = 50; break;
        case Firmware::v10_08: major = 10; minor = 8; break;
        case Firmware::v10_09: major = 10; minor = 9; break;
        case Firmware::v14_02: major = 14; minor = 2; break;
        case Firmware::v14_03: major = 14; minor = 3; break;
        case Firmware::v15_03: major = 15; minor = 3; break;
        case Firmware::v15_04: major = 15; minor = 4; break;
        case Firmware::v19_00: major = 19; minor = 0; break;
        case Firmware::v20_00: major = 20; minor = 0; break;
        case Firmware::zephran: major = 21; minor = 0; break;
        case Firmware::nimbo: major = 31; minor = 2; break;
    }
}

bool HalvexIIProfile::atLeast (int major, int minor) const
{
    int ma = 0, mi = 0;
    versionOf (settings.firmware, ma, mi);
    // Compares major first, then minor. With v10_08, atLeast (10, 9) is false because 10 == 10 but
    // 8 < 9; v14_02 passes because 14 > 10.
    return ma > major || (ma == major && mi >= minor);
}

std::vector<Frame> HalvexIIProfile::blankSystemDump (std::uint8_t model, int words)
{
    std::vector<Frame> frames;
    Frame header;
    // The header carries the word count in three septets. Integer division below sends only whole
    // blocks of 64, so 256 words give one header, four data frames and one footer.
    appendSeptets (header, (std::uint32_t) words, 3);
    frames.push_back (makeFrame (model, 0x61, header));
    for (int m = 0; m < words / 64; ++m)
    {
        Frame payload;
        appendSeptets (payload, 64, 2);
        // Each data frame states 64 and is then followed by 64 zeroed three-byte words.
        payload.resize (payload.size() + 64 * 3, 0);
        frames.push_back (makeFrame (model, 0x62, payload));
    }
    frames.push_back (makeFrame (model, 0x63, { 0, 0, 0 }));
    return frames;
}

std::vector<Frame> HalvexIIProfile::answerParameterQuery (const Frame& request) const
{
    // The parameter number is built from two 7-bit bytes, low first: bytes 0x05 and 0x01 give 5 +
    // 128 = 133.
    const auto parameter = byteAt (request, 6) | (byteAt (request, 7) << 7);
    // Units before 10.09 do not know the setting and stay silent.
    if (parameter != displayOffsetParameter || ! atLeast (10, 9))
        return {};
    Frame payload;
    appendSeptets (payload, parameter, 2);
    appendSeptets (payload, (std::uint32_t) displayOffset.load(), 3);
    return { makeFrame (settings.model, 0x35, payload) };
}

void HalvexIIProfile::attach (DeviceCore& core)
{
    const char* family = settings.model == 0x03 ? "halvex2" : settings.model == 0x07 ? "halvex2xlplus" : "halvex2xl";
    profile.attach (core, *findFamily (family));
    int major = 0, minor = 0;
    versionOf (settings.firmware, major, minor);
    core.setModelId (settings.model);
    core.setFirmwareVersion (major, minor);
    // Only from major version 20 is the user cab count reported; earlier firmware reports zero.
    core.setStatus ({ 0, 0, (std::uint16_t) (major >= 20 ? settings.userCabCount : 0), 0, 0 });

    core.setResponder (0x35, [this] (DeviceCore&, const Frame& request) { return answerParameterQuery (request); });

    // Model 0x03 gets no 0x43 responder here. Other models answer with a blank dump sized by
    // systemWords until system data is stored.
    if (settings.model != 0x03)
        core.setResponder (0x43, [this] (DeviceCore& c, const Frame& request) {
            if (profile.systemData().empty())
                return blankSystemDump (settings.model, settings.systemWords);
            return profile.answer (c, request);
        });

    // FPGA firmware needs 14.03.
    if (! atLeast (14, 3))
        for (std::uint8_t f : { 0x26, 0x6A, 0x6B, 0x6C })
            core.setResponder (f, [f] (DeviceCore& c, const Frame&) { return std::vector<Frame> { c.resultReply (f, 0x01) }; });

    // Every frame whose function is 0x63 is given the slow delay, and that delay is read again on
    // each call.
    core.setRule ([this] (size_t, const Frame& frame) {
        DeviceCore::Action a;
        if (functionOf (frame) == 0x63)
            a.delayMs = slowSystemAnswerMs.load();
        return a;
    });
}
} // namespace dexlin::sim
