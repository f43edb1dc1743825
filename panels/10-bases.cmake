# The panels laid over the main dialog: the panel base and the backup panel base with
# the skin conventions every backup dialog shares.
add_library(dexlin_panels_base STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/dxPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/dxChoiceBackupPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/dxTextEntryBackupPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/dxFirmwarePanelLnF.cpp)
target_include_directories(dexlin_panels_base PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(dexlin_panels_base PUBLIC dexlin_widgets dexlin_alerts dexlin_comm_protocol)
dexlin_warnings(dexlin_panels_base)
