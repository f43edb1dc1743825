dexlin_add_test(tools_resource_tool_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ResourceToolTest.cpp
  LIBS dexlin_juce_gui)
add_dependencies(tools_resource_tool_test dexlin_resource_tool)
target_compile_definitions(tools_resource_tool_test PRIVATE
  DEXLIN_RESOURCE_TOOL="$<TARGET_FILE:dexlin_resource_tool>")
