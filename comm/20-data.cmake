# The .syx data layer: message list, blob utilities, model rules, cab IR files and the
# common file and text helpers. Headless: JUCE core and the protocol core only.
add_library(dexlin_comm_data STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/SysExMessageList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/BlobUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/CommonUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ModelRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/CabIrFiles.cpp)
target_link_libraries(dexlin_comm_data PUBLIC dexlin_comm_protocol dexlin_juce_core dexlin_comm_headers)
dexlin_warnings(dexlin_comm_data)

# Helpers that switch groups of toggle buttons; kept apart so the data layer stays headless.
add_library(dexlin_comm_gui_utils STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/ToggleGroups.cpp)
target_link_libraries(dexlin_comm_gui_utils PUBLIC dexlin_juce_gui dexlin_comm_headers)
dexlin_warnings(dexlin_comm_gui_utils)
