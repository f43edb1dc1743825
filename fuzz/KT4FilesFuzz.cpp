// KT4: identifyFile and prepareTransmit on every model of the family.
#include "DeviceFiles.h"

#include <devices/KT4Device.h>

DEXLIN_FUZZ_CHECKED_DEVICE_TARGET (dexlin::KT4Device)
