# The simulated device that stands in for the hardware in tests: a virtual MIDI backend,
# a device core that answers requests, and its MIDI and pseudo-terminal transports.
add_library(dexlin_device_sim STATIC
  simulator/src/VirtualMidiBackend.cpp
  simulator/src/PseudoTerminal.cpp
  simulator/src/DeviceSimulator.cpp)
target_include_directories(dexlin_device_sim PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/simulator/include)
target_link_libraries(dexlin_device_sim PUBLIC dexlin_comm_runtime)
dexlin_warnings(dexlin_device_sim)
