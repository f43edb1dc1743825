# The firmware notice panel.
add_library(dexlin_panels_firmware STATIC ${CMAKE_CURRENT_LIST_DIR}/src/dxFirmwarePanel.cpp)
target_link_libraries(dexlin_panels_firmware PUBLIC dexlin_panels_base dexlin_comm_syx)
dexlin_warnings(dexlin_panels_firmware)
