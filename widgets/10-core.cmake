# Base of the skinnable widgets: the parameter-binding and scaling mixins, label
# style and label widgets, check box, progress bar, the popup-menu table and the
# helpers that switch whole groups of toggle buttons.
add_library(dexlin_widgets_core STATIC
  src/TVXEffectParam.cpp
  src/TVXResizableComponent.cpp
  src/LabelStyle.cpp
  src/TVXLabelComponent.cpp
  src/TVXMultiLineLabelComponent.cpp
  src/TVXCheckBox.cpp
  src/TVXProgressBar.cpp
  src/MenuTable.cpp
  src/ToggleGroups.cpp)
target_include_directories(dexlin_widgets_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(dexlin_widgets_core PUBLIC dexlin_skin dexlin_juce_gui PRIVATE dexlin_comm_syx)
dexlin_warnings(dexlin_widgets_core)
