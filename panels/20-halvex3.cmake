# The Halvex III backup dialog; the application hands its factory to the device.
add_library(dexlin_panels_halvex3 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/HalvexIIIBackupDialog.cpp)
target_link_libraries(dexlin_panels_halvex3 PUBLIC dexlin_panels_base dexlin_device_halvex3)
dexlin_warnings(dexlin_panels_halvex3)
