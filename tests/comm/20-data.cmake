dexlin_add_test(comm_data_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SysExMessageListTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BlobUtilsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CommonUtilsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModelRulesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CabIrFilesTest.cpp
  LIBS dexlin_comm_data
  SANITIZE asan
  NO_JUCE_MAIN)

dexlin_add_test(comm_gui_utils_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ToggleGroupsTest.cpp
  LIBS dexlin_comm_gui_utils)
