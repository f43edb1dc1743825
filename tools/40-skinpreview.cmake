# Renders every section of the built-in skin into PNG files:
#   skin_preview <out folder> [skin document]
add_executable(skin_preview
  ${CMAKE_CURRENT_LIST_DIR}/skinpreview/SkinPreview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skinpreview/PreviewWidgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skinpreview/LayoutCheck.cpp)
target_link_libraries(skin_preview PRIVATE dexlin_widgets dexlin_resources)
dexlin_warnings(skin_preview)
