# The interactive widgets: image and painted buttons, the skin manager's widget
# factories, the spin control and the painted drop-down.
add_library(dexlin_widgets STATIC
  src/LeadingInteger.cpp
  src/TVXDrawableButton.cpp
  src/TVXPaintedButton.cpp
  src/SkinManagerFactories.cpp
  src/TVXSpinControl.cpp
  src/TVXPaintedDropDown.cpp)
target_include_directories(dexlin_widgets PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(dexlin_widgets PUBLIC dexlin_widgets_core PRIVATE dexlin_comm_syx)
dexlin_warnings(dexlin_widgets)
