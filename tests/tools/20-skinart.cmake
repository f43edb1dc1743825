dexlin_add_test(tools_skinart_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SkinArtTest.cpp
  LIBS dexlin_juce_gui)
add_dependencies(tools_skinart_test dexlin_skinart)
target_compile_definitions(tools_skinart_test PRIVATE
  DEXLIN_SKINART="$<TARGET_FILE:dexlin_skinart>"
  DEXLIN_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources")
