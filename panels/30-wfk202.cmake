# The WFK-202 dump recorder; the application hands its factory to the device.
add_library(dexlin_panels_wfk202 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/WFK202BackupDialog.cpp)
target_link_libraries(dexlin_panels_wfk202 PUBLIC dexlin_panels_base dexlin_device_wfk202 dexlin_comm_runtime)
dexlin_warnings(dexlin_panels_wfk202)
