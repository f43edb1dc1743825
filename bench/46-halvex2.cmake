# The Halvex II: converting a bank of compact presets for the XL, and an XL bank backup
# against its simulated unit.
dexlin_add_benchmark(bench_halvex2
  SOURCES HalvexIIBench.cpp
  LIBS dexlin_device_halvex2 dexlin_comm_runtime dexlin_device_sim
    dexlin_app dexlin_simulated_setup dexlin_ui_test_support)
