# The RV2 and RV7 families: tables of their rules and the shared suite (whose sweep of
# damaged files runs in the address sanitizer build).
dexlin_add_device_test(devices_rv_tests
  SOURCES RVDeviceTest.cpp
  LIBS dexlin_device_rv dexlin_resources
  SANITIZE asan)
