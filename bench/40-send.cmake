# The send path against the simulated device: acknowledged messages per second over
# virtual MIDI and a pseudo-terminal, and the idle cost of the communication threads.
add_executable(bench_send SendBench.cpp)
target_include_directories(bench_send PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench_send PRIVATE dexlin_comm_runtime dexlin_device_sim
  benchmark::benchmark)
dexlin_warnings(bench_send)
