dexlin_add_test(devices_base_tests
  SOURCES
    DeviceBaseTest.cpp
    PresetTranslatorTest.cpp
  LIBS dexlin_devices_base dexlin_preset_translator
  SANITIZE asan)

# The utility device and the conformance suite every family joins; the suite's sweep of
# damaged files runs in the address sanitizer build.
dexlin_add_device_test(devices_utility_tests
  SOURCES UtilityDeviceTest.cpp
  LIBS dexlin_device_utility dexlin_resources
  SANITIZE asan)

# The smallest family that follows the base pattern, in the same suite.
dexlin_add_device_test(devices_example_family_tests
  SOURCES ExampleFamilyTest.cpp
  LIBS dexlin_devices_base dexlin_resources
  SANITIZE asan)

dexlin_add_test(devices_utility_send_tests
  SOURCES UtilitySendTest.cpp
  LIBS dexlin_device_utility dexlin_comm_runtime dexlin_device_sim
  SANITIZE tsan)

# The X11 header it includes would meet the names (Window, None, Status...) of the test
# sources it is joined with; it compiles on its own.
set_source_files_properties(../widgets/interactive/BareXServerAtoms.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# The confirmation dialogs, built from the test skin fragment and, once it carries the
# sections, from the built-in skin.
dexlin_add_device_test(devices_dialog_tests
  SOURCES ConfirmDialogsTest.cpp
    ../widgets/interactive/BareXServerAtoms.cpp
  LIBS dexlin_device_utility dexlin_resources X11
  LABELS display
  SANITIZE asan)

dexlin_add_device_test(devices_dialog_window_tests
  SOURCES ConfirmDialogWindowsTest.cpp
    ../widgets/interactive/BareXServerAtoms.cpp
  LIBS dexlin_device_utility dexlin_resources X11
  LABELS display)
