// WFK202: identifyFile and prepareTransmit on every model of the family.
#include "DeviceFiles.h"

#include <devices/WFK202Device.h>

DEXLIN_FUZZ_DEVICE_TARGET (dexlin::WFK202Device)
