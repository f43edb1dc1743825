# The RV2 (over a paced serial line) and the RV7 in the real window against their
# simulated devices.
dexlin_add_test(app_rv_window_test
  SOURCES RVWindowTest.cpp ${PROJECT_SOURCE_DIR}/tests/support/ui/WindowTestMain.cpp SimulatedWindowFixture.h
  LIBS dexlin_app dexlin_simulated_setup dexlin_ui_test_support
  LABELS display
  NO_JUCE_MAIN
  SANITIZE asan)
target_compile_definitions(app_rv_window_test PRIVATE
  DEXLIN_TEST_SKIN="${CMAKE_CURRENT_SOURCE_DIR}/skin/test_components.xml"
  DEXLIN_PICTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/pictures")
