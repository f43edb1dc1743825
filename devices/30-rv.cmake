# The RV2 and RV7 families; their backup dialogs are made by factories the application hands in.
add_library(dexlin_device_rv STATIC
  src/RVDevice.cpp)
target_link_libraries(dexlin_device_rv PUBLIC dexlin_device_halvex3_generation)
dexlin_warnings(dexlin_device_rv)
