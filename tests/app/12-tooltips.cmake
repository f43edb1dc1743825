# Tooltips that come and go with a real pointer on the display.
dexlin_add_test(app_hover_tooltips_test
  SOURCES HoverTooltipsTest.cpp ${PROJECT_SOURCE_DIR}/tests/support/ui/WindowTestMain.cpp AppTestSupport.h
  LIBS dexlin_app dexlin_ui_test_support
  LABELS display
  NO_JUCE_MAIN
  SANITIZE asan)
target_compile_definitions(app_hover_tooltips_test PRIVATE
  DEXLIN_TEST_SKIN="${CMAKE_CURRENT_SOURCE_DIR}/skin/test_components.xml"
  DEXLIN_PICTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/pictures")
