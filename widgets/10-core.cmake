# Base of the skinnable widgets: the parameter-binding and scaling mixins, label
# style and label widgets, check box, progress bar and the popup-menu table.
add_library(dexlin_widgets_core STATIC
  src/TVXEffectParam.cpp
  src/TVXResizableComponent.cpp
  src/LabelStyle.cpp
  src/TVXLabelComponent.cpp
  src/TVXMultiLineLabelComponent.cpp
  src/TVXCheckBox.cpp
  src/TVXProgressBar.cpp
  src/MenuTable.cpp)
target_include_directories(dexlin_widgets_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(dexlin_widgets_core PUBLIC dexlin_skin dexlin_juce_gui PRIVATE dexlin_comm_headers)
dexlin_warnings(dexlin_widgets_core)
