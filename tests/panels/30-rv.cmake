# The RV2 and RV7 backup dialogs over the main dialog in a real window.
dexlin_add_test(panels_rv_test
  SOURCES RVBackupDialogTest.cpp ${PROJECT_SOURCE_DIR}/tests/support/ui/WindowTestMain.cpp
  LIBS dexlin_app dexlin_panels_rv dexlin_ui_test_support
  LABELS display
  NO_JUCE_MAIN
  SANITIZE asan)
target_compile_definitions(panels_rv_test PRIVATE
  DEXLIN_TEST_SKIN="${PROJECT_SOURCE_DIR}/tests/app/skin/test_components.xml"
  DEXLIN_PICTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/pictures")
