# The one way the program shows message boxes and popup menus, with a seam through
# which tests watch every box and answer menus.
add_library(dexlin_alerts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/Alerts.cpp)
target_include_directories(dexlin_alerts PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(dexlin_alerts PUBLIC dexlin_juce_gui)
dexlin_warnings(dexlin_alerts)
