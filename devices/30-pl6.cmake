# The PL6 family (PL6 and PL6 MK II); its backup dialog is made by a factory the
# application hands in.
add_library(dexlin_device_pl6 STATIC
  src/PL6Device.cpp)
target_link_libraries(dexlin_device_pl6 PUBLIC dexlin_devices_base)
dexlin_warnings(dexlin_device_pl6)
