dexlin_add_test(comm_protocol_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SysExFrameTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SysExRequestTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SysExBuildersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SysExParsersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SysExBlockTransferTest.cpp
  LIBS dexlin_comm_protocol
  SANITIZE asan
  NO_JUCE_MAIN)
