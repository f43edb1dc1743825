# The Halvex III against its simulated device: a full backup (device level and through the
# main dialog) and a 1 MB firmware send.
dexlin_add_benchmark(bench_halvex3
  SOURCES HalvexIIIBench.cpp
  LIBS dexlin_device_halvex3 dexlin_comm_runtime dexlin_device_sim
    dexlin_app dexlin_simulated_setup dexlin_ui_test_support)
