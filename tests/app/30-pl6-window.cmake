# The PL6 in a real window against its simulated device.
dexlin_add_test(app_pl6_window_test
  SOURCES PL6WindowTest.cpp ${PROJECT_SOURCE_DIR}/tests/support/ui/WindowTestMain.cpp SimulatedWindowFixture.h
  LIBS dexlin_app dexlin_simulated_setup dexlin_ui_test_support
  LABELS display
  NO_JUCE_MAIN)
target_compile_definitions(app_pl6_window_test PRIVATE
  DEXLIN_TEST_SKIN="${CMAKE_CURRENT_SOURCE_DIR}/skin/test_components.xml"
  DEXLIN_PICTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/pictures")
