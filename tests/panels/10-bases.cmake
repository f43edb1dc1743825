# The panel bases in a real window over the main dialog.
dexlin_add_test(panels_bases_test
  SOURCES PanelBasesTest.cpp ${PROJECT_SOURCE_DIR}/tests/support/ui/WindowTestMain.cpp
  LIBS dexlin_app dexlin_ui_test_support
  LABELS display
  NO_JUCE_MAIN
  SANITIZE asan)
target_compile_definitions(panels_bases_test PRIVATE
  DEXLIN_TEST_SKIN="${PROJECT_SOURCE_DIR}/tests/app/skin/test_components.xml"
  DEXLIN_PICTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/pictures")
