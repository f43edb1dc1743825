// Utility: identifyFile and prepareTransmit on every model of the family.
#include "DeviceFiles.h"

#include <devices/UtilityDevice.h>

DEXLIN_FUZZ_DEVICE_TARGET (dexlin::UtilityDevice)
