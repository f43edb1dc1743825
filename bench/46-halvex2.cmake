# The Halvex II: converting a bank of compact presets for the XL, and an XL bank backup
# against its simulated unit.
add_executable(bench_halvex2 HalvexIIBench.cpp)
target_include_directories(bench_halvex2 PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench_halvex2 PRIVATE dexlin_device_halvex2 dexlin_comm_runtime dexlin_device_sim
  dexlin_app dexlin_simulated_setup dexlin_ui_test_support
  benchmark::benchmark)
dexlin_warnings(bench_halvex2)
