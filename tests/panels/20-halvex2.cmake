# The Halvex II backup dialogs over the main dialog in a real window.
dexlin_add_test(panels_halvex2_test
  SOURCES HalvexIIBackupDialogTest.cpp ${PROJECT_SOURCE_DIR}/tests/support/ui/WindowTestMain.cpp
  LIBS dexlin_app dexlin_panels_halvex2 dexlin_ui_test_support
  LABELS display
  NO_JUCE_MAIN
  SANITIZE asan)
target_compile_definitions(panels_halvex2_test PRIVATE
  DEXLIN_TEST_SKIN="${PROJECT_SOURCE_DIR}/tests/app/skin/test_components.xml"
  DEXLIN_PICTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/pictures")
