# The KT4 backup dialog; the application hands its factory to the device.
add_library(dexlin_panels_kt4 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/KT4BackupDialog.cpp)
target_link_libraries(dexlin_panels_kt4 PUBLIC dexlin_panels_base dexlin_device_kt4)
dexlin_warnings(dexlin_panels_kt4)
