# The interactive widgets: image and painted buttons, the skin manager's widget
# factories, the spin control and the painted drop-down.
dexlin_widget_library(dexlin_widgets
  SOURCES
    src/LeadingInteger.cpp
    src/TVXDrawableButton.cpp
    src/TVXPaintedButton.cpp
    src/SkinManagerFactories.cpp
    src/TVXSpinControl.cpp
    src/TVXPaintedDropDown.cpp
  PUBLIC dexlin_widgets_core
  PRIVATE dexlin_comm_syx)
