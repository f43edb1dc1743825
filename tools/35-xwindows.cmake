# Finding the program's windows on an X display by title: shared by the screenshot tool
# and the window tests.
add_library(dexlin_xwindows STATIC xwindows/src/FindWindow.cpp)
target_include_directories(dexlin_xwindows PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/xwindows/include)
target_link_libraries(dexlin_xwindows PUBLIC X11)
dexlin_warnings(dexlin_xwindows)
