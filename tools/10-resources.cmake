# The generator of the program's built-in resources: serialized typefaces from font
# files, PNG pictures rendered from our SVG sources, and the resource archive itself.
add_executable(dexlin_resource_tool resources/ResourceTool.cpp)
target_link_libraries(dexlin_resource_tool PRIVATE dexlin_juce_gui)
dexlin_warnings(dexlin_resource_tool)
