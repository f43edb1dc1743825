# The Halvex II family: tables of its rules and conversions, and the shared suite (whose
# sweep of damaged files runs in the address sanitizer build).
dexlin_add_device_test(devices_halvex2_tests
  SOURCES HalvexIIDeviceTest.cpp
  LIBS dexlin_device_halvex2 dexlin_resources
  SANITIZE asan)
