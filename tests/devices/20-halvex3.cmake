# The Halvex III family: tables of its rules and the shared suite (whose sweep of damaged
# files runs in the address sanitizer build).
dexlin_add_test(devices_halvex3_tests
  SOURCES HalvexIIIDeviceTest.cpp
  LIBS dexlin_device_halvex3 dexlin_resources
  SANITIZE asan)
target_compile_definitions(devices_halvex3_tests PRIVATE DEXLIN_DEVICES_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
