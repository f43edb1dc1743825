# The interactive widgets: image and painted buttons, the skin manager's widget
# factories, the spin control and the painted drop-down.
add_library(dexlin_widgets STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/LeadingInteger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/TVXDrawableButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/TVXPaintedButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/SkinManagerFactories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/TVXSpinControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/TVXPaintedDropDown.cpp)
target_include_directories(dexlin_widgets PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(dexlin_widgets PUBLIC dexlin_widgets_core PRIVATE dexlin_comm_data)
dexlin_warnings(dexlin_widgets)
