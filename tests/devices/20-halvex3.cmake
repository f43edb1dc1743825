# The Halvex III family: tables of its rules and the shared suite (whose sweep of damaged
# files runs in the address sanitizer build).
dexlin_add_device_test(devices_halvex3_tests
  SOURCES HalvexIIIDeviceTest.cpp
  LIBS dexlin_device_halvex3 dexlin_resources
  SANITIZE asan)

# Sends and backups through the real sender and communication thread to the simulated
# Halvex III.
dexlin_add_device_test(devices_halvex3_send_tests
  SOURCES HalvexIIISendTest.cpp
  LIBS dexlin_device_halvex3 dexlin_comm_runtime dexlin_device_sim dexlin_resources
  SANITIZE tsan)
