# The Halvex II family (Original/MK II, XL, XL+); its two backup dialogs are made by a
# factory the application hands in. Presets are converted through the translator.
add_library(dexlin_device_halvex2 STATIC
  src/HalvexIIDevice.cpp)
target_link_libraries(dexlin_device_halvex2 PUBLIC dexlin_device_family_files dexlin_preset_translator)
dexlin_warnings(dexlin_device_halvex2)
