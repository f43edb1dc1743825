# The paced sender of whole .syx blobs. It reaches the communication thread only
# through the RequestSink interface, so it sits below the runtime that owns it
# (MidiProcessing holds it as its member `sender`).
add_library(dexlin_comm_sender STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/SysExMultiMsgTimer.cpp)
target_link_libraries(dexlin_comm_sender PUBLIC dexlin_comm_data dexlin_comm_protocol dexlin_juce_events dexlin_comm_headers)
dexlin_warnings(dexlin_comm_sender)

# The request queue the main dialog derives from; by default it sends through the
# process-wide communication object.
add_library(dexlin_comm_queue STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/ComponentComm.cpp)
target_link_libraries(dexlin_comm_queue PUBLIC dexlin_comm_runtime dexlin_comm_protocol dexlin_comm_headers)
dexlin_warnings(dexlin_comm_queue)
