dexlin_add_test(comm_protocol_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SysExFrameTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SysExRequestTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SysExBuildersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SysExParsersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SysExBlockTransferTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReplyMatchingTest.cpp
  LIBS dexlin_comm_protocol
  SANITIZE asan
  NO_JUCE_MAIN)

# Random, truncated and oversized messages through every parser and matcher; its real
# verdict comes from the AddressSanitizer + UBSan build.
dexlin_add_test(comm_protocol_sweep
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProtocolSweepTest.cpp
  LIBS dexlin_comm_protocol
  SANITIZE asan
  NO_JUCE_MAIN)

dexlin_add_test(comm_audio_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TVXAudioDeviceManagerTest.cpp
  LIBS dexlin_comm_audio)

# The request object shared by two threads, for the ThreadSanitizer build.
dexlin_add_test(comm_request_threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SysExRequestThreadTest.cpp
  LIBS dexlin_comm_protocol
  SANITIZE tsan
  NO_JUCE_MAIN)
