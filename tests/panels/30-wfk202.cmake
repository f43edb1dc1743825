# The WFK-202 dump recorder over the main dialog in a real window, recording the
# simulated controller.
dexlin_add_test(panels_wfk202_test
  SOURCES WFK202BackupDialogTest.cpp ${PROJECT_SOURCE_DIR}/tests/support/ui/WindowTestMain.cpp
  LIBS dexlin_app dexlin_panels_wfk202 dexlin_simulated_setup dexlin_ui_test_support
  LABELS display
  NO_JUCE_MAIN
  SANITIZE asan)
target_compile_definitions(panels_wfk202_test PRIVATE
  DEXLIN_TEST_SKIN="${PROJECT_SOURCE_DIR}/tests/app/skin/test_components.xml"
  DEXLIN_PICTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/pictures")
