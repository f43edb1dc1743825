# The KT4 family: tables of its rules and the shared suite (whose sweep of damaged files
# runs in the address sanitizer build).
dexlin_add_device_test(devices_kt4_tests
  SOURCES KT4DeviceTest.cpp
  LIBS dexlin_device_kt4 dexlin_resources
  SANITIZE asan)
