# Test fixture: writes the X display (or one top-level window found by its title) to a
# PNG file, for screenshots of the real program under Xvfb.
add_executable(dexlin_xshot ${CMAKE_CURRENT_LIST_DIR}/xshot/XShot.cpp)
target_link_libraries(dexlin_xshot PRIVATE dexlin_juce_gui dexlin_xwindows X11)
dexlin_warnings(dexlin_xshot)
