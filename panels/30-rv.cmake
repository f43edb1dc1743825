# The RV2 and RV7 backup dialogs; the application hands their factories to the devices.
add_library(dexlin_panels_rv STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/RVBackupDialog.cpp)
target_link_libraries(dexlin_panels_rv PUBLIC dexlin_panels_base dexlin_device_rv)
dexlin_warnings(dexlin_panels_rv)
