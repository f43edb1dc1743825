// RV2: identifyFile and prepareTransmit on every model of the family.
#include "DeviceFiles.h"

#include <devices/RVDevice.h>

DEXLIN_FUZZ_CHECKED_DEVICE_TARGET (dexlin::RV2Device)
