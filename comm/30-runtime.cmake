# The communication runtime: device-in-use lock, MIDI backends, the serial-port thread,
# the port layer and the communication thread.
add_library(dexlin_comm_runtime STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/DeviceLock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MidiBackend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/CommPortThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MidiPortManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MidiProcessing.cpp)
target_link_libraries(dexlin_comm_runtime PUBLIC dexlin_comm_headers dexlin_comm_sender dexlin_comm_protocol dexlin_comm_audio dexlin_serial dexlin_juce_audio)
dexlin_warnings(dexlin_comm_runtime)
