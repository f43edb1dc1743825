# Tooltips that cost nothing while the pointer is away from the program's windows.
target_sources(dexlin_app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src/HoverTooltips.cpp)
