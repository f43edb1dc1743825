dexlin_add_test(widget_mixins_test
  SOURCES core/WidgetMixinsTest.cpp core/MenuTableTest.cpp core/ToggleGroupsTest.cpp
  LIBS dexlin_widgets_core
  SANITIZE asan)

# A label's editor takes the keyboard focus on screen (support/OnScreen.h).
dexlin_add_test(widget_labels_test
  SOURCES core/LabelStyleTest.cpp core/LabelWidgetTest.cpp core/CoreWidgetsTest.cpp core/WidgetTestSupport.h
          interactive/BareXServerAtoms.cpp
  LIBS dexlin_widgets_core dexlin_resources X11
  LABELS display
  SANITIZE asan)
