dexlin_add_test(widget_buttons_test
  SOURCES interactive/DrawableButtonTest.cpp interactive/PaintedButtonTest.cpp interactive/InteractiveTestSupport.h
  LIBS dexlin_widgets dexlin_resources
  SANITIZE asan)
