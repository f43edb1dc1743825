# The WFK-202 foot controller; its dump recorder is made by a factory the application
# hands in.
add_library(dexlin_device_wfk202 STATIC
  src/WFK202Device.cpp)
target_link_libraries(dexlin_device_wfk202 PUBLIC dexlin_devices_base)
dexlin_warnings(dexlin_device_wfk202)
