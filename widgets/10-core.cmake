# Base of the skinnable widgets: the parameter-binding and scaling mixins, label
# style and label widgets, check box, progress bar, the popup-menu table and the
# helpers that switch whole groups of toggle buttons.
dexlin_widget_library(dexlin_widgets_core
  SOURCES
    src/TVXEffectParam.cpp
    src/TVXResizableComponent.cpp
    src/LabelStyle.cpp
    src/TVXLabelComponent.cpp
    src/TVXMultiLineLabelComponent.cpp
    src/TVXCheckBox.cpp
    src/TVXProgressBar.cpp
    src/MenuTable.cpp
    src/ToggleGroups.cpp
  PUBLIC dexlin_skin dexlin_juce_gui
  PRIVATE dexlin_comm_syx)
