# The RV2 over a pseudo-terminal paced at 9600 baud: a bank send and a full backup, as a
# ratio to the wire time of their bytes.
add_executable(bench_rv RVBench.cpp)
target_include_directories(bench_rv PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench_rv PRIVATE dexlin_device_rv dexlin_comm_runtime dexlin_device_sim
  dexlin_app dexlin_simulated_setup dexlin_ui_test_support
  benchmark::benchmark)
dexlin_warnings(bench_rv)
