# The shell in real windows under a window manager, in a private home with stub helpers.
dexlin_add_app_window_test(app_main_window_test
  SOURCES MainWindowTest.cpp AppTestSupport.h ProgramWindowFixture.h
  SANITIZE asan)

dexlin_add_test(app_instance_channel_test
  SOURCES InstanceChannelTest.cpp
  LIBS dexlin_app_platform
  SANITIZE asan tsan)

# Window events the display connection read while waiting for a reply reach the window.
dexlin_add_app_window_test(app_window_events_test
  SOURCES WindowEventsTest.cpp ConnectionQueue.cpp ConnectionQueue.h AppTestSupport.h
  SANITIZE asan)
# It asks the framework for its X11 headers, which must come before the framework's own
# and whose macros would then reach the test after it.
set_source_files_properties(ConnectionQueue.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# The real program under a window manager; its screenshots stay in the build folder.
dexlin_add_test(app_program_test
  SOURCES ProgramTest.cpp ${PROJECT_SOURCE_DIR}/tests/support/ui/WindowTestMain.cpp
  LIBS dexlin_ui_test_support
  LABELS display
  NO_JUCE_MAIN)
add_dependencies(app_program_test Dexlin dexlin_xshot dexlin_simulated_app)
target_compile_definitions(app_program_test PRIVATE
  DEXLIN_PROGRAM="$<TARGET_FILE:Dexlin>"
  DEXLIN_SIMULATED_APP="$<TARGET_FILE:dexlin_simulated_app>"
  DEXLIN_XSHOT="$<TARGET_FILE:dexlin_xshot>"
  DEXLIN_PICTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/pictures")

dexlin_add_test(app_look_and_feel_test
  SOURCES LookAndFeelTest.cpp AppTestSupport.h
  LIBS dexlin_app dexlin_ui_test_support
  SANITIZE asan)
dexlin_app_test_folders(app_look_and_feel_test)

# The main window from the shipped skin, in a program of its own: its pictures share the
# framework's image cache by name with the test skin's.
dexlin_add_app_window_test(app_shipped_skin_test
  SOURCES ShippedSkinTest.cpp AppTestSupport.h)

# The main dialog in a real window against the simulated device.
dexlin_add_app_window_test(app_simulated_device_test
  SOURCES SimulatedDeviceTest.cpp AppTestSupport.h ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup
  SANITIZE asan)

# Message boxes drawn in the program's look from the shipped skin; pictures of each kind.
dexlin_add_app_window_test(app_alert_look_test
  SOURCES AlertLookTest.cpp AppTestSupport.h)

# Where boxes, dialogs and the main window open under the window manager, read from X.
dexlin_add_app_window_test(app_window_placement_test
  SOURCES WindowPlacementTest.cpp AppTestSupport.h)
