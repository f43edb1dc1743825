# The Halvex III in the real window against the simulated device, built from the shipped
# skin (its own program: pictures share the framework's image cache by name).
dexlin_add_test(app_halvex3_window_test
  SOURCES HalvexIIIWindowTest.cpp ${PROJECT_SOURCE_DIR}/tests/support/ui/WindowTestMain.cpp AppTestSupport.h
    SimulatedWindowFixture.h
  LIBS dexlin_app dexlin_simulated_setup dexlin_ui_test_support
  LABELS display
  NO_JUCE_MAIN
  SANITIZE asan)
target_compile_definitions(app_halvex3_window_test PRIVATE
  DEXLIN_TEST_SKIN="${CMAKE_CURRENT_SOURCE_DIR}/skin/test_components.xml"
  DEXLIN_PICTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/pictures")
