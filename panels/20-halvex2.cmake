# The Halvex II backup dialogs (Original/MK II and XL/XL+); the application hands their
# factory to the device.
add_library(dexlin_panels_halvex2 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/HalvexIIBackupDialog.cpp)
target_link_libraries(dexlin_panels_halvex2 PUBLIC dexlin_panels_base dexlin_device_halvex2)
dexlin_warnings(dexlin_panels_halvex2)
