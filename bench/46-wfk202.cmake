# The WFK-202's backup: a dump from the simulated controller captured and turned into the
# backup file's bytes.
dexlin_add_benchmark(bench_wfk202
  SOURCES WFK202Bench.cpp
  LIBS dexlin_device_wfk202 dexlin_comm_runtime dexlin_device_sim)
