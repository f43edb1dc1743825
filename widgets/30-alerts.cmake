# The one way the program shows message boxes and popup menus, with a seam through
# which tests watch every box and answer menus.
dexlin_widget_library(dexlin_alerts
  SOURCES src/Alerts.cpp
  PUBLIC dexlin_juce_gui)
