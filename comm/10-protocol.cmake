# The device protocol core: frames, layouts, builders, parsers, block messages,
# the request object and the reply matchers. Headless: JUCE core only.
add_library(dexlin_comm_protocol STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/SysExFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MessageCounts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ModelNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/SysExRequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/SysExBuilders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/SysExParsers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/SysExBlockTransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ReplyMatching.cpp)
target_link_libraries(dexlin_comm_protocol PUBLIC dexlin_juce_core dexlin_comm_headers)
dexlin_warnings(dexlin_comm_protocol)

# The audio device manager the communication object holds (needs the audio devices layer).
add_library(dexlin_comm_audio STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/TVXAudioDeviceManager.cpp)
target_link_libraries(dexlin_comm_audio PUBLIC dexlin_juce_audio dexlin_comm_headers)
dexlin_warnings(dexlin_comm_audio)
