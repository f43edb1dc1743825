dexlin_add_test(comm_sender_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SysExMultiMsgTimerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ComponentCommTest.cpp
  LIBS dexlin_comm_sender dexlin_comm_queue
  SANITIZE asan)

dexlin_add_test(comm_send_path_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SendPathTest.cpp
  LIBS dexlin_comm_sender dexlin_comm_queue dexlin_comm_runtime dexlin_device_sim
  SANITIZE tsan)
