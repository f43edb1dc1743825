dexlin_add_test(tools_device_sim_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceSimulatorTest.cpp
  LIBS dexlin_device_sim)
