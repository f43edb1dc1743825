# The shell in real windows under a window manager, in a private home with stub helpers.
dexlin_add_test(app_main_window_test
  SOURCES MainWindowTest.cpp ${PROJECT_SOURCE_DIR}/tests/support/ui/WindowTestMain.cpp AppTestSupport.h
  LIBS dexlin_app dexlin_ui_test_support
  LABELS display
  NO_JUCE_MAIN)
target_compile_definitions(app_main_window_test PRIVATE
  DEXLIN_TEST_SKIN="${CMAKE_CURRENT_SOURCE_DIR}/skin/test_components.xml"
  DEXLIN_PICTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/pictures")
