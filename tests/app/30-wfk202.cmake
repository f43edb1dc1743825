# The WFK-202 in the real program against the simulated foot controller.
dexlin_add_test(app_wfk202_window_test
  SOURCES WFK202WindowTest.cpp ${PROJECT_SOURCE_DIR}/tests/support/ui/WindowTestMain.cpp AppTestSupport.h
  LIBS dexlin_app dexlin_simulated_setup dexlin_ui_test_support
  LABELS display
  NO_JUCE_MAIN
  SANITIZE asan)
target_compile_definitions(app_wfk202_window_test PRIVATE
  DEXLIN_TEST_SKIN="${CMAKE_CURRENT_SOURCE_DIR}/skin/test_components.xml"
  DEXLIN_PICTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/pictures")
