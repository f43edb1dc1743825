// HalvexIII: identifyFile and prepareTransmit on every model of the family.
#include "DeviceFiles.h"

#include <devices/HalvexIIIDevice.h>

DEXLIN_FUZZ_CHECKED_DEVICE_TARGET (dexlin::HalvexIIIDevice)
