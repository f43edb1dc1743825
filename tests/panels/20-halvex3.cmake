# The Halvex III backup dialog over the main dialog in a real window.
dexlin_add_test(panels_halvex3_test
  SOURCES HalvexIIIBackupDialogTest.cpp ${PROJECT_SOURCE_DIR}/tests/support/ui/WindowTestMain.cpp
  LIBS dexlin_app dexlin_panels_halvex3 dexlin_ui_test_support
  LABELS display
  NO_JUCE_MAIN
  SANITIZE asan)
target_compile_definitions(panels_halvex3_test PRIVATE
  DEXLIN_TEST_SKIN="${PROJECT_SOURCE_DIR}/tests/app/skin/test_components.xml"
  DEXLIN_PICTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/pictures")
