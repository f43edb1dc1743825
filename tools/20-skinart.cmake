# The generator of the built-in skin's pictures and drawings (see resources/CMakeLists.txt
# for the target that rewrites them in the sources).
add_executable(dexlin_skinart ${CMAKE_CURRENT_LIST_DIR}/skinart/SkinArt.cpp)
target_link_libraries(dexlin_skinart PRIVATE dexlin_juce_gui)
dexlin_warnings(dexlin_skinart)
