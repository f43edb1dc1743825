# The real program as a user starts it: time to the main window, peak memory and the
# idle CPU of the whole program. Needs an X display; starts a window manager there.
if(TARGET dexlin_ui_test_support)
  add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/StartupBench.cpp)
  target_link_libraries(bench_startup PRIVATE dexlin_ui_test_support benchmark::benchmark)
  target_include_directories(bench_startup PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(bench_startup Dexlin)
  target_compile_definitions(bench_startup PRIVATE DEXLIN_PROGRAM="$<TARGET_FILE:Dexlin>")
  dexlin_warnings(bench_startup)
endif()
