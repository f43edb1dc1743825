# The WFK-202 foot controller: tables of its rules and the shared suite (whose sweep of
# damaged files runs in the address sanitizer build).
dexlin_add_device_test(devices_wfk202_tests
  SOURCES WFK202DeviceTest.cpp
  LIBS dexlin_device_wfk202 dexlin_resources
  SANITIZE asan)

# A dump sent through the real sender and communication thread to the simulated
# controller, and a dump it sends captured whole.
dexlin_add_device_test(devices_wfk202_send_tests
  SOURCES WFK202SendTest.cpp
  LIBS dexlin_device_wfk202 dexlin_comm_runtime dexlin_device_sim dexlin_resources
  SANITIZE tsan)
