# The real program as a user starts it: time to the main window, peak memory, the idle
# CPU of the whole program beside a bare framework window of the same size (the floor),
# and the time the process takes to end once its window is closed. Needs an X display;
# starts a window manager there.
if(TARGET dexlin_ui_test_support)
  add_executable(bench_bare_window ${CMAKE_CURRENT_LIST_DIR}/BareWindow.cpp)
  target_link_libraries(bench_bare_window PRIVATE dexlin_juce_gui)
  dexlin_warnings(bench_bare_window)

  add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/StartupBench.cpp)
  target_link_libraries(bench_startup PRIVATE dexlin_ui_test_support benchmark::benchmark)
  target_include_directories(bench_startup PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(bench_startup Dexlin bench_bare_window)
  target_compile_definitions(bench_startup PRIVATE DEXLIN_PROGRAM="$<TARGET_FILE:Dexlin>"
    DEXLIN_BARE_WINDOW="$<TARGET_FILE:bench_bare_window>")
  dexlin_warnings(bench_startup)
endif()
