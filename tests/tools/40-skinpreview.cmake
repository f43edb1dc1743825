dexlin_add_test(tools_skin_preview_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SkinPreviewTest.cpp
  LIBS dexlin_juce_gui dexlin_resources)
add_dependencies(tools_skin_preview_test skin_preview)
target_compile_definitions(tools_skin_preview_test PRIVATE
  DEXLIN_SKIN_PREVIEW="$<TARGET_FILE:skin_preview>"
  DEXLIN_PREVIEW_FIXTURE="${CMAKE_CURRENT_LIST_DIR}/fixtures/preview-skin.xml"
  DEXLIN_PLANTED_FIXTURE="${CMAKE_CURRENT_LIST_DIR}/fixtures/planted-overlap.xml"
  DEXLIN_PREVIEW_PICTURES="${CMAKE_CURRENT_BINARY_DIR}/skin-preview")
