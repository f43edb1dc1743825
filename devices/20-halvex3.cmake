# The Halvex III family; its backup dialog is made by a factory the application hands in.
add_library(dexlin_device_halvex3 STATIC
  src/HalvexIIIDevice.cpp)
target_link_libraries(dexlin_device_halvex3 PUBLIC dexlin_device_halvex3_generation)
dexlin_warnings(dexlin_device_halvex3)
