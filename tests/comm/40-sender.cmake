dexlin_add_test(comm_sender_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SysExMultiMsgTimerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ComponentCommTest.cpp
  LIBS dexlin_comm_sender dexlin_comm_queue
  SANITIZE asan)
