#pragma once
// Per-model rules shared by the device models, dialogs and update services: user cab
// slots, which models' presets and files a device accepts, and the firmware version
// as shown to the user.
#include <comm/protocol/SysExParsers.h>

namespace dexlin
{
/** Number of user cab slots of the connected device (status may be null). */
uint16_t userCabCapacity (const FirmwareVersionReply& reply, const StatusQueryReply* status);

/** Cab number of the first user cab slot (status may be null). */
uint16_t userCabBase (const FirmwareVersionReply& reply, const StatusQueryReply* status);

/** Whether a device of deviceModel takes a preset of fileModel; converted tells that the
    preset must be converted between the two formats on the way. */
bool isPresetCompatible (uint8_t deviceModel, uint8_t fileModel, bool& converted);

/** Whether a device of deviceModel takes a file of fileModel; otherModel tells that the
    file is of another, compatible model. */
bool isFileCompatible (uint8_t deviceModel, uint8_t fileModel, bool& otherModel);

/** The model's display name and the firmware version text ("Nimbo 1.05", "20.03 - beta").
    False, both texts unchanged, when the model is not in the model table. */
bool formatFirmwareVersion (const FirmwareVersionReply& reply, juce::String& modelName, juce::String& versionText);
} // namespace dexlin
