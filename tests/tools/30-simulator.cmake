dexlin_add_test(tools_device_sim_tests
  SOURCES DeviceSimulatorTest.cpp
  LIBS dexlin_device_sim)

dexlin_add_test(tools_device_profile_tests
  SOURCES DeviceProfileTest.cpp
  LIBS dexlin_device_sim)
