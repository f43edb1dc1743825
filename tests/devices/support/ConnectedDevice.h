#pragma once
// A family's device as it stands once its unit has answered: for the tests that put every
// family through the same table.
#include <devices/dxDevice.h>

#include <functional>
#include <memory>

namespace dexlin::test
{
/** Makes a `Device` told that a unit of `model` answered firmware 22 and a status of
    `presets` presets and 512 user cabs, numbering its presets from `offset`. */
template <typename Device>
std::function<std::unique_ptr<dxDevice>()> connected (uint8_t model, int offset = 0, uint16_t presets = 0)
{
    return [=] {
        auto d = std::make_unique<Device>();
        FirmwareVersionReply firmware;
        firmware.major = 22;
        firmware.modelId = model;
        StatusQueryReply status;
        status.presetCount = presets;
        status.userCabCount = 512;
        d->setDeviceInfo (model, firmware, status);
        d->setPresetNumberOffset (offset);
        return std::unique_ptr<dxDevice> (std::move (d));
    };
}
} // namespace dexlin::test
