# What the Halvex II, Halvex III and RV families share: the base of the families that talk
# both ways and classify the maker's files, and the base of the Halvex III's protocol
# generation (Halvex III, RV2, RV7).
add_library(dexlin_device_family_files STATIC
  src/MakerFamilyDevice.cpp)
target_link_libraries(dexlin_device_family_files PUBLIC dexlin_devices_base)
dexlin_warnings(dexlin_device_family_files)

add_library(dexlin_device_halvex3_generation STATIC
  src/HalvexIIIGenerationDevice.cpp)
target_link_libraries(dexlin_device_halvex3_generation PUBLIC dexlin_device_family_files)
dexlin_warnings(dexlin_device_halvex3_generation)
