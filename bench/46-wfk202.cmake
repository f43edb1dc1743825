# The WFK-202's backup: a dump from the simulated controller captured and turned into the
# backup file's bytes.
add_executable(bench_wfk202 WFK202Bench.cpp)
target_include_directories(bench_wfk202 PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench_wfk202 PRIVATE dexlin_device_wfk202 dexlin_comm_runtime dexlin_device_sim
  benchmark::benchmark)
dexlin_warnings(bench_wfk202)
