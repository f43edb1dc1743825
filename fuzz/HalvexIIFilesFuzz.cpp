// HalvexII: identifyFile and prepareTransmit on every model of the family.
#include "DeviceFiles.h"

#include <devices/HalvexIIDevice.h>

DEXLIN_FUZZ_CHECKED_DEVICE_TARGET (dexlin::HalvexIIDevice)
