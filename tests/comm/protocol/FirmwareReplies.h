#pragma once
// A firmware version reply as the parser makes it, for the tests that hand one to the
// code above the protocol layer without a device to answer.
#include <comm/protocol/SysExParsers.h>

#include <cstdint>

namespace dexlin::test
{
/** `model`'s reply for firmware major.minor. */
inline FirmwareVersionReply firmwareReply (uint8_t model, int major, int minor = 0)
{
    FirmwareVersionReply r;
    r.modelId = model;
    r.major = major;
    r.minor = minor;
    r.version = (float) major + (float) minor / 100.0f;
    return r;
}
} // namespace dexlin::test
