dexlin_add_test(comm_device_lock_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceLockTest.cpp
  LIBS dexlin_comm_runtime
  NO_JUCE_MAIN)

dexlin_add_test(comm_port_thread_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CommPortThreadTest.cpp
  LIBS dexlin_comm_runtime dexlin_device_sim
  SANITIZE tsan)

dexlin_add_test(comm_port_layer_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MidiPortManagerTest.cpp
  LIBS dexlin_comm_runtime dexlin_device_sim
  SANITIZE tsan)

dexlin_add_test(comm_processing_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MidiProcessingTest.cpp
  LIBS dexlin_comm_runtime dexlin_device_sim
  SANITIZE tsan)

dexlin_add_test(comm_processing_teardown_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MidiProcessingTeardownTest.cpp
  LIBS dexlin_comm_runtime dexlin_device_sim
  SANITIZE asan tsan)
