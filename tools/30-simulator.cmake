# The simulated device that stands in for the hardware in tests: a virtual MIDI backend,
# a device core that answers requests, and its MIDI and pseudo-terminal transports; the
# profile of a device family (its store, sink mode, reply counts and faults).
add_library(dexlin_device_sim STATIC
  simulator/src/VirtualMidiBackend.cpp
  simulator/src/PseudoTerminal.cpp
  simulator/src/DeviceSimulator.cpp
  simulator/src/DeviceProfile.cpp
  simulator/src/HalvexIIIProfile.cpp
  simulator/src/HalvexIIProfile.cpp
  simulator/src/RVProfile.cpp)
target_include_directories(dexlin_device_sim PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/simulator/include)
target_link_libraries(dexlin_device_sim PUBLIC dexlin_comm_runtime)
dexlin_warnings(dexlin_device_sim)

# One simulated family served on a pseudo-terminal, for manual runs against the program.
add_executable(dexlin_device_sim_serve simulator/ServeMain.cpp)
target_link_libraries(dexlin_device_sim_serve PRIVATE dexlin_device_sim)
dexlin_warnings(dexlin_device_sim_serve)
