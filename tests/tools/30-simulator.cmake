dexlin_add_test(tools_device_sim_tests
  SOURCES DeviceSimulatorTest.cpp
  LIBS dexlin_device_sim)

dexlin_add_test(tools_device_profile_tests
  SOURCES DeviceProfileTest.cpp
  LIBS dexlin_device_sim)

dexlin_add_test(tools_device_server_tests
  SOURCES DeviceServerTest.cpp
  LIBS dexlin_serial dexlin_juce_core
  NO_JUCE_MAIN)
add_dependencies(tools_device_server_tests dexlin_device_sim_serve)
target_compile_definitions(tools_device_server_tests PRIVATE DEXLIN_SIM_SERVER="$<TARGET_FILE:dexlin_device_sim_serve>")

# The simulated Halvex III over a virtual MIDI cable.
dexlin_add_test(tools_halvex3_profile_tests
  SOURCES HalvexIIIProfileTest.cpp
  LIBS dexlin_device_sim dexlin_comm_runtime)

# The simulated Halvex II over a virtual MIDI cable.
dexlin_add_test(tools_halvex2_profile_tests
  SOURCES HalvexIIProfileTest.cpp
  LIBS dexlin_device_sim dexlin_comm_runtime)

# The simulated RV2 and RV7 over a virtual MIDI cable.
dexlin_add_test(tools_rv_profile_tests
  SOURCES RVProfileTest.cpp
  LIBS dexlin_device_sim dexlin_comm_runtime)
