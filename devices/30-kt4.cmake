# The KT4 family; its backup dialog is made by a factory the application hands in.
add_library(dexlin_device_kt4 STATIC
  src/KT4Device.cpp)
target_link_libraries(dexlin_device_kt4 PUBLIC dexlin_devices_base)
dexlin_warnings(dexlin_device_kt4)
