# What the KT4, PL6, WFK-202 and utility families share on top of the device base, and the
# maker's file helpers every family uses.
target_sources(dexlin_devices_base PRIVATE
  src/DeviceCommon.cpp
  src/FamilyFiles.cpp)
