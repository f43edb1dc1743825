# The PL6 backup dialog; the application hands its factory to the device.
add_library(dexlin_panels_pl6 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/PL6BackupDialog.cpp)
target_link_libraries(dexlin_panels_pl6 PUBLIC dexlin_panels_base dexlin_device_pl6)
dexlin_warnings(dexlin_panels_pl6)
