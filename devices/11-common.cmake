# What the KT4, PL6, WFK-202 and utility families share on top of the device base.
target_sources(dexlin_devices_base PRIVATE
  src/DeviceCommon.cpp)
