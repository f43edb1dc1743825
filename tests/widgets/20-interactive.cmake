dexlin_add_test(widget_buttons_test
  SOURCES interactive/DrawableButtonTest.cpp interactive/PaintedButtonTest.cpp interactive/InteractiveTestSupport.h
  LIBS dexlin_widgets dexlin_resources
  SANITIZE asan)

dexlin_add_test(widget_factories_test
  SOURCES interactive/FactoriesTest.cpp interactive/InteractiveTestSupport.h
  LIBS dexlin_widgets dexlin_resources
  SANITIZE asan)

dexlin_add_test(widget_spin_dropdown_test
  SOURCES interactive/SpinControlTest.cpp interactive/DropDownTest.cpp interactive/InteractiveTestSupport.h
  LIBS dexlin_widgets dexlin_resources
  SANITIZE asan)
