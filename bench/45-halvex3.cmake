# The Halvex III against its simulated device: a full backup (device level and through the
# main dialog) and a 1 MB firmware send.
add_executable(bench_halvex3 HalvexIIIBench.cpp)
target_include_directories(bench_halvex3 PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench_halvex3 PRIVATE dexlin_device_halvex3 dexlin_comm_runtime dexlin_device_sim
  dexlin_app dexlin_simulated_setup dexlin_ui_test_support
  benchmark::benchmark)
dexlin_warnings(bench_halvex3)
