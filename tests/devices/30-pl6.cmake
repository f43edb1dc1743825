# The PL6 family: tables of its rules and the shared suite (whose sweep of damaged files
# runs in the address sanitizer build).
dexlin_add_device_test(devices_pl6_tests
  SOURCES PL6DeviceTest.cpp
  LIBS dexlin_device_pl6 dexlin_resources
  SANITIZE asan)
