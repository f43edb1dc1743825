// PL6: identifyFile and prepareTransmit on every model of the family.
#include "DeviceFiles.h"

#include <devices/PL6Device.h>

DEXLIN_FUZZ_CHECKED_DEVICE_TARGET (dexlin::PL6Device)
